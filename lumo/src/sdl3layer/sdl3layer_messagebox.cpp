// Message boxes. SDL3 reports success as true; SDL2 as 0.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_messagebox.h>

#include <cstdlib>

namespace
{

// SDL2 falls back to forking a helper dialog program when it finds no display. Forking a
// threaded process (the run log's forwarders, sanitizer runtimes) can leave the child stuck
// holding our output pipes, so with no display at all the box fails at once.
bool HaveDisplay()
{
    const char *x = std::getenv("DISPLAY");
    const char *wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

} // namespace

extern "C" bool SDL3L_ShowSimpleMessageBox(SDL3L_MessageBoxFlags flags, const char *title,
                                           const char *message, struct SDL_Window *window)
{
    if (!HaveDisplay()) {
        SDL_SetError("No display to show a message box on");
        return false;
    }
    return SDL_ShowSimpleMessageBox(flags, title, message, window) == 0;
}

extern "C" bool SDL3L_ShowMessageBox(const SDL3L_MessageBoxData *messageboxdata, int *buttonid)
{
    if (!messageboxdata || messageboxdata->numbuttons < 0 ||
        (messageboxdata->numbuttons > 0 && !messageboxdata->buttons)) {
        SDL_InvalidParamError("messageboxdata");
        return false;
    }
    // The same fields in both libraries; copied rather than cast so the
    // layer never leans on two structs happening to share a layout.
    enum { kMaxButtons = 16 };
    if (messageboxdata->numbuttons > kMaxButtons) {
        SDL_SetError("too many message box buttons");
        return false;
    }
    SDL_MessageBoxButtonData buttons[kMaxButtons] = {};
    for (int i = 0; i < messageboxdata->numbuttons; ++i) {
        buttons[i].flags = messageboxdata->buttons[i].flags;
        buttons[i].buttonid = messageboxdata->buttons[i].buttonID;
        buttons[i].text = messageboxdata->buttons[i].text;
    }
    SDL_MessageBoxColorScheme scheme = {};
    if (messageboxdata->colorScheme)
        for (int i = 0; i < SDL3L_MESSAGEBOX_COLOR_COUNT; ++i) {
            const SDL3L_MessageBoxColor &c = messageboxdata->colorScheme->colors[i];
            scheme.colors[i] = {c.r, c.g, c.b};
        }
    SDL_MessageBoxData data = {};
    data.flags = messageboxdata->flags;
    data.window = messageboxdata->window;
    data.title = messageboxdata->title;
    data.message = messageboxdata->message;
    data.numbuttons = messageboxdata->numbuttons;
    data.buttons = buttons;
    data.colorScheme = messageboxdata->colorScheme ? &scheme : nullptr;
    if (!HaveDisplay()) {
        SDL_SetError("No display to show a message box on");
        return false;
    }
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) return false;
    if (buttonid) *buttonid = chosen;
    return true;
}

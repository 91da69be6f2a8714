// Message boxes. SDL3 reports success as true; SDL2 as 0.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_messagebox.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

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

// SDL2 shows its boxes through a helper program where there is one; without
// it the box would silently not appear, so GTK 3 (in-process, as the file
// dialog) shows it instead. False when GTK cannot start either.
bool ShowWithGtk(const SDL_MessageBoxData &data, int *chosen)
{
    if (!gtk_init_check(nullptr, nullptr)) return false;
    const GtkMessageType type = (data.flags & SDL_MESSAGEBOX_ERROR)     ? GTK_MESSAGE_ERROR
                                : (data.flags & SDL_MESSAGEBOX_WARNING) ? GTK_MESSAGE_WARNING
                                                                        : GTK_MESSAGE_INFO;
    GtkWidget *dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                               "%s", data.message ? data.message : "");
    gtk_window_set_title(GTK_WINDOW(dialog), data.title ? data.title : "");
    int escape = -1;
    for (int i = 0; i < data.numbuttons; ++i) {
        GtkWidget *button = gtk_dialog_add_button(
            GTK_DIALOG(dialog), data.buttons[i].text ? data.buttons[i].text : "", i);
        if (data.buttons[i].flags & SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) {
            gtk_dialog_set_default_response(GTK_DIALOG(dialog), i);
            gtk_widget_grab_focus(button);
        }
        if (data.buttons[i].flags & SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT) escape = i;
    }
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending())
        gtk_main_iteration();
    if (response >= 0 && response < data.numbuttons)
        *chosen = data.buttons[response].buttonid;
    else
        *chosen = escape >= 0 ? data.buttons[escape].buttonid : -1;
    return true;
}

} // namespace

extern "C" bool SDL3L_ShowSimpleMessageBox(SDL3L_MessageBoxFlags flags, const char *title,
                                           const char *message, struct SDL_Window *window)
{
    if (!HaveDisplay()) {
        SDL_SetError("No display to show a message box on");
        return false;
    }
    const SDL3L_MessageBoxButtonData ok = {SDL3L_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT |
                                               SDL3L_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                           0, "OK"};
    const SDL3L_MessageBoxData box = {flags, window, title, message, 1, &ok, nullptr};
    return SDL3L_ShowMessageBox(&box, nullptr);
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
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
        const std::string reason = SDL_GetError();
        if (!ShowWithGtk(data, &chosen)) {
            SDL_SetError("%s", reason.c_str());
            return false;
        }
    }
    if (buttonid) *buttonid = chosen;
    return true;
}

// The event poll, the window calls (fullscreen, the game window) and the
// overlay hook slots.
#include "platform/sdl3_events.h"
#include "platform/lumo_overlay.h"
#include "platform/lumo_platform.h"
#include "platform/sdl3_common.h"
#include "lumo/lumo_log.h"

#include <cstdlib>

namespace
{

// Drains SDL's queue and turns events into shared platform state, window calls and gamepad slot
// changes. PollEvents offers an event to the overlay filter, then Handle sorts it and passes key
// presses to HandleKey. Quit events and Escape only set a flag; PollEvents looks at it once the
// queue is empty, then shuts down and exits. The fullscreen calls keep the wanted state and the
// cached pixel size in step with the window, and the installers at the end swap overlay hooks.
bool IsGameWindow(SDL_WindowID id)
{
    return g_Platform.window && id == SDL_GetWindowID(g_Platform.window);
}

void ReadWindowPixels(void)
{
    if (g_Platform.window)
        SDL_GetWindowSizeInPixels(g_Platform.window, &g_Platform.cached_w, &g_Platform.cached_h);
}

void HandleKey(const SDL_KeyboardEvent &key)
{
    switch (key.scancode) {
    case SDL_SCANCODE_ESCAPE:
        g_Platform.quit_requested.store(1);
        break;
    case SDL_SCANCODE_F6:
        g_Platform.vram_view = !g_Platform.vram_view;
        break;
    case SDL_SCANCODE_F4:
        // Key repeats are skipped, so holding F4 toggles once instead of flickering between modes.
        if (!key.repeat) SetFullScreen(!g_Platform.fullscreen);
        break;
    default:
        break;
    }
}

void Handle(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_EVENT_QUIT:
        g_Platform.quit_requested.store(1);
        break;
    case SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED:
        if (g_Platform.window && e.display.displayID == SDL_GetDisplayForWindow(g_Platform.window))
            g_Platform.reconfigure_pacing.store(1);
        break;
    case SDL_EVENT_WINDOW_DISPLAY_CHANGED:
        if (IsGameWindow(e.window.windowID)) g_Platform.reconfigure_pacing.store(1);
        break;
    case SDL_EVENT_WINDOW_RESIZED:
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        if (IsGameWindow(e.window.windowID)) ReadWindowPixels();
        break;
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
        // Keep the window's size in pixels when its points change size.
        if (IsGameWindow(e.window.windowID)) {
            float density = SDL_GetWindowPixelDensity(g_Platform.window);
            // Written as a negated test so that NaN is caught along with 0, which SDL returns on
            // failure; both would spoil the division below.
            if (!(density > 0.0f)) density = 1.0f;
            // SDL takes the size in points: a cached 2560 x 1920 pixels at density 2 asks for 1280
            // x 960. Adding 0.5 rounds to the nearest point.
            SDL_SetWindowSize(g_Platform.window, int(g_Platform.cached_w / density + 0.5f),
                              int(g_Platform.cached_h / density + 0.5f));
        }
        break;
    case SDL_EVENT_KEY_DOWN:
        // Only keys of the game window count for the pads, while the hotkeys below answer to any
        // window of the program.
        if (IsGameWindow(e.key.windowID)) Pads_NoteKeyDown(e.key.scancode);
        HandleKey(e.key);
        break;
    case SDL_EVENT_GAMEPAD_ADDED:
        AddGamepad(e.gdevice.which);
        break;
    case SDL_EVENT_GAMEPAD_REMOVED:
        RemoveGamepad(e.gdevice.which);
        break;
    default:
        break;
    }
}

} // namespace

void PollEvents(void)
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // A filter that returns true consumes the event, and nothing below sees it.
        if (g_Platform.event_filter && g_Platform.event_filter(&e)) continue;
        Handle(e);
    }
    if (!Lumo_QuitRequested()) return;
    // Runs before the exit status is worked out, because it is what sets `quarantined`.
    QuitPlatform();
    // A run that a GPU failure ended, or whose GPU could not be cleaned up,
    // did not end well.
    std::exit(g_Platform.gpu_stopped || g_Platform.quarantined ? 1 : 0);
}

void SetFullScreen(bool on)
{
    if (!g_Platform.window || on == g_Platform.fullscreen) return;
    g_Platform.fullscreen = on;
    if (!on) {
        SDL_SetWindowFullscreen(g_Platform.window, false);
        LUMO_LOGI("returned to windowed mode");
    } else {
        // A null mode means borderless at the desktop's resolution, with no display mode switch.
        if (!SDL_SetWindowFullscreenMode(g_Platform.window, nullptr)) {
            LUMO_LOGW("failed to select desktop fullscreen: %s", SDL_GetError());
            g_Platform.fullscreen = false;
            return;
        }
        if (!SDL_SetWindowFullscreen(g_Platform.window, true)) {
            LUMO_LOGW("failed to enter fullscreen: %s", SDL_GetError());
            g_Platform.fullscreen = false;
            return;
        }
        LUMO_LOGI("entered borderless desktop fullscreen");
    }
    // SDL may apply window changes later; waiting here lets the read below pick up the new size.
    SDL_SyncWindow(g_Platform.window);
    ReadWindowPixels();
}

SDL_Window *Lumo_GetWindow_SDL3(void)
{
    return g_Platform.window;
}

int Lumo_SetFullscreen_SDL3(int on)
{
    // Without a window, asking for windowed mode counts as done and asking for fullscreen as
    // failed.
    if (!g_Platform.window) return on == 0 ? 1 : 0;
    // Taken from the window itself, since a stale flag would make SetFullScreen return early
    // without doing anything.
    g_Platform.fullscreen = (SDL_GetWindowFlags(g_Platform.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SetFullScreen(on != 0);
    const bool now = (SDL_GetWindowFlags(g_Platform.window) & SDL_WINDOW_FULLSCREEN) != 0;
    return now == (on != 0) ? 1 : 0;
}

namespace
{
// Every installer hands back the hook it replaced, for the new one to chain to.
template <typename Hook> Hook Install(Hook *slot, Hook hook)
{
    const Hook previous = *slot;
    *slot = hook;
    return previous;
}
} // namespace

LumoOverlayEventFilter Lumo_SetOverlayEventFilter_SDL3(LumoOverlayEventFilter filter)
{
    return Install(&g_Platform.event_filter, filter);
}

LumoOverlayInit Lumo_OverlayInit_SDL3GPU(LumoOverlayInit init)
{
    const LumoOverlayInit previous = Install(&g_Platform.overlay_init, init);
    // InitPlatform has already passed its own hook call when the platform is up, so a late hook is
    // run here; otherwise the start runs it.
    if (init && g_Platform.initialised && g_Platform.window && g_Platform.device)
        init(g_Platform.window, g_Platform.device);
    return previous;
}

LumoOverlayRender Lumo_OverlayRender_SDL3GPU(LumoOverlayRender render)
{
    return Install(&g_Platform.overlay_render, render);
}

LumoOverlayDestroy Lumo_OverlayDestroyCB(LumoOverlayDestroy destroy)
{
    return Install(&g_Platform.overlay_destroy, destroy);
}

// Windows and display modes. SDL3 numbers displays from 1 and creates windows
// without a position; SDL2 numbers displays from 0. Windows are asked for
// OpenGL so that a GPU device can present into them; a driver without OpenGL
// still gets a plain window.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_video.h>

#include <cmath>

namespace
{

// The bound on display indexes. It sizes s_modes and is tested in DisplayIndex, so the two cannot
// drift apart.
enum { kMaxDisplays = 16 };
// Storage behind the pointers that SDL3L_GetCurrentDisplayMode returns. Each display index has its
// own slot, so a pointer stays valid for the whole run, but the next query for the same display
// overwrites what it points at.
SDL3L_DisplayMode s_modes[kMaxDisplays];

int DisplayIndex(SDL3L_DisplayID id)
{
    // ID 1 becomes index 0. ID 0 means no display and is refused by its own test, and the
    // kMaxDisplays test keeps the index inside s_modes, so ID 17 fails even if SDL2 knows that
    // many displays.
    const int index = static_cast<int>(id) - 1;
    if (id == 0 || index >= SDL_GetNumVideoDisplays() || index >= kMaxDisplays) {
        SDL_SetError("Invalid display");
        return -1;
    }
    return index;
}

// SDL3L_WINDOW_OPENGL is left out on purpose, because SDL3L_CreateWindow adds that flag itself and
// may have to try again without it. Other flags not listed here are dropped silently.
Uint32 Sdl2Flags(SDL3L_WindowFlags flags)
{
    Uint32 out = 0;
    // Fullscreen at creation is always the desktop kind. The exclusive kind is reached only
    // through SDL3L_SetWindowFullscreenMode followed by SDL3L_SetWindowFullscreen.
    if (flags & SDL3L_WINDOW_FULLSCREEN) out |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (flags & SDL3L_WINDOW_HIDDEN) out |= SDL_WINDOW_HIDDEN;
    if (flags & SDL3L_WINDOW_BORDERLESS) out |= SDL_WINDOW_BORDERLESS;
    if (flags & SDL3L_WINDOW_RESIZABLE) out |= SDL_WINDOW_RESIZABLE;
    if (flags & SDL3L_WINDOW_MINIMIZED) out |= SDL_WINDOW_MINIMIZED;
    if (flags & SDL3L_WINDOW_MAXIMIZED) out |= SDL_WINDOW_MAXIMIZED;
    if (flags & SDL3L_WINDOW_HIGH_PIXEL_DENSITY) out |= SDL_WINDOW_ALLOW_HIGHDPI;
    return out;
}

// Whether the next fullscreen switch of a window uses its exclusive mode
// (set by SDL_SetWindowFullscreenMode with a mode) or the desktop.
const char kExclusiveKey[] = "SDL3L.exclusive";

} // namespace

extern "C" const char *SDL3L_GetCurrentVideoDriver(void)
{
    return SDL_GetCurrentVideoDriver();
}

extern "C" SDL3L_DisplayID SDL3L_GetPrimaryDisplay(void)
{
    // SDL2 reports failure as a negative count, so this one test covers both an error and no
    // displays.
    if (SDL_GetNumVideoDisplays() < 1) return 0;
    return 1;
}

extern "C" const SDL3L_DisplayMode *SDL3L_GetCurrentDisplayMode(SDL3L_DisplayID displayID)
{
    const int index = DisplayIndex(displayID);
    if (index < 0) return nullptr;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(index, &mode) != 0) return nullptr;
    SDL3L_DisplayMode &out = s_modes[index];
    out = SDL3L_DisplayMode{};
    out.displayID = displayID;
    out.format = mode.format;
    out.w = mode.w;
    out.h = mode.h;
    out.pixel_density = 1.0f;
    out.refresh_rate = static_cast<float>(mode.refresh_rate);
    out.refresh_rate_numerator = mode.refresh_rate;
    // A rate of 60 gives the fraction 60/1. SDL2 uses 0 for an unspecified rate, which becomes 0/0
    // rather than a rate of zero over one.
    out.refresh_rate_denominator = mode.refresh_rate ? 1 : 0;
    return &out;
}

extern "C" SDL3L_DisplayID SDL3L_GetDisplayForWindow(SDL_Window *window)
{
    const int index = SDL_GetWindowDisplayIndex(window);
    // A failed lookup becomes ID 0, which DisplayIndex rejects if it is passed on.
    return index < 0 ? 0 : static_cast<SDL3L_DisplayID>(index + 1);
}

extern "C" SDL_Window *SDL3L_CreateWindow(const char *title, int w, int h, SDL3L_WindowFlags flags)
{
    const Uint32 sdl2 = Sdl2Flags(flags);
    // The first try asks for OpenGL whether or not the caller did.
    SDL_Window *window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, w, h, sdl2 | SDL_WINDOW_OPENGL);
    // The plain retry happens only if the caller did not ask for OpenGL; one who did gets null,
    // with SDL's error still set, instead of a window it cannot use.
    if (!window && !(flags & SDL3L_WINDOW_OPENGL))
        window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, w, h, sdl2);
    return window;
}

extern "C" void SDL3L_DestroyWindow(SDL_Window *window)
{
    if (window) SDL_DestroyWindow(window);
}

extern "C" SDL3L_WindowID SDL3L_GetWindowID(SDL_Window *window)
{
    return window ? SDL_GetWindowID(window) : 0;
}

extern "C" SDL_Window *SDL3L_GetWindowFromID(SDL3L_WindowID id)
{
    return SDL_GetWindowFromID(id);
}

// Not an exact inverse of Sdl2Flags: a window created without SDL3L_WINDOW_OPENGL normally reports
// it here, because creation added it.
extern "C" SDL3L_WindowFlags SDL3L_GetWindowFlags(SDL_Window *window)
{
    if (!window) return 0;
    const Uint32 f = SDL_GetWindowFlags(window);
    SDL3L_WindowFlags out = 0;
    // Both SDL2 kinds of fullscreen fold into one flag, so a caller cannot tell exclusive from
    // desktop by it.
    if (f & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) out |= SDL3L_WINDOW_FULLSCREEN;
    if (f & SDL_WINDOW_OPENGL) out |= SDL3L_WINDOW_OPENGL;
    if (f & SDL_WINDOW_HIDDEN) out |= SDL3L_WINDOW_HIDDEN;
    if (f & SDL_WINDOW_BORDERLESS) out |= SDL3L_WINDOW_BORDERLESS;
    if (f & SDL_WINDOW_RESIZABLE) out |= SDL3L_WINDOW_RESIZABLE;
    if (f & SDL_WINDOW_MINIMIZED) out |= SDL3L_WINDOW_MINIMIZED;
    if (f & SDL_WINDOW_MAXIMIZED) out |= SDL3L_WINDOW_MAXIMIZED;
    if (f & SDL_WINDOW_INPUT_FOCUS) out |= SDL3L_WINDOW_INPUT_FOCUS;
    if (f & SDL_WINDOW_MOUSE_FOCUS) out |= SDL3L_WINDOW_MOUSE_FOCUS;
    if (f & SDL_WINDOW_ALLOW_HIGHDPI) out |= SDL3L_WINDOW_HIGH_PIXEL_DENSITY;
    return out;
}

extern "C" bool SDL3L_SetWindowTitle(SDL_Window *window, const char *title)
{
    // SDL_InvalidParamError sets the error text and returns -1, so the comparison yields false.
    // The other setters here use the same one-line failure.
    if (!window) return SDL_InvalidParamError("window") == 0;
    SDL_SetWindowTitle(window, title ? title : "");
    return true;
}

extern "C" bool SDL3L_ShowWindow(SDL_Window *window)
{
    if (!window) return SDL_InvalidParamError("window") == 0;
    SDL_ShowWindow(window);
    return true;
}

extern "C" bool SDL3L_HideWindow(SDL_Window *window)
{
    if (!window) return SDL_InvalidParamError("window") == 0;
    SDL_HideWindow(window);
    return true;
}

extern "C" bool SDL3L_RaiseWindow(SDL_Window *window)
{
    if (!window) return SDL_InvalidParamError("window") == 0;
    SDL_RaiseWindow(window);
    return true;
}

extern "C" bool SDL3L_SetWindowSize(SDL_Window *window, int w, int h)
{
    if (!window) return SDL_InvalidParamError("window") == 0;
    if (w <= 0 || h <= 0) return SDL_InvalidParamError("w") == 0;
    SDL_SetWindowSize(window, w, h);
    return true;
}

extern "C" bool SDL3L_GetWindowSize(SDL_Window *window, int *w, int *h)
{
    if (!window) return SDL_InvalidParamError("window") == 0;
    SDL_GetWindowSize(window, w, h);
    return true;
}

extern "C" bool SDL3L_GetWindowSizeInPixels(SDL_Window *window, int *w, int *h)
{
    if (!window) return SDL_InvalidParamError("window") == 0;
    SDL_GetWindowSizeInPixels(window, w, h);
    return true;
}

extern "C" float SDL3L_GetWindowPixelDensity(SDL_Window *window)
{
    if (!window) {
        SDL_InvalidParamError("window");
        return 0.0f;
    }
    // Only the widths are compared; h just receives the unused heights. A window 800 points and
    // 1600 pixels wide gives 2.0.
    int points = 0, pixels = 0, h = 0;
    SDL_GetWindowSize(window, &points, &h);
    SDL_GetWindowSizeInPixels(window, &pixels, &h);
    // A width of zero would divide by zero, so such a window counts as unscaled. The 0.0 above is
    // kept for a null window.
    if (points <= 0 || pixels <= 0) return 1.0f;
    return static_cast<float>(pixels) / static_cast<float>(points);
}

extern "C" bool SDL3L_SetWindowFullscreenMode(SDL_Window *window, const SDL3L_DisplayMode *mode)
{
    if (!window) return SDL_InvalidParamError("window") == 0;
    if (!mode) {
        // Only the mark is cleared. The mode SDL2 was given earlier stays set, but the next switch
        // asks for desktop fullscreen and does not use it.
        SDL_SetWindowData(window, kExclusiveKey, nullptr);
        return true;
    }
    SDL_DisplayMode wanted = {};
    wanted.format = mode->format;
    wanted.w = mode->w;
    wanted.h = mode->h;
    // SDL2 keeps whole hertz, so 59.94 is asked for as 60.
    wanted.refresh_rate = static_cast<int>(std::lround(mode->refresh_rate));
    if (SDL_SetWindowDisplayMode(window, &wanted) != 0) return false;
    // The value only has to be non-null, so the window's own pointer serves. It is set after SDL2
    // accepts the mode, so a refused mode leaves the earlier choice standing.
    SDL_SetWindowData(window, kExclusiveKey, window);
    return true;
}

extern "C" bool SDL3L_SetWindowFullscreen(SDL_Window *window, bool fullscreen)
{
    if (!window) return SDL_InvalidParamError("window") == 0;
    // Zero is SDL2's request to go back to a plain window, so leaving fullscreen never looks at
    // the mark.
    Uint32 flags = 0;
    if (fullscreen)
        flags = SDL_GetWindowData(window, kExclusiveKey) ? SDL_WINDOW_FULLSCREEN
                                                         : SDL_WINDOW_FULLSCREEN_DESKTOP;
    return SDL_SetWindowFullscreen(window, flags) == 0;
}

extern "C" bool SDL3L_SyncWindow(SDL_Window *window)
{
    if (!window) return SDL_InvalidParamError("window") == 0;
    // SDL2 applies window changes as it is told; the window system answers
    // through events, so pumping them for a moment lets size and state settle.
    for (int i = 0; i < 5; ++i) {
        // Pumping only gathers events into the queue; the application still has to poll them. The
        // five rounds block the caller for at least 50 ms, whether or not the window has already
        // settled.
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    return true;
}

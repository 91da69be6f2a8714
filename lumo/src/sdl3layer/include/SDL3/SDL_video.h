#pragma once

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_pixels.h>

// Both libraries name their window struct SDL_Window, so a window pointer
// passes through the layer unchanged.
struct SDL_Window;

// Displays and windows are numbered from 1; 0 means none.
typedef Uint32 SDL3L_DisplayID;
typedef Uint32 SDL3L_WindowID;

typedef Uint64 SDL3L_WindowFlags;
#define SDL3L_WINDOW_FULLSCREEN 0x0000000000000001ull
#define SDL3L_WINDOW_OPENGL 0x0000000000000002ull
#define SDL3L_WINDOW_HIDDEN 0x0000000000000008ull
#define SDL3L_WINDOW_BORDERLESS 0x0000000000000010ull
#define SDL3L_WINDOW_RESIZABLE 0x0000000000000020ull
#define SDL3L_WINDOW_MINIMIZED 0x0000000000000040ull
#define SDL3L_WINDOW_MAXIMIZED 0x0000000000000080ull
#define SDL3L_WINDOW_INPUT_FOCUS 0x0000000000000200ull
#define SDL3L_WINDOW_MOUSE_FOCUS 0x0000000000000400ull
#define SDL3L_WINDOW_HIGH_PIXEL_DENSITY 0x0000000000002000ull

typedef struct SDL3L_DisplayMode {
    SDL3L_DisplayID displayID;
    SDL3L_PixelFormat format;
    int w, h;
    float pixel_density;
    float refresh_rate; // Hz; 0 when the system does not say
    int refresh_rate_numerator;
    int refresh_rate_denominator;
    void *internal;
} SDL3L_DisplayMode;

/// The running video driver's name ("x11", "offscreen", ...); null before SDL_Init(VIDEO).
SDL3L_EXTERN_C const char *SDL3L_GetCurrentVideoDriver(void);
/// The primary display; 0 (see SDL_GetError) without video.
SDL3L_EXTERN_C SDL3L_DisplayID SDL3L_GetPrimaryDisplay(void);
/// The display's current mode, owned by the layer until the next call for that display;
/// null for an unknown display.
SDL3L_EXTERN_C const SDL3L_DisplayMode *SDL3L_GetCurrentDisplayMode(SDL3L_DisplayID displayID);
/// The display that holds the window's centre; 0 on failure.
SDL3L_EXTERN_C SDL3L_DisplayID SDL3L_GetDisplayForWindow(struct SDL_Window *window);

/// A window of w x h points; with SDL_WINDOW_HIDDEN it stays unmapped until shown. The
/// layer asks for OpenGL where the video driver has it, so a GPU device can present.
SDL3L_EXTERN_C struct SDL_Window *SDL3L_CreateWindow(const char *title, int w, int h,
                                                     SDL3L_WindowFlags flags);
SDL3L_EXTERN_C void SDL3L_DestroyWindow(struct SDL_Window *window);
SDL3L_EXTERN_C SDL3L_WindowID SDL3L_GetWindowID(struct SDL_Window *window);
SDL3L_EXTERN_C struct SDL_Window *SDL3L_GetWindowFromID(SDL3L_WindowID id);
SDL3L_EXTERN_C SDL3L_WindowFlags SDL3L_GetWindowFlags(struct SDL_Window *window);
SDL3L_EXTERN_C bool SDL3L_SetWindowTitle(struct SDL_Window *window, const char *title);
SDL3L_EXTERN_C bool SDL3L_ShowWindow(struct SDL_Window *window);
SDL3L_EXTERN_C bool SDL3L_HideWindow(struct SDL_Window *window);
SDL3L_EXTERN_C bool SDL3L_RaiseWindow(struct SDL_Window *window);
SDL3L_EXTERN_C bool SDL3L_SetWindowSize(struct SDL_Window *window, int w, int h);
SDL3L_EXTERN_C bool SDL3L_GetWindowSize(struct SDL_Window *window, int *w, int *h);
SDL3L_EXTERN_C bool SDL3L_GetWindowSizeInPixels(struct SDL_Window *window, int *w, int *h);
/// Pixels per point; 0 on failure.
SDL3L_EXTERN_C float SDL3L_GetWindowPixelDensity(struct SDL_Window *window);
/// Null mode: borderless fullscreen on the desktop; a mode: that exclusive mode.
SDL3L_EXTERN_C bool SDL3L_SetWindowFullscreenMode(struct SDL_Window *window,
                                                  const SDL3L_DisplayMode *mode);
SDL3L_EXTERN_C bool SDL3L_SetWindowFullscreen(struct SDL_Window *window, bool fullscreen);
/// Waits (at most a short while) until the window's pending changes have taken effect.
SDL3L_EXTERN_C bool SDL3L_SyncWindow(struct SDL_Window *window);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_DisplayID SDL_DisplayID;
typedef SDL3L_WindowID SDL_WindowID;
typedef SDL3L_WindowFlags SDL_WindowFlags;
typedef SDL3L_DisplayMode SDL_DisplayMode;
typedef struct SDL_Window SDL_Window;
#define SDL_WINDOW_FULLSCREEN SDL3L_WINDOW_FULLSCREEN
#define SDL_WINDOW_OPENGL SDL3L_WINDOW_OPENGL
#define SDL_WINDOW_HIDDEN SDL3L_WINDOW_HIDDEN
#define SDL_WINDOW_BORDERLESS SDL3L_WINDOW_BORDERLESS
#define SDL_WINDOW_RESIZABLE SDL3L_WINDOW_RESIZABLE
#define SDL_WINDOW_MINIMIZED SDL3L_WINDOW_MINIMIZED
#define SDL_WINDOW_MAXIMIZED SDL3L_WINDOW_MAXIMIZED
#define SDL_WINDOW_INPUT_FOCUS SDL3L_WINDOW_INPUT_FOCUS
#define SDL_WINDOW_MOUSE_FOCUS SDL3L_WINDOW_MOUSE_FOCUS
#define SDL_WINDOW_HIGH_PIXEL_DENSITY SDL3L_WINDOW_HIGH_PIXEL_DENSITY
#define SDL_GetCurrentVideoDriver SDL3L_GetCurrentVideoDriver
#define SDL_GetPrimaryDisplay SDL3L_GetPrimaryDisplay
#define SDL_GetCurrentDisplayMode SDL3L_GetCurrentDisplayMode
#define SDL_GetDisplayForWindow SDL3L_GetDisplayForWindow
#define SDL_CreateWindow SDL3L_CreateWindow
#define SDL_DestroyWindow SDL3L_DestroyWindow
#define SDL_GetWindowID SDL3L_GetWindowID
#define SDL_GetWindowFromID SDL3L_GetWindowFromID
#define SDL_GetWindowFlags SDL3L_GetWindowFlags
#define SDL_SetWindowTitle SDL3L_SetWindowTitle
#define SDL_ShowWindow SDL3L_ShowWindow
#define SDL_HideWindow SDL3L_HideWindow
#define SDL_RaiseWindow SDL3L_RaiseWindow
#define SDL_SetWindowSize SDL3L_SetWindowSize
#define SDL_GetWindowSize SDL3L_GetWindowSize
#define SDL_GetWindowSizeInPixels SDL3L_GetWindowSizeInPixels
#define SDL_GetWindowPixelDensity SDL3L_GetWindowPixelDensity
#define SDL_SetWindowFullscreenMode SDL3L_SetWindowFullscreenMode
#define SDL_SetWindowFullscreen SDL3L_SetWindowFullscreen
#define SDL_SyncWindow SDL3L_SyncWindow
#endif

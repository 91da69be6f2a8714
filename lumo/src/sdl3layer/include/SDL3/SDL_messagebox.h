#pragma once

#include <SDL3/SDL_stdinc.h>

// Both libraries name their window struct SDL_Window, so a window pointer
// passes through the layer unchanged.
struct SDL_Window;

// Message box kinds (the same bits in both libraries).
typedef Uint32 SDL3L_MessageBoxFlags;
#define SDL3L_MESSAGEBOX_ERROR 0x00000010u
#define SDL3L_MESSAGEBOX_WARNING 0x00000020u
#define SDL3L_MESSAGEBOX_INFORMATION 0x00000040u

/// Shows a modal message with one OK button (parented to `window` when not null)
/// and waits for it; false when it cannot be shown (see SDL_GetError).
SDL3L_EXTERN_C bool SDL3L_ShowSimpleMessageBox(SDL3L_MessageBoxFlags flags, const char *title,
                                               const char *message, struct SDL_Window *window);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_MessageBoxFlags SDL_MessageBoxFlags;
#define SDL_MESSAGEBOX_ERROR SDL3L_MESSAGEBOX_ERROR
#define SDL_MESSAGEBOX_WARNING SDL3L_MESSAGEBOX_WARNING
#define SDL_MESSAGEBOX_INFORMATION SDL3L_MESSAGEBOX_INFORMATION
#define SDL_ShowSimpleMessageBox SDL3L_ShowSimpleMessageBox
#endif

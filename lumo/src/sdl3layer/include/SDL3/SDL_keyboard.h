#pragma once

#include <SDL3/SDL_stdinc.h>

// Scancode values are the same in both libraries (the USB usage numbers), 0 to 511.
typedef int SDL3L_Scancode;

/// The key's name; "" for a key without one or a value outside 0..511.
SDL3L_EXTERN_C const char *SDL3L_GetScancodeName(SDL3L_Scancode scancode);
/// Forgets every held key, as if all were released.
SDL3L_EXTERN_C void SDL3L_ResetKeyboard(void);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_Scancode SDL_Scancode;
#define SDL_GetScancodeName SDL3L_GetScancodeName
#define SDL_ResetKeyboard SDL3L_ResetKeyboard
#endif

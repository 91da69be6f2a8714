#pragma once

#include <SDL3/SDL_stdinc.h>

/// Sets the calling thread's error text; always returns false.
SDL3L_EXTERN_C bool SDL3L_SetError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/// The calling thread's last error text ("" when none).
SDL3L_EXTERN_C const char *SDL3L_GetError(void);
SDL3L_EXTERN_C bool SDL3L_ClearError(void);

#ifndef SDL3LAYER_IMPL
#define SDL_SetError SDL3L_SetError
#define SDL_GetError SDL3L_GetError
#define SDL_ClearError SDL3L_ClearError
#endif

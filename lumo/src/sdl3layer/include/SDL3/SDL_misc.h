#pragma once

#include <SDL3/SDL_stdinc.h>

// Opening a URL in the desktop's handler (SDL2's SDL_OpenURL). When the
// variable SDL3L_OPEN_URL_LOG names a file, nothing is opened: the URL is
// appended there as one line, for tests to read.

/// True when the URL was handed over (or logged); false with the error set.
SDL3L_EXTERN_C bool SDL3L_OpenURL(const char *url);

#ifndef SDL3LAYER_IMPL
#define SDL_OpenURL SDL3L_OpenURL
#endif

// Counters the SDL3 layer keeps about its GPU work, so tests can see what a
// frame cost without timing it. Only the layer has them.
#pragma once

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Sdl3LayerStatistics {
    Uint64 textures_created;      // SDL_CreateGPUTexture calls that succeeded
    Uint64 render_passes_started; // passes whose targets were bound (drawn or cleared)
    Uint64 pictures_copied;       // swapchain pictures copied out of or into the window
} Sdl3LayerStatistics;

/// The counters since the program started. Any thread (the numbers may be a
/// frame behind when another thread renders).
void SDL3L_GetLayerStatistics(Sdl3LayerStatistics *out);

#ifdef __cplusplus
}
#endif

// The drawing pipelines: composite, mask and shader blend over the whole
// console primitive program, composite (mask bit included) and shader blend
// over the plain ones, and one over the fill programs. Game thread only.
#pragma once

#include <SDL3/SDL.h>

/// Composite, mask and shader-blend pipelines from the primitive programs
/// into g_Platform.gpu over `fragment`, and composite and shader blend over
/// the plain programs `plain` (composite, blend, and the same two for scales
/// above 1, then the same two for sprites); a failure logs and leaves that
/// pipeline missing.
void CreateConsolePipeline(SDL_GPUShader *vertex, SDL_GPUShader *fragment,
                           SDL_GPUShader *const plain[6]);
/// The fill pipeline (triangle strip, position and colour only).
void CreateClearPipeline(SDL_GPUShader *vertex, SDL_GPUShader *fragment);
/// Releases them all.
void ReleasePipelines(void);

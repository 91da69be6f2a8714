// The drawing pipelines: three over the console primitive programs
// (composite, mask, shader blend) and one over the fill programs. Game
// thread only.
#pragma once

#include <SDL3/SDL.h>

/// Composite, mask and shader-blend pipelines from the primitive programs
/// into g_Platform.gpu; a failure logs and leaves that pipeline missing.
void CreateConsolePipeline(SDL_GPUShader *vertex, SDL_GPUShader *fragment);
/// The fill pipeline (triangle strip, position and colour only).
void CreateClearPipeline(SDL_GPUShader *vertex, SDL_GPUShader *fragment);
/// Releases all four.
void ReleasePipelines(void);

// The drawing pipelines: three over each console primitive program, the
// whole one and the plain one (composite, mask, shader blend), and one over
// the fill programs. Game thread only.
#pragma once

#include <SDL3/SDL.h>

/// Composite, mask and shader-blend pipelines from the primitive programs
/// into g_Platform.gpu, over `fragment` and over `plain_fragment`; a failure
/// logs and leaves that pipeline missing.
void CreateConsolePipeline(SDL_GPUShader *vertex, SDL_GPUShader *fragment,
                           SDL_GPUShader *plain_fragment);
/// The fill pipeline (triangle strip, position and colour only).
void CreateClearPipeline(SDL_GPUShader *vertex, SDL_GPUShader *fragment);
/// Releases them all.
void ReleasePipelines(void);

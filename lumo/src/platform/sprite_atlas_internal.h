// What the GPU backend asks of the HD sprite atlases. Game thread only.
#pragma once

#include <SDL3/SDL.h>

/// True when HD sprite atlases are switched on.
bool SpriteAtlas_Enabled(void);
/// The HD atlas texture, or null when none is loaded.
SDL_GPUTexture *SpriteAtlas_Texture(void);
/// The linear sampler of the HD atlas texture, or null.
SDL_GPUSampler *SpriteAtlas_Sampler(void);
/// Releases the shared texture and forgets every atlas (platform stop).
void SpriteAtlas_Release(void);

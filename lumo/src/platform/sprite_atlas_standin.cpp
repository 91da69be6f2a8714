// STAND-IN for the HD sprite atlases until they land: without the GPU
// renderer they are never in effect, so the switch changes nothing.
#include "platform/lumo_sprite_atlas.h"
#include "platform/sprite_atlas_internal.h"

void Lumo_GpuSetSpriteAtlasesEnabled(int) {}

bool SpriteAtlas_Enabled(void)
{
    return false;
}

SDL_GPUTexture *SpriteAtlas_Texture(void)
{
    return nullptr;
}

SDL_GPUSampler *SpriteAtlas_Sampler(void)
{
    return nullptr;
}

// STAND-IN for the HD sprite atlases until they land: without the GPU
// renderer they are never in effect, so the switch changes nothing.
#include "platform/lumo_sprite_atlas.h"

void Lumo_GpuSetSpriteAtlasesEnabled(int) {}

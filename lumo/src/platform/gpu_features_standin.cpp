// STAND-IN for the GPU renderer's frame interpolation and HD sprite atlas
// switches until they land: without the renderer neither is ever in effect,
// so the requests change nothing.
#include "lumo/lumo_gpu.h"

int Lumo_GpuSetFrameInterpolation(int)
{
    return 0;
}

void Lumo_GpuSetSpriteAtlasesEnabled(int) {}

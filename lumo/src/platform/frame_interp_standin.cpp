// STAND-IN for frame interpolation until it lands: without the GPU renderer
// it is never in effect, so a request changes nothing and no queued word is
// mapped to a packet pair. The request is kept for the presentation
// statistics.
#include "platform/lumo_frame_interp.h"
#include "platform/frame_interp_internal.h"

namespace
{
int s_requested;
}

int Lumo_GpuSetFrameInterpolation(int on)
{
    s_requested = on != 0;
    return 0;
}

int Lumo_GpuGetFrameInterpolation(void)
{
    return s_requested;
}

void Lumo_GpuCopyInterpolationPacket(const void *, void *) {}

SDL_GPUTexture *FrameInterp_Target(void)
{
    return nullptr;
}

void FrameInterp_PairPrimitive(const uint64_t *, GpuVertex *, int, bool) {}

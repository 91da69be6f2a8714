// STAND-IN for frame interpolation until it lands: without the GPU renderer
// it is never in effect, so a request changes nothing and no queued word is
// mapped to a packet pair.
#include "platform/lumo_frame_interp.h"

int Lumo_GpuSetFrameInterpolation(int)
{
    return 0;
}

void Lumo_GpuCopyInterpolationPacket(const void *, void *) {}

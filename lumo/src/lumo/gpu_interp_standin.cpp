// STAND-IN for frame interpolation's queue copy hook until it lands: no
// packet pairs are registered yet. Remove on integration.
#include "lumo/lumo_gpu.h"

void Lumo_GpuCopyInterpolationPacket(const void *, void *) {}

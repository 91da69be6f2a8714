// Stand-in for the kernel's DMA completion callbacks (channels 0..6), weak so
// that the kernel's own definitions take over when they are linked.
#include "lumo/kernel.h"

namespace
{
KernelCallback s_dma[7];
}

__attribute__((weak)) KernelCallback DMACallback(int channel, KernelCallback fn)
{
    if (channel < 0 || channel > 6) return nullptr;
    KernelCallback old = s_dma[channel];
    s_dma[channel] = fn;
    return old;
}

__attribute__((weak)) void Lumo_DmaComplete(int channel)
{
    if (channel >= 0 && channel <= 6 && s_dma[channel]) s_dma[channel]();
}

__attribute__((weak)) long ResetCallback(void)
{
    for (KernelCallback &fn : s_dma)
        fn = nullptr;
    return 0;
}

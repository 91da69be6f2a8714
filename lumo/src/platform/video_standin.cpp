// STAND-IN until the platform's presentation and pad input land: the least
// that lets the kernel's VSync and pad calls run headless. Nothing is
// presented, paced or read from the host.
#include "platform/lumo_pads.h"
#include "platform/lumo_video.h"

#include <cstdint>

// Stand-in vblank counter: one vblank per mode-0 call, no time since the last frame.
static uint32_t s_standin_vblanks;

int Lumo_VideoVSync(int mode)
{
    if (mode < 0) return int(s_standin_vblanks);
    if (mode == 0) ++s_standin_vblanks;
    return 0;
}

// Stand-in pad start and poll: no host pads, the ports keep their frames.
void MyPadInit(void) {}
void Lumo_PadsPoll(void) {}

// The platform's side of the core: the one table through which the core
// reaches the renderer, the display, the vblank, the audio lock and the pads.
#include "platform/lumo_frame_interp.h"
#include "platform/lumo_pads.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"
#include "platform/sdl3_video.h"
#include "lumo/lumo_platform_ops.h"

namespace
{
const LumoPlatformOps s_platform_ops = {
    Renderer_Ops,
    Draw_Reset,
    Draw_DisplayEnable,
    Draw_DisplayArea,
    Draw_DisplayHorizontalRange,
    Draw_DisplayVerticalRange,
    Draw_SetDisplayMode,
    Lumo_GpuCopyInterpolationPacket,
    Lumo_VideoVSync,
    Lumo_AudioInit,
    Lumo_AudioLock,
    Lumo_AudioUnlock,
    MyPadInit,
    Lumo_PadsPoll,
};
} // namespace

void Lumo_PlatformBind(void)
{
    Lumo_SetPlatformOps(&s_platform_ops);
}

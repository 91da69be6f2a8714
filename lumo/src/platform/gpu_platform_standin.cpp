// STAND-IN for the GPU renderer, its device start and its present until they
// land: a windowed run reports that it cannot start, and the table draws into
// the software VRAM so nothing queued is lost. Remove on integration.
#include "platform/renderer_ops.h"
#include "platform/sdl3_software.h"
#include "platform/sdl3_video.h"
#include "lumo/lumo_log.h"

const RendererOps gpu_renderer = RENDERER_OPS_TABLE(Software_);

int Platform_StartGpu(void)
{
    LUMO_LOGE("GPU renderer not built yet; run with LUMO_HEADLESS=1");
    return 0;
}

void Platform_PresentGpu(void) {}

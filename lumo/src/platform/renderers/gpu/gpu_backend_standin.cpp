// STAND-IN for the GPU renderer, its device start and its present until they
// land: a windowed or --headless-gpu run reports that it cannot start (the
// host then ends the run), and the table draws into the software VRAM so
// nothing queued is lost. There is no device, so there is no GPU VRAM to
// read back.
#include "platform/renderers/gpu/gpu_backend.h"
#include "platform/renderers/software/software_backend.h"
#include "platform/sdl3_video.h"
#include "lumo/lumo_log.h"

namespace
{

int Platform_StartGpu(void)
{
    static const char kReason[] =
        "the GPU renderer is not part of this build yet; run with --headless";
    LUMO_LOGE("%s", kReason);
    Platform_SetStartError(kReason);
    return 0;
}

void Platform_PresentGpu(void) {}

int NoVram(void)
{
    return 0;
}

int NoDownload(int, int, int, int, unsigned char *)
{
    return 0;
}

} // namespace

const RendererBackend gpu_backend = {
    "gpu", Platform_StartGpu, Platform_PresentGpu, &software_rasterizer, NoVram, NoDownload};

// STAND-IN for the GPU renderer, its device start and its present until they
// land: a windowed run reports that it cannot start, and the table draws into
// the software VRAM so nothing queued is lost. There is no device, so there
// is no GPU VRAM to read back.
#include "platform/renderers/gpu/gpu_backend.h"
#include "platform/renderers/software/software_backend.h"
#include "lumo/lumo_log.h"

namespace
{

int Platform_StartGpu(void)
{
    LUMO_LOGE("GPU renderer not built yet; run with LUMO_HEADLESS=1");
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

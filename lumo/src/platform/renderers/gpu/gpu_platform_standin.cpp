// STAND-IN for the GPU renderer's drawing until it lands: the GPU backend's
// table forwards every operation to the software rasteriser, and before each
// present the software VRAM is uploaded into the native VRAM target (and
// from there into the scaled target), so the window shows what the software
// rasteriser drew. The device, window, presentation and pacing are real.
#include "platform/renderers/gpu/gpu_backend.h"
#include "platform/renderers/software/software.h"
#include "platform/renderers/software/software_backend.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"

namespace
{

// The drawing state starts as the software rasteriser's full reset leaves it.
int Start(void)
{
    SoftwareRasterizer_Reset();
    return 1;
}

void UploadSoftwareVram(void)
{
    const GpuResources &r = g_Platform.gpu;
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) return;
    auto *map = static_cast<unsigned char *>(
        SDL_MapGPUTransferBuffer(g_Platform.device, r.image_upload, true));
    if (!map) return;
    SoftwareRasterizer_DownloadRgba(0, 0, 1024, 512, map); // 2 MiB: the whole buffer
    SDL_UnmapGPUTransferBuffer(g_Platform.device, r.image_upload);
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    const SDL_GPUTextureTransferInfo src = {r.image_upload, 0, 1024, 512};
    const SDL_GPUTextureRegion dst = {r.native_vram, 0, 0, 0, 0, 0, 1024, 512, 1};
    SDL_UploadToGPUTexture(copy, &src, &dst, true);
    SDL_EndGPUCopyPass(copy);
    SDL_GPUTexture *scaled = Display_ScaledTarget();
    if (!scaled) return;
    ReserveDrawDescriptors(1);
    cmd = AcquireCmd();
    if (!cmd) return;
    const uint32_t s = g_Video.physical_scale;
    SDL_GPUBlitInfo blit = {};
    blit.source = {r.native_vram, 0, 0, 0, 0, 1024, 512};
    blit.destination = {scaled, 0, 0, 0, 0, 1024 * s, 512 * s};
    blit.load_op = SDL_GPU_LOADOP_DONT_CARE;
    blit.filter = SDL_GPU_FILTER_NEAREST;
    SDL_BlitGPUTexture(cmd, &blit);
}

int HasVram(void)
{
    return g_Platform.device && g_Platform.gpu.native_vram ? 1 : 0;
}

} // namespace

const RendererBackend gpu_backend = {"gpu",
                                     Start,
                                     UploadSoftwareVram,
                                     &software_rasterizer,
                                     HasVram,
                                     SoftwareRasterizer_DownloadRgba};

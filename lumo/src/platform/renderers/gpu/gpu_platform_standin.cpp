// STAND-IN for the GPU renderer's drawing until it lands: the GPU backend's
// table forwards every operation to the software rasteriser, and before each
// present the software VRAM of the shown area is uploaded into the native
// VRAM target (and from there into the scaled target), so the window shows
// what the software rasteriser drew. The device, window, presentation and pacing are real.
#include "platform/renderers/gpu/gpu_backend.h"
#include "platform/renderers/software/software.h"
#include "platform/renderers/software/software_backend.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"

#include <algorithm>

namespace
{

// The drawing state starts as the software rasteriser's full reset leaves it.
int Start(void)
{
    SoftwareRasterizer_Reset();
    return 1;
}

// The part of VRAM a present shows: the display area, or all of it in the
// VRAM view. Nothing else reads the targets while drawing stays in software.
void ShownArea(int *x, int *y, int *w, int *h)
{
    *x = 0, *y = 0, *w = 1024, *h = 512;
    if (g_Platform.vram_view) return;
    *x = std::clamp(int(g_Display.x), 0, 1023);
    *y = std::clamp(int(g_Display.y), 0, 511);
    *w = std::clamp(int(g_Display.width), 1, 1024 - *x);
    *h = std::clamp(int(g_Display.height), 1, 512 - *y);
}

void UploadSoftwareVram(void)
{
    const GpuResources &r = g_Platform.gpu;
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) return;
    auto *map = static_cast<unsigned char *>(
        SDL_MapGPUTransferBuffer(g_Platform.device, r.image_upload, true));
    if (!map) return;
    int x, y, w, h;
    ShownArea(&x, &y, &w, &h);
    SoftwareRasterizer_DownloadRgba(x, y, w, h, map); // at most 2 MiB: the whole buffer
    SDL_UnmapGPUTransferBuffer(g_Platform.device, r.image_upload);
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    const SDL_GPUTextureTransferInfo src = {r.image_upload, 0, Uint32(w), Uint32(h)};
    const SDL_GPUTextureRegion dst = {r.native_vram, 0,         0, Uint32(x), Uint32(y), 0,
                                      Uint32(w),     Uint32(h), 1};
    SDL_UploadToGPUTexture(copy, &src, &dst, true);
    SDL_EndGPUCopyPass(copy);
    SDL_GPUTexture *scaled = Display_ScaledTarget();
    if (!scaled) return;
    ReserveDrawDescriptors(1);
    cmd = AcquireCmd();
    if (!cmd) return;
    const uint32_t s = g_Video.physical_scale;
    SDL_GPUBlitInfo blit = {};
    blit.source = {r.native_vram, 0, 0, Uint32(x), Uint32(y), Uint32(w), Uint32(h)};
    blit.destination = {scaled, 0, 0, x * s, y * s, w * s, h * s};
    blit.load_op = SDL_GPU_LOADOP_LOAD;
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

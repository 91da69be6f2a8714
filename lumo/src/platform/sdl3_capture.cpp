// The rendered frame: the picture as the player sees it (internal
// resolution, widescreen), read back from the GPU; the captured frame where
// nothing is enhanced.
#include "platform/frame_interp_internal.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_backdrop.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "platform/sdl3_window_fit.h"
#include "lumo/lumo_log.h"

#include <cstdlib>
#include <cstring>

namespace
{

SDL_GPUTexture *s_capture; // the widescreen frame, kept while its size holds
int s_capture_w, s_capture_h;

// Reads a region of a texture as RGB888 through a transfer buffer of its
// own size; null on a GPU failure.
unsigned char *Download(SDL_GPUCommandBuffer *cmd, const DisplayRegion &region)
{
    const uint32_t bytes = uint32_t(region.w) * uint32_t(region.h) * 4;
    const SDL_GPUTransferBufferCreateInfo info = {SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, bytes, 0};
    SDL_GPUTransferBuffer *buffer = SDL_CreateGPUTransferBuffer(g_Platform.device, &info);
    if (!buffer) return nullptr;
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    const SDL_GPUTextureRegion src = {
        region.texture,   0, 0, Uint32(region.x), Uint32(region.y), 0, Uint32(region.w),
        Uint32(region.h), 1};
    const SDL_GPUTextureTransferInfo dst = {buffer, 0, 0, 0};
    SDL_DownloadFromGPUTexture(copy, &src, &dst);
    SDL_EndGPUCopyPass(copy);
    unsigned char *out = nullptr;
    const auto *map = SubmitCmdAndWait()
                          ? static_cast<const unsigned char *>(
                                SDL_MapGPUTransferBuffer(g_Platform.device, buffer, false))
                          : nullptr;
    if (map) {
        out = static_cast<unsigned char *>(std::malloc(size_t(region.w) * region.h * 3));
        for (size_t i = 0; out && i < size_t(region.w) * region.h; ++i)
            std::memcpy(out + 3 * i, map + 4 * i, 3);
        SDL_UnmapGPUTransferBuffer(g_Platform.device, buffer);
    }
    SDL_ReleaseGPUTransferBuffer(g_Platform.device, buffer);
    return out;
}

// The enhanced frame; sets *enhanced to false (and returns null) when the
// frame is the console's own picture.
unsigned char *EnhancedFrame(int *width, int *height, bool *enhanced)
{
    SDL_GPUTexture *scaled = Display_ScaledTarget();
    const bool in_between = !g_Platform.software_mode && FrameInterp_ShowingInBetween();
    *enhanced = !g_Platform.software_mode && !g_Display.rgb24 &&
                (scaled || g_Video.widescreen || in_between);
    if (!*enhanced) return nullptr;
    const DisplayState &d = g_Display;
    if (d.x < 0 || d.width < 1 || d.x + d.width > 1024 || d.y + d.height > 512) return nullptr;
    const int ps = scaled || in_between ? int(g_Video.physical_scale) : 1;
    const int s = scaled || in_between ? ps >> (g_Video.aa_applied ? 1 : 0) : 1;
    const int h = d.height * s;
    const bool wide = g_Video.widescreen && !g_Platform.vram_view;
    const int w = wide ? (16 * h + 4) / 9 : d.width * s;
    if (w < 1 || h < 1) return nullptr;
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) return nullptr;
    DisplayRegion region;
    if (wide) {
        if (!s_capture || s_capture_w != w || s_capture_h != h) {
            ReleaseGpuTexture(&s_capture);
            s_capture =
                NewGpuTexture(uint32_t(w), uint32_t(h),
                              SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
            s_capture_w = s_capture ? w : 0, s_capture_h = s_capture ? h : 0;
        }
        if (!s_capture) return nullptr;
        BlitDisplayPicture(cmd, s_capture, w, h, in_between, nullptr, false);
        region = {s_capture, 0, 0, w, h};
    } else {
        // The in-between frame sits at its own row of the interpolation
        // target, which has the internal scale.
        SDL_GPUTexture *source = scaled ? scaled : g_Platform.gpu.native_vram;
        int y = d.y;
        if (in_between) source = FrameInterp_Target(), y = FrameInterp_PreparedY();
        region =
            PrepareDisplayTexture(cmd, {source, d.x * ps, y * ps, d.width * ps, d.height * ps});
        if (region.w != w || region.h != h) return nullptr;
    }
    unsigned char *frame = Download(cmd, region);
    if (frame) *width = w, *height = h;
    return frame;
}

// A 24-bit display with a backdrop: the HD title composite at its own size.
unsigned char *TitleFrame(int *width, int *height)
{
    if (g_Platform.software_mode || !g_Display.rgb24 || !Backdrop_Loaded()) return nullptr;
    unsigned char *rgb =
        Sdl3Common_ReadRgb24(g_Display.x, g_Display.y, g_Display.width, g_Display.height);
    const TitleComposite *title = rgb ? BuildTitleDisplay(rgb) : nullptr;
    std::free(rgb);
    if (!title) return nullptr;
    const size_t pixels = size_t(title->width) * title->height;
    auto *out = static_cast<unsigned char *>(std::malloc(pixels * 3));
    if (!out) return nullptr;
    for (size_t i = 0; i < pixels; ++i)
        std::memcpy(out + 3 * i, &title->rgba[4 * i], 3);
    *width = title->width;
    *height = title->height;
    return out;
}

} // namespace

void Capture_Release(void)
{
    ReleaseGpuTexture(&s_capture);
    s_capture_w = s_capture_h = 0;
}

unsigned char *Lumo_VideoAllocRenderedFrame(int *width, int *height)
{
    if (!width || !height) return nullptr;
    *width = 0;
    *height = 0;
    if (!InitPlatform()) return nullptr;
    Renderer_Ops()->FlushBuffer();
    if (!g_Platform.software_mode) ApplyPendingInternalRes();
    bool enhanced = false;
    unsigned char *frame = TitleFrame(width, height);
    if (frame) return frame;
    frame = EnhancedFrame(width, height, &enhanced);
    if (enhanced) return frame;
    frame = Lumo_VideoAllocCapturedFrame(width, height);
    if (!frame) {
        *width = 0;
        *height = 0;
    }
    return frame;
}

// The display state set by GP1 commands, the first showing of the window,
// the scaled VRAM target with its rebuild, the display copy for the present,
// and the frame captures.
#include "platform/sdl3_video.h"
#include "platform/frame_interp_internal.h"
#include "platform/gpu_precision.h"
#include "platform/lumo_video.h"
#include "platform/renderers/renderers.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_present.h"
#include "platform/sdl3_video_settings.h"
#include "platform/sdl3_window_fit.h"
#include "lumo/lumo_log.h"
#include "lumo/pgxp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps the display state in g_Display and the scaled, copy and halved textures in s_tex. The
// Draw_ functions store what a command sets and call ApplyDisplayPendingChanges, which shows the
// window the first time and brings the internal resolution up to date. ApplyPendingInternalRes
// compares the requested settings in g_Video with the applied ones and rebuilds the scaled target
// when they differ. PrepareDisplayTexture turns a region of a picture into a texture of its own,
// and the capture functions return pixels in malloc'd blocks.
DisplayState g_Display = {false, 0,     0,     256,         240, 256, 240,  false,
                          false, false, 59.94, 1e6 / 59.94, -1,  -1,  false};

namespace
{

// The scaled target exists while a setting needs it; the other textures are made on demand and can
// be dropped and rebuilt. A recorded size of 0 goes with an empty slot.
struct DisplayTextures {
    SDL_GPUTexture *scaled;
    SDL_GPUTexture *scaled_snapshot; // grown to the largest group, not the target
    uint32_t snapshot_w, snapshot_h;
    SDL_GPUTexture *copy; // the display area for the present
    int copy_w, copy_h;
    SDL_GPUTexture *half; // the copy halved under antialiasing
    int half_w, half_h;
};
DisplayTextures s_tex = {};

void ReleaseScaledSnapshot(void)
{
    ReleaseGpuTexture(&s_tex.scaled_snapshot);
    s_tex.snapshot_w = s_tex.snapshot_h = 0;
}

void StartIfNeeded(void)
{
    // Tests the attempt, not the success, so callers still check software_mode, initialised or the
    // window themselves.
    if (!g_Platform.init_attempted) InitPlatform();
}

// Keeps a texture of exactly w x h in a slot, recreating it on a size change.
SDL_GPUTexture *Keep(SDL_GPUTexture **slot, int *slot_w, int *slot_h, int w, int h,
                     SDL_GPUTextureUsageFlags usage)
{
    // If creation fails, the sizes below become 0 and null is returned, so the next call tries
    // again.
    if (*slot && *slot_w == w && *slot_h == h) return *slot;
    ReleaseGpuTexture(slot);
    *slot = NewGpuTexture(uint32_t(w), uint32_t(h), usage);
    *slot_w = *slot ? w : 0;
    *slot_h = *slot ? h : 0;
    return *slot;
}

// The native picture into a new scaled target, as its first contents.
void CopyNativeIntoScaled(void)
{
    ReserveDrawDescriptors(1);
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) return;
    SDL_GPUBlitInfo blit = {};
    blit.source = {g_Platform.gpu.native_vram, 0, 0, 0, 0, 1024, 512};
    // Uses physical_scale, so callers must set it to the new target's scale before calling.
    blit.destination = {
        s_tex.scaled, 0, 0, 0, 0, 1024 * g_Video.physical_scale, 512 * g_Video.physical_scale};
    // The blit covers the whole target, so its old contents need not be loaded. Nearest filtering
    // turns each native pixel into an even block without blending neighbours.
    blit.load_op = SDL_GPU_LOADOP_DONT_CARE;
    blit.filter = SDL_GPU_FILTER_NEAREST;
    SDL_BlitGPUTexture(cmd, &blit);
}

} // namespace

SDL_GPUTexture *Display_ScaledTarget(void)
{
    return s_tex.scaled;
}

// The texture may be larger than asked for, so callers must use their own w and h. It is null when
// creation fails.
SDL_GPUTexture *Display_ScaledSnapshot(uint32_t w, uint32_t h)
{
    if (s_tex.scaled_snapshot && s_tex.snapshot_w >= w && s_tex.snapshot_h >= h)
        return s_tex.scaled_snapshot;
    // Whole tiles of 64, so a group a little larger than the last rarely
    // makes a new one.
    const uint32_t nw = std::max(s_tex.snapshot_w, (w + 63) & ~63u);
    const uint32_t nh = std::max(s_tex.snapshot_h, (h + 63) & ~63u);
    ReleaseScaledSnapshot();
    s_tex.scaled_snapshot = NewGpuTexture(nw, nh, SDL_GPU_TEXTUREUSAGE_SAMPLER);
    if (s_tex.scaled_snapshot) s_tex.snapshot_w = nw, s_tex.snapshot_h = nh;
    return s_tex.scaled_snapshot;
}

// --- Display operations (GP1) ---

void Draw_Reset(void)
{
    StartIfNeeded();
    // The software rasteriser's reset; the GPU backend's table forwards to it
    // while it still draws in software.
    if (g_Platform.initialised) Platform_Backend()->ops->Reset();
}

void Draw_DisplayEnable(int on)
{
    StartIfNeeded();
    if (g_Platform.software_mode) return;
    g_Display.enabled = on != 0;
    if (on) ApplyDisplayPendingChanges();
}

void Draw_DisplayArea(int32_t x, int32_t y)
{
    StartIfNeeded();
    // Runs before the new position is stored because it needs the old y.
    if (y != g_Display.y) DropWidescreenPicture(g_Display.y);
    g_Display.x = x;
    g_Display.y = y;
    // The position is stored even in software mode, since the frame capture reads it from
    // g_Display.
    if (g_Platform.software_mode) return;
    if (g_Platform.initialised) Renderer_Ops()->FlushBuffer();
    ApplyDisplayPendingChanges();
}

void Draw_DisplayHorizontalRange(int32_t x1, int32_t x2)
{
    StartIfNeeded();
    if (g_Platform.software_mode) return;
    // A range of 608 to 3168 gives 256. The picture width does not come from here but from the
    // mode word.
    g_Display.horizontal_range = (x2 - x1) / 10;
    ApplyDisplayPendingChanges();
}

void Draw_DisplayVerticalRange(int32_t y1, int32_t y2)
{
    StartIfNeeded();
    g_Display.vertical_range = y2 - y1;
    // Interlace doubles the lines: 16 to 256 gives 240, or 480 interlaced. Draw_SetDisplayMode
    // repeats this, so the two commands may come in either order.
    g_Display.height = g_Display.vertical_range << (g_Display.interlaced ? 1 : 0);
    if (!g_Platform.software_mode) ApplyDisplayPendingChanges();
}

void Draw_SetDisplayMode(uint32_t mode)
{
    StartIfNeeded();
    static const int32_t kWidths[4] = {256, 320, 512, 640};
    g_Display.rgb24 = (mode >> 4) & 1;
    if (mode & 0x80) LUMO_LOGW("reverse mode not supported");
    g_Display.pal = (mode >> 3) & 1;
    // Bit 6 overrides the two width bits. For example, mode 0x0D means 320 wide, interlaced, at 50
    // Hz.
    g_Display.width = (mode & 0x40) ? 368 : kWidths[mode & 3];
    g_Display.interlaced = (mode >> 2) & 1;
    g_Display.height = g_Display.vertical_range << (g_Display.interlaced ? 1 : 0);
    // Games write the mode word often (every field switch, every menu); only
    // a change of the refresh rate reconfigures the pacing and logs it.
    const double rate = g_Display.pal ? 50.0 : 59.94;
    if (!g_Platform.software_mode) ApplyDisplayPendingChanges();
    if (rate == g_Display.rate) return;
    // The vblank counter runs on at the new rate from where it stands: a jump
    // would be taken for vblanks gone by (the game's timers would count them).
    const uint32_t count = static_cast<uint32_t>(Lumo_VideoVSync(-1));
    g_Display.rate = rate;
    g_Display.period = 1e6 / rate;
    // Must follow the new rate, which it uses for the raw count. Ten seconds in, 59.94 Hz has
    // counted 599 and 50 Hz would give 500, so the offset becomes 99.
    Pacing_KeepCounter(count);
    Pacing_Restart();
    ConfigureVSync(rate);
}

void ApplyDisplayPendingChanges(void)
{
    if (!g_Platform.window && !InitPlatform()) return;
    if (!g_Platform.window) return;
    ApplyPendingInternalRes();
    const bool same =
        g_Display.width == g_Display.applied_w && g_Display.height == g_Display.applied_h;
    if (same && (g_Display.window_shown || g_Platform.headless_gpu)) return;
    // Once the window is up, a new display size is just noted and the window keeps its own size.
    if (!same && g_Display.window_shown) {
        g_Display.applied_w = g_Display.width;
        g_Display.applied_h = g_Display.height;
        return;
    }
    // The first showing: 1280 x 960 pixels, whatever the pixel density.
    g_Platform.cached_w = 1280;
    g_Platform.cached_h = 960;
    // SDL sizes windows in window coordinates, so the pixel size is divided by the density: at 2.0
    // the call asks for 640 x 480. A density that cannot be read counts as 1.
    float density = SDL_GetWindowPixelDensity(g_Platform.window);
    if (!(density > 0.0f)) density = 1.0f;
    SDL_SetWindowSize(g_Platform.window, int(1280 / density + 0.5f), int(960 / density + 0.5f));
    // Recorded before the headless return, so a headless run takes the early exit from then on.
    g_Display.applied_w = g_Display.width;
    g_Display.applied_h = g_Display.height;
    if (g_Platform.headless_gpu) return;
    SDL_ShowWindow(g_Platform.window);
    g_Display.window_shown = true;
}

// --- The scaled VRAM target ---

bool CreateScaledVramTarget(uint32_t scale)
{
    ReleaseTransientDisplayTextures();
    // Recorded work may still use the old target, so it is submitted and finished before anything
    // is replaced.
    if (!SubmitCmdAndWait() || !SDL_WaitForGPUIdle(g_Platform.device)) return false;
    const uint32_t w = 1024 * scale, h = 512 * scale;
    SDL_GPUTexture *target =
        NewGpuTexture(w, h, SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
    // The old target is still in place here, so a failure leaves the caller something to draw
    // with.
    if (!target) {
        LUMO_LOGE("scaled VRAM texture creation failed (%dx): %s", int(scale), SDL_GetError());
        SDL_WaitForGPUIdle(g_Platform.device);
        return false;
    }
    ReleaseGpuTexture(&s_tex.scaled);
    ReleaseScaledSnapshot();
    // The new target's contents are undefined until the caller copies the native picture into it.
    s_tex.scaled = target;
    SDL_WaitForGPUIdle(g_Platform.device);
    return true;
}

void ApplyPendingInternalRes(void)
{
    VideoSettings &v = g_Video;
    // Antialiasing draws at twice the requested scale and halves the picture for the present.
    const uint32_t b = v.requested_scale << (v.aa_requested ? 1 : 0);
    // The excess over a texture width of 16384. Requested 12 with antialiasing gives b = 24, which
    // is 24576 wide, so c = 8 and d = 16.
    const uint32_t c = std::min(b - 1, b * 1024 > 16384 ? (b * 1024 - 16384) / 1024 : 0u);
    const uint32_t d = b - c;
    // Geometry correction, the effect and filtering need a scaled target even at 1x.
    const bool need = d > 1 || v.geometry_requested || v.effect_requested || v.filtering_requested;
    // The usual way out, as this runs on each present that gets this far. The last test catches a
    // target that was released while the settings stayed the same.
    if (d == v.physical_scale && v.geometry_requested == v.geometry_applied &&
        v.effect_requested == v.effect_applied && v.filtering_requested == v.filtering_applied &&
        v.aa_requested == v.aa_applied && (s_tex.scaled != nullptr) == need)
        return;
    // The requests stay pending until there is a device to apply them to.
    if (!g_Platform.window || !g_Platform.initialised || !g_Platform.device) return;
    if (c > 0)
        LUMO_LOGW(
            "internal resolution %dx exceeds max texture size, fallback to internal resolution %dx",
            int(b), int(d));
    Renderer_Ops()->FlushBuffer();

    uint32_t reached = v.physical_scale;
    if (!need) {
        if (s_tex.scaled) {
            ReleaseTransientDisplayTextures();
            ReleaseGpuTexture(&s_tex.scaled);
            ReleaseScaledSnapshot();
        }
        reached = d;
    } else if (!s_tex.scaled || d != v.physical_scale) {
        if (CreateScaledVramTarget(d)) {
            // Set before the copy, which sizes its destination from physical_scale.
            v.physical_scale = reached = d;
            CopyNativeIntoScaled();
        } else {
            // Keep what works and roll the requests back to it.
            v.aa_requested = v.aa_applied;
            // Takes the antialiasing doubling back out: a physical scale of 4 with antialiasing
            // returns to a request of 2.
            v.requested_scale = v.physical_scale >> (v.aa_applied ? 1 : 0);
            const bool precision =
                v.geometry_requested || v.effect_requested || v.filtering_requested;
            if (!s_tex.scaled) {
                // With no target at all, the precision features can still run on a 1x one. If d
                // was already 1, that size has just failed and is not tried again.
                if (d >= 2 && precision && CreateScaledVramTarget(1)) {
                    v.physical_scale = reached = 1;
                    CopyNativeIntoScaled();
                } else {
                    // Dropping the requests stops the next call from trying the same failed
                    // creation over and over.
                    v.geometry_requested = v.effect_requested = v.filtering_requested = false;
                }
            }
        }
    }
    // The recorded half size may stay behind, as Keep looks at the pointer before the sizes.
    if (!v.aa_requested) ReleaseGpuTexture(&s_tex.half);
    v.physical_scale = reached;
    v.geometry_applied = v.geometry_requested;
    if (v.geometry_requested || v.effect_requested) {
        GpuPrecision_Arm(4);
        Lumo_PgxpTraceReasonsEnable(1);
        v.effect_applied = v.effect_requested;
    } else {
        v.effect_applied = false;
        Lumo_PgxpTraceReasonsEnable(0);
    }
    v.aa_applied = v.aa_requested;
    v.filtering_applied = v.filtering_requested;
    // From here on the applied flags hold what was reached, including any roll-back above, so
    // these calls must come after them.
    ApplyPgxpActivation(true);
    Lumo_PgxpSetEffectEnabled(v.effect_applied ? 1 : 0);
    LUMO_LOGI("internal resolution set to %dx (%dx%d), geometry_correction=%d",
              int(v.physical_scale), int(1024 * v.physical_scale), int(512 * v.physical_scale),
              v.geometry_applied ? 1 : 0);
}

void ReleaseTransientDisplayTextures(void)
{
    if (!g_Platform.device) return;
    ReleaseGpuTexture(&s_tex.copy);
    ReleaseGpuTexture(&s_tex.half);
    FrameInterp_Release();
    s_tex.copy_w = s_tex.copy_h = s_tex.half_w = s_tex.half_h = 0;
    WindowFit_Release();
}

// Returns a region starting at 0, 0. If a texture cannot be made it falls back a step: to the
// full-size copy, or to the region passed in.
DisplayRegion PrepareDisplayTexture(SDL_GPUCommandBuffer *cmd, DisplayRegion region)
{
    SDL_GPUTexture *copy = Keep(&s_tex.copy, &s_tex.copy_w, &s_tex.copy_h, region.w, region.h,
                                SDL_GPU_TEXTUREUSAGE_SAMPLER);
    if (!copy) return region;
    SDL_GPUCopyPass *pass = SDL_BeginGPUCopyPass(cmd);
    const SDL_GPUTextureLocation from = {region.texture,   0, 0, Uint32(region.x),
                                         Uint32(region.y), 0};
    const SDL_GPUTextureLocation to = {copy, 0, 0, 0, 0, 0};
    SDL_CopyGPUTextureToTexture(pass, &from, &to, Uint32(region.w), Uint32(region.h), 1, false);
    SDL_EndGPUCopyPass(pass);
    const DisplayRegion full = {copy, 0, 0, region.w, region.h};
    if (!g_Video.aa_applied) return full;
    // A side of one pixel halves to 0, and the full copy is used instead.
    const int hw = region.w / 2, hh = region.h / 2;
    SDL_GPUTexture *half =
        hw > 0 && hh > 0 ? Keep(&s_tex.half, &s_tex.half_w, &s_tex.half_h, hw, hh,
                                SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET)
                         : nullptr;
    if (!half) return full;
    SDL_GPUBlitInfo blit = {};
    blit.source = {copy, 0, 0, 0, 0, Uint32(region.w), Uint32(region.h)};
    blit.destination = {half, 0, 0, 0, 0, Uint32(hw), Uint32(hh)};
    blit.load_op = SDL_GPU_LOADOP_DONT_CARE;
    // At exactly half size, linear filtering averages each 2 x 2 block, which is the antialiasing:
    // a 1280 x 960 region becomes 640 x 480.
    blit.filter = SDL_GPU_FILTER_LINEAR;
    SDL_BlitGPUTexture(cmd, &blit);
    return {half, 0, 0, hw, hh};
}

void Display_Release(void)
{
    Capture_Release();
    ReleaseTransientDisplayTextures();
    ReleaseGpuTexture(&s_tex.scaled);
    ReleaseScaledSnapshot();
}

void Display_ForgetState(void)
{
    // No display size equals -1, so after a restart the next change counts as new and shows the
    // window again.
    g_Display.applied_w = g_Display.applied_h = -1;
    g_Display.window_shown = false;
    // The requested settings are left alone, so they differ from the applied ones and
    // ApplyPendingInternalRes rebuilds them.
    g_Video.physical_scale = 1;
    g_Video.aa_applied = g_Video.geometry_applied = g_Video.effect_applied =
        g_Video.filtering_applied = false;
}

// --- Captures ---

unsigned char *Sdl3Common_ReadRgb24(int x, int y, int width, int height)
{
    // 24-bit pixels are packed into 16-bit words, so 682 pixels take 1023 words; 683 would take
    // 1025, more than a 1024-word row.
    if (x < 0 || y < 0 || x > 1023 || y > 511 || width < 1 || width > 682 || height <= 0 ||
        x + (3 * width + 1) / 2 > 1024 || y + height > 512)
        return nullptr;
    const int words = (3 * width + 1) / 2;
    auto *area = static_cast<uint16_t *>(std::malloc(size_t(words) * height * sizeof(uint16_t)));
    auto *out = static_cast<unsigned char *>(std::malloc(size_t(width) * height * 3));
    if (!area || !out) {
        // Either allocation may have succeeded, and freeing null does nothing.
        std::free(area);
        std::free(out);
        return nullptr;
    }
    // One read of the whole area: the GPU renderer waits for its work once,
    // not once a row.
    const Rect r = {int16_t(x), int16_t(y), int16_t(words), int16_t(height)};
    Renderer_Ops()->StoreImage(&r, area);
    for (int i = 0; i < height; i++) {
        const uint16_t *row = area + size_t(i) * words;
        unsigned char *dst = out + size_t(i) * width * 3;
        // The low byte of a word comes first: the red of pixel 1 is byte 3, the high byte of word
        // 1. With an odd width the last high byte is left unused.
        for (int k = 0; k < width * 3; k++)
            dst[k] = static_cast<unsigned char>((row[k >> 1] >> ((k & 1) * 8)) & 0xFF);
    }
    std::free(area);
    // The caller owns the block and frees it with std::free.
    return out;
}

int DownloadVramRegionAsRGBA8888(int x, int y, int w, int h, unsigned char *out)
{
    // The area may touch the right and bottom edges but not wrap past them. `out` must hold w * h
    // * 4 bytes.
    if (x < 0 || x > 1023 || y < 0 || y > 511 || w <= 0 || h <= 0 || x + w > 1024 || y + h > 512)
        return 0;
    return Platform_Backend()->DownloadRgba(x, y, w, h, out);
}

unsigned char *AllocRgb888Region(int x, int y, int width, int height)
{
    if (!InitPlatform()) return nullptr;
    if (!Platform_Backend()->HasVram()) {
        LUMO_LOGE("GPU device not initialized");
        return nullptr;
    }
    if (width <= 0 || height <= 0) return nullptr;
    // Sized for RGBA and packed in place, so the block returned is larger than the picture: the
    // first width * height * 3 bytes count. The caller frees it.
    auto *rgba = static_cast<unsigned char *>(std::malloc(size_t(width) * height * 4));
    if (!rgba) return nullptr;
    if (!DownloadVramRegionAsRGBA8888(x, y, width, height, rgba)) {
        std::free(rgba);
        return nullptr;
    }
    // Packs RGBA to RGB in place: each write lands at or before its read.
    for (size_t i = 0; i < size_t(width) * height; i++)
        std::memmove(rgba + i * 3, rgba + i * 4, 3);
    return rgba;
}

unsigned char *Lumo_VideoAllocCapturedFrame(int *width, int *height)
{
    // Either pointer may be null. The size is written even when the capture then fails and null is
    // returned.
    if (width) *width = g_Display.width;
    if (height) *height = g_Display.height;
    if (g_Display.rgb24)
        return Sdl3Common_ReadRgb24(g_Display.x, g_Display.y, g_Display.width, g_Display.height);
    return AllocRgb888Region(g_Display.x, g_Display.y, g_Display.width, g_Display.height);
}

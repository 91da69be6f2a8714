// The video end of a vblank: present the picture, poll events, wait out the
// frame period (by the driver's vsync or the internal frame limiter), and the
// vblank counter that VSync reads.
#include "platform/sdl3_present.h"
#include "platform/sdl3_backdrop.h"
#include "platform/frame_interp_internal.h"
#include "platform/gpu_precision.h"
#include "platform/lumo_frame_interp.h"
#include "platform/lumo_video.h"
#include "platform/renderers/renderers.h"
#include "platform/sdl3_audio.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_events.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "platform/sdl3_window_fit.h"
#include "lumo/kernel.h"
#include "lumo/lumo_log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// Runs one vblank at a time: Lumo_VideoVSync(0) presents through PlatformBackend_Present, polls
// events, then waits until the period measured from the last base is over. ConfigureVSync decides
// whether the driver or the limiter sets that period, and s_pacing carries the choice. The present
// leaves one-shot marks there, which Present_PaceBeforeSubmit and RecordPresentedCommit use up
// around the submission. A frame without a swapchain image goes through a ring of two fences
// instead. The vblank count comes from the clock plus an offset, or from counted frames, and
// stands still during a pause.
struct Pacing {
    uint64_t frequency; // performance counter ticks per second
    uint64_t base;      // counter at the end of the last paced frame
    double drift;       // microseconds, -5000..5000
    uint32_t last_frame_us;
    // Added modulo 2^32 to the count worked out from the clock, so the counter can go on from a
    // chosen value after a rate change or a pause.
    uint32_t vblank_offset;
    // The vblank count taken when the outermost pause began; it is what the counter reads while
    // pause_depth is above zero.
    uint32_t frozen_count;
    uint32_t pause_depth;
    // With frame-counter timing the count is frame_counter_base + (frame_count - frame_base), so a
    // resume can rebase it without touching frame_count.
    uint32_t frame_counter_base, frame_base, frame_count;
    uint64_t fast_forward_present; // counter at the last fast-forward present, 0 none
    bool skip_present;
    bool driver_vsync;
    double monitor_period; // microseconds, 0 when not paced by the driver
    // True when last_paced_submit was taken by the submission just before under driver pacing;
    // otherwise that time is stale and must not be waited on.
    bool armed;
    uint64_t last_paced_submit;
    // Marks of one present.
    bool presented, pace_before_submit, count_for_stats, in_between_shown;
    // Statistics.
    uint64_t stats_start_ms;
    uint32_t stats_presented, stats_in_between;
    SDL_GPUFence *fences[2];
    // Index 0 or 1 of the fence to wait on next, which belongs to the older of the two submissions
    // in flight.
    int fence_slot;
    SDL_GPUTexture *rgb24_texture;
    double (*monitor_rate)(void);
};
Pacing s_pacing = {};

// Wraps after about 71 minutes. Differences against last_frame_us stay right across the wrap
// because both are unsigned 32-bit values.
uint32_t NowUs(void)
{
    return static_cast<uint32_t>(SDL_GetTicksNS() / 1000);
}

// Needs the frequency stored by Sdl3Common_TimingInit. At 10,000,000 ticks a second, 166,834 ticks
// give 16,683.4 microseconds. The subtraction is unsigned, so `since` must not lie in the future.
double ElapsedUs(uint64_t since)
{
    return static_cast<double>(SDL_GetPerformanceCounter() - since) * 1e6 /
           static_cast<double>(s_pacing.frequency);
}

// Sleeps to within a millisecond of `target` microseconds after `since`,
// then spins the rest, so frame times hold to the performance counter.
void WaitUntil(uint64_t since, double target)
{
    const double remaining = target - ElapsedUs(since);
    // A sleep may overrun, so the last 1000 microseconds are left to the spin: with 6500 remaining
    // it sleeps 5500. A target already passed skips both the sleep and the loop.
    if (remaining > 1000) SDL_DelayNS(static_cast<uint64_t>((remaining - 1000) * 1000));
    while (ElapsedUs(since) < target) {
    }
}

// Falls back from the window's display to the primary one, and gives 0.0 when no mode can be read,
// which ConfigureVSync replaces with 60.
double DisplayMonitorRate(void)
{
    SDL_DisplayID display = g_Platform.window ? SDL_GetDisplayForWindow(g_Platform.window) : 0;
    if (display == 0) display = SDL_GetPrimaryDisplay();
    const SDL_DisplayMode *mode = display ? SDL_GetCurrentDisplayMode(display) : nullptr;
    return mode ? mode->refresh_rate : 0.0;
}

void RestartStatistics(void)
{
    // Zero means no interval is open, so the next counted commit starts a new one instead of
    // averaging over the gap.
    s_pacing.stats_start_ms = 0;
    s_pacing.stats_presented = 0;
    s_pacing.stats_in_between = 0;
}

bool Paused(void)
{
    return s_pacing.pause_depth > 0;
}

// The picture of a 24-bit display as a texture of its own: RGB888 rows
// turned into RGBA through the image upload buffer.
// The HD title composite's texture, refreshed when the composite changes.
struct TitleTexture {
    SDL_GPUTexture *texture;
    SDL_GPUTransferBuffer *upload;
    int w, h;
    // Generation of the composite last copied into the texture; while it matches the composite's
    // own, TitleSource uploads nothing.
    uint32_t uploaded;
};
TitleTexture s_title = {};

void ReleaseTitleTexture(void)
{
    ReleaseGpuTexture(&s_title.texture);
    if (s_title.upload && g_Platform.device)
        SDL_ReleaseGPUTransferBuffer(g_Platform.device, s_title.upload);
    // Clearing the size and generation along with the handles makes the next TitleSource call
    // build everything anew.
    s_title = {};
}

bool TitleSource(SDL_GPUCommandBuffer *cmd, const TitleComposite &title, DisplayRegion *out)
{
    // The upload buffer is sized from the composite's pixels, so texture and buffer are replaced
    // together whenever the size changes.
    if (!s_title.texture || s_title.w != title.width || s_title.h != title.height) {
        ReleaseTitleTexture();
        s_title.texture = NewGpuTexture(uint32_t(title.width), uint32_t(title.height),
                                        SDL_GPU_TEXTUREUSAGE_SAMPLER);
        const SDL_GPUTransferBufferCreateInfo info = {SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD,
                                                      uint32_t(title.rgba.size()), 0};
        s_title.upload =
            s_title.texture ? SDL_CreateGPUTransferBuffer(g_Platform.device, &info) : nullptr;
        // Covers a failure of either creation. Releasing both leaves no half-built pair, and the
        // empty texture slot makes the next call try again.
        if (!s_title.upload) {
            ReleaseTitleTexture();
            return false;
        }
        s_title.w = title.width, s_title.h = title.height;
    }
    if (s_title.uploaded != title.generation) {
        // Cycling lets SDL hand out fresh storage when an earlier frame's upload still uses the
        // buffer, so the copy neither waits nor overwrites data in use.
        void *map = SDL_MapGPUTransferBuffer(g_Platform.device, s_title.upload, true);
        if (!map) return false;
        std::memcpy(map, title.rgba.data(), title.rgba.size());
        SDL_UnmapGPUTransferBuffer(g_Platform.device, s_title.upload);
        SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
        const SDL_GPUTextureTransferInfo src = {s_title.upload, 0, Uint32(title.width),
                                                Uint32(title.height)};
        const SDL_GPUTextureRegion dst = {s_title.texture,      0, 0, 0, 0, 0, Uint32(title.width),
                                          Uint32(title.height), 1};
        SDL_UploadToGPUTexture(copy, &src, &dst, true);
        SDL_EndGPUCopyPass(copy);
        s_title.uploaded = title.generation;
    }
    *out = {s_title.texture, 0, 0, title.width, title.height};
    return true;
}

// Reading the picture back from the GPU renderer submits the frame's command
// buffer, so the buffer the upload goes into is acquired after the read.
bool Rgb24Source(DisplayRegion *out, bool *title)
{
    *title = false;
    const int w = g_Display.width, h = g_Display.height;
    // The returned block comes from malloc and belongs to this function, so each way out below
    // frees it. Null means the area does not fit the 24-bit read or memory ran out.
    unsigned char *rgb = Sdl3Common_ReadRgb24(g_Display.x, g_Display.y, w, h);
    if (!rgb) return false;
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) {
        std::free(rgb);
        return false;
    }
    if (const TitleComposite *composite = BuildTitleDisplay(rgb)) {
        std::free(rgb);
        *title = true;
        return TitleSource(cmd, *composite, out);
    }
    // Made once at the full 1024 x 512, so a change of display size needs no new texture: the read
    // above accepts at most 682 x 512 pixels. It lives until Present_Release.
    if (!s_pacing.rgb24_texture)
        s_pacing.rgb24_texture = NewGpuTexture(
            1024, 512, SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
    // Without a texture the map is skipped and stays null, so the one test below covers both
    // failures.
    Uint8 *map = s_pacing.rgb24_texture ? static_cast<Uint8 *>(SDL_MapGPUTransferBuffer(
                                              g_Platform.device, g_Platform.gpu.image_upload, true))
                                        : nullptr;
    if (!map) {
        std::free(rgb);
        return false;
    }
    // Rows are packed without gaps on both sides: pixel 5 reads bytes 15 to 17 and writes bytes 20
    // to 23, the last one opaque alpha.
    for (int i = 0; i < w * h; ++i) {
        map[i * 4 + 0] = rgb[i * 3 + 0];
        map[i * 4 + 1] = rgb[i * 3 + 1];
        map[i * 4 + 2] = rgb[i * 3 + 2];
        map[i * 4 + 3] = 255;
    }
    std::free(rgb);
    SDL_UnmapGPUTransferBuffer(g_Platform.device, g_Platform.gpu.image_upload);
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    const SDL_GPUTextureTransferInfo src = {g_Platform.gpu.image_upload, 0, Uint32(w), Uint32(h)};
    const SDL_GPUTextureRegion dst = {
        s_pacing.rgb24_texture, 0, 0, 0, 0, 0, Uint32(w), Uint32(h), 1};
    SDL_UploadToGPUTexture(copy, &src, &dst, false);
    SDL_EndGPUCopyPass(copy);
    *out = {s_pacing.rgb24_texture, 0, 0, w, h};
    return true;
}

void ClearToBlack(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *image)
{
    SDL_GPUColorTargetInfo target = {};
    target.texture = image;
    target.load_op = SDL_GPU_LOADOP_CLEAR;
    target.store_op = SDL_GPU_STOREOP_STORE;
    target.clear_color = {0.0f, 0.0f, 0.0f, 1.0f};
    // The pass draws nothing; its clear on load and store at the end do the work.
    SDL_EndGPURenderPass(SDL_BeginGPURenderPass(cmd, &target, 1, nullptr));
}

void DrawOverlays(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *image)
{
    SDL_GPURenderPass *pass = BeginKeptPass(cmd, image);
    if (!pass) return;
    g_Platform.overlay_render(cmd, pass);
    SDL_EndGPURenderPass(pass);
}

// A frame without a swapchain image: at most two in flight.
void SubmitThroughFenceRing(void)
{
    // A reference into the ring, so the assignments below change the stored fence. What it holds
    // is the submission before the last one, and waiting for that keeps at most two in flight.
    SDL_GPUFence *&slot = s_pacing.fences[s_pacing.fence_slot];
    if (slot) {
        if (!SDL_WaitForGPUFences(g_Platform.device, true, &slot, 1)) {
            // After a failed wait it is unknown whether the GPU has finished with that frame's
            // resources, so the frame is not submitted and the doubt is recorded.
            g_Platform.retirement_uncertain = true;
            GpuFail("frame SDL_WaitForGPUFences");
            return;
        }
        SDL_ReleaseGPUFence(g_Platform.device, slot);
        // Emptied at once, so a failed submission cannot leave a released fence for the next wait
        // or for Present_Release.
        slot = nullptr;
    }
    Present_PaceBeforeSubmit();
    SDL_GPUCommandBuffer *cmd = g_Platform.cmd;
    // A command buffer may not be used again once it is handed to a submit, even a failing one, so
    // the shared pointer is cleared first.
    g_Platform.cmd = nullptr;
    slot = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
    if (!slot) {
        g_Platform.retirement_uncertain = true;
        GpuFail("frame submit/fence");
        return;
    }
    RecordPresentedCommit();
    // Reached after a successful submission alone: the slots alternate 0, 1, 0, and after a
    // failure the same empty slot is used again.
    s_pacing.fence_slot ^= 1;
}

// Only the direct3d12 driver needs its swapchain rebuilt after a resize.
bool RecreateSwapchainIfResized(void)
{
    const char *driver = SDL_GetGPUDeviceDriver(g_Platform.device);
    if (!driver || std::strcmp(driver, "direct3d12") != 0 || g_Platform.headless_gpu) return true;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(g_Platform.window, &w, &h);
    const bool fullscreen = (SDL_GetWindowFlags(g_Platform.window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (w == g_Platform.window_w && h == g_Platform.window_h &&
        fullscreen == g_Platform.window_fullscreen && !g_Platform.resize_pending.exchange(0))
        return true;
    // Queued draws are submitted and the GPU is idle before the window is released, since work in
    // flight may still use the old swapchain images.
    Renderer_Ops()->FlushBuffer();
    SubmitCmdAndWait();
    SDL_WaitForGPUIdle(g_Platform.device);
    SDL_ReleaseWindowFromGPUDevice(g_Platform.device, g_Platform.window);
    if (!SDL_ClaimWindowForGPUDevice(g_Platform.device, g_Platform.window)) {
        // The caller drops this frame. Later presents see no swapchain and go through the fence
        // ring.
        g_Platform.swapchain_claimed = false;
        LUMO_LOGE("could not recreate window swapchain: %s", SDL_GetError());
        return false;
    }
    g_Platform.window_w = w;
    g_Platform.window_h = h;
    g_Platform.window_fullscreen = fullscreen;
    // A newly claimed window starts in vsync mode. Recording that first matters because
    // PlatformBackend_SetDriverVsync returns early when the wanted mode equals the recorded one,
    // and would then leave the limiter running against a vsync swapchain.
    g_Platform.present_mode = PRESENT_MODE_VSYNC;
    PlatformBackend_SetDriverVsync(s_pacing.driver_vsync ? 1 : 0);
    return true;
}

} // namespace

// Without this, a long gap would look like one very late frame and push the drift towards its
// limit, shortening the frames that follow.
void Pacing_Restart(void)
{
    s_pacing.drift = 0.0;
    s_pacing.base = SDL_GetPerformanceCounter();
}

// Stores the offset as `count` minus the raw clock count, so a read right after returns `count`.
// It uses the current rate and speed, so new values must be in place before the call. During a
// pause it does nothing, because the frozen value is what is read.
void Pacing_KeepCounter(uint32_t count)
{
    if (g_Platform.timing_mode != TIMING_REAL_TIME || Paused()) return;
    const double ns = static_cast<double>(SDL_GetTicksNS());
    s_pacing.vblank_offset =
        count - static_cast<uint32_t>(g_Display.rate * ns * Lumo_VideoGetSpeed() / 1e9);
}

void Pacing_ClearFastForward(void)
{
    s_pacing.fast_forward_present = 0;
}

bool Pacing_DriverVsync(void)
{
    return s_pacing.driver_vsync;
}

double Pacing_MonitorPeriod(void)
{
    return s_pacing.monitor_period;
}

void Pacing_SetMonitorRateSource(double (*source)(void))
{
    s_pacing.monitor_rate = source;
}

void Sdl3Common_TimingInit(void)
{
    s_pacing.last_frame_us = NowUs();
    s_pacing.frequency = SDL_GetPerformanceFrequency();
    // ElapsedUs divides by this.
    if (s_pacing.frequency == 0) s_pacing.frequency = 1;
    s_pacing.base = SDL_GetPerformanceCounter();
    g_Platform.background.store(0);
    g_Platform.reconfigure_pacing.store(0);
    g_Platform.lifecycle_audio_paused.store(0);
    // The flag keeps a second initialisation from adding the watch twice; after a failure it stays
    // false, so a later call tries again.
    if (!g_Platform.lifecycle_watch) {
        if (SDL_AddEventWatch(Sdl3Common_AppEventWatch, nullptr))
            g_Platform.lifecycle_watch = true;
        else
            LUMO_LOGW("failed to install SDL lifecycle event watch: %s", SDL_GetError());
    }
    g_Display.rate = 59.94;
    g_Display.period = 1e6 / 59.94;
    Pacing_Restart();
    ConfigureVSync(59.94);
}

void PlatformBackend_SetDriverVsync(int vsync)
{
    if (!g_Platform.device || !g_Platform.swapchain_claimed) return;
    // Immediate is preferred, then mailbox. If the window supports neither, vsync stays the wanted
    // mode even though the caller asked for none.
    int wanted = PRESENT_MODE_VSYNC;
    if (!vsync) {
        if (SDL_WindowSupportsGPUPresentMode(g_Platform.device, g_Platform.window,
                                             SDL_GPU_PRESENTMODE_IMMEDIATE))
            wanted = PRESENT_MODE_IMMEDIATE;
        else if (SDL_WindowSupportsGPUPresentMode(g_Platform.device, g_Platform.window,
                                                  SDL_GPU_PRESENTMODE_MAILBOX))
            wanted = PRESENT_MODE_MAILBOX;
    }
    if (wanted == g_Platform.present_mode) return;
    if (!SDL_SetGPUSwapchainParameters(g_Platform.device, g_Platform.window,
                                       SDL_GPU_SWAPCHAINCOMPOSITION_SDR,
                                       static_cast<SDL_GPUPresentMode>(wanted))) {
        LUMO_LOGE("could not set swapchain present mode: %s", SDL_GetError());
        // The swapchain is given up rather than kept in an unknown mode; presents then take the
        // fence ring.
        SDL_ReleaseWindowFromGPUDevice(g_Platform.device, g_Platform.window);
        g_Platform.swapchain_claimed = false;
        return;
    }
    g_Platform.present_mode = wanted;
}

void ConfigureVSync(double target)
{
    // Cleared before any choice, so the paths that end without driver vsync leave no monitor
    // period behind, and the first paced submission is not measured against an old time.
    s_pacing.monitor_period = 0.0;
    s_pacing.armed = false;
    if (g_Platform.timing_mode == TIMING_FRAME_COUNTER) {
        PlatformBackend_SetDriverVsync(0);
        s_pacing.driver_vsync = false;
        LUMO_LOGI("vsync forced OFF, internal frame limiter disabled");
        return;
    }
    double monitor = s_pacing.monitor_rate ? s_pacing.monitor_rate() : DisplayMonitorRate();
    // Written as a negated test so that a NaN rate also becomes 60.
    if (!(monitor > 0.0)) monitor = 60.0;
    // Compares periods. For a 59.94 target a 60 Hz monitor differs by 0.1% and is accepted; at 75
    // Hz the period is 13.3 ms against 16.7 ms, 20% off, so the limiter is used.
    if (std::fabs(1.0 / monitor - 1.0 / target) < 0.05 * (1.0 / target) && g_Platform.device &&
        g_Platform.swapchain_claimed) {
        bool vsync = true;
        if (g_Platform.present_mode != PRESENT_MODE_VSYNC) {
            if (SDL_SetGPUSwapchainParameters(g_Platform.device, g_Platform.window,
                                              SDL_GPU_SWAPCHAINCOMPOSITION_SDR,
                                              SDL_GPU_PRESENTMODE_VSYNC)) {
                g_Platform.present_mode = PRESENT_MODE_VSYNC;
            } else {
                LUMO_LOGE("could not set swapchain present mode: %s", SDL_GetError());
                SDL_ReleaseWindowFromGPUDevice(g_Platform.device, g_Platform.window);
                g_Platform.swapchain_claimed = false;
                // Falls through to the limiter below, where PlatformBackend_SetDriverVsync returns
                // at once because the swapchain is gone.
                vsync = false;
            }
        }
        if (vsync) {
            s_pacing.driver_vsync = true;
            // Taken from the monitor's rate, not the target, so at 60 Hz the wait is 16,666.7
            // microseconds and does not work against the display.
            s_pacing.monitor_period = 1e6 / monitor;
            LUMO_LOGI("detected %.2f Hz monitor, use driver VSync", monitor);
            return;
        }
    }
    PlatformBackend_SetDriverVsync(0);
    s_pacing.driver_vsync = false;
    LUMO_LOGI("detected %.2f Hz monitor but targeting %.2f, use frame limiter", monitor, target);
}

void Present_PaceBeforeSubmit(void)
{
    // The mark is used up here, so a further submission in the same frame is not delayed.
    if (!s_pacing.pace_before_submit) return;
    s_pacing.pace_before_submit = false;
    // Driver pacing: no two presented submissions less than a monitor period apart.
    const bool active = Lumo_VideoGetSpeed() == 1 && g_Platform.timing_mode == TIMING_REAL_TIME &&
                        s_pacing.monitor_period > 0 && s_pacing.driver_vsync;
    // With a 16,667 microsecond period and the last paced submission 4000 ago, this waits about
    // 12,667 more.
    if (active && s_pacing.armed) WaitUntil(s_pacing.last_paced_submit, s_pacing.monitor_period);
    if (active) s_pacing.last_paced_submit = SDL_GetPerformanceCounter();
    // Follows `active`, so the first submission after a stretch of fast-forward or limiter pacing
    // goes out without waiting.
    s_pacing.armed = active;
}

void Present_ClearStatisticsMark(void)
{
    s_pacing.count_for_stats = false;
}

void RecordPresentedCommit(void)
{
    if (!s_pacing.count_for_stats) return;
    s_pacing.count_for_stats = false;
    const uint64_t now = SDL_GetTicks();
    if (s_pacing.stats_start_ms == 0) {
        // The first frame opens the interval and is not counted, so the count equals the frame
        // gaps measured. A clock reading of 0 becomes 1 because 0 means no open interval.
        s_pacing.stats_start_ms = now ? now : 1;
        return;
    }
    ++s_pacing.stats_presented;
    if (s_pacing.in_between_shown) ++s_pacing.stats_in_between;
    const uint64_t elapsed = now - s_pacing.stats_start_ms;
    // Reports once at least a second has passed, using the real length: 60 frames in 1001 ms log
    // as 59.9.
    if (elapsed < 1000) return;
    LUMO_LOGI("[Presentation FPS] actual=%.1f midpoint=%.1f requested=%d effective=%d "
              "logic=original elapsed_ms=%llu",
              s_pacing.stats_presented * 1000.0 / double(elapsed),
              s_pacing.stats_in_between * 1000.0 / double(elapsed), Lumo_GpuGetFrameInterpolation(),
              0, static_cast<unsigned long long>(elapsed));
    s_pacing.stats_start_ms = now;
    s_pacing.stats_presented = 0;
    s_pacing.stats_in_between = 0;
}

void PlatformBackend_Present(void)
{
    // Reset before the early returns, so Lumo_VideoVSync finds `presented` false when nothing was
    // shown and uses the limiter.
    s_pacing.presented = s_pacing.pace_before_submit = s_pacing.count_for_stats = false;
    s_pacing.in_between_shown = false;
    if (Paused() || g_Platform.background.load()) {
        RestartStatistics();
        FrameInterp_ResetState();
    }

    if (g_Platform.gpu_stopped) return;
    if (!g_Platform.init_attempted) InitPlatform();
    if (g_Platform.software_mode || !g_Platform.initialised) return;
    if (g_Platform.background.load()) return;

    // Draws still queued belong to the current targets, so they go out before a resolution change
    // can replace them.
    Renderer_Ops()->FlushBuffer();
    ApplyPendingInternalRes();
    Platform_Backend()->Present(); // the backend's targets up to date
    // A skipped fast-forward frame still has its drawing submitted, through the fence ring,
    // without touching the swapchain.
    const bool can_present = g_Platform.swapchain_claimed && !s_pacing.skip_present;
    if (can_present && !RecreateSwapchainIfResized()) return;
    int in_between_y = -1;
    const bool in_between = FrameInterp_PresentDecision(&in_between_y);

    DisplayRegion rgb24 = {};
    bool title = false;
    const bool has_rgb24 = g_Display.enabled && g_Display.rgb24 && !g_Platform.vram_view &&
                           can_present && Rgb24Source(&rgb24, &title);
    // Taken after Rgb24Source, whose read may have submitted the previous command buffer.
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) return;
    SDL_GPUTexture *image = nullptr;
    Uint32 w = 0, h = 0;
    if (can_present) {
        if (!SDL_WaitAndAcquireGPUSwapchainTexture(cmd, g_Platform.window, &image, &w, &h))
            LUMO_LOGW("SDL_WaitAndAcquireGPUSwapchainTexture: %s", SDL_GetError());
        // The acquire can succeed and still give no image, for example with a minimised window;
        // the marks then stay clear and the frame goes through the fence ring.
        if (image) {
            s_pacing.presented = true;
            s_pacing.pace_before_submit = true;
            s_pacing.count_for_stats = !Paused();
            s_pacing.in_between_shown = in_between;
        }
    }
    if (image) {
        if (!g_Display.enabled)
            ClearToBlack(cmd, image);
        else
            BlitDisplayPicture(cmd, image, int(w), int(h), in_between, has_rgb24 ? &rgb24 : nullptr,
                               has_rgb24 && title);
        if (g_Platform.overlay_render) DrawOverlays(cmd, image);
    }
    GpuPrecision_Report(g_Video.requested_scale);

    // The drawing above may have stopped the GPU or used up the command buffer, which leaves
    // nothing to submit.
    if (g_Platform.gpu_stopped || !g_Platform.cmd) return;
    if (g_Platform.swapchain_claimed && s_pacing.presented) {
        // A failed submit showed nothing, so the vblank must fall back to the limiter's period.
        if (!SubmitCmd()) s_pacing.presented = false;
    } else {
        SubmitThroughFenceRing();
    }
}

void Present_Release(void)
{
    for (SDL_GPUFence *&fence : s_pacing.fences) {
        if (fence && g_Platform.device) SDL_ReleaseGPUFence(g_Platform.device, fence);
        // Emptied even without a device, so a later start never waits on a fence of the old one.
        fence = nullptr;
    }
    ReleaseGpuTexture(&s_pacing.rgb24_texture);
    ReleaseTitleTexture();
}

// A negative mode returns the vblank count, a positive one the time since the last vblank, and
// zero runs a whole vblank. Both times are in units of 64 microseconds.
int Lumo_VideoVSync(int mode)
{
    // The exchange takes the request and clears it in one step, so several requests between two
    // calls cause one reconfiguration.
    if (g_Platform.reconfigure_pacing.exchange(0)) {
        Pacing_Restart();
        s_pacing.last_frame_us = NowUs();
        if (g_Platform.window && g_Platform.initialised) ConfigureVSync(g_Display.rate);
    }
    if (mode < 0) {
        if (Paused()) return static_cast<int>(s_pacing.frozen_count);
        if (g_Platform.timing_mode == TIMING_FRAME_COUNTER)
            return static_cast<int>(s_pacing.frame_counter_base +
                                    (s_pacing.frame_count - s_pacing.frame_base));
        const double ns = static_cast<double>(SDL_GetTicksNS());
        return static_cast<int>(
            static_cast<uint32_t>(g_Display.rate * ns * Lumo_VideoGetSpeed() / 1e9) +
            s_pacing.vblank_offset);
    }
    // 16,683 microseconds give 260. The 16-bit mask makes the value wrap after about 4.2 seconds.
    const int since_last = static_cast<int>(((NowUs() - s_pacing.last_frame_us) >> 6) & 0xFFFF);
    if (mode > 0) return since_last;

    const int speed = Lumo_VideoGetSpeed();
    const double nominal = g_Display.period;
    bool skip = false;
    // Waiting for vsync at each vblank would hold fast-forward to the monitor's rate. At speed 2
    // and 59.94 Hz a vblank comes 8342 microseconds after a present, under the 12,513 limit, and
    // is skipped; the next, at 16,683, is shown.
    if (speed >= 2 && s_pacing.driver_vsync) {
        if (s_pacing.fast_forward_present &&
            ElapsedUs(s_pacing.fast_forward_present) < 0.75 * nominal)
            skip = true;
        else
            s_pacing.fast_forward_present = SDL_GetPerformanceCounter();
    }
    s_pacing.skip_present = skip;
    PlatformBackend_Present();
    s_pacing.skip_present = false;
    PollEvents();

    // Driver pacing counts only if this frame reached the window; otherwise nothing blocked on
    // vsync and the limiter must time it.
    const bool by_driver =
        s_pacing.driver_vsync && s_pacing.presented && speed == 1 && s_pacing.monitor_period > 0;
    const double target = by_driver ? s_pacing.monitor_period : nominal / speed;
    const double drift = by_driver ? 0.0 : s_pacing.drift;
    if (g_Platform.timing_mode == TIMING_REAL_TIME) {
        const double remaining = target - ElapsedUs(s_pacing.base) + drift;
        if (remaining > (by_driver ? 0.0 : 100.0)) WaitUntil(s_pacing.base, target + drift);
        // Feeds a tenth of the error into the next wait: a frame 500 microseconds late shortens
        // the next one by 50. The clamp on the next line stops one long stall from rushing many
        // frames.
        const double next = s_pacing.drift - 0.1 * (ElapsedUs(s_pacing.base) - target);
        s_pacing.drift = by_driver ? 0.0 : (next < -5000 ? -5000 : (next > 5000 ? 5000 : next));
    }
    // Taken after the wait, so the next period covers the game's work and the present together.
    s_pacing.base = SDL_GetPerformanceCounter();
    ++s_pacing.frame_count;
    Sdl3Audio_VBlank(g_Display.pal);
    s_pacing.last_frame_us = NowUs();
    // Measured before the present and the wait, so it is the time the game used since its last
    // vblank.
    return since_last;
}

void Lumo_PauseHostClock_SDL3(int pause)
{
    if (pause) {
        // The count is read before the depth rises: once paused, the
        // counter reads back the frozen value itself.
        if (s_pacing.pause_depth == 0) {
            s_pacing.frozen_count = static_cast<uint32_t>(Lumo_VideoVSync(-1));
            Lumo_KernelPauseHostClock(1);
        }
        ++s_pacing.pause_depth;
        return;
    }
    // A resume without a matching pause is ignored, and the next line lets just the outermost
    // resume restart the clock.
    if (s_pacing.pause_depth == 0) return;
    if (--s_pacing.pause_depth != 0) return;
    Lumo_KernelPauseHostClock(0);
    if (g_Platform.timing_mode == TIMING_FRAME_COUNTER) {
        // Frames counted during the pause drop out: frozen at 1000 with frame_count now 1300, the
        // counter reads 1000 + (1300 - 1300).
        s_pacing.frame_counter_base = s_pacing.frozen_count;
        s_pacing.frame_base = s_pacing.frame_count;
    } else {
        // Works because the depth is already zero; Pacing_KeepCounter returns without effect while
        // paused.
        Pacing_KeepCounter(s_pacing.frozen_count);
    }
    Pacing_Restart();
    s_pacing.last_frame_us = NowUs();
}

// Platform start (software slice), the display state set by GP1 commands,
// the video end of a vblank with its pacing, and frame captures.
#include "platform/sdl3_video.h"
#include "platform/lumo_platform.h"
#include "platform/sdl3_audio.h"
#include "platform/sdl3_events.h"
#include "platform/lumo_video.h"
#include "platform/renderers/renderers.h"
#include "lumo/lumo_log.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

PlatformState g_Platform;
DisplayState g_Display = {false, 0, 0, 256, 240, 256, 240, false, false, false, 59.94, 1e6 / 59.94};

namespace
{

struct Pacing {
    uint64_t counter_frequency;
    uint64_t base; // performance counter at the end of the last paced frame
    double drift;  // microseconds, -5000..5000
    uint32_t last_frame_us;
    uint32_t frame_count;
    uint32_t frame_counter_base;
    uint32_t frame_base;
    uint32_t vblank_offset;
    double speed;
};
Pacing s_pacing = {1, 0, 0.0, 0, 0, 0, 0, 0, 1.0};

uint32_t NowUs(void)
{
    return static_cast<uint32_t>(SDL_GetTicksNS() / 1000);
}

double CounterUs(uint64_t ticks)
{
    return static_cast<double>(ticks) * 1e6 / static_cast<double>(s_pacing.counter_frequency);
}

} // namespace

// --- Platform start ---

int InitPlatform(void)
{
    if (g_Platform.gpu_stopped) return 0;
    if (g_Platform.init_attempted) return g_Platform.initialised;
    g_Platform.init_attempted = true;

    const char *headless = std::getenv("LUMO_HEADLESS");
    g_Platform.software_mode = headless && std::strcmp(headless, "1") == 0;
    g_Platform.headless_gpu = headless && std::strcmp(headless, "gpu") == 0;

    // Software mode has no window and no device: every backend operation runs
    // on the software rasteriser. Both headless modes pace frames by count,
    // not by time.
    g_Platform.backend = Renderer_Find(g_Platform.software_mode ? "software" : "gpu");
    if (g_Platform.software_mode || g_Platform.headless_gpu)
        g_Platform.timing_mode = TIMING_FRAME_COUNTER;
    g_Platform.start_error[0] = '\0';
    if (!g_Platform.backend->Start()) {
        if (!g_Platform.start_error[0])
            Platform_SetStartError("the renderer did not say why it cannot start");
        return 0;
    }
    Sdl3Common_TimingInit();
    g_Platform.initialised = true;
    return 1;
}

void Platform_SetStartError(const char *reason)
{
    std::snprintf(g_Platform.start_error, sizeof g_Platform.start_error, "%s", reason);
}

int Lumo_PlatformStart(void)
{
    return InitPlatform();
}

const char *Lumo_PlatformStartError(void)
{
    return g_Platform.start_error;
}

void Platform_ForgetStart(void)
{
    g_Platform.init_attempted = false;
    g_Platform.initialised = false;
    g_Platform.software_mode = false;
    g_Platform.headless_gpu = false;
    g_Platform.timing_mode = TIMING_REAL_TIME;
    g_Platform.backend = nullptr;
    g_Platform.start_error[0] = '\0';
}

const RendererBackend *Platform_Backend(void)
{
    return g_Platform.backend ? g_Platform.backend : Renderer_Find("gpu");
}

const RendererOps *Renderer_Ops(void)
{
    InitPlatform();
    return Platform_Backend()->ops;
}

// --- Pacing ---

void ConfigureVSync(double target_rate)
{
    if (g_Platform.timing_mode == TIMING_FRAME_COUNTER) {
        LUMO_LOGI("vsync forced OFF, internal frame limiter disabled");
        return;
    }
    // Without a display mode to ask, the monitor counts as 60 Hz; with no
    // claimed swapchain the frame limiter paces.
    LUMO_LOGI("detected %.2f Hz monitor but targeting %.2f, use frame limiter", 60.0, target_rate);
}

void Sdl3Common_TimingInit(void)
{
    s_pacing.last_frame_us = NowUs();
    s_pacing.counter_frequency = SDL_GetPerformanceFrequency();
    if (s_pacing.counter_frequency == 0) s_pacing.counter_frequency = 1;
    s_pacing.base = SDL_GetPerformanceCounter();
    g_Platform.reconfigure_pacing.store(0);
    g_Display.rate = 59.94;
    g_Display.period = 1e6 / 59.94;
    s_pacing.drift = 0.0;
    ConfigureVSync(59.94);
}

static void WaitForFramePeriod(void)
{
    const double target = g_Display.period / s_pacing.speed;
    const double elapsed = CounterUs(SDL_GetPerformanceCounter() - s_pacing.base);
    const double remaining = target - elapsed + s_pacing.drift;
    if (remaining > 100) {
        if (remaining > 1000) SDL_DelayNS(static_cast<uint64_t>((remaining - 1000) * 1000));
        while (CounterUs(SDL_GetPerformanceCounter() - s_pacing.base) < target + s_pacing.drift) {
        }
    }
    const double took = CounterUs(SDL_GetPerformanceCounter() - s_pacing.base);
    double drift = s_pacing.drift - 0.1 * (took - target);
    s_pacing.drift = drift < -5000 ? -5000 : (drift > 5000 ? 5000 : drift);
}

int Lumo_VideoVSync(int mode)
{
    if (g_Platform.reconfigure_pacing.exchange(0)) {
        s_pacing.drift = 0.0;
        s_pacing.base = SDL_GetPerformanceCounter();
        s_pacing.last_frame_us = NowUs();
        if (g_Platform.initialised && !g_Platform.software_mode) ConfigureVSync(g_Display.rate);
    }
    if (mode < 0) {
        if (g_Platform.timing_mode == TIMING_FRAME_COUNTER)
            return static_cast<int>(s_pacing.frame_counter_base +
                                    (s_pacing.frame_count - s_pacing.frame_base));
        const double ns = static_cast<double>(SDL_GetTicksNS());
        return static_cast<int>(static_cast<uint32_t>(g_Display.rate * ns * s_pacing.speed / 1e9) +
                                s_pacing.vblank_offset);
    }
    const int since_last = static_cast<int>(((NowUs() - s_pacing.last_frame_us) >> 6) & 0xFFFF);
    if (mode > 0) return since_last;

    InitPlatform();
    if (g_Platform.initialised) Platform_Backend()->Present();
    PollEvents();
    if (g_Platform.timing_mode == TIMING_REAL_TIME) WaitForFramePeriod();
    s_pacing.base = SDL_GetPerformanceCounter();
    s_pacing.frame_count++;
    // The audio output hears of each vblank (audio-clock mode mixes by it).
    Sdl3Audio_VBlank(g_Display.pal);
    s_pacing.last_frame_us = NowUs();
    return since_last;
}

// --- Display state (GP1) ---

static void StartIfNeeded(void)
{
    if (!g_Platform.init_attempted) InitPlatform();
}

void Draw_Reset(void)
{
    StartIfNeeded();
    if (g_Platform.software_mode) Platform_Backend()->ops->Reset();
}

void Draw_DisplayEnable(int on)
{
    StartIfNeeded();
    if (g_Platform.software_mode) return;
    g_Display.enabled = on != 0;
}

void Draw_DisplayArea(int32_t x, int32_t y)
{
    StartIfNeeded();
    g_Display.x = x;
    g_Display.y = y;
}

void Draw_DisplayHorizontalRange(int32_t x1, int32_t x2)
{
    StartIfNeeded();
    if (g_Platform.software_mode) return;
    g_Display.horizontal_range = (x2 - x1) / 10;
}

void Draw_DisplayVerticalRange(int32_t y1, int32_t y2)
{
    StartIfNeeded();
    g_Display.vertical_range = y2 - y1;
    g_Display.height = g_Display.vertical_range << (g_Display.interlaced ? 1 : 0);
}

void Draw_SetDisplayMode(uint32_t mode)
{
    StartIfNeeded();
    static const int32_t kWidths[4] = {256, 320, 512, 640};
    g_Display.rgb24 = (mode >> 4) & 1;
    if (mode & 0x80) LUMO_LOGW("reverse mode not supported");
    g_Display.pal = (mode >> 3) & 1;
    g_Display.width = (mode & 0x40) ? 368 : kWidths[mode & 3];
    g_Display.interlaced = (mode >> 2) & 1;
    g_Display.height = g_Display.vertical_range << (g_Display.interlaced ? 1 : 0);
    // Games write the mode word often (every field switch, every menu); only
    // a change of the refresh rate reconfigures the pacing and logs it.
    const double rate = g_Display.pal ? 50.0 : 59.94;
    if (rate == g_Display.rate) return;
    g_Display.rate = rate;
    g_Display.period = 1e6 / rate;
    s_pacing.drift = 0.0;
    s_pacing.base = SDL_GetPerformanceCounter();
    ConfigureVSync(rate);
}

// --- Captures ---

unsigned char *Sdl3Common_ReadRgb24(int x, int y, int width, int height)
{
    if (x < 0 || y < 0 || x > 1023 || y > 511 || width < 1 || width > 682 || height <= 0 ||
        x + (3 * width + 1) / 2 > 1024 || y + height > 512)
        return nullptr;
    const int words = (3 * width + 1) / 2;
    auto *row = static_cast<uint16_t *>(std::malloc(words * sizeof(uint16_t)));
    auto *out = static_cast<unsigned char *>(std::malloc(size_t(width) * height * 3));
    if (!row || !out) {
        std::free(row);
        std::free(out);
        return nullptr;
    }
    const RendererOps *ops = Renderer_Ops();
    for (int i = 0; i < height; i++) {
        const Rect r = {int16_t(x), int16_t(y + i), int16_t(words), 1};
        ops->StoreImage(&r, row);
        unsigned char *dst = out + size_t(i) * width * 3;
        for (int k = 0; k < width * 3; k++)
            dst[k] = static_cast<unsigned char>((row[k >> 1] >> ((k & 1) * 8)) & 0xFF);
    }
    std::free(row);
    return out;
}

int DownloadVramRegionAsRGBA8888(int x, int y, int w, int h, unsigned char *out)
{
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
    if (width) *width = g_Display.width;
    if (height) *height = g_Display.height;
    if (g_Display.rgb24)
        return Sdl3Common_ReadRgb24(g_Display.x, g_Display.y, g_Display.width, g_Display.height);
    return AllocRgb888Region(g_Display.x, g_Display.y, g_Display.width, g_Display.height);
}

unsigned char *Lumo_VideoAllocRenderedFrame(int *width, int *height)
{
    if (!width || !height) return nullptr;
    *width = 0;
    *height = 0;
    if (!InitPlatform()) return nullptr;
    Renderer_Ops()->FlushBuffer();
    unsigned char *frame = Lumo_VideoAllocCapturedFrame(width, height);
    if (!frame) {
        *width = 0;
        *height = 0;
    }
    return frame;
}

int Lumo_VideoSetRgb24Backdrop(const char *path, const unsigned char *reference, int width,
                               int rows, int top, int bottom)
{
    if (path && reference) {
        if (rows < 1 || rows > 512 || width < 1 || width > 1024 || top < 0 || bottom < 0 ||
            top > 512 - rows || bottom > 512 - rows - top || std::strlen(path) > 4095)
            return -1;
    }
    // The software renderer shows the console's own picture: nothing to load.
    // The GPU renderer's HD backdrop arrives with its presentation.
    return 0;
}

// Platform start, display state, frame pacing and captures shared by the
// platform sources. Game thread only unless said otherwise.
#pragma once

#include "lumo/lumo_platform_ops.h"

#include <atomic>
#include <cstdint>

enum { TIMING_REAL_TIME = 0, TIMING_FRAME_COUNTER = 3 };

struct RendererBackend;

struct PlatformState {
    bool init_attempted;
    bool initialised;
    bool gpu_stopped;
    bool software_mode;
    bool headless_gpu;
    int timing_mode;
    const RendererBackend *backend; // picked at start; null before
    std::atomic<int> reconfigure_pacing;
    // Set by a quit signal or the event poll; never cleared while the program runs.
    std::atomic<int> quit_requested;
    char start_error[512]; // why the last start failed; empty when it did not
};
static_assert(std::atomic<int>::is_always_lock_free, "the quit signal handler stores an int");
extern PlatformState g_Platform;

/// The console's display as the GP1 commands set it.
struct DisplayState {
    bool enabled;
    int32_t x, y;
    int32_t horizontal_range; // pixels
    int32_t vertical_range;   // lines
    int32_t width, height;
    bool interlaced, rgb24, pal;
    double rate;   // Hz
    double period; // microseconds
};
extern DisplayState g_Display;

/// 1 when the platform is up; starts it on the first call, never retries.
int InitPlatform(void);
/// Forgets the start so the next call starts again (tests and shutdown).
void Platform_ForgetStart(void);
/// A backend that cannot start says why (one sentence, no line end); the
/// host prints it when it gives up.
void Platform_SetStartError(const char *reason);
/// The renderer backend picked at start; before any start, the one a run
/// without LUMO_HEADLESS picks. Never null.
const RendererBackend *Platform_Backend(void);
/// The picked backend's operations (starting the platform on first use).
/// Never null.
const RendererOps *Renderer_Ops(void);

/// Resets the pacing clock and configures vsync for 59.94 Hz.
void Sdl3Common_TimingInit(void);
void ConfigureVSync(double target_rate);

// GP1 display operations.
void Draw_Reset(void);
void Draw_DisplayEnable(int on);
void Draw_DisplayArea(int32_t x, int32_t y);
void Draw_DisplayHorizontalRange(int32_t x1, int32_t x2);
void Draw_DisplayVerticalRange(int32_t y1, int32_t y2);
void Draw_SetDisplayMode(uint32_t mode);

/// A 24-bit display's rows as RGB888 (malloc); null when refused.
unsigned char *Sdl3Common_ReadRgb24(int x, int y, int width, int height);
/// A 15-bit VRAM region as RGB888 (malloc); null on failure.
unsigned char *AllocRgb888Region(int x, int y, int width, int height);
/// Reads a rectangle as RGBA bytes; 1 on success, 0 when refused.
int DownloadVramRegionAsRGBA8888(int x, int y, int w, int h, unsigned char *out);

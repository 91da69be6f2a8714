// Presentation and pacing: the vsync choice for a monitor's rate, the
// nestable pause of the host clock, and what one vblank presents.
#include "platform/lumo_overlay.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_present.h"
#include "platform/sdl3_video.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

namespace
{

// The injected source takes no argument, so a test passes the rate through this variable and must
// set it before calling ConfigureVSync.
double s_monitor_rate;
double InjectedRate(void)
{
    return s_monitor_rate;
}

class Present : public vqtest::PlatformTest
{
};

TEST_F(Present, VsyncChoiceFollowsTheMonitorRate)
{
    // A null value starts the windowed GPU run in real time, which claims a swapchain; the present
    // mode checked below belongs to that kind of run.
    ASSERT_EQ(vqtest::StartPlatform(nullptr), 1);
    ASSERT_TRUE(g_Platform.swapchain_claimed);
    Pacing_SetMonitorRateSource(InjectedRate);
    // A 60 Hz monitor counts as a match for 59.94 although they differ by 0.06, while 50 and 120
    // do not, even though 120 is about twice the target. The fourth row returns to 60 to show that
    // driver VSync comes back after the limiter, and a rate of 0 ends up handled as 60.
    const struct {
        double monitor;
        bool driver;
        int present_mode;
        const char *line;
    } cases[] = {
        {60.0, true, PRESENT_MODE_VSYNC, "detected 60.00 Hz monitor, use driver VSync"},
        {50.0, false, PRESENT_MODE_IMMEDIATE,
         "detected 50.00 Hz monitor but targeting 59.94, use frame limiter"},
        {120.0, false, PRESENT_MODE_IMMEDIATE,
         "detected 120.00 Hz monitor but targeting 59.94, use frame limiter"},
        {60.0, true, PRESENT_MODE_VSYNC, "detected 60.00 Hz monitor, use driver VSync"},
        {0.0, true, PRESENT_MODE_VSYNC, "detected 60.00 Hz monitor, use driver VSync"},
    };
    for (const auto &c : cases) {
        // A new capture for each row keeps the expected count at 1, although the 60 Hz line is
        // logged by three rows.
        vqtest::LogCapture log;
        s_monitor_rate = c.monitor;
        ConfigureVSync(59.94);
        EXPECT_EQ(Pacing_DriverVsync(), c.driver) << c.monitor;
        EXPECT_EQ(g_Platform.present_mode, c.present_mode) << c.monitor;
        EXPECT_EQ(log.Count(c.line), 1) << c.monitor;
        // The period is in microseconds, 1e6 / 60 = 16666.7 under driver VSync, and is zero while
        // the frame limiter paces.
        EXPECT_DOUBLE_EQ(Pacing_MonitorPeriod(), c.driver ? 1e6 / 60.0 : 0.0) << c.monitor;
    }
    s_monitor_rate = 60.0;
    vqtest::LogCapture log;
    // Here the target changes and the monitor stays, so the choice depends on the pair and not on
    // the monitor being 60 Hz.
    ConfigureVSync(50.0);
    EXPECT_FALSE(Pacing_DriverVsync()) << "a 50 Hz game on a 60 Hz monitor";
    EXPECT_EQ(log.Count("detected 60.00 Hz monitor but targeting 50.00, use frame limiter"), 1);
    Pacing_SetMonitorRateSource(nullptr);
}

TEST_F(Present, HostClockPauseNests)
{
    ASSERT_EQ(vqtest::StartPlatform(nullptr), 1); // real time: the counter runs by itself
    // Two pauses and one resume leave one level in force, so the count must still stand.
    Lumo_PauseHostClock_SDL3(1);
    Lumo_PauseHostClock_SDL3(1);
    Lumo_PauseHostClock_SDL3(0);
    const int frozen = Lumo_VideoVSync(-1);
    SDL_Delay(200); // 12 vblanks
    EXPECT_EQ(Lumo_VideoVSync(-1), frozen) << "one level still holds it";
    Lumo_PauseHostClock_SDL3(0);
    // A clock that caught up on the 200 ms would be about 12 ahead here. The margin of 2 allows
    // only for vblanks that pass between the resume and the read.
    const int resumed = Lumo_VideoVSync(-1);
    EXPECT_GE(resumed, frozen);
    EXPECT_LE(resumed - frozen, 2) << "goes on from where it stood, not 12 later";
    // 60 ms is about 3.6 vblanks at 16.7 ms each, so at least 2 must have been counted.
    SDL_Delay(60);
    EXPECT_GE(Lumo_VideoVSync(-1), frozen + 2) << "running again";
    Lumo_PauseHostClock_SDL3(0); // a resume without a pause does nothing
    SDL_Delay(40);
    EXPECT_GT(Lumo_VideoVSync(-1), resumed);
}

// The count holds where it stood when the pause began, and runs on from
// there: an overlay that closes leaves the game's vblanks where they were.
TEST_F(Present, AHostClockPauseKeepsTheCountItStoppedAt)
{
    ASSERT_EQ(vqtest::StartPlatform(nullptr), 1);
    // About six vblanks pass first, so a pause that set the count back to its start would fall
    // below the value read before it.
    SDL_Delay(100);
    const int before = Lumo_VideoVSync(-1);
    Lumo_PauseHostClock_SDL3(1);
    const int frozen = Lumo_VideoVSync(-1);
    EXPECT_GE(frozen, before);
    // One vblank may still fall between the read and the pause.
    EXPECT_LE(frozen - before, 1) << "the count it stopped at";
    Lumo_PauseHostClock_SDL3(0);
    SDL_Delay(60);
    const int after = Lumo_VideoVSync(-1);
    EXPECT_GE(after, frozen + 2) << "runs on from there";
    EXPECT_LE(after, frozen + 30);
}

int s_overlay_draws;
void CountDraw(SDL_GPUCommandBuffer *, SDL_GPURenderPass *pass)
{
    // Only calls that come with a render pass count as a draw.
    if (pass) ++s_overlay_draws;
}

TEST_F(Present, OnlyModeZeroPresents)
{
    ASSERT_EQ(vqtest::StartPlatform(nullptr), 1);
    Lumo_OverlayRender_SDL3GPU(CountDraw);
    const int before = Lumo_VideoVSync(-1);
    const int since = Lumo_VideoVSync(1);
    // The mask fails a negative result as well as one above 65535, which in these units is about
    // 4.2 seconds.
    EXPECT_EQ(since & ~0xFFFF, 0) << "64-microsecond units, 16 bits";
    EXPECT_EQ(s_overlay_draws, 0) << "mode 1 presents nothing";
    Lumo_VideoVSync(0);
    EXPECT_EQ(s_overlay_draws, 1) << "one swapchain image, one overlay draw";
    Lumo_VideoVSync(0);
    EXPECT_EQ(s_overlay_draws, 2);
    EXPECT_GE(Lumo_VideoVSync(-1), before + 1);
    Lumo_OverlayRender_SDL3GPU(nullptr);
}

TEST_F(Present, HiddenGpuFramesAreCountedNotTimed)
{
    ASSERT_EQ(vqtest::StartPlatform("gpu"), 1);
    Lumo_OverlayRender_SDL3GPU(CountDraw);
    // The counter is shared by the tests in this file, and OnlyModeZeroPresents leaves it at 2
    // when it runs first in the same process.
    s_overlay_draws = 0;
    const int before = Lumo_VideoVSync(-1);
    for (int i = 0; i < 30; ++i)
        Lumo_VideoVSync(0);
    // The frame counter moves by one for each mode 0 call, so the count can be compared exactly,
    // where the real-time tests need margins.
    EXPECT_EQ(Lumo_VideoVSync(-1), before + 30);
    EXPECT_EQ(g_Platform.timing_mode, TIMING_FRAME_COUNTER);
    EXPECT_EQ(s_overlay_draws, 0) << "no swapchain: the frames go through the fence ring";
    Lumo_OverlayRender_SDL3GPU(nullptr);
}

} // namespace

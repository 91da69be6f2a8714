// The display state in GPU mode: mode words, ranges, the first showing of
// the window, pictures dropped with their display y, pacing chosen again
// only on a rate change with the vblank count kept, and the largest scaled
// target.
#include "lumo/lumo_gpu.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "support/platform_support.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

namespace
{

class Display : public vqtest::PlatformTest
{
};

TEST_F(Display, ModeWordsAndRanges)
{
    ASSERT_EQ(vqtest::StartPlatform("gpu"), 1);
    Draw_DisplayVerticalRange(16, 256);
    const struct {
        const char *name;
        uint32_t word;
        int width, height;
    } cases[] = {
        {"bit 6 wins over bits 0-1", 0x43, 368, 240},
        {"320", 0x01, 320, 240},
        {"interlaced 640", 0x27, 640, 480},
    };
    for (const auto &c : cases) {
        Draw_SetDisplayMode(c.word);
        EXPECT_EQ(g_Display.width, c.width) << c.name;
        EXPECT_EQ(g_Display.height, c.height) << c.name;
    }
    Draw_DisplayHorizontalRange(608, 3168);
    EXPECT_EQ(g_Display.horizontal_range, 256) << "(3168 - 608) / 10";
    Draw_DisplayHorizontalRange(3168, 608);
    EXPECT_EQ(g_Display.horizontal_range, -256) << "truncated toward zero";
}

TEST_F(Display, FiftyHertzReconfiguresPacingOnce)
{
    for (const char *mode : {"gpu", "1"}) {
        ASSERT_EQ(vqtest::StartPlatform(mode), 1) << mode;
        vqtest::LogCapture log;
        Draw_SetDisplayMode(0x08);
        EXPECT_DOUBLE_EQ(g_Display.rate, 50.0) << mode;
        EXPECT_DOUBLE_EQ(g_Display.period, 20000.0) << mode;
        Draw_SetDisplayMode(0x08);
        Draw_SetDisplayMode(0x09);
        EXPECT_EQ(log.Count("vsync forced OFF"), 1) << mode << ": the same rate again does nothing";
        Draw_SetDisplayMode(0x00);
        EXPECT_DOUBLE_EQ(g_Display.rate, 59.94) << mode;
        EXPECT_EQ(log.Count("vsync forced OFF"), 2) << mode;
    }
}

TEST_F(Display, ARateChangeKeepsTheVblankCount)
{
    ASSERT_EQ(vqtest::StartPlatform(nullptr), 1); // real-time timing
    SDL_Delay(500);                               // a count worth jumping from
    for (uint32_t word : {0x08u, 0x00u}) {
        const int before = Lumo_VideoVSync(-1);
        Draw_SetDisplayMode(word);
        const int after = Lumo_VideoVSync(-1);
        EXPECT_GE(after, before) << word;
        // A jump would be the whole run's count times the rate change.
        EXPECT_LE(after - before, 2) << "no jump at mode word " << word;
    }
}

TEST_F(Display, ChangingDisplayYDropsItsPicture)
{
    ASSERT_EQ(vqtest::StartPlatform("gpu"), 1);
    VideoSettings_Reset();
    Draw_DisplayArea(0, 0);
    Lumo_VideoSetWidescreenPicture(0, 0, 600);
    Lumo_VideoSetWidescreenPicture(256, 0, 600);
    Draw_DisplayArea(16, 0);
    EXPECT_EQ(g_Video.pictures[0].id, 0) << "the same y keeps it";
    Draw_DisplayArea(0, 256);
    EXPECT_EQ(g_Video.pictures[0].id, -1) << "the old y's picture is dropped";
    EXPECT_EQ(g_Video.pictures[1].id, 256);
}

TEST_F(Display, FirstEnableShowsTheWindowAndDisableNeverHidesIt)
{
    ASSERT_EQ(vqtest::StartPlatform(nullptr), 1);
    SDL_Window *window = g_Platform.window;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SDL_SetWindowSize(window, 300, 200)); // whatever it was before
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    Draw_DisplayEnable(1);
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    Draw_DisplayEnable(0);
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    EXPECT_FALSE(g_Display.enabled);
    SDL_SetWindowSize(window, 640, 480);
    Draw_SetDisplayMode(0x03); // 640 wide: a display change after the showing
    Draw_DisplayEnable(1);
    SDL_GetWindowSizeInPixels(window, &w, &h);
    EXPECT_EQ(w, 640) << "never resized after it was shown";
}

TEST_F(Display, HiddenGpuWindowIsNeverShown)
{
    ASSERT_EQ(vqtest::StartPlatform("gpu"), 1);
    Draw_DisplayEnable(1);
    EXPECT_TRUE(SDL_GetWindowFlags(g_Platform.window) & SDL_WINDOW_HIDDEN);
}

// Internal resolution 8 with antialiasing is physical scale 16: a 16384 x
// 8192 texture, 512 MiB. Its blend snapshot is made on demand, only as large
// as the groups that blend need.
TEST_F(Display, EightTimesWithAntialiasingMakesTheLargestTarget)
{
    ASSERT_EQ(vqtest::StartPlatform("gpu"), 1);
    VideoSettings_Reset();
    vqtest::LogCapture log;
    ASSERT_EQ(Lumo_VideoSetInternalResolution(8), 0);
    ASSERT_EQ(Lumo_VideoSetAntialiasing(1), 0);
    EXPECT_EQ(g_Video.physical_scale, 16u);
    EXPECT_EQ(Lumo_VideoGetInternalResolution(), 8);
    EXPECT_EQ(log.Count("internal resolution set to 16x (16384x8192)"), 1);
    EXPECT_EQ(log.Count("exceeds max texture size"), 0);
    EXPECT_NE(Display_ScaledTarget(), nullptr);
    SDL_GPUTexture *snapshot = Display_ScaledSnapshot(100, 40);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(Display_ScaledSnapshot(128, 64), snapshot) << "large enough already";
    EXPECT_NE(Display_ScaledSnapshot(129, 64), nullptr) << "grown";
}

} // namespace

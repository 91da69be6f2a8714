// Window fit and the widescreen view, worked out by hand from the display
// ranges and sizes.
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "platform/sdl3_window_fit.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

class WindowFit : public ::testing::Test
{
  protected:
    void SetUp() override { vqtest::SetDisplay(320, 240); }
};

void ExpectRect(const FitRect &got, int x, int y, int w, int h, const char *name)
{
    EXPECT_EQ(got.x, x) << name;
    EXPECT_EQ(got.y, y) << name;
    EXPECT_EQ(got.w, w) << name;
    EXPECT_EQ(got.h, h) << name;
}

TEST_F(WindowFit, AspectRatios)
{
    const struct {
        const char *name;
        unsigned mode;
        int width, height;
        bool pal;
        float want;
    } cases[] = {
        {"ranges, NTSC", 0, 320, 240, false, 4.0f / 3.0f},
        {"ranges, PAL: 4/3 x 288/240", 0, 320, 240, true, 1.6f},
        {"square pixels 320 x 240", 1, 320, 240, false, 4.0f / 3.0f},
        {"square pixels 640 x 240", 1, 640, 240, false, 8.0f / 3.0f},
        {"square pixels, no lines", 1, 640, 0, false, 4.0f / 3.0f},
    };
    for (const auto &c : cases) {
        g_Video.aspect_mode = c.mode;
        g_Display.pal = c.pal;
        EXPECT_FLOAT_EQ(GetCurrentGameAspectRatio(c.width, c.height), c.want) << c.name;
    }
}

// Ranges of 0 (a display not set up, or a range command with equal ends)
// fall back to 4/3 rather than dividing by zero.
TEST_F(WindowFit, EmptyRangesFallBackToFourThirds)
{
    const struct {
        const char *name;
        int horizontal, vertical;
    } cases[] = {
        {"no lines", 256, 0}, {"no dots", 0, 240}, {"neither", 0, 0}, {"negative", -256, 240}};
    for (const auto &c : cases) {
        g_Display.horizontal_range = c.horizontal;
        g_Display.vertical_range = c.vertical;
        const float aspect = GetCurrentGameAspectRatio(320, 240);
        EXPECT_FLOAT_EQ(aspect, 4.0f / 3.0f) << c.name;
        ExpectRect(FitGameToWindow(1920, 1080, aspect), 240, 0, 1440, 1080, c.name);
    }
}

TEST_F(WindowFit, FitsCentredWithBars)
{
    ExpectRect(FitGameToWindow(1920, 1080, GetCurrentGameAspectRatio(320, 240)), 240, 0, 1440, 1080,
               "320 x 240 in 1920 x 1080");
    ExpectRect(FitGameToWindow(1280, 960, 2.0f), 0, 160, 1280, 640, "VRAM view");
    ExpectRect(FitGameToWindow(1280, 960, 4.0f / 3.0f), 0, 0, 1280, 960, "4:3 in 4:3");
    ExpectRect(FitGameToWindow(1280, 960, 0.0f), 0, 0, 1280, 960, "no aspect: the whole window");
    ExpectRect(FitGameToWindow(0, 960, 2.0f), 0, 0, 0, 960, "an empty window");
}

// 320 wide at 4/3: h = 213, wide half width m = 160 / 0.75 = 213.33, in a
// 1280 x 720 window whose 16:9 fit is the whole window.
TEST_F(WindowFit, WidescreenViewWithoutAPicture)
{
    const WidescreenView v =
        ComputeWidescreenView(1280, 720, 320, 4.0 / 3.0, 320, 240, nullptr, 0, nullptr);
    // qa = max(160 - 213, 160 - 213.33) = -53, qb = 373: the source runs from
    // 160 + (-53 - 160) x 0.75 = 0.25 to 160 + 213 x 0.75 = 319.75.
    EXPECT_DOUBLE_EQ(v.x0, 0.25);
    EXPECT_DOUBLE_EQ(v.x1, 319.75);
    ExpectRect(v.target, 0, 0, 1280, 720, "the whole 16:9 fit");
    // fx = ceil(1280 / (426 x 0.75 / 320 x 320) - 0.001) = ceil(4.0052) = 5;
    // fy = (240 + 720 - 3) / (240 - 2) = 4.
    EXPECT_EQ(v.fx, 5);
    EXPECT_EQ(v.fy, 4);
    EXPECT_EQ(v.dy, 0.0);
}

TEST_F(WindowFit, WidescreenViewWithAPicture)
{
    // A picture from 100 to 700: the view moves right by min(100 + 53, 53) = 53,
    // so centre 213 and base 160 - 3 x 53 = 1; its left edge clips the view at 100.
    SetWidescreenPicture(0, 100, 700, false, 0, 0.0f, 0.0f);
    const WidescreenPicture &p = g_Video.pictures[0];
    ASSERT_EQ(p.offset, 53);
    const WidescreenView v =
        ComputeWidescreenView(1280, 720, 320, 4.0 / 3.0, 320, 240, &p, 0, nullptr);
    // qa = max(213 - 213, 100) = 100, qb = 426: source 1 + 99 x 0.75 = 75.25
    // to 1 + 425 x 0.75 = 319.75; the slice starts at 100 / 426 of the width.
    EXPECT_DOUBLE_EQ(v.x0, 75.25);
    EXPECT_DOUBLE_EQ(v.x1, 319.75);
    ExpectRect(v.target, 300, 0, 980, 720, "lround(100 / 426 x 1280) = 300 on");
    EXPECT_EQ(v.fx, 5);
    EXPECT_EQ(v.fy, 4);
}

// A view without width (a display 0 pixels wide) must not divide by zero or
// turn NaN into an integer: the whole source, prescaled by 1.
TEST_F(WindowFit, ZeroWidthViewPrescalesByOne)
{
    const WidescreenView v =
        ComputeWidescreenView(1280, 720, 0, 4.0 / 3.0, 320, 240, nullptr, 0, nullptr);
    EXPECT_DOUBLE_EQ(v.x0, 0.0);
    EXPECT_DOUBLE_EQ(v.x1, 320.0);
    ExpectRect(v.target, 0, 0, 1280, 720, "the whole 16:9 fit");
    EXPECT_EQ(v.fx, 1);
    EXPECT_EQ(v.fy, 1);
}

TEST_F(WindowFit, PrescaleByOneIsTheRoundedSubRegion)
{
    const DisplayRegion source = {nullptr, 10, 20, 320, 240};
    const struct {
        const char *name;
        int fx, fy;
        double x0, y0, x1, y1;
        DisplayRegion want;
    } cases[] = {
        {"trimmed rows", 1, 1, 0.25, 1, 319.75, 239, {nullptr, 10, 21, 320, 238}},
        {"factors below 2 count as 1", 0, -3, 0.25, 1, 319.75, 239, {nullptr, 10, 21, 320, 238}},
        {"clamped to the source", 1, 1, -5, -5, 400, 300, {nullptr, 10, 20, 320, 240}},
        {"a sliver is one texel", 1, 1, 100.2, 10, 100.4, 10.3, {nullptr, 110, 30, 1, 1}},
    };
    for (const auto &c : cases) {
        const DisplayRegion r =
            PrescaleWidescreen(nullptr, source, c.fx, c.fy, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(r.x, c.want.x) << c.name;
        EXPECT_EQ(r.y, c.want.y) << c.name;
        EXPECT_EQ(r.w, c.want.w) << c.name;
        EXPECT_EQ(r.h, c.want.h) << c.name;
    }
}

} // namespace

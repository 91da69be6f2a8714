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

class WindowFit : public vqtest::PlatformTest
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

// A title composite in widescreen already holds the wide picture: it is
// fitted at 16:9 and fills a 1280 x 720 window; anything else keeps the
// game's 4:3 (the widescreen view widens it later).
TEST_F(WindowFit, TitleCompositeInWidescreenIsSixteenByNine)
{
    const struct {
        const char *name;
        bool title, widescreen;
        float want;
        int fit_x, fit_w; // in a 1280 x 720 window
    } cases[] = {
        {"title composite, widescreen", true, true, 16.0f / 9.0f, 0, 1280},
        {"title composite, 4:3", true, false, 4.0f / 3.0f, 160, 960},
        {"game picture, widescreen", false, true, 4.0f / 3.0f, 160, 960},
    };
    for (const auto &c : cases) {
        g_Video.widescreen = c.widescreen;
        const float aspect = PictureAspect(c.title);
        EXPECT_FLOAT_EQ(aspect, c.want) << c.name;
        ExpectRect(FitGameToWindow(1280, 720, aspect), c.fit_x, 0, c.fit_w, 720, c.name);
    }
    g_Video.widescreen = false;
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

// 320 wide at 4/3: h = 213 and the wide half width m = 160 / 0.75 = 213.33,
// in a 1280 x 720 window whose 16:9 fit is the whole window.
TEST_F(WindowFit, WidescreenViews)
{
    const struct {
        const char *name;
        double display_width;
        int left, right; // the picture's extent; 0, 0: no picture
        double x0, x1;
        FitRect target;
        int fx, fy;
    } cases[] = {
        // qa = max(160 - 213, 160 - 213.33) = -53, qb = 373: the source runs
        // from 160 + (-53 - 160) x 0.75 = 0.25 to 160 + 213 x 0.75 = 319.75;
        // fx = ceil(1280 / (426 x 0.75 / 320 x 320) - 0.001) = ceil(4.0052) = 5,
        // fy = (240 + 720 - 3) / (240 - 2) = 4.
        {"no picture: 4/3 of the display around its centre",
         320,
         0,
         0,
         0.25,
         319.75,
         {0, 0, 1280, 720},
         5,
         4},
        // The view moves right by min(100 + 53, 53) = 53: centre 213, base
        // 160 - 3 x 53 = 1, and the picture's left edge clips it at 100, so
        // qa = 100, qb = 426: source 1 + 99 x 0.75 = 75.25 to 1 + 425 x 0.75
        // = 319.75, landing from lround(100 / 426 x 1280) = 300 on.
        {"a picture from 100 to 700", 320, 100, 700, 75.25, 319.75, {300, 0, 980, 720}, 5, 4},
        // A view without width (a display 0 pixels wide) must not divide by
        // zero or turn NaN into an integer: the whole source, prescaled by 1.
        {"no width", 0, 0, 0, 0.0, 320.0, {0, 0, 1280, 720}, 1, 1},
    };
    for (const auto &c : cases) {
        const WidescreenPicture *picture = nullptr;
        if (c.left < c.right) {
            SetWidescreenPicture(0, c.left, c.right, false, 0, 0.0f, 0.0f);
            picture = &g_Video.pictures[0];
        }
        const WidescreenView v = ComputeWidescreenView(1280, 720, c.display_width, 4.0 / 3.0, 320,
                                                       240, picture, 0, nullptr);
        EXPECT_DOUBLE_EQ(v.x0, c.x0) << c.name;
        EXPECT_DOUBLE_EQ(v.x1, c.x1) << c.name;
        ExpectRect(v.target, c.target.x, c.target.y, c.target.w, c.target.h, c.name);
        EXPECT_EQ(v.fx, c.fx) << c.name;
        EXPECT_EQ(v.fy, c.fy) << c.name;
        EXPECT_EQ(v.dy, 0.0) << c.name;
    }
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

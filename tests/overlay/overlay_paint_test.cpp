// The paint kit and the panel layout.
#include "host/overlay_paint.h"
#include "host/settings_overlay.h"
#include "overlay_test_support.h"

#include <gtest/gtest.h>

namespace
{

using overlaytest::Ink;
using overlaytest::Surface;

TEST(OverlayLayoutTest, PanelScaleSizeAndPlace)
{
    // The panel is centred and a half pixel is dropped: (1280 - 675) / 2 = 302.5 gives x 302, and
    // (960 - 894) / 2 gives y 33. Panel widths are 600 times the scale, so 1.125 makes 675.
    struct Case {
        const char *name;
        int w, h, prompt;
        float scale;
        int x, y, width, height;
    } cases[] = {
        {"1280x960 panel", 1280, 960, 0, 1.125f, 302, 33, 675, 894},
        {"640x480 panel", 640, 480, 0, 0.5f, 170, 41, 300, 397},
        {"3840x2160 panel", 3840, 2160, 0, 2.5f, 1170, 87, 1500, 1985},
        {"1280x960 prompt", 1280, 960, 1, 1.125f, 381, 331, 518, 297},
    };
    for (const Case &c : cases) {
        g_SettingsOverlay = {};
        // The layout call takes no such argument: it reads the flag from the global state, which
        // is cleared again after the loop.
        g_SettingsOverlay.prompt_active = c.prompt;
        OverlayLayout l;
        OverlayComputeStateLayout(c.w, c.h, &l);
        EXPECT_FLOAT_EQ(l.scale, c.scale) << c.name;
        EXPECT_EQ(l.x, c.x) << c.name;
        EXPECT_EQ(l.y, c.y) << c.name;
        EXPECT_EQ(l.width, c.width) << c.name;
        EXPECT_EQ(l.height, c.height) << c.name;
    }
    g_SettingsOverlay = {};
}

TEST(OverlayPaintKit, LookRectBlendsPremultipliedAndClips)
{
    Surface s(4, 4);
    LookRect(s.get(), 0, 0, 1, 1, 1, 1, 1, 1);
    // White at half alpha over empty pixels gives 127.5, rounded to 128. Colour is premultiplied,
    // so red, green and blue come out the same as alpha.
    LookRect(s.get(), 1, 0, 1, 1, 1, 1, 1, 0.5f);
    // The rectangle reaches from row 2 far past the bottom, but only row 2 is filled: row 3 is the
    // spare one.
    LookRect(s.get(), -5, 2, 50, 50, 1, 1, 1, 1); // clipped, spare row kept
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(s.byte(0, 0, c), 255);
        EXPECT_EQ(s.byte(1, 0, c), 128);
        EXPECT_EQ(s.byte(3, 2, c), 255);
        EXPECT_EQ(s.byte(3, 3, c), 0) << "spare row";
    }
    LookRect(s.get(), 0, 1, 0, 1, 1, 1, 1, 1);
    LookRect(s.get(), 0, 1, 1, 1, 1, 1, 1, 0);
    // On a surface 4 pixels wide, index 4 is column 0 of row 1, where both rectangles above were
    // aimed.
    EXPECT_EQ(s.pixels[4], 0u) << "empty width and alpha 0 draw nothing";
}

TEST(OverlayPaintKit, RoundRectOfRadiusZeroHasHardEdges)
{
    Surface whole(10, 10);
    // No surface is passed: this paints into the global one, which the Surface above installed.
    // Columns and rows 2 to 5 are filled, and Ink's far edges are exclusive, hence 6.
    FillRoundRect(2, 2, 4, 4, 0, 1, 1, 1, 1);
    const auto box = Ink(whole);
    EXPECT_EQ(box.x0, 2);
    EXPECT_EQ(box.y0, 2);
    EXPECT_EQ(box.x1, 6);
    EXPECT_EQ(box.y1, 6);
    EXPECT_EQ(whole.byte(2, 2, 3), 255);

    // Half a pixel off the grid: the border columns are half covered.
    Surface half(10, 10);
    // The rectangle spans 2.5 to 6.5, so columns 2 and 6 get half of 255, rounded to 128, and
    // columns 3 to 5 are full.
    FillRoundRect(2.5f, 2, 4, 4, 0, 1, 1, 1, 1);
    EXPECT_EQ(half.byte(2, 3, 3), 128);
    EXPECT_EQ(half.byte(3, 3, 3), 255);
    EXPECT_EQ(half.byte(6, 3, 3), 128);
}

// Ink rows inside the help box's two text lines at scale 1.
struct HelpLines {
    bool first, second;
};
// Paints the box once with the text and once without, and counts only pixels that differ, so the
// box's own frame and fill are not taken for text.
HelpLines PaintHelp(const char *help)
{
    Surface s(600, 120);
    OverlayPaintContext context = {s.get(), &g_SettingsOverlay, 1.0f};
    LookHelpBox(&context, help, "", 0, 100);
    // Made only after the first painting, because a new Surface takes over the global one and
    // would draw away anything painted through it.
    Surface box(600, 120);
    OverlayPaintContext empty = {box.get(), &g_SettingsOverlay, 1.0f};
    LookHelpBox(&empty, "", "", 0, 100);
    auto inked = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 32; x < 580; ++x)
                if (s.pixels[y * 600 + x] != box.pixels[y * 600 + x]) return true;
        return false;
    };
    // The two bands are rows 10 to 26 and 29 to 45, one for each line of text.
    return {inked(10, 27), inked(29, 46)};
}

TEST(OverlayPaintKit, HelpTextWrapsAtWholeWords)
{
    ASSERT_EQ(OverlayFontReady(), 1);
    // The run of 80 letters has no space to break at, so it must stay on the first line and not
    // spill into the second.
    struct Case {
        const char *name;
        std::string help;
        bool first, second;
    } cases[] = {
        {"three short words", "Return to game.", true, false},
        {"one word wider than the box", std::string(80, 'W'), true, false},
        {"a long sentence",
         "Interpolate models and scrolling between original game frames. Game "
         "speed and input timing stay original.",
         true, true},
        {"empty", "", false, false},
    };
    for (const Case &c : cases) {
        const HelpLines lines = PaintHelp(c.help.c_str());
        EXPECT_EQ(lines.first, c.first) << c.name;
        EXPECT_EQ(lines.second, c.second) << c.name;
    }
}

TEST(OverlayPaintKit, OnAndOffValuesAreSpelledOutInTheirColours)
{
    ASSERT_EQ(OverlayFontReady(), 1);
    enum Tone { kAccent, kMuted, kText };
    struct Case {
        const char *value;
        Tone tone;
    } cases[] = {{"On", kAccent}, {"Off", kMuted}, {"On ", kText}};
    // The trailing space in the third value shows that only the exact words get a special colour.
    for (const Case &c : cases) {
        Surface s(600, 60);
        OverlayPaintContext context = {s.get(), &g_SettingsOverlay, 1.0f};
        PaintValueRow(&context, "", c.value, 0, 0, 30, 36, 1, 1, 1, 1);
        // The brightest pixel of the value text: its colour tells the tone.
        int best = -1, r = 0, g = 0, b = 0;
        for (int y = 16; y < 44; ++y)
            for (int x = 400; x < 490; ++x) {
                const int a = s.byte(x, y, 3);
                // Alpha stands for coverage here. Edge pixels are blended and darker, so the
                // colour is read where the glyph covers most, and the check for more than 200
                // makes sure such a pixel was found.
                if (a > best) {
                    best = a;
                    r = s.byte(x, y, 0);
                    g = s.byte(x, y, 1);
                    b = s.byte(x, y, 2);
                }
            }
        ASSERT_GT(best, 200) << c.value;
        // The tones are told apart by channel ratios, not exact values: accent has red above twice
        // the green, muted has blue more than 20 above red, and plain text has the two within 20.
        if (c.tone == kAccent) {
            EXPECT_GT(r, 2 * g) << c.value;
        } else if (c.tone == kMuted) {
            EXPECT_GT(b, r + 20) << c.value;
        } else {
            EXPECT_NEAR(r, b, 20) << c.value;
        }
    }
}

} // namespace

// The overlay surface: its size and backdrop row, rectangles, UTF-8 and text.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mods/host/overlay/vq_ui.h"

namespace
{

// Owns one pixel buffer for a test. It starts null and zero-sized for vq_ui_surface_begin to fill,
// and the destructor frees it even when a failed ASSERT leaves the test early.
struct Surface {
    VqUiSurface s = {nullptr, 0, 0};
    ~Surface() { vq_ui_surface_free(&s); }
    // Pixels are four bytes each, rows follow one another without padding, and c = 3 is alpha. In
    // a surface 100 wide, at(50, 39, 3) reads byte (39 * 100 + 50) * 4 + 3 = 15803.
    uint8_t at(int x, int y, int c) const { return s.pixels[(y * s.width + x) * 4 + c]; }
    // The height already counts the backdrop row, so comparisons of two copies cover that row too.
    std::vector<uint8_t> bytes() const
    {
        return std::vector<uint8_t>(s.pixels, s.pixels + s.width * s.height * 4);
    }
};

const VqUiColor kWhite = {1, 1, 1, 1};

TEST(UiSurface, BeginAddsTheBackdropRowThatDrawingNeverTouches)
{
    Surface sf;
    ASSERT_EQ(vq_ui_surface_begin(&sf.s, 100, 40), 1);
    EXPECT_EQ(sf.s.width, 100);
    EXPECT_EQ(sf.s.height, 41);
    ASSERT_TRUE(vq_ui_font_ready());
    // Spans x -5 to 115 and y 30 to 50, past the left, right and bottom of a 100 x 40 area, so
    // clipping has to stop it at row 39.
    vq_ui_fill_round_rect(&sf.s, -5, 30, 120, 20, 0, kWhite);
    vq_ui_draw_text(&sf.s, "Wg", 0, 2, 45, 30, 1, 1, 1, 1);
    EXPECT_EQ(sf.at(50, 39, 3), 255) << "row 39 is drawn";
    for (int x = 0; x < 100; x++)
        ASSERT_EQ(sf.at(x, 40, 3), 0) << "row 40 at " << x;
    // The row has to be seen untouched before this call, because finishing is what paints it.
    vq_ui_surface_finish(&sf.s);
    EXPECT_EQ(sf.at(0, 40, 3), 255) << "the backdrop colour is opaque black";
    EXPECT_EQ(sf.at(0, 40, 0), 0);
    // Same size again: the buffer is kept and cleared.
    uint8_t *kept = sf.s.pixels;
    ASSERT_EQ(vq_ui_surface_begin(&sf.s, 100, 40), 1);
    EXPECT_EQ(sf.s.pixels, kept);
    EXPECT_EQ(sf.at(50, 39, 3), 0);
}

struct RectCase {
    const char *name;
    float x, y, w, h;
    int px, py;
    int alpha; // expected alpha byte of that pixel
};

TEST(UiSurface, RadiusZeroIsARectangleWithAHalfPixelBorder)
{
    // Opaque white over transparent: alpha = coverage x 255 + 0.5, truncated.
    const RectCase cases[] = {
        {"inside", 2, 2, 4, 3, 3, 3, 255},
        {"corner pixel inside", 2, 2, 4, 3, 2, 2, 255},
        {"left of a whole edge", 2, 2, 4, 3, 1, 3, 0},
        {"below a whole edge", 2, 2, 4, 3, 3, 5, 0},
        {"half-covered left column", 2.5f, 2, 4, 3, 2, 3, 128},
        {"half-covered top row", 2, 2.5f, 4, 3, 3, 2, 128},
    };
    for (const RectCase &c : cases) {
        Surface sf;
        ASSERT_EQ(vq_ui_surface_begin(&sf.s, 10, 8), 1);
        vq_ui_fill_round_rect(&sf.s, c.x, c.y, c.w, c.h, 0, kWhite);
        // A pixel half covered by white gives 0.5 x 255 + 0.5 = 128.
        EXPECT_EQ(sf.at(c.px, c.py, 3), c.alpha) << c.name;
        EXPECT_EQ(sf.at(c.px, c.py, 0), c.alpha) << c.name << ": premultiplied";
    }
}

TEST(UiSurface, AlphaZeroChangesNothing)
{
    Surface sf;
    ASSERT_EQ(vq_ui_surface_begin(&sf.s, 20, 10), 1);
    // A half-transparent coloured base leaves non-zero bytes in all channels, so a blend that
    // cleared or scaled them would show up in the comparison.
    vq_ui_fill_round_rect(&sf.s, 0, 0, 20, 10, 0, {0.2f, 0.4f, 0.6f, 0.5f});
    const std::vector<uint8_t> before = sf.bytes();
    vq_ui_fill_round_rect(&sf.s, 1, 1, 15, 7, 3, {1, 0, 0, 0});
    ASSERT_TRUE(vq_ui_font_ready());
    vq_ui_draw_text(&sf.s, "Hi", 0, 1, 8, 10, 1, 1, 1, 0);
    EXPECT_EQ(sf.bytes(), before);
}

struct Utf8Case {
    const char *name;
    const char *text;
    std::vector<uint32_t> expected;
};

TEST(UiText, Utf8DecodingReplacesBadSequences)
{
    // The number of 0xFFFD entries shows how many bytes a bad sequence takes: E0 80 80 is replaced
    // as one unit, while C0 80 gives two, one per byte. Literals are split before A and b because
    // those letters are hex digits and would otherwise extend the escape.
    const Utf8Case cases[] = {
        {"ascii", "Az", {0x41, 0x7A}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        {"C0 lead", "\xC0\x80", {0xFFFD, 0xFFFD}},
        {"overlong three bytes", "\xE0\x80\x80", {0xFFFD}},
        {"surrogate", "\xED\xA0\x80", {0xFFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD}},
        {"F5 lead", "\xF5\x80", {0xFFFD, 0xFFFD}},
        {"missing continuation resumes there",
         "\xC3"
         "A",
         {0xFFFD, 0x41}},
        {"cut three bytes",
         "\xE2\x82"
         "b",
         {0xFFFD, 0x62}},
        {"stray continuation",
         "\x80"
         "x",
         {0xFFFD, 0x78}},
    };
    for (const Utf8Case &c : cases) {
        std::vector<uint32_t> got;
        // Ends at the terminating zero, so each call has to move p forward by at least one byte
        // without stepping over that zero, even in a cut sequence.
        for (const char *p = c.text; *p;)
            got.push_back(vq_ui_utf8_next(&p));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(UiText, InvalidUtf8DrawsAndAdvancesAsTheReplacementCharacter)
{
    ASSERT_TRUE(vq_ui_font_ready());
    const char *bad = "\xC3(x", *good = "\xEF\xBF\xBD(x";
    EXPECT_FLOAT_EQ(vq_ui_text_width(bad, 20), vq_ui_text_width(good, 20));
    // Equal widths alone would also hold if both replacement characters were dropped; being wider
    // than "(x" rules that out.
    EXPECT_GT(vq_ui_text_width(bad, 20), vq_ui_text_width("(x", 20));
    Surface a, b;
    ASSERT_EQ(vq_ui_surface_begin(&a.s, 80, 30), 1);
    ASSERT_EQ(vq_ui_surface_begin(&b.s, 80, 30), 1);
    vq_ui_draw_text(&a.s, bad, 0, 3, 22, 20, 1, 1, 1, 1);
    vq_ui_draw_text(&b.s, good, 0, 3, 22, 20, 1, 1, 1, 1);
    EXPECT_EQ(a.bytes(), b.bytes());
}

TEST(UiText, AGlyphTallerThanTheBufferIsSkippedButAdvances)
{
    ASSERT_TRUE(vq_ui_font_ready());
    // At 420 pixels a capital is about 290 pixels tall, a small x about 215.
    const float size = 420, x = 4;
    Surface both, alone;
    // The surface is 320 rows high, enough for the capital's 290, so what skips the H is a glyph
    // size limit between 215 and 290 and not the surface's edge.
    ASSERT_EQ(vq_ui_surface_begin(&both.s, 600, 320), 1);
    ASSERT_EQ(vq_ui_surface_begin(&alone.s, 600, 320), 1);
    vq_ui_draw_text(&both.s, "Hx", 0, x, 310, size, 1, 1, 1, 1);
    // Puts the lone x where the H's advance should leave it, so the images match only if the
    // skipped glyph still moved the pen.
    vq_ui_draw_text(&alone.s, "x", 0, x + vq_ui_text_width("H", size), 310, size, 1, 1, 1, 1);
    EXPECT_EQ(both.bytes(), alone.bytes()) << "only the x is drawn, where it belongs";
    const std::vector<uint8_t> pixels = alone.bytes();
    // Counts pixels with non-zero alpha, since two blank surfaces would also compare equal.
    int inked = 0;
    for (size_t i = 3; i < pixels.size(); i += 4)
        inked += pixels[i] != 0;
    EXPECT_GT(inked, 1000);
}

TEST(UiText, WidthsAreProportionalToTheSize)
{
    ASSERT_TRUE(vq_ui_font_ready());
    const char *texts[] = {"Manage mods", "Illicit Wardrobe", "W", "1.125"};
    for (const char *t : texts) {
        const float base = vq_ui_text_width(t, 10);
        EXPECT_GT(base, 0) << t;
        // The tolerance grows with the width, leaving room for float rounding but not for advances
        // rounded to whole pixels.
        EXPECT_NEAR(vq_ui_text_width(t, 17), base * 1.7f, base * 1e-5f) << t;
        EXPECT_NEAR(vq_ui_text_width(t, 33), base * 3.3f, base * 1e-5f) << t;
    }
    EXPECT_EQ(vq_ui_text_width("", 20), 0.0f);
}

TEST(UiText, AlignmentPlacesTheTextAgainstX)
{
    ASSERT_TRUE(vq_ui_font_ready());
    const float w = vq_ui_text_width("Mods", 20);
    Surface left, centre, right;
    for (Surface *s : {&left, &centre, &right})
        ASSERT_EQ(vq_ui_surface_begin(&s->s, 200, 30), 1);
    vq_ui_draw_text(&left.s, "Mods", 0, 40, 22, 20, 1, 1, 1, 1);
    // Alignment 0 starts at x, 1 centres on it and 2 ends at it. With x moved by w / 2 and w, all
    // three texts begin at 40 and must give the same bytes.
    vq_ui_draw_text(&centre.s, "Mods", 1, 40 + w / 2, 22, 20, 1, 1, 1, 1);
    vq_ui_draw_text(&right.s, "Mods", 2, 40 + w, 22, 20, 1, 1, 1, 1);
    EXPECT_EQ(left.bytes(), centre.bytes());
    EXPECT_EQ(left.bytes(), right.bytes());
}

} // namespace

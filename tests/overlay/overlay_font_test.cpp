// The overlay font and its two text routines.
#include "host/overlay_font.h"
#include "mods/host/overlay/vq_font.h"
#include "overlay_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using overlaytest::Ink;
using overlaytest::Surface;

// Advances read straight from the font's tables, for the expected positions.
float FontAdvance(const char *text, float size)
{
    // Both are static, so the font is parsed on the first call only. The check below still runs on
    // each call, so a failed parse fails every test that measures with it.
    static stbtt_fontinfo font;
    static bool ready = stbtt_InitFont(&font, ibm_plex_sans_ttf, 0) != 0;
    EXPECT_TRUE(ready);
    float sum = 0;
    // Each byte is taken as one code point, so this suits plain ASCII text only. The cast to
    // unsigned keeps bytes above 127 from turning into negative code points.
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&font, *c, &advance, &bearing);
        // With 1000 units to the em, an advance of 600 units at size 20 adds 12 pixels. No kerning
        // is added, so the expected widths are plain sums of advances.
        sum += float(advance) * size / 1000.0f;
    }
    return sum;
}

class OverlayFont : public ::testing::Test
{
  protected:
    // A fatal failure in SetUp makes the test body be skipped, so no test here draws without a
    // font.
    void SetUp() override { ASSERT_EQ(OverlayFontReady(), 1); }
};

TEST_F(OverlayFont, EmbeddedFontIsTrueTypeWithThousandUnitsPerEm)
{
    ASSERT_GT(ibm_plex_sans_ttf_len, 100000u);
    EXPECT_EQ(0, std::memcmp(ibm_plex_sans_ttf, "\x00\x01\x00\x00", 4)) << "a TrueType sfnt";
    // 1000 units per em: an em of 1000 pixels makes advances equal font units.
    EXPECT_FLOAT_EQ(OverlayTextWidth("Yes", 1000.0f), FontAdvance("Yes", 1000.0f));
}

TEST_F(OverlayFont, EmptyTextLeavesTheSurfaceForEveryAlignment)
{
    for (int align = 0; align < 3; ++align) {
        // The fill is not zero, so stray writes of zero would show up as ink too.
        Surface s(40, 30, 0x11223344u);
        DrawText(s.get(), "", align, 20, 20, 16, 1, 1, 1, 1);
        DrawSpaced(s.get(), "", align, 20, 20, 16, 3, 1, 1, 1, 1);
        EXPECT_EQ(Ink(s, 0x11223344u).x0, -1) << "align " << align;
    }
}

TEST_F(OverlayFont, AlignmentsPlaceTheAdvancesAroundX)
{
    const float width = FontAdvance("Yes", 20);
    struct Case {
        const char *name;
        int align;
        float start;
    } cases[] = {
        {"centred", 1, 100 - width / 2},
        {"right-aligned", 2, 100 - width},
    };
    // Each aligned drawing must equal a left-aligned one begun at the computed start, down to the
    // fractional pixel. The ink check rules out a match between two blank surfaces.
    for (const Case &c : cases) {
        Surface aligned(200, 40), left(200, 40);
        DrawText(aligned.get(), "Yes", c.align, 100, 30, 20, 1, 1, 1, 1);
        DrawText(left.get(), "Yes", 0, c.start, 30, 20, 1, 1, 1, 1);
        EXPECT_EQ(aligned.pixels, left.pixels) << c.name;
        EXPECT_NE(Ink(aligned).x0, -1) << c.name;
    }
}

TEST_F(OverlayFont, SpacedTextAddsSpacingBetweenCharactersOnly)
{
    // One character right-aligned: no spacing term, it ends at x like DrawText.
    Surface one(100, 40), plain(100, 40);
    DrawSpaced(one.get(), "W", 2, 60, 30, 20, 4, 1, 1, 1, 1);
    DrawText(plain.get(), "W", 2, 60, 30, 20, 1, 1, 1, 1);
    EXPECT_EQ(one.pixels, plain.pixels);

    // "ABC" with spacing 4: two gaps, 8 pixels wider.
    Surface spaced(200, 40), text(200, 40);
    DrawSpaced(spaced.get(), "ABC", 0, 10, 30, 20, 4, 1, 1, 1, 1);
    DrawText(text.get(), "ABC", 0, 10, 30, 20, 1, 1, 1, 1);
    const auto a = Ink(spaced), b = Ink(text);
    EXPECT_EQ(a.x0, b.x0);
    // The left edges agree because spacing comes after a character, not before the first. The
    // right edge moves by 2 x 4 = 8, and whole-pixel gaps leave the glyphs' fractional positions
    // alone.
    EXPECT_EQ((a.x1 - a.x0) - (b.x1 - b.x0), 8);
}

TEST_F(OverlayFont, ClipsAtTheEdgesAndNeverWritesTheSpareRow)
{
    // The same text on a wider surface, shifted by 20: the shared part matches.
    Surface narrow(30, 40), wide(50, 40);
    // Starting at -6 cuts off the left of the M, and the narrow width cuts the text on the right.
    // The wide surface starts at 14, so its column x + 20 corresponds to column x here.
    DrawText(narrow.get(), "MW", 0, -6, 30, 20, 1, 1, 1, 1);
    DrawText(wide.get(), "MW", 0, 14, 30, 20, 1, 1, 1, 1);
    for (int y = 0; y < 39; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(narrow.pixels[y * 30 + x], wide.pixels[y * 50 + x + 20]) << x << "," << y;
    // A baseline below the surface: the glyph crosses the spare row, which stays.
    const uint32_t sentinel = 0x5a5a5a5au;
    Surface bottom(40, 20);
    // Row 19 is the last of the 20 and so the spare one. Drawing may touch rows 0 to 18 only.
    for (int x = 0; x < 40; ++x)
        bottom.pixels[19 * 40 + x] = sentinel;
    DrawText(bottom.get(), "Ag", 0, 2, 24, 30, 1, 1, 1, 1);
    EXPECT_NE(Ink(bottom, 0).y0, -1) << "something drawn above";
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(bottom.pixels[19 * 40 + x], sentinel) << x;
}

TEST_F(OverlayFont, BlendsPremultipliedOver)
{
    // The background is partly transparent and coloured, so a draw that replaced pixels or altered
    // alpha would be noticed.
    Surface clear(60, 60, 0x28201408u);
    DrawText(clear.get(), "I", 0, 10, 50, 60, 1, 1, 1, 0);
    EXPECT_EQ(Ink(clear, 0x28201408u).x0, -1) << "alpha 0 changes nothing";

    Surface white(60, 60, 0x28201408u);
    DrawText(white.get(), "I", 0, 10, 50, 60, 1, 1, 1, 1);
    const auto box = Ink(white, 0x28201408u);
    ASSERT_NE(box.x0, -1);
    // The middle of the letter's box falls inside its stem, where coverage is full. There an
    // opaque white source leaves nothing of the background, so all four channels reach 255.
    const int x = (box.x0 + box.x1) / 2, y = (box.y0 + box.y1) / 2;
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(white.byte(x, y, c), 255) << "channel " << c;
}

TEST_F(OverlayFont, MissingCodePointDrawsGlyphZero)
{
    stbtt_fontinfo font;
    ASSERT_TRUE(stbtt_InitFont(&font, ibm_plex_sans_ttf, 0));
    ASSERT_EQ(stbtt_FindGlyphIndex(&font, 0x01), 0) << "U+0001 is not in the font";
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font, 0, &advance, &bearing);
    EXPECT_FLOAT_EQ(OverlayTextWidth("\x01", 1000.0f), float(advance));
    Surface s(60, 60);
    DrawText(s.get(), "\x01", 0, 5, 45, 40, 1, 1, 1, 1);
    int x0, y0, x1, y1;
    // 0.04 is the size of 40 divided by 1000 units per em, the scale of the drawing above. A font
    // may leave glyph 0 without an outline, and then its box is empty and no ink is demanded.
    stbtt_GetGlyphBitmapBox(&font, 0, 0.04f, 0.04f, &x0, &y0, &x1, &y1);
    if (x1 > x0 && y1 > y0) {
        EXPECT_NE(Ink(s).x0, -1) << "glyph 0 has an outline and is drawn";
    }
}

TEST(OverlayFontFailure, AFailedStartIsFinal)
{
    // The buffer has the length of the real font, so the good bytes can later be copied over it
    // without the address or size changing.
    std::vector<unsigned char> bytes(ibm_plex_sans_ttf_len, 0xEE);
    OverlayFontReset(bytes.data(), unsigned(bytes.size()));
    EXPECT_EQ(OverlayFontReady(), 0);
    // Good bytes in the same place: the font is not tried again.
    std::memcpy(bytes.data(), ibm_plex_sans_ttf, bytes.size());
    EXPECT_EQ(OverlayFontReady(), 0);
    // Only a reset allows another try. The null pointer brings back a working font, which the
    // other tests in this program rely on.
    OverlayFontReset(nullptr, 0);
    EXPECT_EQ(OverlayFontReady(), 1);
}

} // namespace

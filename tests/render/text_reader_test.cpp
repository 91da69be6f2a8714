// The letter reader: the three fonts, the dialogue controls, the language
// mod's escapes, and the small text helpers. Expected values are worked out
// by hand from the font layouts (12 x 12 cells, 21 per row).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/render/draw2d.h"
#include "game/render/text_encoding.h"
#include "support/text_fixture.h"

namespace
{

// Menu metrics: every cell 9 wide from texel 2, cell 242 7 wide from texel 3,
// cell 237 (the ink of the descriptor sprite) 10 wide.
void UseMenuMetrics()
{
    // A metrics byte holds the ink width in its high four bits and the first ink texel in its low
    // four: 0x92 is 9 wide from texel 2. Menu letters then take u from the cell's left edge plus
    // that texel.
    vqtest::LoadMenuMetrics(0x92, {{242, 0x73}, {237, 0xA0}});
}

// The zero defaults let a case that yields no letter list only used, count and missing.
struct Want {
    int used = 0, count = 0, missing = 0;
    int x = 0, y = 0, u = 0, v = 0, w = 0, page = 0, advance = 0, glyph = 0;
    uint32_t cp = 0;
};

// narrow is copied into g_TextboxKernGlyph0F before the read, so it reaches the reader as a global
// and not as an argument.
struct ReadCase {
    const char *name;
    int font;
    std::vector<uint8_t> bytes;
    int len; // -1 unbounded
    int narrow;
    Want want;
};

// Callers pass the read itself as the used argument. This works because r is a reference and
// arguments are evaluated before the body runs, so r is already filled when it is inspected.
void Check(const char *name, const VqTextRead &r, int used, const Want &w)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(used, w.used);
    EXPECT_EQ(int(r.bytes_used), w.used);
    EXPECT_EQ(int(r.count), w.count);
    EXPECT_EQ(int(r.missing), w.missing);
    // Without a letter there is nothing meaningful in letters[0]. A wrong count has already been
    // reported above.
    if (r.count == 0 || w.count == 0) return;
    const VqTextLetter &l = r.letters[0];
    EXPECT_EQ(l.x, w.x);
    EXPECT_EQ(l.y, w.y);
    EXPECT_EQ(l.u, w.u);
    EXPECT_EQ(l.v, w.v);
    EXPECT_EQ(l.w, w.w);
    EXPECT_EQ(l.h, 12);
    EXPECT_EQ(l.page, w.page);
    EXPECT_EQ(l.advance, w.advance);
    // Comparing the whole read's advance with that of the first letter holds only for reads of one
    // letter; longer strings are checked separately.
    EXPECT_EQ(r.advance, w.advance);
    EXPECT_EQ(l.glyph, w.glyph);
    EXPECT_EQ(l.code_point, w.cp);
}

} // namespace

TEST(TextReader, OneCodeOfEachFont)
{
    vqtest::StartFakeLanguage();
    UseMenuMetrics();
    // The icon row's v is the low byte of this y: 0x1E0 gives the 0xE0 expected below.
    g_FieldFontTextureState.images[kFieldFontPageImage[VQ_PAGE_BUTTONS]].y = 0x1E0;
    // Cell n sits at u = n % 21 x 12 and v = n / 21 x 12, and a page holds 21 x 21 = 441 cells.
    // The extra dialogue cells run on without a gap from 0xFB 0x0A = 247: 0xFB 0xCB is 440, 0xFB
    // 0xCC is 441 and so cell 0 of page 1, and 0xFC 0x05 is 498, cell 57 of that page. The
    // narrowed space moves left by 7 and advances 12 - 7 = 5.
    const ReadCase cases[] = {
        // used count missing | x y u v w page advance glyph cp
        {"dialogue space with the narrow flag",
         0,
         {0x0F},
         -1,
         1,
         {1, 1, 0, -7, 0, 180, 0, 12, 0, 5, 15, ' '}},
        {"dialogue space without it",
         0,
         {0x0F},
         -1,
         0,
         {1, 1, 0, 0, 0, 180, 0, 12, 0, 12, 15, ' '}},
        {"name font space is never narrowed",
         2,
         {0x0F},
         -1,
         1,
         {1, 1, 0, 0, 0, 180, 0, 12, 0, 12, 15, ' '}},
        // Dialogue advances by the letter's shape: y is a narrow letter (6).
        {"dialogue small y", 0, {72}, -1, 0, {1, 1, 0, 0, 0, 108, 36, 12, 0, 6, 72, 'y'}},
        {"dialogue extra glyph 0xFB 0x0A is cell 247",
         0,
         {0xFB, 0x0A},
         -1,
         0,
         {2, 1, 0, 0, 0, 192, 132, 12, 0, 12, -1, 0}},
        {"dialogue 0xFB 0xCB is the last cell of page 0",
         0,
         {0xFB, 0xCB},
         -1,
         0,
         {2, 1, 0, 0, 0, 240, 240, 12, 0, 12, -1, 0}},
        {"dialogue 0xFB 0xCC is cell 441 at the top of page 1",
         0,
         {0xFB, 0xCC},
         -1,
         0,
         {2, 1, 0, 0, 0, 0, 0, 12, 1, 12, -1, 0}},
        {"dialogue button icon 2 on the icon page's row",
         0,
         {0xFB, 0x02},
         -1,
         0,
         {2, 1, 0, 0, 0, 88, 0xE0, 12, 2, 12, -1, 0}},
        {"dialogue extended 0xFC 0x05 is page-1 cell 57",
         0,
         {0xFC, 0x05},
         -1,
         0,
         {2, 1, 0, 0, 0, 180, 24, 12, 1, 12, -1, 0}},
        {"dialogue extended 0xFD 0x00 is page-1 cell 308",
         0,
         {0xFD, 0x00},
         -1,
         0,
         {2, 1, 0, 0, 0, 168, 168, 12, 1, 12, -1, 0}},
        {"dialogue page break is left to the caller", 0, {0xF8}, -1, 0, {0, 0, 0}},
        {"dialogue end byte", 0, {0xFF}, -1, 0, {0, 0, 0}},
        {"dialogue pause 0xFB 0x07", 0, {0xFB, 0x07, 30}, -1, 0, {0, 0, 0}},
        {"dialogue 0xFB cut off by the length", 0, {0xFB, 0x0A}, 1, 0, {0, 0, 0}},
        {"dialogue cell past the count is missing", 0, {78}, -1, 0, {1, 0, 1}},
        {"dialogue unclaimed glyph escape reads as 0xF1", 0, {0xF1, 0xC5, 1, 2}, -1, 0, {1, 0, 1}},
        {"menu digit 3", 1, {0x03}, -1, 0, {1, 1, 0, 1, 1, 38, 0, 9, 0, 11, 3, '3'}},
        {"menu capital A", 1, {16}, -1, 0, {1, 1, 0, 0, 1, 194, 0, 9, 0, 10, 16, 'A'}},
        {"menu code 245", 1, {245}, -1, 0, {1, 1, 0, 0, 1, 170, 132, 9, 0, 10, 245, 0}},
        {"menu unclaimed glyph escape is code 241",
         1,
         {0xF1, 0xC5, 1, 2},
         -1,
         0,
         {1, 1, 0, 0, 1, 122, 132, 9, 0, 10, 241, 0}},
        {"menu page byte alone", 1, {0xFB}, -1, 0, {1, 0, 0}},
        {"name two-byte letter nobody maps is the question mark",
         2,
         {0xFB, 0x10},
         -1,
         0,
         {2, 1, 0, 0, 0, 24, 24, 12, 0, 5, 44, '?'}}, // a slim sign: 5
        {"name two-byte letter cut off reads one byte", 2, {0xFB, 0x10}, 1, 0, {1, 0, 1}},
        {"empty length", 0, {16}, 0, 0, {0, 0, 0}},
    };
    for (const ReadCase &c : cases) {
        g_TextboxKernGlyph0F = c.narrow;
        // A menu page byte read alone leaves the mode set, which would turn the next menu case's
        // first byte into a page code.
        g_TextRenderMode = 0;
        VqTextRead r;
        const int used = VqText_Read(c.font, c.bytes.data(), c.len, 1, &r);
        Check(c.name, r, used, c.want);
    }
}

// In the menu font a page byte is a read of its own: it uses one byte, gives no letter and stores
// its page in g_TextRenderMode. The next call adds 256 per page to its byte and clears the mode,
// so the caller must make both calls in order.
TEST(TextReader, MenuPagesReadInTwoCalls)
{
    vqtest::StartFakeLanguage();
    UseMenuMetrics();
    VqTextRead r;
    const uint8_t paged[] = {0xFB, 0x05};
    Check("page byte", r, VqText_Read(1, paged, -1, 1, &r), {1, 0, 0});
    EXPECT_EQ(g_TextRenderMode, 1);
    // Page 1 and byte 5 make code 261. The fake has no answer for it, so the game's own cell 242
    // is used, with its 7 texels from texel 3: u is 11 x 12 + 3 = 135.
    Check("code 261 is cell 242", r, VqText_Read(1, paged + 1, -1, 1, &r),
          {1, 1, 0, 0, 1, 135, 132, 7, 0, 8, 242, 0});
    EXPECT_EQ(g_TextRenderMode, 0);
    EXPECT_EQ(vqtest::Lang().hook51_calls, 1); // codes above 256 ask the language mod

    const uint8_t sprite[] = {0xFB, 0x00};
    VqText_Read(1, sprite, -1, 1, &r);
    VqText_Read(1, sprite + 1, -1, 1, &r);
    ASSERT_EQ(r.count, 1u);
    EXPECT_EQ(r.letters[0].page, VQ_PAGE_DESCRIPTOR);
    EXPECT_EQ(r.letters[0].u, 119);
    EXPECT_EQ(r.advance, 12);
    // The sprite moves the pen by 12 but counts as 11 when measured, so the two fields must not be
    // swapped.
    EXPECT_EQ(r.measured, 11); // ink of cell 237 plus one

    // 0xFA after a page byte cancels the page, so the 5 that follows is plain code 5 and not 512 +
    // 5.
    const uint8_t cleared[] = {0xFC, 0xFA, 0x05};
    VqText_Read(1, cleared, -1, 1, &r);
    EXPECT_EQ(g_TextRenderMode, 2);
    VqText_Read(1, cleared + 1, -1, 1, &r);
    EXPECT_EQ(g_TextRenderMode, 0);
    VqText_Read(1, cleared + 2, -1, 1, &r);
    EXPECT_EQ(r.letters[0].glyph, 5);
}

TEST(TextReader, LanguageModLetters)
{
    vqtest::StartFakeLanguage();
    UseMenuMetrics();
    vqtest::Lang().letter_codes[300] = {-1, 50, 60, 7, 6, 0x05D0};
    // A glyph number of 0 or more selects a game cell, and the advance then comes from the game's
    // widths, so the zero advance given here is ignored.
    vqtest::Lang().letter_codes[256 + 16] = {20, 0, 0, 0, 0, 0x0416}; // name letter -> cell 20
    vqtest::Lang().code_points[0xC0] = {16, 0, 0, 0, 0, 0};
    VqTextRead r;
    const uint8_t menu[] = {0xFB, 300 - 256};
    VqText_Read(1, menu, -1, 1, &r);
    Check("menu page code mapped to a mod glyph", r, VqText_Read(1, menu + 1, -1, 1, &r),
          {1, 1, 0, 0, 1, 50, 60, 6, 0, 7, -1, 0x05D0});
    const uint8_t name[] = {0xFB, 0x10};
    Check("name letter mapped to a dialogue cell", r, VqText_Read(2, name, -1, 1, &r),
          {2, 1, 0, 0, 0, 240, 0, 12, 0, 5, 20, 0x0416}); // cell 20 is E: 5

    VqTextLetter l;
    ASSERT_EQ(VqText_ResolveLetter(0, 'y', 1, &l), 1);
    EXPECT_EQ(l.glyph, 72);
    ASSERT_EQ(VqText_ResolveLetter(0, 0xC0, 1, &l), 1);
    EXPECT_EQ(l.glyph, 16);
    EXPECT_EQ(l.code_point, 0xC0u);
    // With neither a game cell nor an answer from the mod, the letter becomes a question mark, and
    // its code point changes with it.
    ASSERT_EQ(VqText_ResolveLetter(0, 0x4E2D, 1, &l), 1);
    EXPECT_EQ(l.glyph, 44);
    EXPECT_EQ(l.code_point, uint32_t('?'));
    // The question mark is cell 44, so a count of 40 puts it out of reach. The letter is then
    // reported missing, yet both its bytes are used, so reading can go on behind it.
    g_TextboxGlyphCount = 40; // no question mark to fall back on
    EXPECT_EQ(VqText_ResolveLetter(0, 0x4E2D, 1, &l), 0);
    Check("name letter without a fallback cell", r,
          VqText_Read(2, (const uint8_t *)"\xFB\x11", -1, 1, &r), {2, 0, 1});
}

TEST(TextReader, GlyphEscapeAndModStrings)
{
    vqtest::StartFakeLanguage();
    UseMenuMetrics();
    vqtest::Lang().glyph_escape = true;
    const uint8_t escape[] = {0xF1, 0xC5, 1, 2, 0x10};
    VqTextRead r;
    Check("glyph escape, 0 bytes meaning 4", r, VqText_Read(0, escape, -1, 1, &r),
          {4, 1, 0, 0, 0, 24, 36, 12, 0, 11, -1, 0});
    // The mod now claims 9 bytes. The reader cuts that to the given length or, for unbounded text,
    // to the bytes before 0xFF; both give 5 here.
    vqtest::Lang().glyph_escape_bytes = 9;
    EXPECT_EQ(VqText_Read(0, escape, 5, 1, &r), 5) << "never past the text";
    const uint8_t ended[] = {0xF1, 0xC5, 1, 2, 0x10, 0xFF};
    EXPECT_EQ(VqText_Read(0, ended, -1, 1, &r), 5) << "never over the end byte";
    // If 0x10 were read again as the letter A, its 10 pixels would make the width 21.
    EXPECT_EQ(VqText_MeasureMenu(ended), 11) << "the glyph covers 0x10 and stops at the end";

    vqtest::Lang().strings[5] = {VQ_CP_LINE_BREAK};
    vqtest::Lang().strings[6] = {'A', 'B'};
    vqtest::Lang().strings[7] = {VQ_CP_LINE_BREAK, 'A'};
    vqtest::Lang().strings[240 + 3] = std::vector<uint32_t>(100, 'A');
    // A string holding only a line break uses its 4 bytes but counts as neither a letter nor a
    // missing one.
    const uint8_t brk[] = {0xF1, 0xC6, 0, 5};
    Check("line-break string", r, VqText_Read(1, brk, -1, 1, &r), {4, 0, 0});
    EXPECT_EQ(r.advance, 0);
    EXPECT_EQ(VqText_LineBreakAt(brk, 4), 4);
    // Three bytes cut the escape short, so it is not taken for a line break.
    EXPECT_EQ(VqText_LineBreakAt(brk, 3), 0);
    const uint8_t two[] = {0xF1, 0xC6, 0, 7};
    // A break followed by a letter does not count either: the string must be the break alone.
    EXPECT_EQ(VqText_LineBreakAt(two, 4), 0);

    // Any page left over from earlier text is dropped by a string escape, as the mode of 0 after
    // the read shows.
    g_TextRenderMode = 3;
    const uint8_t ab[] = {0xF1, 0xC6, 0, 6};
    EXPECT_EQ(VqText_Read(1, ab, -1, 1, &r), 4);
    ASSERT_EQ(r.count, 2u);
    EXPECT_EQ(r.letters[0].x, 0);
    EXPECT_EQ(r.letters[1].x, 10); // A is 9 ink + 1
    EXPECT_EQ(r.advance, 20);
    EXPECT_EQ(g_TextRenderMode, 0);

    // The two bytes count in base 240: 1 x 240 + 3 is string 243. Of its 100 letters 96 fit into
    // one read and the rest are dropped, while the escape still uses its 4 bytes.
    const uint8_t long_string[] = {0xF1, 0xC6, 1, 3};
    EXPECT_EQ(VqText_Read(0, long_string, -1, 1, &r), 4);
    EXPECT_EQ(r.count, 96u);
    EXPECT_EQ(r.advance, 96 * 7); // A advances 7 in the dialogue font
}

TEST(TextReader, SmallHelpers)
{
    vqtest::StartFakeLanguage();
    UseMenuMetrics();
    // -1 means that the game font has no cell for the character.
    const struct {
        int ch, cell;
    } codes[] = {{'y', 72}, {'#', -1}, {'0', 0}, {' ', 15}, {'?', 44},
                 {'/', 76}, {'A', 16}, {0, -1},  {127, -1}};
    for (const auto &c : codes)
        EXPECT_EQ(VqText_GameCode(c.ch), c.cell) << char(c.ch);

    // A page byte and its letter count as one letter of two bytes, but 0xFB before the cancelling
    // 0xFA counts alone. The end byte has size 0, which lets a walk over the text stop there.
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        int n;
    } sizes[] = {{"0xFB then 0xFA", {0xFB, 0xFA}, 1},
                 {"page byte then a letter", {0xFB, 0x05}, 2},
                 {"end", {0xFF, 0x00}, 0},
                 {"one byte", {0x41, 0x00}, 1}};
    for (const auto &c : sizes)
        EXPECT_EQ(VqText_LetterBytes(c.bytes.data()), c.n) << c.name;

    const uint8_t text[] = {1, 0xFB, 5, 2, 0xFF};
    EXPECT_EQ(VqText_NthLetter(text, 0), text);
    EXPECT_EQ(VqText_NthLetter(text, 1), text + 1);
    // Letter 1 is the pair 0xFB 5, so letter 2 starts at offset 3. Asking for the letter at the
    // end byte gives null.
    EXPECT_EQ(VqText_NthLetter(text, 2), text + 3);
    EXPECT_EQ(VqText_NthLetter(text, 3), nullptr);

    const uint8_t empty[] = {0xFF};
    EXPECT_EQ(VqText_MeasureMenu(empty), 0);
    const uint8_t word[] = {16, 3, 0xFF};
    EXPECT_EQ(VqText_MeasureMenu(word), 10 + 11);
    const uint8_t sprite[] = {0xFB, 0x00, 0xFF};
    EXPECT_EQ(VqText_MeasureMenu(sprite), 11);

    VqTextLetter l;
    // A digit's u is its value times 12, 7 x 12 = 84, and it advances by the full cell, unlike
    // letters read from dialogue text.
    VqText_DialogueDigit(7, &l);
    EXPECT_EQ(l.u, 84);
    EXPECT_EQ(l.advance, 12);
    EXPECT_EQ(l.glyph, -1);
    EXPECT_EQ(l.code_point, uint32_t('7'));
    // 10 is not a single digit, so it gets no code point.
    VqText_DialogueDigit(10, &l);
    EXPECT_EQ(l.code_point, 0u);
}

// Only the units digit is drawn, 5 pixels per digit: 1234 gives 132 + 4 x 5 = 152. The advance is
// 0, so the caller has to place each digit itself.
TEST(TextReader, SmallMenuDigits)
{
    const struct {
        const char *name;
        int variant, n;
        int u, v;
        uint32_t cp;
    } cases[] = {
        {"digit 7 of font 0", 0, 7, 132 + 35, 164, '7'},
        {"1234 shows its units", 0, 1234, 132 + 20, 164, '4'},
        {"digit 0 of font 1", 1, 0, 204, 164, '0'},
        {"negative is the blank cell", 0, -1, 88, 164, 0},
    };
    for (const auto &c : cases) {
        Draw_SetFontVariant(c.variant);
        VqTextLetter l;
        VqText_MenuDigit(c.n, &l);
        EXPECT_EQ(l.u, c.u) << c.name;
        EXPECT_EQ(l.v, c.v) << c.name;
        EXPECT_EQ(l.w, 5) << c.name;
        EXPECT_EQ(l.h, 6) << c.name;
        EXPECT_EQ(l.page, VQ_PAGE_DIGITS) << c.name;
        EXPECT_EQ(l.advance, 0) << c.name;
        EXPECT_EQ(l.glyph, -1) << c.name;
        EXPECT_EQ(l.code_point, c.cp) << c.name;
    }
    // The font variant is global and would otherwise carry over into later tests.
    Draw_SetFontVariant(0);
}

// Line layout: the reduced bidirectional order, Arabic joining and lam-alef,
// mirroring, placement of joined mod glyphs, and the squeeze. Expected orders
// and widths are worked out by hand from the rules.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/render/text_layout.h"
#include "support/text_fixture.h"

namespace
{

// Exercises the layout of a text line, first step by step and then as a whole. Ordering, character
// classes, letter joining and the squeeze are called directly on small hand-made arrays. The whole
// path starts a VqTextLine, reads encoded bytes into it letter by letter and finishes it, after
// which its arrays stand in display order from the left. The tests that need mod strings or glyphs
// share one fake language and the text engine's globals, so they call StartFakeLanguage before
// setting their answers.
constexpr uint32_t kBeh = 0x0628, kTeh = 0x062A, kLam = 0x0644, kAlef = 0x0627, kFatha = 0x064E;

// Arabic letters and their presentation forms as 10-texel mod glyphs with an
// advance of 12.
void ArabicGlyphs()
{
    for (uint32_t cp : {kBeh, kTeh, kLam, kAlef})
        vqtest::Lang().code_points[cp] = {-1, 0, 0, 12, 10, 0};
    // The range takes in the isolated, final, initial and medial forms as well as the lam-alef
    // ligatures 0xFEFB and 0xFEFC. It spans fewer than 256 codes, so the low byte used as u
    // differs for each form.
    for (uint32_t cp = 0xFE80; cp <= 0xFEFC; ++cp)
        vqtest::Lang().code_points[cp] = {-1, uint8_t(cp), 0, 12, 10, 0};
}

// Collects a dialogue-font text up to 0xFF and finishes the line.
int Collect(VqTextLine *line, const std::vector<uint8_t> &text, int font = 0)
{
    VqText_LineStart(line);
    VqTextRead read;
    for (size_t at = 0; at < text.size() && text[at] != 0xFF;) {
        const int used =
            VqText_LineRead(line, font, text.data() + at, int(text.size() - at), 0x00FF00, &read);
        // A read that uses no bytes still moves on by one, otherwise the loop would never end.
        at += used > 0 ? size_t(used) : 1;
    }
    return VqText_LineFinish(line, 1);
}

// Copies only the first count entries, since the line's arrays have room for 160 letters.
std::vector<uint32_t> CodePoints(const VqTextLine &line)
{
    return std::vector<uint32_t>(line.code_points, line.code_points + line.count);
}

} // namespace

// order[j] is the index of the input letter shown at place j from the left, and mirror[j] belongs
// to that same place, not to the input index. For beh, space, "(a)" the order is 4 3 2 1 0, so the
// flags 1 0 1 0 0 mark the closing bracket at place 0 and the opening one at place 2. Numbers and
// Latin runs keep their left-to-right order inside the reversed line.
TEST(TextLayout, OrderOfARightToLeftParagraph)
{
    struct Case {
        const char *name;
        std::vector<uint32_t> codes;
        std::vector<int> order;
        std::vector<uint8_t> mirror;
    };
    const Case cases[] = {
        {"L L AL AL", {'a', 'b', kBeh, kTeh}, {3, 2, 0, 1}, {0, 0, 0, 0}},
        {"spaces only", {' ', ' ', ' '}, {2, 1, 0}, {0, 0, 0}},
        {"trailing spaces after Latin",
         {'a', ' ', 'b', ' ', ' '},
         {4, 3, 0, 1, 2},
         {0, 0, 0, 0, 0}},
        {"brackets around Arabic", {'(', kBeh, ')'}, {2, 1, 0}, {1, 0, 1}},
        {"brackets around Latin after Latin",
         {'x', ' ', '(', 'a', ')'},
         {0, 1, 2, 3, 4},
         {0, 0, 0, 0, 0}},
        {"brackets around Latin after Arabic",
         {kBeh, ' ', '(', 'a', ')'},
         {4, 3, 2, 1, 0},
         {1, 0, 1, 0, 0}},
        {"brackets around Latin at the start", {'(', 'a', ')'}, {2, 1, 0}, {1, 0, 1}},
        {"European digits after Arabic become Arabic numbers",
         {kBeh, '1', '2'},
         {1, 2, 0},
         {0, 0, 0}},
        {"digits with a separator stay one number",
         {'1', ',', '2', ' ', kBeh},
         {4, 3, 0, 1, 2},
         {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        const int n = int(c.codes.size());
        // The fill values -1 and 9 occur in no expected result, so a place that VqText_Order
        // leaves unwritten fails the comparison.
        std::vector<int> order(size_t(n), -1);
        std::vector<uint8_t> mirror(size_t(n), 9);
        VqText_Order(c.codes.data(), n, order.data(), mirror.data());
        EXPECT_EQ(order, c.order) << c.name;
        EXPECT_EQ(mirror, c.mirror) << c.name;
    }
}

TEST(TextLayout, Classes)
{
    // The set of classes is reduced, so some characters land in a neighbouring one: the tab counts
    // as white space and code 0 as a neutral. The two Arabic digit ranges differ on purpose:
    // 0x0663 is an Arabic number, 0x06F3 a European one.
    const struct {
        uint32_t cp;
        int cls;
    } cases[] = {{0, BIDI_ON},     {'7', BIDI_EN},    {'q', BIDI_L},     {':', BIDI_CS},
                 {'%', BIDI_ET},   {'-', BIDI_ES},    {'\t', BIDI_WS},   {'!', BIDI_ON},
                 {0xA0, BIDI_CS},  {0xB5, BIDI_L},    {0xA9, BIDI_ON},   {0xD7, BIDI_ON},
                 {0xE9, BIDI_L},   {0x066A, BIDI_ET}, {0x20AC, BIDI_ET}, {kFatha, BIDI_NSM},
                 {0x05D0, BIDI_R}, {0x060C, BIDI_CS}, {0x0663, BIDI_AN}, {0x06F3, BIDI_EN},
                 {kBeh, BIDI_AL},  {0xFEFB, BIDI_AL}, {0x2003, BIDI_WS}, {0x200E, BIDI_L},
                 {0x200F, BIDI_R}, {0x2212, BIDI_ES}, {0x2014, BIDI_ON}, {0x3000, BIDI_WS},
                 {0x4E2D, BIDI_L}};
    for (const auto &c : cases)
        EXPECT_EQ(BidiClass(c.cp), c.cls) << std::hex << c.cp;
}

// joins has one entry per input letter, set when that letter connects to the following one, and it
// keeps its length when letters are dropped. Beh, lam, alef gives two kept letters, the initial
// beh 0xFE91 and the final ligature 0xFEFC, but three join entries, 1 0 0.
TEST(TextLayout, JoiningAndLamAlef)
{
    struct Case {
        const char *name;
        std::vector<uint32_t> in;
        std::vector<uint32_t> out; // kept letters only
        std::vector<uint8_t> joins;
    };
    const Case cases[] = {
        {"beh teh: initial then final", {kBeh, kTeh}, {0xFE91, 0xFE96}, {1, 0}},
        {"three dual letters", {kBeh, kTeh, kBeh}, {0xFE91, 0xFE98, 0xFE90}, {1, 1, 0}},
        {"alef does not join forward", {kAlef, kBeh}, {0xFE8D, 0xFE8F}, {0, 0}},
        {"lam alef alone", {kLam, kAlef}, {0xFEFB}, {0, 0}},
        {"lam alef after a joining letter", {kBeh, kLam, kAlef}, {0xFE91, 0xFEFC}, {1, 0, 0}},
        {"hamza never joins", {0x0621, kBeh}, {0xFE80, 0xFE8F}, {0, 0}},
        {"a mark is dropped", {kBeh, kFatha}, {0xFE8F}, {0, 0}},
        {"tatweel joins both ways", {kBeh, 0x0640, kTeh}, {0xFE91, 0x0640, 0xFE96}, {1, 1, 0}},
    };
    for (const Case &c : cases) {
        // JoinLetters writes the presentation forms over its input, so each case works on a copy.
        std::vector<uint32_t> codes = c.in;
        std::vector<uint8_t> keep(codes.size()), joins(codes.size());
        JoinLetters(codes.data(), int(codes.size()), keep.data(), joins.data());
        std::vector<uint32_t> kept;
        for (size_t i = 0; i < codes.size(); ++i)
            if (keep[i]) kept.push_back(codes[i]);
        EXPECT_EQ(kept, c.out) << c.name;
        EXPECT_EQ(joins, c.joins) << c.name;
    }
}

TEST(TextLayout, FinishedLineIsShapedOrderedAndPlaced)
{
    vqtest::StartFakeLanguage();
    ArabicGlyphs();
    vqtest::Lang().strings[1] = {kBeh, kTeh};
    vqtest::Lang().strings[2] = {kLam, kAlef};
    vqtest::Lang().strings[3] = {kBeh, kFatha};
    vqtest::Lang().strings[4] = {'(', kBeh, ')'};
    vqtest::Lang().code_points['('] = {-1, 1, 0, 5, 4, 0};
    vqtest::Lang().code_points[')'] = {-1, 2, 0, 5, 4, 0};
    VqTextLine line;

    // "ab" then beh teh: the joined pair comes first, overlapping by a pixel.
    // a advances 6 and b 7 in the dialogue font.
    EXPECT_EQ(Collect(&line, {48, 49, 0xF1, 0xC6, 0, 1, 0xFF}), 9 + 12 + 6 + 7);
    EXPECT_EQ(CodePoints(line), (std::vector<uint32_t>{0xFE96, 0xFE91, 'a', 'b'}));
    // The final teh stands leftmost at 0. Its glyph is 10 texels wide and joined, so the beh
    // starts at 10 - 1 = 9 instead of after the full advance of 12. From there plain advances
    // apply: 9 + 12 = 21 for a, 21 + 6 = 27 for b, and 27 + 7 = 34 is the returned width.
    const int x[] = {0, 9, 21, 27};
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(line.letters[j].x, x[j]) << j;
    EXPECT_EQ(line.tags[2], 0x00FF00u);
    EXPECT_EQ(line.pending[0], 0);

    // Lam and alef merge into one ligature, so the width is a single advance of 12 and not 24.
    EXPECT_EQ(Collect(&line, {0xF1, 0xC6, 0, 2, 0xFF}), 12);
    EXPECT_EQ(CodePoints(line), (std::vector<uint32_t>{0xFEFB}));
    EXPECT_EQ(Collect(&line, {0xF1, 0xC6, 0, 3, 0xFF}), 12);
    EXPECT_EQ(CodePoints(line), (std::vector<uint32_t>{0xFE8F}));

    // Brackets around Arabic are drawn with their mirrored glyphs.
    Collect(&line, {0xF1, 0xC6, 0, 4, 0xFF});
    ASSERT_EQ(line.count, 3u);
    EXPECT_EQ(line.letters[0].u, 1); // ')' shown as '('
    EXPECT_EQ(line.letters[2].u, 2);
}

TEST(TextLayout, DialogueGlyphsAskTheirCodePoint)
{
    vqtest::StartFakeLanguage();
    // A language with 100 dialogue cells brings widths for all of them.
    static uint8_t widths[100][2];
    for (auto &w : widths)
        w[0] = 0, w[1] = 12;
    // The engine keeps this pointer after the test returns, which is why the table is static.
    g_TextboxGlyphWidths = widths;
    // The count has to be above 80, because a dialogue cell past the count is read as missing.
    g_TextboxGlyphCount = 100;
    vqtest::Lang().dialogue_glyphs[80] = int32_t(kBeh);
    vqtest::Lang().code_points[0xFE8F] = {-1, 7, 0, 12, 10, 0};
    VqTextLine line;
    Collect(&line, {48, 80, 0xFF});
    EXPECT_EQ(CodePoints(line), (std::vector<uint32_t>{0xFE8F, 'a'}));
}

TEST(TextLayout, ReadingIntoALine)
{
    vqtest::StartFakeLanguage();
    vqtest::Lang().strings[9] = {'a', VQ_CP_LINE_BREAK, 0x10FE90, 'b'};
    vqtest::Lang().letter_codes[256 + 16] = {-1, 0, 0, 12, 0, 0x05D0};
    VqTextLine line;
    VqTextRead read;
    const uint8_t string[] = {0xF1, 0xC6, 0, 9};
    for (int font : {0, 1}) {
        VqText_LineStart(&line);
        EXPECT_EQ(VqText_LineRead(&line, font, string, 4, 0, &read), 4);
        EXPECT_EQ(line.count, 2u) << font; // the marks are not letters
        EXPECT_EQ(line.pending[0], 1);
        // The low byte of 0x10FE90 is a squeeze factor out of 256, here 0x90 = 144. Only the menu
        // font takes it over; the dialogue font stays at 256, the full width.
        EXPECT_EQ(line.squeeze, font == 1 ? 0x90u : 256u);
    }
    const uint8_t name[] = {0xFB, 0x10};
    VqText_LineStart(&line);
    EXPECT_EQ(VqText_LineRead(&line, 2, name, 2, 0, &read), 2);
    ASSERT_EQ(line.count, 1u);
    EXPECT_EQ(line.code_points[0], 0x05D0u);
    EXPECT_EQ(line.pending[0], 1);

    // Mode 1 stands for a page byte 0xFB already read, so the single byte 0x10 means code 256 +
    // 16, the same letter the name font read from two bytes. The read clears the mode again.
    g_TextRenderMode = 1;
    EXPECT_EQ(VqText_LineRead(&line, 1, name + 1, 1, 0, &read), 1);
    EXPECT_EQ(g_TextRenderMode, 0);
    EXPECT_EQ(line.count, 2u);
}

TEST(TextLayout, HundredSixtyFirstLetterIsIgnored)
{
    VqTextLine line;
    VqText_LineStart(&line);
    VqTextLetter l = {};
    for (int i = 0; i < 161; ++i) {
        l.code_point = uint32_t('A' + i % 26);
        // The glyph records which call filled the slot, so a 161st letter written over the last
        // one would show up as 160.
        l.glyph = int16_t(i);
        VqText_LineAdd(&line, 0, &l, 0);
    }
    EXPECT_EQ(line.count, 160u);
    EXPECT_EQ(line.letters[159].glyph, 159);
}

namespace
{

// The bearing that Squeeze can take away is advance less w; a width of 0 makes a space.
VqTextLetter Placed(int x, int w, int advance)
{
    VqTextLetter l = {};
    l.x = int16_t(x);
    l.w = uint8_t(w);
    l.h = 12;
    l.advance = int16_t(advance);
    return l;
}

} // namespace

TEST(TextLayout, SqueezeTakesPixelsInFourPhases)
{
    // Width 100 at 128/256 loses 50: 12 from the two spaces (down to 4), 12
    // from the six bearings of 2, 4 from the spaces again (down to 2), and 22
    // glyph texels shared out over the six letters.
    std::vector<VqTextLetter> letters = {Placed(0, 10, 12),  Placed(12, 0, 10),  Placed(22, 10, 12),
                                         Placed(34, 0, 10),  Placed(44, 12, 14), Placed(58, 12, 14),
                                         Placed(72, 12, 14), Placed(86, 12, 14)};
    const uint8_t spaces[] = {0, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(Squeeze(letters.data(), 8, spaces, 100, 128), 50);
    const int x[] = {0, 7, 9, 15, 17, 25, 34, 42};
    // The glyphs hold 68 texels and give up 22, which leaves 46. That does not divide evenly, so
    // letters of equal width may differ by one. Bearings are gone by then, so each x is the
    // previous x plus its quad width, or plus 2 for a space: 0, 7, 9, 15 and so on up to 42 + 8 =
    // 50.
    const int quad[] = {7, 0, 6, 0, 8, 9, 8, 8};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(letters[size_t(i)].x, x[i]) << i;
        EXPECT_EQ(letters[size_t(i)].quad_width, quad[i]) << i;
    }

    // Without spaces or bearings only the glyph quads narrow.
    std::vector<VqTextLetter> solid;
    for (int i = 0; i < 10; ++i)
        solid.push_back(Placed(10 * i, 10, 10));
    const uint8_t none[10] = {};
    EXPECT_EQ(Squeeze(solid.data(), 10, none, 100, 128), 50);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(solid[size_t(i)].x, 5 * i);
        EXPECT_EQ(solid[size_t(i)].quad_width, 5);
    }
}

TEST(TextLayout, RightToLeftComesFromTheLanguageMod)
{
    vqtest::StartFakeLanguage();
    EXPECT_EQ(VqText_RightToLeft(), 0);
    // The answer is asked for again on each call, so the change takes effect without restarting
    // the fake.
    vqtest::Lang().right_to_left = true;
    EXPECT_EQ(VqText_RightToLeft(), 1);
    // Measuring in right-to-left mode lays the line out: the mirrored order
    // does not change the width of two menu letters.
    vqtest::LoadMenuMetrics(0x92, {});
    const uint8_t word[] = {16, 17, 0xFF};
    EXPECT_EQ(VqText_MeasureMenu(word), 20);
}

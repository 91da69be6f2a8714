// Menu-font letters, game text and menu-font numbers of the 2D drawing, read
// back from the packets of the 2D entry. The fixture pack's metrics give cell
// c an ink width of 5 + c % 4 and a left offset of c % 3, so a code's advance
// is w + x + 1 with x = 1 for the digits and the space (cell 15), else 0.
#include "support/draw2d_support.h"
#include "support/text_fixture.h"

#include "game/render/draw2d.h"
#include "game/render/text_encoding.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{

using d2dtest::Packet;

class Draw2dText : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        vqtest::StartFakeLanguage();
        d2dtest::LoadPack();
        d2dtest::SelectArena();
    }
};

/// One drawn letter: its menu-font cell (or 1000 + descriptor for a sprite)
/// and its top-left corner.
struct Drawn {
    int cell, x, y;
    bool operator==(const Drawn &o) const { return cell == o.cell && x == o.x && y == o.y; }
};
std::ostream &operator<<(std::ostream &os, const Drawn &d)
{
    return os << "{" << d.cell << ", " << d.x << ", " << d.y << "}";
}

/// The letters in the order they were printed (the reverse of drawing order).
std::vector<Drawn> Letters()
{
    const std::vector<Packet> p = d2dtest::Walk();
    std::vector<Drawn> out;
    for (auto it = p.rbegin(); it != p.rend(); ++it) {
        if (it->code == 0x2C && it->clut() == DRAW_MENU_FONT_CLUT) {
            out.push_back({it->v(0) / 12 * 21 + it->u(0) / 12, it->x(0), it->y(0)});
        } else if (it->code == 0x64) {
            out.push_back({it->clut(), it->x(0), it->y(0)}); // CLUT 1000 + descriptor
        }
    }
    return out;
}

std::vector<int> Cells()
{
    std::vector<int> cells;
    for (const Drawn &d : Letters())
        cells.push_back(d.cell);
    return cells;
}

TEST_F(Draw2dText, MenuFontNumbers)
{
    struct Case {
        const char *name;
        void (*print)(int, int);
        int value, cells;
        std::vector<int> letters; // cells: 15 blank, 58 the minus text's code
        int end_x;                // from 100
    };
    auto rect = [](int v, int n) { Draw_AllocTexturedRect(v, n); };
    auto width4 = [](int v, int) { Draw_PrintNumberWidth4(v); };
    const Case cases[] = {
        // 10 + 10 + 7 + 9, then 4 more.
        {"width 4 of 42", width4, 42, 4, {15, 15, 4, 2}, 140},
        // blank 10, minus (cursor kept) + 9, 5 advances 8.
        {"rect -5 in 3", rect, -5, 3, {15, 58, 5}, 127},
        {"rect INT_MIN in 3", rect, INT_MIN, 3, {58, 4, 8}, 123},
        {"rect 1234 in 3", rect, 1234, 3, {2, 3, 4}, 126},
        {"rect 0 in 3", rect, 0, 3, {15, 15, 0}, 127},
        {"rect -42 in 6", rect, -42, 6, {15, 15, 15, 58, 4, 2}, 155},
        {"rect 7 in 1", rect, 7, 1, {7}, 110},
        {"rect -7 in 1: only the sign", rect, -7, 1, {58}, 109},
        {"rect 7 in 0: nothing", rect, 7, 0, {}, 100},
    };
    for (const Case &c : cases) {
        d2dtest::SelectArena();
        Draw_SetCursor(100, 40);
        c.print(c.value, c.cells);
        EXPECT_EQ(Cells(), c.letters) << c.name;
        EXPECT_EQ(g_TextCursorX, c.end_x) << c.name;
        EXPECT_EQ(g_TextCursorY, 40) << c.name;
    }
}

TEST_F(Draw2dText, MinusSignKeepsTheCursorAndMovesNine)
{
    Draw_SetCursor(100, 40);
    Draw_AllocTexturedRect(-5, 3);
    // Blank: x 1, y 1; the minus code 58 (x 0) at 110; 5 (x 1) at 119 + 1.
    EXPECT_EQ(Letters(), (std::vector<Drawn>{{15, 101, 41}, {58, 110, 41}, {5, 120, 41}}));
}

TEST_F(Draw2dText, TwoLineBreaksLandOnOneSecondLine)
{
    vqtest::Lang().strings[1] = {VQ_CP_LINE_BREAK};
    const uint8_t text[] = {20, 0xF1, 0xC6, 0, 1, 21, 0xF1, 0xC6, 0, 1, 22, 0xFF};
    Draw_SetCursor(50, 60);
    EXPECT_EQ(Draw_PrintRawText(text), 1);
    EXPECT_EQ(Letters(), (std::vector<Drawn>{{20, 50, 61}, {21, 50, 73}, {22, 50, 73}}));
    EXPECT_EQ(g_TextCursorX, 50);
    EXPECT_EQ(g_TextCursorY, 60);
    EXPECT_EQ(g_TextCursorStackPtr, g_TextCursorStackBottom);
}

TEST_F(Draw2dText, DescriptorLetterIsASpriteAtThePen)
{
    const uint8_t text[] = {0xFB, 0x00, 20, 0xFF}; // sprite 119 (advance 12), then cell 20
    Draw_SetCursor(100, 50);
    Draw_PrintRawText(text);
    EXPECT_EQ(Letters(), (std::vector<Drawn>{{1119, 100, 50}, {20, 112, 51}}));
}

TEST_F(Draw2dText, EmitLetterAndTheArena)
{
    VqTextLetter sprite = {};
    sprite.page = VQ_PAGE_DESCRIPTOR;
    sprite.u = 9;
    sprite.x = 4;
    sprite.y = 3; // not used by sprites
    VqTextLetter quad = {};
    quad.x = 2, quad.y = 1, quad.u = 30, quad.v = 24, quad.w = 7, quad.h = 12;
    struct Case {
        const char *name;
        const VqTextLetter *letter;
        int used, result;
        bool drawn;
    };
    const Case cases[] = {
        {"sprite", &sprite, 0, 1, true},
        {"sprite at 16330 used: skipped, the text goes on", &sprite, 16330, 1, false},
        {"quad", &quad, 0, 1, true},
        // Packets start on 8 bytes, so the fill levels that draw are aligned.
        {"quad with room to spare", &quad, 16320, 1, true},
        {"quad at 16330 used: refused", &quad, 16330, 0, false},
    };
    for (const Case &c : cases) {
        d2dtest::SelectArena(c.used);
        Draw_SetCursor(10, 20);
        EXPECT_EQ(Draw_EmitLetter(c.letter), c.result) << c.name;
        EXPECT_EQ(d2dtest::Walk().empty(), !c.drawn) << c.name;
        EXPECT_EQ(g_TextCursorX, 10) << c.name;
    }
    d2dtest::SelectArena();
    Draw_SetCursor(10, 20);
    Draw_EmitLetter(&sprite);
    EXPECT_EQ(Letters(), (std::vector<Drawn>{{1009, 14, 20}}));
    // A squeezed letter: its 7 texels on a quad 4 wide.
    d2dtest::SelectArena();
    quad.quad_width = 4;
    Draw_SetCursor(10, 20);
    Draw_EmitLetter(&quad);
    const std::vector<Packet> p = d2dtest::Walk();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].x(0), 12);
    EXPECT_EQ(p[0].x(1), 16);
    EXPECT_EQ(p[0].y(2), 33);
    EXPECT_EQ(p[0].u(1), 37);
    EXPECT_EQ(p[0].v(2), 36);
    EXPECT_EQ(p[0].tpage(), 5) << "4-bit page at (320, 0)";
}

TEST_F(Draw2dText, CentredAndTableTexts)
{
    const uint8_t ab[] = {20, 21, 0xFF}; // advances 6 and 7
    struct Case {
        const char *name;
        int width;
        int first_x;
    };
    const Case cases[] = {
        {"width 40: (40 - 13 - 4) >> 1 = 11", 40, 111},
        {"width 0: -17 >> 1 = -9", 0, 91},
    };
    for (const Case &c : cases) {
        d2dtest::SelectArena();
        Draw_SetCursor(100, 0);
        Draw_PrintCenteredTextInWidth(ab, c.width);
        const std::vector<Drawn> got = Letters();
        ASSERT_EQ(got.size(), 2u) << c.name;
        EXPECT_EQ(got[0].x, c.first_x) << c.name;
        EXPECT_EQ(got[1].x, c.first_x + 6) << c.name;
        EXPECT_EQ(g_TextCursorX, 100) << c.name;
    }
    d2dtest::SelectArena();
    g_DrawTextBoxWidth = 40;
    Draw_SetCursor(100, 0);
    Draw_PrintCenteredText(ab);
    EXPECT_EQ(Letters().at(0).x, 111);
    EXPECT_EQ(Draw_MeasureTextWidth(ab), 13);

    d2dtest::SelectArena();
    Draw_PrintCenteredTextInWidth(nullptr, 40);
    EXPECT_EQ(Draw_PrintRawText(nullptr), 0);
    EXPECT_EQ(Draw_PrintTextById(d2dtest::kMinusText + 1), 0) << "no such entry";
    EXPECT_TRUE(d2dtest::Walk().empty());
    EXPECT_EQ(Draw_PrintTextById(0), 1);
    EXPECT_EQ(Cells(), (std::vector<int>{0x20}));
}

TEST_F(Draw2dText, SingleCodesMoveTheCursorOnlyWhenDrawn)
{
    Draw_SetCursor(0, 0);
    Draw_AllocTexturedQuad(3); // cell 3: w 8, x 1, advance 10
    EXPECT_EQ(g_TextCursorX, 10);
    d2dtest::SelectArena(16330);
    Draw_SetCursor(0, 0);
    Draw_AllocTexturedQuad(3);
    EXPECT_EQ(g_TextCursorX, 0) << "a refused letter ends the reading where it was";
}

TEST_F(Draw2dText, RightToLeftLinesBreakOntoTheSecondLine)
{
    vqtest::Lang().right_to_left = true;
    vqtest::Lang().strings[1] = {VQ_CP_LINE_BREAK};
    const uint8_t text[] = {20, 0xF1, 0xC6, 0, 1, 21, 0xFF};
    Draw_SetCursor(50, 60);
    Draw_PrintRawText(text);
    const std::vector<Drawn> got = Letters();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].cell, 20);
    EXPECT_EQ(got[0].y, 61);
    EXPECT_EQ(got[1].cell, 21);
    EXPECT_EQ(got[1].y, 73) << "the second line";
    EXPECT_EQ(g_TextCursorX, 50);
}

} // namespace

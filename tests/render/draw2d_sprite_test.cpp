// The 2D state, descriptor sprites, glyph quads, small digits and small
// numbers, checked by decoding the packets linked into the 2D entry.
#include "support/draw2d_support.h"

#include "game/render/draw2d.h"
#include "game/runtime/game_state.h"
#include "lumo/libgpu.h"
#include "game/runtime/loading/resident.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

using d2dtest::Packet;

// These tests call the 2D drawing functions and then check what they leave behind: the cursor and
// colour globals, the bytes used in the packet arena, and the packets that d2dtest::Walk decodes
// from the ordering table. Each test starts with the fixture pack loaded and an arena selected,
// and loops select the arena again so that one case's packets are not counted in the next. Walk
// returns drawing order, in which the packet linked last comes first, so helpers that want
// printing order read it backwards.
class Draw2dSprites : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        d2dtest::LoadPack();
        d2dtest::SelectArena();
    }
};

TEST_F(Draw2dSprites, BuffersFollowTheDrawSlotOrFlipWithOwnPresentation)
{
    const GameWorkAreas &w = g_GameState.work_areas;
    // Cursor, stack, colour and font are all moved off their defaults first, so the checks after
    // Draw_InitBuffers can only pass if it really resets them.
    Draw_SetCursor(5, 6);
    Draw_StatePush();
    Draw_SetColor(0x102030);
    Draw_SetFontVariant(1);
    Draw_InitBuffers();
    EXPECT_EQ(g_TextCursorX, 0);
    EXPECT_EQ(g_TextCursorY, 0);
    EXPECT_EQ(g_TextCursorStackPtr, g_TextCursorStackBottom);
    EXPECT_EQ(g_DrawPrimColor, 0x808080u);
    EXPECT_EQ(g_DrawDigitFontTpageClut, 14685);
    // Slot 0 comes last on purpose: the flip checked further down starts from the buffer selected
    // most recently.
    for (int slot : {1, 0}) {
        g_ActiveDrawSlot = slot;
        Draw_SelectBuffer();
        EXPECT_EQ(g_DrawPacketArenaBase, w.packet_arenas[slot]) << "slot " << slot;
        EXPECT_EQ(g_DrawPacketCursor, w.packet_arenas[slot]) << "slot " << slot;
        EXPECT_EQ(g_DrawOrderingTableEntry, &w.ordering_tables[slot][1]) << "slot " << slot;
        Draw_AllocSprite(1);
        EXPECT_EQ(d2dtest::ArenaUsed(), 56) << "slot " << slot;
    }
    // Own presentation: the buffer flips on every selection and its table is cleared.
    Draw_SetPresentEnabled(1);
    // The slot stays 0 for both selections below, yet they give buffer 1 and then buffer 0, so
    // with own presentation on the slot no longer decides.
    g_ActiveDrawSlot = 0;
    Draw_SelectBuffer(); // buffer 0 was selected last: now buffer 1
    EXPECT_EQ(g_DrawOrderingTableEntry, &w.ordering_tables[1][1]);
    // In a cleared table entry 1 points straight at entry 0. The sprite drawn for slot 1 in the
    // loop above would otherwise sit between them.
    EXPECT_EQ(g_DrawOrderingTableEntry->next, reinterpret_cast<uintptr_t>(&w.ordering_tables[1][0]))
        << "the sprite linked earlier is gone";
    Draw_SelectBuffer();
    EXPECT_EQ(g_DrawOrderingTableEntry, &w.ordering_tables[0][1]);
    Draw_SetPresentEnabled(0);
}

TEST_F(Draw2dSprites, DisplayBaseMovesByTheOffsetWithinItsRange)
{
    struct Case {
        const char *name;
        int dy;
        int after; // from 8
    };
    // A move that would leave the range is dropped whole, not clamped: 8 + 8 = 16 and 8 - 9 = -1
    // both leave the base at 8.
    const Case cases[] = {{"down one line", 1, 9},
                          {"up to 0", -8, 0},
                          {"to 16: refused", 8, 8},
                          {"to -1: refused", -9, 8}};
    for (const Case &c : cases) {
        // Accepted moves change the stored base, so each case has to start from 8 again.
        g_GameState.draw_base_y = 8;
        Draw_SetBaseOffsetPosition(5, c.dy);
        EXPECT_EQ(Draw_GetBaseY(), c.after) << c.name;
    }
    g_GameState.draw_base_y = 8;
}

TEST_F(Draw2dSprites, CursorStackKeepsEightPairsAndIgnoresTheRest)
{
    // Pushes the pairs (0, 0) to (7, 70). The ninth, (8, 80), finds the stack full, so the first
    // pop below must give 7 and not 8.
    for (int i = 0; i < 9; ++i) {
        Draw_SetCursor(i, 10 * i);
        Draw_StatePush(); // the ninth push is ignored
    }
    // A pair that was never pushed, so a pop that did nothing would show up at once.
    Draw_SetCursor(-1, -1);
    for (int i = 7; i >= 0; --i) {
        Draw_StatePop();
        EXPECT_EQ(g_TextCursorX, i) << "pop " << i;
        EXPECT_EQ(g_TextCursorY, 10 * i) << "pop " << i;
    }
    Draw_SetCursor(3, 4);
    Draw_StatePop(); // empty: ignored
    EXPECT_EQ(g_TextCursorX, 3);
    EXPECT_EQ(g_TextCursorY, 4);
    Draw_OffsetCursor(-5, 2);
    EXPECT_EQ(g_TextCursorX, -2);
    EXPECT_EQ(g_TextCursorY, 6);
}

TEST_F(Draw2dSprites, ColoursAndTheirDimmedForms)
{
    struct Case {
        const char *name;
        int a, b;
        uint32_t colour, dimmed;
    };
    const Case cases[] = {
        {"less", 3, 4, 0x408080, 0x204040},
        {"more", -1, -2, 0x404080, 0x202040},
        {"equal", 7, 7, 0x808080, 0x404040},
    };
    for (const Case &c : cases) {
        Draw_SetStatCompareColor(c.a, c.b);
        EXPECT_EQ(g_DrawPrimColor, c.colour) << c.name;
        EXPECT_EQ(g_DrawColorShaded, c.dimmed) << c.name;
    }
    // Halving the whole word with one shift would give 0x7F8081, because the low bit of one
    // channel would fall into the next. Here FF, 01 and 03 become 7F, 00 and 01.
    Draw_SetColor(0xFF0103);
    EXPECT_EQ(g_DrawColorShaded, 0x7F0001u) << "each channel halved on its own";
}

TEST_F(Draw2dSprites, SpriteFromItsDescriptorAfterItsPagePacket)
{
    Draw_SetCursor(10, -20);
    Draw_AllocSprite(5); // u 5, v 10, CLUT 1005, 8 x 8, colour mode 1
    // Dimming affects only what is drawn afterwards: the first sprite keeps 0x808080 and the
    // second gets 0x404040.
    Draw_SetTextDimmed(1);
    Draw_SetCursor(0, 0);
    Draw_AllocSprite(6); // u 6, v 12, CLUT 1006, 9 x 6, colour mode 2
    const std::vector<Packet> p = d2dtest::Walk();
    // Each sprite is linked before its page packet, so the page packet is drawn first and is in
    // force when the sprite is drawn.
    ASSERT_EQ(d2dtest::Codes(), (std::vector<int>{0xE1, 0x64, 0xE1, 0x64}));
    // Drawing order: the second sprite's page, the second sprite, then the first.
    EXPECT_EQ(p[0].word(), 0xE1000000u | (2 * 128 + 7));
    EXPECT_EQ(p[1].rgb(), 0x404040u) << "dimmed";
    EXPECT_EQ(p[2].word(), 0xE1000000u | (1 * 128 + 7));
    const Packet &s = p[3];
    EXPECT_EQ(s.rgb(), 0x808080u);
    EXPECT_EQ(s.x(0), 10);
    EXPECT_EQ(s.y(0), -20);
    EXPECT_EQ(s.bytes[24], 5);
    EXPECT_EQ(s.bytes[25], 10);
    EXPECT_EQ(s.clut(), 1005);
    // A sprite packet has one corner and a size, not four corners, so the reader for corner 2
    // lands on the width and height.
    EXPECT_EQ(s.x(2), 8) << "width";
    EXPECT_EQ(s.y(2), 8) << "height";
    EXPECT_EQ(d2dtest::ArenaUsed(), 2 * (32 + 24));
}

TEST_F(Draw2dSprites, DescriptorPastTheResidentPackDrawsNothing)
{
    // The checks below mean something only if this index really has no descriptor.
    ASSERT_EQ(Draw_LookupGlyphDescriptor(d2dtest::kPastPack), nullptr);
    Draw_AllocSprite(d2dtest::kPastPack);
    EXPECT_EQ(Draw_EmitGlyph(d2dtest::kPastPack, 2), nullptr);
    Draw_AllocSprite(-1);
    // The refusal comes before any arena space is taken, so a missing descriptor costs no bytes.
    EXPECT_EQ(d2dtest::ArenaUsed(), 0);
    EXPECT_TRUE(d2dtest::Walk().empty());
}

TEST_F(Draw2dSprites, ArenaRoomDecidesWhetherAPacketIsDrawn)
{
    struct Case {
        const char *name;
        int used;
        bool sprite; // Draw_AllocSprite: used <= 16327
        bool digit;  // a textured quad: cursor + 56 below the arena's end
    };
    // Both kinds of drawing take 56 bytes and must end below 16384: 16320 + 56 = 16376 fits, while
    // 16328 + 56 = 16384 does not.
    const Case cases[] = {
        {"plenty", 0, true, true},
        // Packets start on 8 bytes: 16320 is the last aligned fill with room.
        {"last room for both", 16320, true, true},
        {"one byte short", 16328, false, false},
        {"16330 used", 16330, false, false},
    };
    for (const Case &c : cases) {
        d2dtest::SelectArena(c.used);
        Draw_AllocSprite(3);
        EXPECT_EQ(d2dtest::ArenaUsed(), c.used + (c.sprite ? 56 : 0)) << c.name;
        // The arena is selected again so that the digit meets the same fill level as the sprite
        // did, and Walk sees the digit alone.
        d2dtest::SelectArena(c.used);
        Draw_EmitDigitSprite(4);
        EXPECT_EQ(d2dtest::ArenaUsed(), c.used + (c.digit ? 56 : 0)) << c.name;
        EXPECT_EQ(d2dtest::Walk().size(), c.digit ? 1u : 0u) << c.name;
    }
}

TEST_F(Draw2dSprites, GlyphTurnedHalfARoundTakesTheOppositeTexels)
{
    Draw_SetCursor(30, 40);
    const GlyphDescriptor *d = Draw_EmitGlyph(7, 2); // u 7, v 14, 10 x 7, CLUT 1007
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->u, 7);
    const std::vector<Packet> p = d2dtest::Walk();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].code, 0x2C);
    // Each row is x, y, u, v. The texels run backwards from the last one, u 7 + 10 - 1 = 16 and v
    // 14 + 7 - 1 = 20, to one before the first, u 6 and v 13, since the far edge of a quad is not
    // drawn.
    const int corners[4][4] = {
        {30, 40, 16, 20}, {40, 40, 6, 20}, {30, 47, 16, 13}, {40, 47, 6, 13}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[0].x(i), corners[i][0]) << "corner " << i;
        EXPECT_EQ(p[0].y(i), corners[i][1]) << "corner " << i;
        EXPECT_EQ(p[0].u(i), corners[i][2]) << "corner " << i;
        EXPECT_EQ(p[0].v(i), corners[i][3]) << "corner " << i;
    }
    EXPECT_EQ(p[0].clut(), 1007);
    EXPECT_EQ(p[0].tpage(), 7);
}

TEST_F(Draw2dSprites, SmallDigitCellsOfBothFonts)
{
    struct Case {
        const char *name;
        int font, n;
        int u, clut;
    };
    // A digit's u is the font's base plus 5 per digit, with base 132 for font 0 and 204 for font
    // 1: 132 + 5 * 7 = 167 and 204 + 5 * 3 = 219. Numbers above 9 show their last digit, and
    // negative ones take the blank cell at u 88, which both fonts share.
    const Case cases[] = {
        {"font 0 digit 7", 0, 7, 167, 14685},
        {"font 0 23 shows 3", 0, 23, 147, 14685},
        {"font 1 digit 3", 1, 3, 219, 14876},
        {"-1 is the blank cell", 0, -1, 88, 14685},
        {"INT_MIN is the blank cell", 1, INT_MIN, 88, 14876},
    };
    for (const Case &c : cases) {
        d2dtest::SelectArena();
        Draw_SetFontVariant(c.font);
        Draw_SetCursor(4, 5);
        Draw_EmitDigitSprite(c.n);
        const std::vector<Packet> p = d2dtest::Walk();
        ASSERT_EQ(p.size(), 1u) << c.name;
        EXPECT_EQ(p[0].u(0), c.u) << c.name;
        EXPECT_EQ(p[0].v(0), 164) << c.name;
        EXPECT_EQ(p[0].u(3), c.u + 5) << c.name;
        EXPECT_EQ(p[0].v(3), 170) << c.name;
        EXPECT_EQ(p[0].x(3), 9) << c.name;
        EXPECT_EQ(p[0].y(3), 11) << c.name;
        EXPECT_EQ(p[0].clut(), c.clut) << c.name;
        EXPECT_EQ(g_TextCursorX, 4) << c.name << ": the cursor stays";
    }
}

// Reads the printed cells back in the order they were printed: a digit
// quad as '0'-'9' or ' ' (blank cell), a sign sprite as '-' or '+', a clock
// separator as ':' (style 0) or ';' (style 1); with the x of each.
struct Printed {
    std::string cells;
    std::vector<int> xs;
};
Printed ReadCells()
{
    // Walk gives the last printed cell first, so the loop runs from the back to restore reading
    // order.
    std::vector<Packet> p = d2dtest::Walk();
    Printed out;
    for (auto it = p.rbegin(); it != p.rend(); ++it) {
        if (it->code == 0x2C) {
            // The CLUT tells the fonts apart, and with them the u where digit 0 starts.
            const int base = it->clut() == 14876 ? 204 : 132;
            out.cells += it->u(0) == 88 ? ' ' : char('0' + (it->u(0) - base) / 5);
        } else if (it->code == 0x64) {
            // The fixture gives descriptor n the CLUT 1000 + n, so the CLUT shows which sprite was
            // drawn. An unexpected one becomes '?' and fails the comparison.
            const int n = it->clut() - 1000;
            out.cells += n == 82 ? '-' : n == 137 ? '+' : n == 79 ? ':' : n == 155 ? ';' : '?';
        } else {
            // Page packets are skipped before the x is stored, which keeps cells and xs the same
            // length.
            continue;
        }
        out.xs.push_back(it->x(0));
    }
    return out;
}

TEST_F(Draw2dSprites, SmallNumbers)
{
    struct Case {
        const char *name;
        void (*print)(int);
        int v;
        const char *cells;
    };
    // The width counts the sign, and digits that do not fit are lost from the left: -1234 in 3
    // cells keeps one for the sign and shows "-34". Padding goes between sign and digits, as in "-
    // 7". The signed printers put '+' before positive values but no sign before 0. INT_MIN, which
    // has no positive counterpart in an int, must still end in 648.
    const Case cases[] = {
        {"width 3 of 7", Draw_PrintNumberWidth3Unk, 7, "  7"},
        {"width 3 of -7", Draw_PrintNumberWidth3Unk, -7, "- 7"},
        {"width 3 of 1234 drops the thousands", Draw_PrintNumberWidth3Unk, 1234, "234"},
        {"width 3 of -1234", Draw_PrintNumberWidth3Unk, -1234, "-34"},
        {"width 2 of 0", Draw_PrintNumberWidth2Unk, 0, " 0"},
        {"width 2 of -35", Draw_PrintNumberWidth2Unk, -35, "-5"},
        {"width 4 of 305", Draw_PrintNumberWidth4Unk, 305, " 305"},
        {"width 4 of INT_MIN", Draw_PrintNumberWidth4Unk, INT_MIN, "-648"},
        {"signed 3 of 0", Draw_PrintSignedNumberWidth3, 0, "  0"},
        {"signed 3 of 5", Draw_PrintSignedNumberWidth3, 5, "+ 5"},
        {"signed 3 of -42", Draw_PrintSignedNumberWidth3, -42, "-42"},
        {"signed 4 of 0", Draw_PrintSignedNumberWidth4, 0, "   0"},
        {"signed 4 of 70", Draw_PrintSignedNumberWidth4, 70, "+ 70"},
        {"signed 4 of INT_MAX", Draw_PrintSignedNumberWidth4, INT_MAX, "+647"},
    };
    for (const Case &c : cases) {
        d2dtest::SelectArena();
        Draw_SetCursor(100, 50);
        c.print(c.v);
        const Printed got = ReadCells();
        EXPECT_EQ(got.cells, c.cells) << c.name;
        const int n = int(got.cells.size());
        for (int i = 0; i < n && i < int(got.xs.size()); ++i)
            EXPECT_EQ(got.xs[i], 100 + 5 * i) << c.name << ": cell " << i;
        // Blanks and signs advance 5 like digits, so "-42" from x 100 leaves the cursor at 115.
        EXPECT_EQ(g_TextCursorX, 100 + 5 * n) << c.name;
        EXPECT_EQ(g_TextCursorY, 50) << c.name;
    }
}

TEST_F(Draw2dSprites, ClockValues)
{
    struct Case {
        const char *name;
        int seconds, style;
        const char *cells;
        std::vector<int> xs;
    };
    const std::vector<int> style0 = {0, 5, 10, 15, 20, 25, 30, 35};
    // Separators advance 3 in this style instead of 5, so the digits after them start at 13 and
    // 26.
    const std::vector<int> style1 = {0, 5, 10, 13, 18, 23, 26, 31};
    // 3725 is 1 * 3600 + 2 * 60 + 5. The largest value shown is 359999, or 99:59:59, and anything
    // above it prints the same.
    const Case cases[] = {
        {"3725 s", 3725, 0, "01:02:05", style0},
        {"360000 s is capped", 360000, 0, "99:59:59", style0},
        {"INT_MAX is capped", INT_MAX, 0, "99:59:59", style0},
        {"359999 s", 359999, 0, "99:59:59", style0},
        {"style 1", 3725, 1, "01;02;05", style1},
    };
    for (const Case &c : cases) {
        d2dtest::SelectArena();
        // Font 1 is chosen first so that finding font 0 afterwards proves the clock printer
        // switched it. The cursor is not set here: the expected x values count on SelectArena
        // putting it back to 0.
        Draw_SetFontVariant(1);
        Draw_PrintTimeValue(c.seconds, c.style);
        const Printed got = ReadCells();
        EXPECT_EQ(got.cells, c.cells) << c.name;
        EXPECT_EQ(got.xs, c.xs) << c.name;
        EXPECT_EQ(g_TextCursorX, c.xs.back()) << c.name << ": no move after the last digit";
        EXPECT_EQ(g_DrawDigitFontTpageClut, 14685) << c.name << ": font 0 afterwards";
    }
}

} // namespace

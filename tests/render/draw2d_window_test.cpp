// Menu windows, bevel strips, the stat bar and the battle gauge, checked by
// decoding the packets of the 2D entry (drawing order: last linked first).
#include "support/draw2d_support.h"

#include "game/gameplay/saves/save.h"
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/runtime/game_state.h"
#include "host/game_areas.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{

using d2dtest::Packet;

// The fixture prepares bound game areas, a descriptor pack and an empty packet arena. A test then
// sets cursor and colour, calls a drawing function and reads the result back through Walk() and
// Codes(). Packets come back in drawing order, the reverse of linking, so p[0] is what was linked
// last. Tests that draw in a loop select the arena again for each case, or the previous case's
// packets would be walked too.
class Draw2dWindows : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so no drawing code runs
        // on unbound areas.
        ASSERT_EQ(Host_BindGameAreas(), 0); // the gauge asks the battle, windows the save state
        d2dtest::LoadPack();
        d2dtest::SelectArena();
    }
    // The gauge test puts the battle state here, which moves the gauge, so it is cleared before
    // another test draws.
    void TearDown() override { g_GameStateBlock = 0; }
};

// Sets points 0-3 to the rectangle w x h at (x, y), then empties the arena.
void Points(int x, int y, int w, int h)
{
    // The rectangle call is wanted for its side effect on the window points: top left, top right,
    // bottom left, bottom right. The strips it also emits are dropped by selecting the arena
    // again, which leaves the points alone.
    Draw_SetCursor(x, y);
    Draw_EmitWipeBarRect(w, h, 0);
    d2dtest::SelectArena();
}

// Each channel of the second colour is half the sum of the other two. For r 16, g 32, b 48 that
// gives r (32 + 48) / 2 = 40, g (16 + 48) / 2 = 32 and b (16 + 32) / 2 = 24, packed as 0x182028
// with red in the low byte.
TEST_F(Draw2dWindows, BlendColourDerivesTheSecondColour)
{
    struct Case {
        const char *name;
        uint32_t c, window, derived;
    };
    const Case cases[] = {
        {"pure red", 0x0000FF, 0x0000FF, 0x7F7F00},
        {"r 16 g 32 b 48", 0x302010, 0x302010, 0x182028},
        {"top byte dropped", 0xAB00FF00, 0x00FF00, 0x7F007F},
    };
    for (const Case &c : cases) {
        Draw_BlendColor(c.c);
        EXPECT_EQ(Draw_GetBlendColor(), c.window) << c.name;
        EXPECT_EQ(g_DrawBlendColorPair[1], c.derived) << c.name;
    }
}

TEST_F(Draw2dWindows, BevelStripIsTwoTranslucentTriangles)
{
    Points(10, 20, 50, 30);          // 0 (10, 20), 1 (60, 20), 2 (10, 50), 3 (60, 50)
    Draw_BlendColor(0x0000FF);       // derived 0x7F7F00
    Draw_AllocColorRect(0, 1, 2, 0); // horizontal, inner end inward
    // Colour index 1 picks the derived colour, and a vertical strip halves it: 0x7F becomes 0x3F.
    // The -2 moves the inner side to x 8, and the outward flag moves its lower end from y 50 down
    // to 52 instead of up to 48.
    Draw_AllocColorRect(0, 2 | MENU_EDGE_OUTWARD, -2, 1); // vertical, inner end outward
    const std::vector<Packet> p = d2dtest::Walk();
    // Both the strips and the two triangles within a strip come back in reverse, so the vertical
    // strip's second triangle is p[0].
    ASSERT_EQ(d2dtest::Codes(), (std::vector<int>{0x22, 0x22, 0x22, 0x22}));
    struct Tri {
        const char *name;
        // The reference binds to an element of p, so p has to stay alive and unchanged while the
        // table is in use.
        const Packet &packet;
        uint32_t colour;
        int v[3][2];
    };
    const Tri tris[] = {
        // Vertical, derived colour at half: A' = A + (t, m), B' = B + (t, +m).
        {"vertical B', A', B", p[0], 0x3F3F00, {{8, 52}, {8, 22}, {10, 50}}},
        {"vertical A, B, A'", p[1], 0x3F3F00, {{10, 20}, {10, 50}, {8, 22}}},
        // Horizontal, window colour at full: A' = A + (m, t), B' = B + (-m, t).
        {"horizontal B', A', B", p[2], 0x0000FF, {{58, 22}, {12, 22}, {60, 20}}},
        {"horizontal A, B, A'", p[3], 0x0000FF, {{10, 20}, {60, 20}, {12, 22}}},
    };
    for (const Tri &t : tris) {
        EXPECT_EQ(t.packet.rgb(), t.colour) << t.name;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(t.packet.x(i), t.v[i][0]) << t.name << " vertex " << i;
            EXPECT_EQ(t.packet.y(i), t.v[i][1]) << t.name << " vertex " << i;
        }
    }
}

// Points 0 to 11 and colour indices 0 and 1 are accepted. 0x8C is point 12 with bit 0x80 set, and
// it is refused just as plain 12 is.
TEST_F(Draw2dWindows, BevelStripRefusals)
{
    struct Case {
        const char *name;
        int a, b, i, used;
        bool drawn;
    };
    const Case cases[] = {
        {"point 11", 0, 11, 0, 0, true},
        {"point 12", 0, 12, 0, 0, false},
        {"point 12 with the direction bit", 0x8C, 1, 0, 0, false},
        {"colour 2", 0, 1, 2, 0, false},
        {"colour -1", 0, 1, -1, 0, false},
        // Packets start on 8 bytes, so the fill levels that draw are aligned.
        {"72 bytes free", 0, 1, 0, 16384 - 72, true},
        {"64 bytes free", 0, 1, 0, 16384 - 64, false},
    };
    for (const Case &c : cases) {
        d2dtest::SelectArena(c.used);
        Draw_AllocColorRect(c.a, c.b, 2, c.i);
        EXPECT_EQ(d2dtest::Walk().size(), c.drawn ? 2u : 0u) << c.name;
        // A strip takes 64 bytes, yet exactly 64 free bytes are refused, so the room check is
        // strict. Comparing the fill level as well as the packet count shows that a refused call
        // reserves nothing.
        EXPECT_EQ(d2dtest::ArenaUsed(), c.used + (c.drawn ? 64 : 0)) << c.name;
    }
}

// Page word 0x20 selects adding and 0x40 subtracting. In both modes the window colour goes with
// adding and the derived colour with subtracting; mode 1 swaps which edge list gets which pair.
TEST_F(Draw2dWindows, WipeBarAddsTheFirstListAndSubtractsTheSecond)
{
    struct Case {
        const char *name;
        int mode;
        uint32_t first_blend, second_blend;
    };
    const Case cases[] = {{"mode 0", 0, 0x20, 0x40}, {"mode 1", 1, 0x40, 0x20}};
    for (const Case &c : cases) {
        d2dtest::SelectArena();
        Draw_BlendColor(0x302010); // derived 0x182028
        Draw_SetCursor(10, 20);
        Draw_EmitWipeBarRect(50, 30, c.mode);
        const std::vector<Packet> p = d2dtest::Walk();
        // The second list comes out ahead of the first. Each page packet is linked after its own
        // strips, so it takes effect before they are drawn.
        ASSERT_EQ(d2dtest::Codes(),
                  (std::vector<int>{0xE1, 0x22, 0x22, 0x22, 0x22, 0xE1, 0x22, 0x22, 0x22, 0x22}))
            << c.name;
        EXPECT_EQ(p[0].word(), 0xE1000000u | c.second_blend) << c.name;
        EXPECT_EQ(p[5].word(), 0xE1000000u | c.first_blend) << c.name;
        const uint32_t first = c.mode ? 0x182028u : 0x302010u;
        const uint32_t second = c.mode ? 0x302010u : 0x182028u;
        // Second list, last edge first: bottom (2, 3) full, right (1, 3) half.
        EXPECT_EQ(p[1].rgb(), second) << c.name << ": bottom";
        // Halving the whole word shifts the low bit of a byte into the top of the byte below it.
        // The mask clears those bits, so each channel is halved on its own: 0x302010 becomes
        // 0x181008.
        EXPECT_EQ(p[3].rgb(), (second / 2) & 0x7F7F7F) << c.name << ": right";
        EXPECT_EQ(p[1].y(2), 50) << c.name << ": bottom edge, drawn inward (t = -2)";
        EXPECT_EQ(p[2].y(2), 48) << c.name << ": its inner corner A'";
        // First list: left (0, 2) half, top (0, 1) full.
        EXPECT_EQ(p[6].rgb(), (first / 2) & 0x7F7F7F) << c.name << ": left";
        EXPECT_EQ(p[8].rgb(), first) << c.name << ": top";
    }
}

TEST_F(Draw2dWindows, WipeBarWithoutASecondListStillLinksItsPage)
{
    Draw_SetCursor(0, 0);
    Draw_EmitWipeBarRect(8, 8, 0); // sets the points
    d2dtest::SelectArena();
    // An edge table is two lists of point pairs, each closed by 0xFF. This one has the top edge
    // (0, 1) in the first list and nothing in the second, whose page still leads the walk.
    const uint8_t edges[] = {0, 1, 0xFF, 0xFF};
    Draw_EmitWipeBar(edges, 0);
    EXPECT_EQ(d2dtest::Codes(), (std::vector<int>{0xE1, 0xE1, 0x22, 0x22}));
    // With 47 bytes left nothing is linked, not even the one page that would fit, so a list cannot
    // end up under the wrong blend mode.
    d2dtest::SelectArena(16384 - 47);
    Draw_EmitWipeBar(edges, 0);
    EXPECT_TRUE(d2dtest::Walk().empty()) << "both page packets must fit";
}

TEST_F(Draw2dWindows, TexturedWindowOrder)
{
    Draw_BlendColor(0x404040);
    Draw_SetCursor(16, 24);
    Draw_AllocColorGradient(64, 40, nullptr, 1);
    const std::vector<Packet> p = d2dtest::Walk();
    // The backdrop is linked last so that it is drawn first, with the bevel on top. The sprite
    // sits between two texture window packets: one makes its texture repeat, the other switches
    // repeating off for whatever is drawn next.
    ASSERT_EQ(d2dtest::Codes(), (std::vector<int>{0xE1, 0xE2, 0x64, 0xE2, 0xE1, 0x22, 0x22, 0x22,
                                                  0x22, 0xE1, 0x22, 0x22, 0x22, 0x22}));
    EXPECT_EQ(p[0].word(), 0xE1000007u);
    // A 32 x 32 window at (0, 0): masks of (-32 >> 3) & 31 in both directions.
    EXPECT_EQ(p[1].word(), 0xE2000000u | 0x1C | 0x1C << 5);
    EXPECT_EQ(p[2].x(0), 16);
    EXPECT_EQ(p[2].y(0), 24);
    EXPECT_EQ(p[2].clut(), 14620);
    // In a sprite packet slot 2 holds the size, here 64 x 40, because slot 1 is the word with
    // texture coordinates and clut.
    EXPECT_EQ(p[2].x(2), 64);
    EXPECT_EQ(p[2].y(2), 40);
    EXPECT_EQ(p[2].bytes[24], 0);
    EXPECT_EQ(p[2].bytes[25], 0);
    EXPECT_EQ(p[3].word(), 0xE2000000u) << "window off";
}

TEST_F(Draw2dWindows, ShapedWindowTakesItsPointsAndEdges)
{
    // A triangle: (0, 0), (40, 0), (20, 30); top edge, then two slanted edges.
    const uint8_t shape[] = {0, 0, 40, 0, 20, 30, 0xFF, 0, 1, 0xFF, 1, 2, 0, 2, 0xFF};
    Draw_SetCursor(100, 100);
    // Shape points are offsets from the cursor, so (20, 30) at (100, 100) becomes (120, 130). The
    // outline comes from the shape, which is why width and height can be 0.
    Draw_AllocColorGradient(0, 0, shape, 0);
    EXPECT_EQ(g_DrawWindowPoints[2].x, 120);
    EXPECT_EQ(g_DrawWindowPoints[2].y, 130);
    // Without a texture a lone page packet leads. Then come the second list's two edges as four
    // triangles, and the first list's single edge as two.
    EXPECT_EQ(d2dtest::Codes(),
              (std::vector<int>{0xE1, 0xE1, 0x22, 0x22, 0x22, 0x22, 0xE1, 0x22, 0x22}));
    // Thirteen points: the last is ignored.
    std::vector<uint8_t> many;
    for (int i = 0; i < 13; ++i) {
        many.push_back(uint8_t(i));
        many.push_back(uint8_t(2 * i));
    }
    // The three end marks close the point list and two empty edge lists.
    many.insert(many.end(), {0xFF, 0xFF, 0xFF});
    Draw_SetCursor(0, 0);
    Draw_AllocColorGradient(0, 0, many.data(), 0);
    EXPECT_EQ(g_DrawWindowPoints[11].x, 11);
    // The write pointer stops one past the twelfth point; storing a thirteenth would run beyond
    // the array.
    EXPECT_EQ(g_DrawVertexWritePtr, g_DrawWindowPoints + MENU_WINDOW_POINTS);
}

TEST_F(Draw2dWindows, TranslucentWindowMovesTheCursorAndRestoresTheColour)
{
    // The saved colour is stored red first, so 0x40, 0x41, 0x42 reads back as 0x424140. It differs
    // from the other colours here, which shows where the final blend colour came from.
    uint8_t *state = g_SaveRuntimeState + 100;
    state[0] = 0x40, state[1] = 0x41, state[2] = 0x42, state[3] = 0;
    struct Case {
        const char *name;
        uint32_t override_colour;
        uint32_t strip_colour; // of the top edge, drawn last
        uint32_t after;
    };
    const Case cases[] = {
        {"no override", 0, 0x102030, 0x102030},
        {"override, then the saved colour", 0x00FF00, 0x00FF00, 0x424140},
    };
    for (const Case &c : cases) {
        d2dtest::SelectArena();
        Draw_BlendColor(0x102030);
        Draw_SetColor(0x606060); // dimmed 0x303030
        // Zero means no override: the current blend colour draws the bevel and is kept. A non-zero
        // colour draws the bevel, and afterwards the saved colour is loaded, not the 0x102030 set
        // above.
        Menu_SetSaveSlotBlendBase(c.override_colour);
        Draw_SetCursor(40, 60);
        Draw_AllocColorTriGradient(100, 50, 0, 0);
        EXPECT_EQ(g_TextCursorX, 38) << c.name;
        EXPECT_EQ(g_TextCursorY, 58) << c.name;
        EXPECT_EQ(Draw_GetBlendColor(), c.after) << c.name;
        const std::vector<Packet> p = d2dtest::Walk();
        // One page, one tile and ten bevel packets: two edge lists with a page and four triangles
        // each.
        ASSERT_EQ(p.size(), 12u) << c.name;
        EXPECT_EQ(p[0].word(), 0xE1000020u) << c.name << ": additive page";
        const Packet &tile = p[1];
        EXPECT_EQ(tile.code, 0x62) << c.name;
        EXPECT_EQ(tile.rgb(), 0x303030u) << c.name;
        EXPECT_EQ(tile.x(0), 40) << c.name;
        EXPECT_EQ(tile.y(0), 60) << c.name;
        // For a tile, slot 1 holds the size, not a second corner.
        EXPECT_EQ(tile.x(1), 100) << c.name;
        EXPECT_EQ(tile.y(1), 50) << c.name;
        EXPECT_EQ(p.back().rgb(), c.strip_colour) << c.name;
    }
    // The override is global and would recolour windows drawn by later tests.
    Menu_SetSaveSlotBlendBase(0);
}

TEST_F(Draw2dWindows, StatBarColumns)
{
    struct Column {
        int k, from, to;
    };
    // The moving boundary is x 58 - n. Column 1 is stretched up to it, columns 2 and 3 follow one
    // pixel wide each, and column 4 starts at 60 - n. With n 46 column 1 would run from 12 to 12,
    // so it is left out.
    struct Case {
        const char *name;
        int n;
        std::vector<Column> columns;
    };
    // Cursor x 10: the bar spans x 11 to 60.
    const Case cases[] = {
        {"n 0: columns 0-2", 0, {{0, 11, 12}, {1, 12, 58}, {2, 58, 59}}},
        {"n 47: columns 2-5", 47, {{2, 11, 12}, {3, 12, 13}, {4, 13, 59}, {5, 59, 60}}},
        {"n 2", 2, {{0, 11, 12}, {1, 12, 56}, {2, 56, 57}, {3, 57, 58}, {5, 59, 60}}},
        {"n 46", 46, {{0, 11, 12}, {2, 12, 13}, {3, 13, 14}, {4, 14, 59}, {5, 59, 60}}},
        // 10 + 48 + 2^31 is 58 in 16 bits: the spans of n 0, without overflow.
        {"n INT_MIN", INT_MIN, {{0, 11, 12}, {1, 12, 58}, {2, 58, 59}}},
    };
    const d2dtest::Descriptor bar = d2dtest::DescriptorOf(72);
    for (const Case &c : cases) {
        d2dtest::SelectArena();
        Draw_SetColor(0x123456);
        Draw_SetCursor(10, 30);
        Draw_AllocTexturedRectAlt(7, c.n);
        EXPECT_EQ(g_TextCursorX, 10) << c.name;
        EXPECT_EQ(g_TextCursorY, 30) << c.name;
        const std::vector<Packet> p = d2dtest::Walk();
        ASSERT_FALSE(p.empty()) << c.name;
        EXPECT_EQ(p[0].word(), 0xE1000000u | (bar.mode * 128 + 7)) << c.name << ": page last";
        std::vector<Column> got;
        int digits = 0;
        bool frame = false;
        // Walking backwards restores linking order, in which the columns run left to right as the
        // table lists them.
        for (auto it = p.rbegin(); it != p.rend(); ++it) {
            // Columns and level digits share code 0x2C; the clut tells them apart.
            if (it->code == 0x2C && it->clut() == bar.clut) {
                got.push_back({it->u(0) - bar.u, it->x(0), it->x(1)});
                EXPECT_EQ(it->u(1), it->u(0)) << c.name << ": one texel wide";
                EXPECT_EQ(it->y(0), 33) << c.name;
                EXPECT_EQ(it->y(2), 33 + bar.h) << c.name;
                EXPECT_EQ(it->rgb(), 0x808080u) << c.name;
            } else if (it->code == 0x2C) {
                EXPECT_EQ(it->x(0), 49 + 5 * digits) << c.name << ": level digit";
                ++digits;
            } else if (it->code == 0x64) {
                frame = true;
                EXPECT_EQ(it->clut(), 1073) << c.name;
                EXPECT_EQ(it->x(0), 10) << c.name;
                EXPECT_EQ(it->y(0), 32) << c.name;
            }
        }
        EXPECT_EQ(digits, 2) << c.name;
        EXPECT_TRUE(frame) << c.name;
        ASSERT_EQ(got.size(), c.columns.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].k, c.columns[i].k) << c.name << " column " << i;
            EXPECT_EQ(got[i].from, c.columns[i].from) << c.name << " column " << i;
            EXPECT_EQ(got[i].to, c.columns[i].to) << c.name << " column " << i;
        }
    }
}

TEST_F(Draw2dWindows, StatBarWithoutItsDescriptorsDrawsOnlyTheLevel)
{
    d2dtest::LoadPack(72, false); // descriptors 72 and 73 lie past the pack
    d2dtest::SelectArena();
    Draw_SetCursor(0, 0);
    Draw_AllocTexturedRectAlt(12, 20);
    // The page packet is absent too, along with the columns and the frame.
    EXPECT_EQ(d2dtest::Codes(), (std::vector<int>{0x2C, 0x2C}));
    EXPECT_EQ(g_TextCursorX, 0);
}

TEST_F(Draw2dWindows, Gauge)
{
    // `end` is where the filled part meets the empty one: 229 + 56 * value / max, so 5 of 10 gives
    // 229 + 28 = 257. Values are held to 0 through max, and max 0 has to be caught before the
    // division. `y0` is 170 in battle and 177 otherwise.
    struct Case {
        const char *name;
        int value, max;
        bool battle;
        int end, y0;
    };
    const Case cases[] = {
        {"max 0 is empty", 5, 0, false, 229, 177},
        {"negative value is empty", -1, 10, false, 229, 177},
        {"value above max is full", 20, 10, false, 285, 177},
        {"half", 5, 10, true, 257, 170},
        // 32-bit product: (2^32 - 56) / INT_MAX = 1.
        {"INT_MAX of INT_MAX", INT_MAX, INT_MAX, false, 230, 177},
    };
    for (const Case &c : cases) {
        d2dtest::SelectArena();
        g_GameStateBlock = c.battle ? uint32_t(STATE_BATTLE) : 0u;
        // Neither setting is one the gauge leaves behind, so the last two checks show that it
        // resets colour and dimming to fixed values instead of restoring the caller's.
        Draw_SetColor(0x123456);
        Draw_SetTextDimmed(1);
        Draw_AllocColorQuad(c.value, c.max);
        const std::vector<Packet> p = d2dtest::Walk();
        ASSERT_EQ(d2dtest::Codes(), (std::vector<int>{0xE1, 0x62, 0x38, 0x38})) << c.name;
        EXPECT_EQ(p[0].word(), 0xE1000000u) << c.name;
        EXPECT_EQ(p[1].rgb(), 0x303030u) << c.name;
        EXPECT_EQ(p[1].x(0), 221) << c.name;
        EXPECT_EQ(p[1].y(0), c.y0 - 4) << c.name;
        EXPECT_EQ(p[1].x(1), 84) << c.name;
        EXPECT_EQ(p[1].y(1), 11) << c.name;
        const Packet &empty = p[2], &filled = p[3];
        EXPECT_EQ(filled.x(0), 229) << c.name;
        EXPECT_EQ(filled.x(1), c.end) << c.name;
        EXPECT_EQ(filled.y(0), c.y0) << c.name;
        EXPECT_EQ(filled.y(3), c.y0 + 3) << c.name;
        EXPECT_EQ(filled.rgb(16), 0x368200u) << c.name << ": (0, 130, 54)";
        EXPECT_EQ(filled.rgb(24), 0x3BFF4Au) << c.name << ": (74, 255, 59)";
        EXPECT_EQ(empty.x(0), c.end) << c.name;
        EXPECT_EQ(empty.x(1), 285) << c.name;
        EXPECT_EQ(empty.rgb(16), 0x813DFFu) << c.name << ": (255, 61, 129)";
        EXPECT_EQ(empty.rgb(24), 0x011383u) << c.name << ": (131, 19, 1)";
        EXPECT_EQ(g_DrawPrimColor, 0x808080u) << c.name;
        EXPECT_EQ(g_DrawTextDimmed, 0) << c.name << ": dimming stays off";
    }
}

TEST_F(Draw2dWindows, GaugeNeedsRoomAndAnAlignedCursor)
{
    struct Case {
        const char *name;
        int used;
        bool drawn;
    };
    const Case cases[] = {
        {"152 free", 16384 - 152, true},
        {"16240 used", 16240, false},
        {"unaligned", 4, false},
    };
    for (const Case &c : cases) {
        d2dtest::SelectArena(c.used);
        Draw_SetColor(0x123456);
        Draw_AllocColorQuad(3, 4);
        EXPECT_EQ(d2dtest::Walk().size(), c.drawn ? 4u : 0u) << c.name;
        // The colour shows how far the call got: a refused gauge returns before it touches the
        // drawing state, so 0x123456 survives.
        EXPECT_EQ(g_DrawPrimColor, c.drawn ? 0x808080u : 0x123456u) << c.name;
    }
}

} // namespace

// Menu windows, bevel strips, the stat bar and the battle gauge.
#include "game/render/menu_window.h"

#include "game/render/draw2d.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/loading/resident.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <algorithm>
#include <cstdlib>

uint32_t g_DrawBlendColorPair[3];
MenuWindowPoint g_DrawWindowPoints[MENU_WINDOW_POINTS];
MenuWindowPoint *g_DrawVertexWritePtr = g_DrawWindowPoints;
// The point numbers follow SetRectPoints: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
// Changing either order means changing the other.
const uint8_t g_DrawDefaultEdgeList[10] = {0, 1, 0, 2, 0xFF, 1, 3, 2, 3, 0xFF};

namespace
{

// Descriptor sprites of the stat bar: its frame and its six texel columns.
constexpr int kBarFrameSprite = 73, kBarColumnsSprite = 72;
// Where the window colour sits in the save's runtime state.
constexpr int kRuntimeWindowColour = 100;
// The fill pattern of textured windows, repeated every 32 x 32 texels.
constexpr int kWindowFillClut = 14620;
// The gauge: its fixed columns, filled part from 229 up to 56 pixels.
constexpr int kGaugeLeft = 229, kGaugeRight = 285, kGaugeSpan = 56;

struct Rgb {
    uint8_t r, g, b;
};

// Writes three bytes and leaves the fourth alone. In a packet that fourth byte is the primitive
// code, so the colour can be set after SetPolyF3, SetTile or SetSprt without losing it.
void SetRgb(uint8_t *rgb, uint32_t colour)
{
    rgb[0] = uint8_t(colour);
    rgb[1] = uint8_t(colour >> 8);
    rgb[2] = uint8_t(colour >> 16);
}

// The packet is taken but not linked, because its place in the link order decides which primitives
// it governs. Null when the arena is full.
DrawTPage *TakePage(int value)
{
    auto *p = static_cast<DrawTPage *>(Draw_TakePacket(sizeof(DrawTPage), sizeof(DrawTPage)));
    if (p) SetDrawTPage(p, 0, 0, value);
    return p;
}

void LinkTexWindow(int w, int h)
{
    auto *p = static_cast<TexWindow *>(Draw_TakePacket(sizeof(TexWindow), sizeof(TexWindow)));
    if (!p) return;
    const Rect r = {0, 0, int16_t(w), int16_t(h)};
    SetTexWindow(p, &r);
    Draw_LinkPacket(p);
}

void SetRectPoints(int w, int h)
{
    const int x = g_TextCursorX, y = g_TextCursorY;
    g_DrawWindowPoints[0] = {int16_t(x), int16_t(y)};
    g_DrawWindowPoints[1] = {int16_t(x + w), int16_t(y)};
    g_DrawWindowPoints[2] = {int16_t(x), int16_t(y + h)};
    g_DrawWindowPoints[3] = {int16_t(x + w), int16_t(y + h)};
    g_DrawVertexWritePtr = g_DrawWindowPoints + 4;
}

/// Strips for each (A, B) pair of one edge list; returns the byte after its end.
const uint8_t *EdgeStrips(const uint8_t *edges, int t, int colour)
{
    // Bit 7 is tested on the first byte of a pair, so the end mark is a single byte. On the
    // default list this draws 0-1 and 0-2, then returns the address of index 5, where the second
    // list starts.
    for (; !(edges[0] & MENU_EDGE_END); edges += 2)
        Draw_AllocColorRect(edges[0], edges[1], t, colour);
    return edges + 1;
}

/// A horizontal two-colour gradient quad over columns x0..x1, rows y..y + 3.
void GaugeQuad(int x0, int x1, int y, Rgb left, Rgb right)
{
    // The result is used without a null check; Draw_AllocColorQuad has tested the room for the
    // whole gauge before calling.
    auto *g = static_cast<PolyG4 *>(Draw_TakePacket(sizeof(PolyG4), sizeof(PolyG4)));
    SetPolyG4(g);
    g->r0 = g->r2 = left.r, g->g0 = g->g2 = left.g, g->b0 = g->b2 = left.b;
    g->r1 = g->r3 = right.r, g->g1 = g->g3 = right.g, g->b1 = g->b3 = right.b;
    g->x0 = g->x2 = int16_t(x0);
    g->x1 = g->x3 = int16_t(x1);
    g->y0 = g->y1 = int16_t(y);
    g->y2 = g->y3 = int16_t(y + 3);
    Draw_LinkPacket(g);
}

/// One column of the stat bar: texel column k of `d` stretched over x0..x1.
void BarColumn(const GlyphDescriptor &d, int k, int64_t x0, int64_t x1, int y)
{
    Draw_EmitTexturedQuad(int(x0), y, int(x1 - x0), d.h, d.u + k, d.v, 0, d.h, d.clut,
                          DRAW_SPRITE_PAGE);
}

} // namespace

void Draw_BlendColor(uint32_t c)
{
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    g_DrawBlendColorPair[0] = c & 0xFFFFFF;
    // Each channel becomes the average of the other two. For 0x804020 (b 0x80, g 0x40, r 0x20) red
    // is 0x60, green 0x50 and blue 0x30, giving 0x305060.
    g_DrawBlendColorPair[1] = (g + b) / 2 | (r + b) / 2 << 8 | (r + g) / 2 << 16;
}

uint32_t Draw_GetBlendColor(void)
{
    return g_DrawBlendColorPair[0];
}

void Menu_SetSaveSlotBlendBase(uint32_t c)
{
    g_DrawBlendColorPair[2] = c;
}

void Draw_AllocColorRect(int a, int b, int t, int i)
{
    if ((a & 0x7F) >= MENU_WINDOW_POINTS || (b & 0x7F) >= MENU_WINDOW_POINTS) return;
    if (i < 0 || i > 1) return;
    // Taking zero bytes tests the room without using it. Both triangles fit or neither is drawn,
    // which is why the takes in the loop are not checked for null.
    if (!Draw_TakePacket(0, 2 * sizeof(PolyF3) + 1)) return;
    const MenuWindowPoint pa = g_DrawWindowPoints[a & 0x7F], pb = g_DrawWindowPoints[b & 0x7F];
    // The inner side is shortened by the thickness at both ends, so neighbouring strips meet in a
    // mitre. From (10,20) to (110,20) with t = 2 the inner side runs from (12,22) to (108,22);
    // with the outward bit it ends at (112,22).
    const int m = std::abs(t), s = (b & MENU_EDGE_OUTWARD) ? m : -m;
    const bool horizontal = pa.y == pb.y;
    const uint32_t c = g_DrawBlendColorPair[i];
    // Edges that are not level get half the colour. The mask drops the bit that the shift moves
    // down from the channel above: 0x0101FF / 2 is 0x0080FF, and masked it is 0x00007F.
    const uint32_t colour = horizontal ? c : (c / 2) & 0x7F7F7F;
    const int ax = horizontal ? pa.x + m : pa.x + t, ay = horizontal ? pa.y + t : pa.y + m;
    const int bx = horizontal ? pb.x + s : pb.x + t, by = horizontal ? pb.y + t : pb.y + s;
    const int corners[2][3][2] = {{{pa.x, pa.y}, {pb.x, pb.y}, {ax, ay}},
                                  {{bx, by}, {ax, ay}, {pb.x, pb.y}}};
    for (const auto &tri : corners) {
        auto *p = static_cast<PolyF3 *>(Draw_TakePacket(sizeof(PolyF3), sizeof(PolyF3)));
        SetPolyF3(p);
        SetSemiTrans(p, 1);
        SetRgb(&p->r0, colour);
        p->x0 = int16_t(tri[0][0]), p->y0 = int16_t(tri[0][1]);
        p->x1 = int16_t(tri[1][0]), p->y1 = int16_t(tri[1][1]);
        p->x2 = int16_t(tri[2][0]), p->y2 = int16_t(tri[2][1]);
        Draw_LinkPacket(p);
    }
}

void Draw_EmitWipeBar(const uint8_t *edges, int mode)
{
    if (!Draw_TakePacket(0, 2 * sizeof(DrawTPage))) return;
    // Bits 5 and 6 of a page value are the blend mode. Mode 0 gives 32 (add) for the first list
    // and 64 (subtract) for the second; mode 1 gives 64 and 32.
    DrawTPage *first = TakePage((mode * 32 + 32) & 0x60);
    DrawTPage *second = TakePage((64 - mode * 32) & 0x60);
    const uint8_t *rest = EdgeStrips(edges, 2, mode);
    // Linked after its strips, so it takes effect before they are drawn. The same holds for the
    // second page and the second list, whose negative thickness turns the right and bottom strips
    // inward.
    Draw_LinkPacket(first);
    if (!(rest[0] & MENU_EDGE_END)) EdgeStrips(rest, -2, 1 - mode);
    Draw_LinkPacket(second);
}

void Draw_EmitWipeBarRect(int w, int h, int mode)
{
    SetRectPoints(w, h);
    Draw_EmitWipeBar(g_DrawDefaultEdgeList, mode);
}

void Draw_AllocColorGradient(int w, int h, const uint8_t *shape, int textured)
{
    const uint8_t *edges = g_DrawDefaultEdgeList;
    if (shape) {
        g_DrawVertexWritePtr = g_DrawWindowPoints;
        for (; *shape != 0xFF; shape += 2) {
            // Points beyond the twelfth are dropped, but the walk goes on to the 0xFF, since the
            // edge lists start right behind it.
            if (g_DrawVertexWritePtr == g_DrawWindowPoints + MENU_WINDOW_POINTS) continue;
            *g_DrawVertexWritePtr++ = {int16_t(g_TextCursorX + shape[0]),
                                       int16_t(g_TextCursorY + shape[1])};
        }
        edges = shape + 1;
    } else {
        SetRectPoints(w, h);
    }
    // The strips are linked before the fill and so are drawn on top of it.
    Draw_EmitWipeBar(edges, 0);
    if (textured) {
        // Linked in reverse: window on, fill, window off, then the strips.
        LinkTexWindow(0, 0);
        auto *s = static_cast<Sprt *>(Draw_TakePacket(sizeof(Sprt), sizeof(Sprt)));
        if (s) {
            SetSprt(s);
            SetRgb(&s->r0, Draw_SpriteColor());
            s->x0 = int16_t(g_TextCursorX), s->y0 = int16_t(g_TextCursorY);
            s->u0 = s->v0 = 0;
            s->clut = kWindowFillClut;
            s->w = int16_t(w), s->h = int16_t(h);
            Draw_LinkPacket(s);
        }
        LinkTexWindow(32, 32);
    }
    // Linked last and drawn first: a sprite packet carries no texture page, so the fill relies on
    // this one.
    if (DrawTPage *page = TakePage(DRAW_SPRITE_PAGE)) Draw_LinkPacket(page);
}

void Draw_AllocColorTri(int w, int h, int pulse)
{
    uint32_t colour = g_DrawColorShaded;
    if (pulse) {
        // VSync(-1) returns the running vblank count. The grey falls from 64 at n = 0 to 2 at n =
        // 31, then rises from 0 at n = 32 to 62 at n = 63, and is back at 64 on the next.
        const int n = VSync(-1), f = (n & 31) * 2, g = (n & 32) ? f : 64 - f;
        colour = uint32_t(g) * 0x010101u;
    }
    auto *t = static_cast<Tile *>(Draw_TakePacket(sizeof(Tile), sizeof(Tile)));
    if (t) {
        SetTile(t);
        SetSemiTrans(t, 1);
        SetRgb(&t->r0, colour);
        t->x0 = int16_t(g_TextCursorX + 2), t->y0 = int16_t(g_TextCursorY + 2);
        t->w = int16_t(w - 4), t->h = int16_t(h - 4);
        Draw_LinkPacket(t);
    }
    if (DrawTPage *page = TakePage(32)) Draw_LinkPacket(page);
}

void Draw_AllocColorTriGradient(int w, int h, int mode, int pulse)
{
    const bool override = g_DrawBlendColorPair[2] != 0;
    if (override) Draw_BlendColor(g_DrawBlendColorPair[2]);
    Draw_EmitWipeBarRect(w, h, mode);
    // Moving the cursor by -2 and growing the size by 4 cancels the inset of Draw_AllocColorTri,
    // so the tile covers the full w x h of the window.
    Draw_OffsetCursor(-2, -2);
    Draw_AllocColorTri(w + 4, h + 4, pulse);
    if (override) {
        // The window colour is read back from the save's state, not from what was set before the
        // call. A different colour chosen through Draw_BlendColor has to be set again after an
        // override.
        const uint8_t *state = *g_GameAreas.g_SaveRuntimeState + kRuntimeWindowColour;
        Draw_BlendColor(uint32_t(state[0]) | uint32_t(state[1]) << 8 | uint32_t(state[2]) << 16 |
                        uint32_t(state[3]) << 24);
    }
}

void Draw_AllocTexturedRectAlt(int level, int filled)
{
    const int x0 = g_TextCursorX, y = g_TextCursorY;
    Draw_SetCursor(x0 + 39, y);
    Draw_PrintNumberWidth2Unk(level);
    Draw_SetColor(0x808080);
    Draw_SetCursor(x0, y + 2);
    Draw_AllocSprite(kBarFrameSprite);
    Draw_SetCursor(x0, y);
    const GlyphDescriptor *d = Draw_LookupGlyphDescriptor(kBarColumnsSprite);
    if (!d) return; // no bar to read past the resident pack
    // Columns 0-2 draw the empty left part, 3-5 the n filled pixels at the right;
    // 64 bits keep any n exact until the 16-bit screen coordinates.
    const int64_t x = g_TextCursorX, n = filled;
    // Neighbouring columns share their borders, which slide left as n grows. For n = 10 the empty
    // middle spans x + 2 to x + 38 and the filled middle x + 40 to x + 49. The empty middle is 46
    // - n wide and is left out from n = 46 on.
    const struct {
        int64_t from, to;
        bool present;
    } columns[6] = {
        {x + 1, x + 2, n < 47},
        {x + 2, x + 48 - n, n < 46},
        {x + 48 - n, x + 49 - n, n <= 47},
        {x + 49 - n, x + 50 - n, n >= 1},
        {x + 50 - n, x + 49, n >= 3},
        {x + 49, x + 50, n >= 2},
    };
    for (int k = 0; k < 6; ++k) {
        if (columns[k].present) BarColumn(*d, k, columns[k].from, columns[k].to, y + 3);
    }
    if (DrawTPage *page = TakePage((d->mode & 3) * 128 + DRAW_SPRITE_PAGE)) Draw_LinkPacket(page);
}

void Draw_AllocColorQuad(int value, int max)
{
    constexpr int kBytes = 2 * sizeof(PolyG4) + sizeof(Tile) + sizeof(DrawTPage);
    // With an unaligned cursor or too little room nothing is drawn. The packets below are used
    // without null checks and depend on these two tests.
    if (reinterpret_cast<uintptr_t>(g_DrawPacketCursor) % 8 != 0) return;
    if (!Draw_TakePacket(0, kBytes)) return;
    int end = kGaugeLeft;
    // Keeps the division away from a zero max and leaves the gauge empty for a negative value; a
    // value above max counts as max. For 50 of 200 the filled part is 50 * 56 / 200 = 14 pixels
    // and ends at 243.
    if (max >= 1 && value >= 0) {
        //! 32-bit unsigned product: a max past 76695844 wraps and fills less.
        end += int(uint32_t(std::min(value, max)) * uint32_t(kGaugeSpan) / uint32_t(max));
    }
    const int y0 = g_GameAreas.Battle_GetStateFlag1() ? 170 : 177;
    GaugeQuad(kGaugeLeft, end, y0, {0, 130, 54}, {74, 255, 59});
    GaugeQuad(end, kGaugeRight, y0, {255, 61, 129}, {131, 19, 1});
    Draw_SetColor(0x303030);
    Draw_SetTextDimmed(0);
    // The backing tile is linked after the two gradients and is therefore drawn beneath them.
    auto *t = static_cast<Tile *>(Draw_TakePacket(sizeof(Tile), sizeof(Tile)));
    SetTile(t);
    SetSemiTrans(t, 1);
    SetRgb(&t->r0, g_DrawPrimColor);
    t->x0 = 221, t->y0 = int16_t(y0 - 4);
    t->w = 84, t->h = 11;
    Draw_LinkPacket(t);
    Draw_LinkPacket(TakePage(0));
    // The draw colour is left at 0x808080, whatever it was before the call.
    Draw_SetColor(0x808080);
}

// The 2D packet arena, the text cursor and its stack, the 2D colours, and the
// sprites, glyphs and small numbers drawn from them.
#include "game/render/draw2d.h"

#include "game/render/menu_window.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/resident.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <cstdlib>

uint8_t *g_DrawPacketArenaBase;
uint8_t *g_DrawPacketCursor;
PrimTag *g_DrawOrderingTableEntry;
int32_t g_TextCursorX, g_TextCursorY;
int32_t g_TextCursorStackBottom[2 * DRAW_CURSOR_STACK_DEPTH];
int32_t *g_TextCursorStackPtr = g_TextCursorStackBottom;
uint32_t g_DrawPrimColor = 0x808080, g_DrawColorShaded = 0x404040;
int32_t g_DrawTextDimmed;
int32_t g_DrawTextBoxWidth;
int32_t g_DrawDigitFontTpageClut = 14685, g_DrawDigitFontBaseTexU = 132,
        g_DrawDigitFontBaseTexV = 164;

namespace
{

/// One of the two menu draw buffers.
struct DrawFrameBuffer {
    DrawEnv draw;
    DispEnv disp;
    PrimTag *ordering_table;
    uint8_t *packet_arena;
};

DrawFrameBuffer s_DrawFrameBuffers[2];
int32_t s_DrawBufferIndex;
int32_t s_DrawPresentEnabled;
const uint16_t *s_DrawPresentImage;

// The blank small-digit cell, shared by both digit fonts.
constexpr int kBlankDigitU = 88, kBlankDigitV = 164;

void SetRgb(uint8_t *rgb, uint32_t colour)
{
    rgb[0] = uint8_t(colour);
    rgb[1] = uint8_t(colour >> 8);
    rgb[2] = uint8_t(colour >> 16);
}

/// A quad showing its texels one to one.
bool EmitQuad(int x, int y, int w, int h, int u, int v, int clut, int tpage)
{
    return Draw_EmitTexturedQuad(x, y, w, h, u, v, w, h, clut, tpage);
}

/// A small sign sprite, then the cell it takes.
void SignCell(int sprite)
{
    Draw_AllocSprite(sprite);
    g_TextCursorX += DRAW_DIGIT_W;
}

/// `cells` small digits of magnitude m, units last: a cell is blank while the
/// digits above it are all zero (never the units cell).
void DigitCells(int64_t m, int cells)
{
    int64_t place = 1;
    for (int i = 1; i < cells; ++i)
        place *= 10;
    for (; cells > 0; --cells, place /= 10) {
        const int64_t e = m / place;
        Draw_EmitDigitSprite(e == 0 && place != 1 ? -1 : int(e % 10));
        g_TextCursorX += DRAW_DIGIT_W;
    }
}

/// A small number in `cells` cells; a sign takes the first cell (the plus
/// only with `plus`), the magnitude the rest. 64 bits keep -INT_MIN exact.
void SmallNumber(int v, int cells, bool plus)
{
    if (v < 0 || (v > 0 && plus)) {
        SignCell(v < 0 ? DRAW_SIGN_MINUS : DRAW_SIGN_PLUS);
        --cells;
    }
    DigitCells(std::llabs(int64_t(v)), cells);
}

} // namespace

// --- Buffers ---

void Draw_InitBuffers(void)
{
    const GameWorkAreas &w = g_GameState.work_areas;
    for (int i = 0; i < 2; ++i) {
        DrawFrameBuffer &b = s_DrawFrameBuffers[i];
        b.ordering_table = w.ordering_tables[i];
        b.packet_arena = w.packet_arenas[i];
        // Each buffer draws into one half and shows the other.
        SetDefDrawEnv(&b.draw, 0, 224 * i, 320, 224);
        b.draw.isbg = 1;
        b.draw.r0 = b.draw.g0 = b.draw.b0 = 0;
        SetDefDispEnv(&b.disp, 0, 224 * (1 - i), 320, 224);
        b.disp.screen.y = 8;
        b.disp.screen.h = 224;
    }
    g_TextCursorX = g_TextCursorY = 0;
    g_TextCursorStackPtr = g_TextCursorStackBottom;
    Draw_SetColor(0x808080);
    Menu_SetSaveSlotBlendBase(0);
    Draw_SetFontVariant(0);
    s_DrawPresentImage = nullptr;
}

void Draw_SelectBuffer(void)
{
    if (s_DrawPresentEnabled) {
        s_DrawBufferIndex ^= 1;
    } else {
        s_DrawBufferIndex = g_ActiveDrawSlot & 1;
    }
    const DrawFrameBuffer &b = s_DrawFrameBuffers[s_DrawBufferIndex];
    g_DrawPacketArenaBase = g_DrawPacketCursor = b.packet_arena;
    g_DrawOrderingTableEntry = b.ordering_table ? &b.ordering_table[DRAW_2D_TABLE_ENTRY] : nullptr;
    if (s_DrawPresentEnabled && b.ordering_table) ClearOTagR(b.ordering_table, WORK_OT_ENTRIES);
}

void Draw_SetPresentEnabled(int on)
{
    s_DrawPresentEnabled = on;
}

int Draw_GetBufferIndex(void)
{
    return s_DrawBufferIndex;
}

void Draw_PresentFrame(int wait)
{
    if (!s_DrawPresentEnabled) return;
    DrawFrameBuffer &b = s_DrawFrameBuffers[s_DrawBufferIndex];
    VSync(1);
    DrawSync(0);
    VSync(wait == 1 ? 0 : wait);
    ResetGraph(1);
    PutDrawEnv(&b.draw);
    PutDispEnv(&b.disp);
    if (s_DrawPresentImage) {
        // The image sits under the menu, inside the buffer being drawn.
        const Rect r{0, int16_t(s_DrawBufferIndex ? 235 : 11), 320, 204};
        LoadImage(&r, s_DrawPresentImage);
    }
    if (b.ordering_table) DrawOTag(&b.ordering_table[WORK_OT_ENTRIES - 1]);
}

void Draw_SetPresentImage(const uint16_t *image)
{
    s_DrawPresentImage = image;
}

void *Draw_TakePacket(int bytes, int room)
{
    if (!g_DrawPacketArenaBase || !g_DrawOrderingTableEntry) return nullptr;
    const ptrdiff_t free = g_DrawPacketArenaBase + DRAW_ARENA_BYTES - g_DrawPacketCursor;
    if (free < room) return nullptr;
    void *p = g_DrawPacketCursor;
    g_DrawPacketCursor += bytes;
    return p;
}

void Draw_LinkPacket(void *packet)
{
    AddPrim(g_DrawOrderingTableEntry, packet);
}

uint32_t Draw_SpriteColor(void)
{
    return g_DrawTextDimmed ? g_DrawColorShaded : g_DrawPrimColor;
}

bool Draw_EmitTexturedQuad(int x, int y, int w, int h, int u, int v, int tw, int th, int clut,
                           int tpage)
{
    auto *q = static_cast<PolyFT4 *>(Draw_TakePacket(sizeof(PolyFT4), sizeof(PolyFT4) + 1));
    if (!q) return false;
    SetPolyFT4(q);
    SetRgb(&q->r0, Draw_SpriteColor());
    // Screen coordinates are 16 bits; the sums are taken wide so none overflows.
    const int16_t x1 = int16_t(int64_t(x) + w), y1 = int16_t(int64_t(y) + h);
    q->x0 = int16_t(x), q->y0 = int16_t(y);
    q->x1 = x1, q->y1 = int16_t(y);
    q->x2 = int16_t(x), q->y2 = y1;
    q->x3 = x1, q->y3 = y1;
    q->u0 = uint8_t(u), q->v0 = uint8_t(v);
    q->u1 = uint8_t(u + tw), q->v1 = uint8_t(v);
    q->u2 = uint8_t(u), q->v2 = uint8_t(v + th);
    q->u3 = uint8_t(u + tw), q->v3 = uint8_t(v + th);
    q->clut = uint16_t(clut);
    q->tpage = uint16_t(tpage);
    Draw_LinkPacket(q);
    return true;
}

// --- Cursor and state ---

void Draw_SetCursor(int x, int y)
{
    g_TextCursorX = x;
    g_TextCursorY = y;
}

void Draw_OffsetCursor(int dx, int dy)
{
    g_TextCursorX += dx;
    g_TextCursorY += dy;
}

void Draw_StatePush(void)
{
    if (g_TextCursorStackPtr == g_TextCursorStackBottom + 2 * DRAW_CURSOR_STACK_DEPTH) return;
    g_TextCursorStackPtr[0] = g_TextCursorX;
    g_TextCursorStackPtr[1] = g_TextCursorY;
    g_TextCursorStackPtr += 2;
}

void Draw_StatePop(void)
{
    if (g_TextCursorStackPtr == g_TextCursorStackBottom) return;
    g_TextCursorStackPtr -= 2;
    g_TextCursorX = g_TextCursorStackPtr[0];
    g_TextCursorY = g_TextCursorStackPtr[1];
}

void Draw_SetColor(uint32_t c)
{
    g_DrawPrimColor = c;
    g_DrawColorShaded = (c >> 1) & 0x7F7F7F;
}

void Draw_SetStatCompareColor(int a, int b)
{
    Draw_SetColor(a < b ? 0x408080u : a > b ? 0x404080u : 0x808080u);
}

void Draw_SetTextDimmed(int flag)
{
    g_DrawTextDimmed = flag;
}

void Draw_SetFontVariant(int variant)
{
    g_DrawDigitFontTpageClut = variant ? 14876 : 14685;
    g_DrawDigitFontBaseTexU = variant ? 204 : 132;
    g_DrawDigitFontBaseTexV = 164;
}

void Draw_SetBaseOffsetPosition(int x, int y)
{
    // Only the vertical base is kept; the horizontal sum has no store.
    (void)x;
    Draw_SetBaseY(y + int8_t(g_GameState.draw_base_y));
}

uint8_t Draw_GetBaseY(void)
{
    return g_GameState.draw_base_y;
}

// --- Sprites ---

void Draw_AllocSprite(int n)
{
    const GlyphDescriptor *d = Draw_LookupGlyphDescriptor(n);
    if (!d) return; // an index past the resident pack has no sprite to read
    // The sprite and its page packet go together or not at all.
    auto *s =
        static_cast<Sprt *>(Draw_TakePacket(sizeof(Sprt), sizeof(Sprt) + sizeof(DrawTPage) + 1));
    if (!s) return;
    auto *page = static_cast<DrawTPage *>(Draw_TakePacket(sizeof(DrawTPage), sizeof(DrawTPage)));
    SetSprt(s);
    SetRgb(&s->r0, Draw_SpriteColor());
    s->x0 = int16_t(g_TextCursorX);
    s->y0 = int16_t(g_TextCursorY);
    s->u0 = d->u;
    s->v0 = d->v;
    s->clut = d->clut;
    s->w = d->w;
    s->h = d->h;
    Draw_LinkPacket(s);
    SetDrawTPage(page, 0, 0, (d->mode & 3) * 128 + DRAW_SPRITE_PAGE);
    Draw_LinkPacket(page);
}

const GlyphDescriptor *Draw_EmitGlyph(int n, int mode)
{
    const GlyphDescriptor *d = Draw_LookupGlyphDescriptor(n);
    if (!d) return nullptr; // an index past the resident pack has no glyph to read
    const int x = g_TextCursorX, y = g_TextCursorY, w = d->w, h = d->h, u = d->u, v = d->v;
    if (mode != 2) {
        EmitQuad(x, y, w, h, u, v, d->clut, DRAW_SPRITE_PAGE);
        return d;
    }
    if (!EmitQuad(x, y, w, h, u, v, d->clut, DRAW_SPRITE_PAGE)) return d;
    // Turned by 180 degrees: each corner takes the texel of the opposite one.
    auto *q = reinterpret_cast<PolyFT4 *>(g_DrawPacketCursor - sizeof(PolyFT4));
    q->u0 = uint8_t(u + w - 1), q->v0 = uint8_t(v + h - 1);
    q->u1 = uint8_t(u - 1), q->v1 = uint8_t(v + h - 1);
    q->u2 = uint8_t(u + w - 1), q->v2 = uint8_t(v - 1);
    q->u3 = uint8_t(u - 1), q->v3 = uint8_t(v - 1);
    return d;
}

void Draw_EmitDigitSprite(int n)
{
    const int u = n < 0 ? kBlankDigitU : g_DrawDigitFontBaseTexU + DRAW_DIGIT_W * (n % 10);
    const int v = n < 0 ? kBlankDigitV : g_DrawDigitFontBaseTexV;
    EmitQuad(g_TextCursorX, g_TextCursorY, DRAW_DIGIT_W, DRAW_DIGIT_H, u, v,
             g_DrawDigitFontTpageClut, DRAW_SPRITE_PAGE);
}

// --- Small numbers ---

void Draw_PrintNumberWidth2Unk(int v)
{
    SmallNumber(v, 2, false);
}
void Draw_PrintNumberWidth3Unk(int v)
{
    SmallNumber(v, 3, false);
}
void Draw_PrintNumberWidth4Unk(int v)
{
    SmallNumber(v, 4, false);
}
void Draw_PrintSignedNumberWidth3(int v)
{
    SmallNumber(v, 3, true);
}
void Draw_PrintSignedNumberWidth4(int v)
{
    SmallNumber(v, 4, true);
}

void Draw_PrintTimeValue(int seconds, int style)
{
    Draw_SetFontVariant(style);
    const int s = seconds >= 360000 ? 359999 : seconds;
    const int parts[3] = {s / 3600, s / 60 % 60, s % 60};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            Draw_AllocSprite(style ? 155 : 79);
            g_TextCursorX += style ? 3 : 5;
        }
        Draw_EmitDigitSprite(parts[i] / 10);
        g_TextCursorX += DRAW_DIGIT_W;
        Draw_EmitDigitSprite(parts[i] % 10);
        if (i < 2) g_TextCursorX += DRAW_DIGIT_W;
    }
    Draw_SetFontVariant(0);
}

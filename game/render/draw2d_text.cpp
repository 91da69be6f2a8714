// Menu-font letters, game text and menu-font numbers drawn into the 2D packet
// arena from the text engine's laid-out letters.
#include "game/render/draw2d.h"

#include "game/render/text_encoding.h"
#include "game/render/text_layout.h"
#include "game/runtime/resident.h"
#include "lumo/libgpu.h"

#include <cstdint>

namespace
{

// The line a right-to-left text is collected into; game thread only.
VqTextLine s_DrawLine;
VqTextRead s_DrawRead;

// Place 10^k of a menu-font number cell; past 10^18 every value shows 0 there.
int64_t Place(int k)
{
    if (k < 0) return 0;
    if (k > 18) return INT64_MAX;
    int64_t p = 1;
    while (k-- > 0)
        p *= 10;
    return p;
}

/// Emits the letters of one reading in order; false at the first refused one.
bool EmitReading(const VqTextRead &read)
{
    for (uint32_t i = 0; i < read.count; ++i) {
        if (!Draw_EmitLetter(&read.letters[i])) return false;
    }
    return true;
}

/// A new line: back to the x stored at the top of the cursor stack, 12 below
/// its y, so every break of one text lands on the same second line.
void NextLine(void)
{
    if (g_TextCursorStackPtr == g_TextCursorStackBottom) return;
    g_TextCursorX = g_TextCursorStackPtr[-2];
    g_TextCursorY = g_TextCursorStackPtr[-1] + DRAW_LINE_HEIGHT;
}

/// Finishes, draws and passes the collected line; the first refused quad ends
/// the drawing but the cursor moves by the whole width all the same.
void DrawLine(void)
{
    const int width = VqText_LineFinish(&s_DrawLine, 1);
    for (uint32_t i = 0; i < s_DrawLine.count; ++i) {
        if (!Draw_EmitLetter(&s_DrawLine.letters[i])) break;
    }
    g_TextCursorX += width;
}

const uint8_t *TextEnd(const uint8_t *text)
{
    while (*text != VQ_TEXT_END)
        ++text;
    return text;
}

void TextToEndRightToLeft(const uint8_t *p, const uint8_t *end)
{
    VqText_LineStart(&s_DrawLine);
    while (p < end) {
        if (VqText_LineBreakAt(p, int(end - p)) == 4) {
            DrawLine();
            NextLine();
            VqText_LineStart(&s_DrawLine);
            p += 4;
            continue;
        }
        const int used =
            VqText_LineRead(&s_DrawLine, VQ_FONT_MENU, p, int(end - p), 0, &s_DrawRead);
        p += used > 0 ? used : 1;
    }
    DrawLine();
}

/// Prints from the cursor to the text's 0xFF end.
void TextToEnd(const uint8_t *text)
{
    const uint8_t *p = text, *end = TextEnd(text);
    if (VqText_RightToLeft()) {
        TextToEndRightToLeft(p, end);
        return;
    }
    while (p < end) {
        if (VqText_LineBreakAt(p, int(end - p)) == 4) {
            NextLine();
            p += 4;
            continue;
        }
        const int used = VqText_Read(VQ_FONT_MENU, p, int(end - p), 1, &s_DrawRead);
        if (EmitReading(s_DrawRead)) g_TextCursorX += s_DrawRead.advance;
        p += used > 0 ? used : 1;
    }
}

} // namespace

int Draw_EmitLetter(const VqTextLetter *letter)
{
    const int x = g_TextCursorX + letter->x;
    if (letter->page == VQ_PAGE_DESCRIPTOR) {
        const int kept = g_TextCursorX;
        g_TextCursorX = x;
        Draw_AllocSprite(letter->u);
        g_TextCursorX = kept;
        return 1;
    }
    auto *q = static_cast<PolyFT4 *>(Draw_TakePacket(sizeof(PolyFT4), sizeof(PolyFT4) + 1));
    if (!q) return 0;
    // A squeezed letter keeps its texels on a narrower quad.
    const int y = g_TextCursorY + letter->y,
              w = letter->quad_width ? letter->quad_width : letter->w;
    const int u = letter->u, v = letter->v, tw = letter->w, th = letter->h;
    const uint32_t colour = Draw_SpriteColor();
    SetPolyFT4(q);
    q->r0 = uint8_t(colour), q->g0 = uint8_t(colour >> 8), q->b0 = uint8_t(colour >> 16);
    q->x0 = int16_t(x), q->y0 = int16_t(y);
    q->x1 = int16_t(x + w), q->y1 = int16_t(y);
    q->x2 = int16_t(x), q->y2 = int16_t(y + th);
    q->x3 = int16_t(x + w), q->y3 = int16_t(y + th);
    q->u0 = uint8_t(u), q->v0 = uint8_t(v);
    q->u1 = uint8_t(u + tw), q->v1 = uint8_t(v);
    q->u2 = uint8_t(u), q->v2 = uint8_t(v + th);
    q->u3 = uint8_t(u + tw), q->v3 = uint8_t(v + th);
    q->clut = DRAW_MENU_FONT_CLUT;
    q->tpage = GetTPage(0, 0, 320, 0);
    Draw_LinkPacket(q);
    return 1;
}

void Draw_AllocTexturedQuad(int code)
{
    const uint8_t byte = uint8_t(code);
    VqText_Read(VQ_FONT_MENU, &byte, 1, 1, &s_DrawRead);
    if (EmitReading(s_DrawRead)) g_TextCursorX += s_DrawRead.advance;
}

int Draw_MeasureTextWidth(const uint8_t *text)
{
    return VqText_MeasureMenu(text);
}

int Draw_PrintRawText(const uint8_t *text)
{
    if (!text) return 0;
    Draw_StatePush();
    TextToEnd(text);
    Draw_StatePop();
    return 1;
}

void Draw_PrintCenteredTextInWidth(const uint8_t *text, int width)
{
    if (!text) return;
    Draw_StatePush();
    g_TextCursorX += (width - Draw_MeasureTextWidth(text) - 4) >> 1;
    Draw_PrintRawText(text);
    Draw_StatePop();
}

void Draw_PrintCenteredText(const uint8_t *text)
{
    Draw_PrintCenteredTextInWidth(text, g_DrawTextBoxWidth);
}

int Draw_PrintTextById(int n)
{
    const uint8_t *text = Text_LookupTable4(n);
    return text ? Draw_PrintRawText(text) : 0;
}

void Draw_AllocTexturedRect(int value, int cells)
{
    // 64 bits: the magnitude of INT_MIN does not fit an int.
    int64_t m = value;
    if (value < 0) {
        m = -m;
        int k = cells - 2; // the places left of the sign's cell
        for (; cells > 0 && m < Place(k); --k, --cells)
            Draw_AllocTexturedQuad(DRAW_MENU_BLANK_CODE);
        Draw_PrintTextById(DRAW_MINUS_TEXT);
        g_TextCursorX += 9;
        --cells;
    }
    for (int k = cells - 1; k >= 0; --k) {
        const int64_t e = m / Place(k);
        Draw_AllocTexturedQuad(e == 0 && k != 0 ? DRAW_MENU_BLANK_CODE : int(e % 10));
    }
}

void Draw_PrintNumberWidth2(int v)
{
    Draw_AllocTexturedRect(v, 2);
    g_TextCursorX += 2;
}
void Draw_PrintNumberWidth3(int v)
{
    Draw_AllocTexturedRect(v, 3);
    g_TextCursorX += 3;
}
void Draw_PrintNumberWidth4(int v)
{
    Draw_AllocTexturedRect(v, 4);
    g_TextCursorX += 4;
}
void Draw_PrintNumberWidth5(int v)
{
    Draw_AllocTexturedRect(v, 5);
    g_TextCursorX += 5;
}
void Draw_PrintNumberWidth6(int v)
{
    Draw_AllocTexturedRect(v, 6);
    g_TextCursorX += 6;
}

// Menu-font letters, game text and menu-font numbers drawn into the 2D packet
// arena from the text engine's laid-out letters.
#include "game/render/draw2d.h"

#include "game/render/text_encoding.h"
#include "game/render/text_layout.h"
#include "game/runtime/loading/resident.h"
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
    // A squeezed letter keeps its texels on a narrower quad.
    const int w = letter->quad_width ? letter->quad_width : letter->w;
    return Draw_EmitTexturedQuad(x, g_TextCursorY + letter->y, w, letter->h, letter->u, letter->v,
                                 letter->w, letter->h, DRAW_MENU_FONT_CLUT, GetTPage(0, 0, 320, 0));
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

// The fixed-width printers: the number, then as many pixels as cells.
#define DRAW_NUMBER_WIDTH(n)                                                                       \
    void Draw_PrintNumberWidth##n(int v)                                                           \
    {                                                                                              \
        Draw_AllocTexturedRect(v, n);                                                              \
        g_TextCursorX += n;                                                                        \
    }
DRAW_NUMBER_WIDTH(2)
DRAW_NUMBER_WIDTH(3)
DRAW_NUMBER_WIDTH(4)
DRAW_NUMBER_WIDTH(5)
DRAW_NUMBER_WIDTH(6)
#undef DRAW_NUMBER_WIDTH

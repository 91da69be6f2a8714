// The credits font: cells, widths and letters of the four credits styles.
#include "game/render/credits_font.h"

namespace
{

// Letter widths per style column; the capital and the small letter share a row.
constexpr uint8_t kLetterWidths[26][4] = {
    {9, 6, 10, 0},   {7, 6, 8, 0},   {8, 6, 10, 0}, {9, 7, 10, 0}, {7, 6, 8, 0},   {7, 5, 8, 0},
    {9, 6, 10, 0},   {10, 7, 11, 0}, {5, 4, 7, 0},  {7, 5, 7, 0},  {9, 6, 10, 0},  {8, 4, 9, 0},
    {10, 10, 12, 0}, {9, 7, 11, 0},  {9, 6, 11, 0}, {7, 7, 8, 0},  {10, 6, 12, 0}, {8, 5, 10, 0},
    {6, 5, 8, 0},    {9, 4, 10, 0},  {9, 7, 10, 0}, {9, 6, 10, 0}, {11, 9, 13, 0}, {9, 7, 10, 0},
    {8, 6, 10, 0},   {7, 5, 8, 0},
};

// Style 2 widths of '!' (33) to '@' (64).
constexpr uint8_t kStyle2Symbols[32] = {3, 8, 7, 8, 8, 11, 3, 4, 4, 8, 8, 4, 4, 3, 4, 8,
                                        8, 8, 8, 8, 8, 8,  8, 8, 8, 3, 8, 8, 8, 8, 6, 9};

// The position in this string is the offset into the block of punctuation cells, so the order must
// match the font image. '~' is 0, '!' is 1 and ':' is 13.
constexpr char kPunctuation[] = "~!@#&()-',./?:";

enum { kScreenWidth = 320, kStyleCount = 4 };

// -1 for characters outside the punctuation block.
int CreditPunctuation(int ch)
{
    for (int k = 0; kPunctuation[k]; ++k)
        if (kPunctuation[k] == ch) return k;
    return -1;
}

bool Upper(int ch)
{
    return ch >= 'A' && ch <= 'Z';
}
bool Lower(int ch)
{
    return ch >= 'a' && ch <= 'z';
}

} // namespace

int VqText_CreditCell(int style, int ch)
{
    // 'A' gives cell 40 in style 0 and cell 0 in the other styles.
    if (Upper(ch)) return style == 0 ? ch - 25 : ch - 65;
    if (Lower(ch)) return style == 0 ? ch - 31 : ch - 32;
    // Digits sit in the same cells whatever the style: '0' (48) gives 106 and '9' gives 115.
    if (ch >= '0' && ch <= '9') return ch + 58;
    //! A character without a punctuation index takes the cell just before the block.
    return ((style == 0 ? 92 : 26) + CreditPunctuation(ch)) & 0xFF;
}

int VqText_CreditWidth(int style, int ch)
{
    if (style < 0 || style >= kStyleCount) return 0;
    if (style == 2) {
        // Small letters take the width of their capital in style 2, so ch is folded before the
        // table lookup.
        if (Lower(ch)) ch -= 'a' - 'A';
        if (Upper(ch)) return kLetterWidths[ch - 'A'][2];
        // This range also covers the digits; what falls outside it, such as the space, is 8 wide.
        if (ch >= '!' && ch <= '@') return kStyle2Symbols[ch - '!'];
        return 8;
    }
    if (Upper(ch)) return kLetterWidths[ch - 'A'][style];
    // Styles 0 and 1 share column 1 for small letters, while their capitals use a column each.
    if (Lower(ch)) return kLetterWidths[ch - 'a'][style == 3 ? 3 : 1];
    switch (ch) {
    case '!':
    case '.':
    case ':':
        return 2;
    case '&':
    case '@':
        return 9;
    case '\'':
    case ',':
        return 3;
    case '(':
    case ')':
    case '-':
    case '/':
    case '?':
        return 4;
    default:
        return 6;
    }
}

int VqText_ReadCredit(CreditLineState *state, const char *text, VqTextLetter *letter)
{
    const int style = state->style;
    const bool wide = style == 2;
    // For a larger style the tab and the space leave the pen alone, matching the zero widths of
    // VqText_CreditWidth.
    const bool sized = style < kStyleCount;
    const int ch = uint8_t(text[0]);
    // The pen wraps rather than overflowing on absurdly long lines.
    auto move = [&](int by) { state->pen_x = int32_t(uint32_t(state->pen_x) + uint32_t(by)); };
    switch (ch) {
    case 0:
        return 0;
    case '\t':
        if (sized) move(wide ? 112 : 84);
        return 0;
    case ' ':
        if (sized) move(wide ? 8 : 6);
        return 0;
    case '\\': {
        // With nothing after the backslash the pen goes to the middle of the screen, 160.
        if (text[1] == 0) {
            state->pen_x = kScreenWidth / 2;
            return 0;
        }
        uint32_t sum = 0;
        for (const char *p = text + 1; *p; ++p)
            sum += uint32_t(VqText_CreditWidth(style, uint8_t(*p)));
        // In style 0, "AB" after the backslash sums to 9 + 7 = 16 and starts at (320 - 16) / 2 =
        // 152. A sum above 320 wraps, but the 16-bit cast of letter->x brings it back: 340 gives
        // 0x7FFFFFF6, which is stored as -10.
        state->pen_x = int32_t((uint32_t(kScreenWidth) - sum) >> 1);
        return 0;
    }
    default:
        break;
    }
    const int cell = VqText_CreditCell(style, ch);
    *letter = {};
    letter->x = int16_t(state->pen_x);
    // The cast keeps the low four bits of the cell as the column, and v takes the high four as the
    // row. Cell 40 (0x28) lies at u 128, v 32.
    letter->u = uint8_t(cell * 16);
    letter->v = uint8_t(cell & 0xF0);
    letter->w = letter->h = 16;
    letter->page = VQ_PAGE_CREDITS;
    letter->advance = int16_t(VqText_CreditWidth(style, ch));
    letter->glyph = int16_t(ch);
    letter->code_point = uint32_t(ch);
    // The pen moves after letter->x is stored, so the letter stands where the pen was before its
    // own advance.
    move(letter->advance);
    return 1;
}

// The credits font: 16 x 16 cells on font page 13 in four styles, one ASCII
// character at a time into a laid-out letter. Game thread only.
#pragma once

#include <cstdint>

#include "game/render/text_encoding.h"

/// One credits line being laid out.
struct CreditLineState {
    uint16_t style; // 0..3; larger styles give zero widths
    int32_t pen_x;
};

/// Cell (0..255) of character ch in style 0 or in the other styles.
int VqText_CreditCell(int style, int ch);

/// Advance of character ch in a style (0 above style 3).
int VqText_CreditWidth(int style, int ch);

/// Lays out the character at text (a 0-ended line): 1 with the letter at the
/// pen (the pen moves on), or 0 when the character only moves the pen (tab,
/// space, and a leading backslash that centres the line).
int VqText_ReadCredit(CreditLineState *state, const char *text, VqTextLetter *letter);

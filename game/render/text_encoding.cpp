// The letter reader of the game's byte text.
#include "game/render/text_encoding.h"

// The game's own dialogue widths are not known yet: until they are, cells
// 0-76 are 12 wide and cell 77 is empty.
const uint8_t g_TextboxGlyphSpacing[VQ_TEXT_DEFAULT_CELLS][2] = {
    {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12},
    {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12},
    {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12},
    {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12},
    {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12},
    {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12},
    {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12},
    {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 0},
};
const uint8_t (*g_TextboxGlyphWidths)[2] = g_TextboxGlyphSpacing;
int32_t g_TextboxGlyphCount = VQ_TEXT_DEFAULT_CELLS;
int32_t g_TextboxKernGlyph0F;
int32_t g_TextRenderMode;
FieldFontTextureState g_FieldFontTextureState;

// The built-in letters of the dialogue font extension: 111 Latin Extended
// letters (codes 77 to 187) composed from the game's letters and a mark or
// drawn from an art picture, and 52 Cyrillic pictures (codes 188 to 239).
#pragma once

#include <stdint.h>

/// {code, base code or 255, mark index or art index, flags (1 dotless, 2 turned)}.
struct VqLatinGlyph {
    uint8_t code, base, mark, flags;
};
struct VqLatinGlyphTable {
    VqLatinGlyph entries[111];
};
/// A mark: point count, fixed-row flag, anchor, then (column offset, row).
struct VqLangMarkRecord {
    uint8_t count, fixed, anchor;
    int8_t points[8][2];
};
static_assert(sizeof(VqLangMarkRecord) == 19, "a mark record is 19 bytes");
/// 12 rows; bit k is ink at column k + 1.
struct VqLatinArtTable {
    uint16_t pictures[9][12];
};
/// {code, advance, 12 rows}; bit k is ink at column k.
struct VqCyrillicGlyph {
    uint8_t code, advance;
    uint16_t rows[12];
};
static_assert(sizeof(VqCyrillicGlyph) == 26, "a Cyrillic entry is 26 bytes");
struct VqCyrillicTable {
    VqCyrillicGlyph glyphs[52];
};

extern const VqLatinGlyphTable kVqLatinGlyphs;
extern const VqLangMarkRecord kVqLatinMarks[16];
extern const VqLatinArtTable kVqLatinArt;
extern const VqCyrillicTable kVqCyrillicGlyphs;

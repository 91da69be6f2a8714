// The game's byte text and the letter reader: one code at a time into laid-out
// letters of the dialogue, menu and name fonts, with the language mod's escapes
// (hooks 42, 50, 51 and 52). Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

/// Fonts served by the reader (first argument of the readers).
enum VqTextFont {
    VQ_FONT_DIALOGUE = 0, // 12 x 12 cells, widths from g_TextboxGlyphWidths
    VQ_FONT_MENU = 1,     // menu codes with page bytes, metrics from the resident pack
    VQ_FONT_NAME = 2,     // dialogue cells, two-byte letters for mod alphabets
};

/// Font pages a letter can name.
enum VqTextPage {
    VQ_PAGE_MAIN = 0,        // main font texture
    VQ_PAGE_EXTENDED = 1,    // extended glyphs
    VQ_PAGE_BUTTONS = 2,     // button icons
    VQ_PAGE_CREDITS = 13,    // credits font
    VQ_PAGE_DIGITS = 14,     // small digits
    VQ_PAGE_DESCRIPTOR = 15, // a glyph-descriptor sprite, u = descriptor index
};

enum {
    VQ_TEXT_END = 0xFF,
    VQ_TEXT_READ_MAX = 96,    // letters one reading may give
    VQ_TEXT_STRING_MAX = 96,  // code points taken from a mod string
    VQ_TEXT_QUESTION = 44,    // the cell that stands in for letters without a glyph
    VQ_TEXT_GLYPH_TABLE = 77, // cells 0..76 carry an ASCII character
    VQ_TEXT_DEFAULT_CELLS = 78,
    VQ_TEXT_MENU_CELLS = 441,
    VQ_TEXT_MENU_SPRITE_CODE = 256, // menu code drawn as descriptor sprite 119
    VQ_TEXT_MENU_SPRITE = 119,
};

/// Private-use code points of mod strings: the line-break mark and the squeeze
/// marks (value = code point - 0x10FE00, 128..255).
enum : uint32_t {
    VQ_CP_LINE_BREAK = 0x10FE7Fu,
    VQ_CP_SQUEEZE_FIRST = 0x10FE80u,
    VQ_CP_SQUEEZE_LAST = 0x10FEFFu,
    VQ_CP_SQUEEZE_BASE = 0x10FE00u,
};

/// One laid-out letter (20 bytes).
struct VqTextLetter {
    int16_t x;           // 0: offset from the pen; after line layout, position in the line
    int16_t y;           // 2: offset from the line top (1 in the menu font)
    uint8_t u, v;        // 4: texel position in the page; page 15: u = descriptor index
    uint8_t w, h;        // 6: texel size
    uint8_t page;        // 8: VqTextPage
    uint8_t bearing;     // 9: left texel offset in the cell (menu font), already in u
    uint8_t quad_width;  // 10: drawn width when not w (0 = w); set by a squeeze
    uint8_t pad;         // 11
    int16_t advance;     // 12: how far the pen moves after the letter
    int16_t glyph;       // 14: font cell or menu code; -1 for a mod glyph
    uint32_t code_point; // 16: Unicode code point, 0 when none
};
static_assert(sizeof(VqTextLetter) == 20);

/// The result of reading one code.
struct VqTextRead {
    uint32_t bytes_used; // 0 for a control left to the caller; else 1, 2 or 4
    uint32_t count;      // letters, 0..96
    int32_t advance;
    int32_t measured; // measuring width; differs from advance only for menu code 256
    uint32_t missing; // 1 when the code has no glyph
    VqTextLetter letters[VQ_TEXT_READ_MAX];
};

/// Hook 42 ("text glyph") payload, at a 0xF1 0xC5 escape.
struct VqTextGlyphHook {
    const uint8_t *text; // in: the escape
    int32_t bytes_used;  // out: 0 means 4
    int32_t advance;     // out
    int32_t b;           // in: 1 drawing, 0 measuring
    uint8_t u, v;        // out: 12 x 12 glyph on font page 0
};

/// Hook 50 ("text stretch") payload: mod string number hi x 240 + lo.
struct VqTextStretchHook {
    int32_t number;              // in
    const uint32_t *code_points; // out
    int32_t count;               // out
};

/// Hook 51 ("text letter") payload (32 bytes). Lays out a code point (letter
/// code 0) or translates a menu/name letter code (the handler writes the code
/// point into code_point). glyph >= 0: a game cell or menu code; negative: a
/// mod glyph with u, v, advance and width (0 = 12), 12 high on page 0.
struct VqTextLetterHook {
    int32_t font;        // 0
    int32_t code_point;  // 4
    int32_t letter_code; // 8
    int32_t b;           // 12
    int32_t glyph;       // 16: -1 on entry
    uint8_t u, v;        // 20
    uint8_t pad[2];      // 22
    int32_t advance;     // 24
    uint8_t width;       // 28
    uint8_t pad2[3];     // 29
};
static_assert(sizeof(VqTextLetterHook) == 32);

/// Hook 52 payload: a game code of -1 asks only for the reading direction;
/// a dialogue glyph 77..240 also asks for the code point it draws.
struct VqTextScriptHook {
    int32_t code;           // in
    uint32_t right_to_left; // out
    uint32_t code_point;    // out
};

/// The dialogue font's default widths: (left, right) per cell, by the rule
/// kept in text_encoding.cpp. Guarded by nothing; game thread.
extern const uint8_t (&g_TextboxGlyphSpacing)[VQ_TEXT_DEFAULT_CELLS][2];
/// The (left, right) pairs in use (the language mod installs its own).
extern const uint8_t (*g_TextboxGlyphWidths)[2];
/// Cells of the dialogue font (78 by default).
extern int32_t g_TextboxGlyphCount;
/// 1: cell 15 (the space) of the dialogue font is 7 pixels narrower.
extern int32_t g_TextboxKernGlyph0F;
/// The menu font's pending page (0 none, 1..4) between reader calls.
extern int32_t g_TextRenderMode;

/// One image of the dialogue font texture: its VRAM place, its CLUT's place,
/// and the texture-page and CLUT words drawn with.
struct FieldFontImage {
    int16_t x, y;
    int16_t clut_x, clut_y;
    uint16_t tpage;
    uint16_t clut;
};
/// The dialogue font texture state: the letters' image (the dialogue font,
/// from interface image entry 10) and the second interface image with the
/// button icons and the choice cursor, which the common texture pack
/// uploads to a fixed place.
struct FieldFontTextureState {
    FieldFontImage images[2];
};
/// Where both images sit until the font's own image names its place; the
/// words are computed once the common texture pack is in VRAM.
inline constexpr FieldFontTextureState kFieldFontStartState = {{
    {320, 0, 320, 252, 0, 0},
    {400, 240, 384, 252, 0, 0},
}};
/// The image each font page 0..3 is cut from: the letters and extended
/// glyphs from the font, the button icons and the choice cursor from the
/// second image.
inline constexpr uint8_t kFieldFontPageImage[4] = {0, 0, 1, 1};
extern FieldFontTextureState g_FieldFontTextureState;
/// The image that font page `page` (0..3; higher pages wrap) is cut from.
const FieldFontImage &VqText_FontPageImage(int page);

/// Reads the code at text (at most len bytes; -1 unbounded) in font and fills
/// read. Returns the bytes used: 0 for a null text, len 0, or a dialogue
/// control left to the caller; else 1, 2 or 4. b is passed to the mod hooks
/// (1 drawing, 0 measuring).
int VqText_Read(int font, const uint8_t *text, int len, int b, VqTextRead *read);

/// Lays out Unicode code point cp in font: through hook 51, then the glyph
/// table, then the question mark. 1 with the letter, 0 when nothing fits.
int VqText_ResolveLetter(int font, uint32_t cp, int b, VqTextLetter *letter);

/// Lays out font cell n (fonts 0 and 2) or menu code n (font 1). 1, or 0 for
/// a dialogue cell at or past g_TextboxGlyphCount (or a negative n).
int NativeLetter(int font, int n, VqTextLetter *letter);

/// The first cell holding ASCII character ch (1..126) in the glyph table, or -1.
int VqText_GameCode(int ch);

/// Dialogue-font digit n: cell n of row 0, advance 12, glyph -1, code point
/// '0' + n for n < 10 else 0.
void VqText_DialogueDigit(int n, VqTextLetter *letter);

/// Small digit n mod 10 of the selected digit font (page 14, 5 x 6), or the
/// blank cell (88, 164) with code point 0 for a negative n; advance 0.
void VqText_MenuDigit(int n, VqTextLetter *letter);

/// Bytes of the letter at p: 0 at 0xFF, 2 for 0xFB..0xFE followed by a byte
/// below 0xFA, else 1.
int VqText_LetterBytes(const uint8_t *p);

/// Letter n of the text (two-byte letters counted once), or null when the
/// text ends first.
const uint8_t *VqText_NthLetter(const uint8_t *p, int n);

/// 4 when len >= 4 and p is a mod-string escape whose string is exactly the
/// line-break mark U+10FE7F; else 0.
int VqText_LineBreakAt(const uint8_t *p, int len);

/// Menu-font width of a text ending at 0xFF: the laid-out line in
/// right-to-left mode, else the sum of the measured advances. 0 when empty.
int VqText_MeasureMenu(const uint8_t *text);

/// Reads mod string index (hook 50) into read as laid-out letters in font.
/// 1, or 0 when the hook gives no string.
int Stretch(int font, int index, int b, VqTextRead *read);

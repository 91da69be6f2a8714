// The letter reader of the game's byte text.
#include "game/render/text_encoding.h"

#include <cstring>

#include "game/render/draw2d.h"
#include "game/render/text_layout.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

namespace
{

// Cell -> ASCII for cells 0-76, shared by all fonts (0 = none).
constexpr char kGlyphChars[VQ_TEXT_GLYPH_TABLE + 1] = "0123456789+-\0\0% "
                                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZ&!?\"'."
                                                      "abcdefghijklmnopqrstuvwxyz:,/";
static_assert(sizeof kGlyphChars == VQ_TEXT_GLYPH_TABLE + 1);

// The terminator ends the search, so a '\0' is never found in a set.
constexpr bool Among(const char *set, char c)
{
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

// The game's own dialogue widths are program data we do not have; ours
// follow one rule, by the shape of the cell's character: left 0 for every
// cell; right 3 for the one-stroke signs and letters (i j l I ! ' . , :),
// 5 for the slim ones (f r t J E F L " - / ?), 6 for the narrow ones
// (B K P R a c k s v x y z), 8 for the broad ones (G M O Q V w &), 10 for
// the widest (% W m), 12 for the space (the game narrows it by 7 at
// start-up) and for the two cells without a character, 0 for cell 77, and
// 7 for every other digit, letter and sign. A letter's ink is one column
// narrower than its advance; its shadow falls in the next letter's first.
constexpr int DialogueAdvance(int cell)
{
    // Cells past the character table have no shape to judge by. Within it, cell 16 is 'A' and
    // falls through to 7, while cell 56 is 'i' and gives 3.
    if (cell >= VQ_TEXT_GLYPH_TABLE) return 0;
    const char c = kGlyphChars[cell];
    if (c == '\0' || c == ' ') return 12;
    if (Among("ijlI!'.,:", c)) return 3;
    if (Among("frtJEFL\"-/?", c)) return 5;
    if (Among("BKPRacksvxyz", c)) return 6;
    if (Among("GMOQVw&", c)) return 8;
    if (Among("%Wm", c)) return 10;
    return 7;
}

struct SpacingTable {
    uint8_t pairs[VQ_TEXT_DEFAULT_CELLS][2];
};

constexpr SpacingTable DialogueSpacing()
{
    // Zero initialisation supplies the left column; only the right one is filled in.
    SpacingTable t{};
    for (int cell = 0; cell < VQ_TEXT_DEFAULT_CELLS; ++cell)
        t.pairs[cell][1] = uint8_t(DialogueAdvance(cell));
    return t;
}

constexpr SpacingTable kDialogueSpacing = DialogueSpacing();

} // namespace

const uint8_t (&g_TextboxGlyphSpacing)[VQ_TEXT_DEFAULT_CELLS][2] = kDialogueSpacing.pairs;
// Widths and count belong together: NativeLetter checks a cell against g_TextboxGlyphCount and
// then indexes this table, so a replacement table must have at least that many rows.
const uint8_t (*g_TextboxGlyphWidths)[2] = g_TextboxGlyphSpacing;
int32_t g_TextboxGlyphCount = VQ_TEXT_DEFAULT_CELLS;
// At 1, the dialogue font's space is drawn 7 further left and advances 7 less, so 12 becomes 5.
// The name font is not affected.
int32_t g_TextboxKernGlyph0F;
// The menu font's pending prefix, carried from one ReadMenu call to the next; 0 when there is
// none.
int32_t g_TextRenderMode;
FieldFontTextureState g_FieldFontTextureState = kFieldFontStartState;

const FieldFontImage &VqText_FontPageImage(int page)
{
    // The mask keeps the index within four pages, so page 4 reads as page 0.
    return g_FieldFontTextureState.images[kFieldFontPageImage[page & 3]];
}

namespace
{

enum : uint8_t {
    kNewLine = 0xF7,
    kPlayerName = 0xFA,
    kIconOrExtra = 0xFB,
    kExtendedLow = 0xFC,
    kExtendedHigh = 0xFD,
    kHeader = 0xFE,
    kModEscape = 0xF1,
    kModGlyph = 0xC5,
    kModString = 0xC6,
    kEscapeByteMax = 239,
    kNameLetterLoMax = 249,
    kNarrowSpace = 15,
    kSpriteInkCell = 237,
};

uint32_t TableCodePoint(int cell)
{
    return cell >= 0 && cell < VQ_TEXT_GLYPH_TABLE ? uint8_t(kGlyphChars[cell]) : 0;
}

bool Fits(int len, int n)
{
    // A negative length means the text is bounded by its end byte alone, so every request fits.
    return len < 0 || len >= n;
}

// A 12 x 12 cell of a 21-cell-wide page; v keeps 8 bits.
void CellLetter(VqTextLetter *l, int cell, int page, int v_extra)
{
    *l = {};
    // Cell 52 lies in column 10 of row 2, which gives u 120 and v 24.
    l->u = uint8_t((cell % 21) * 12);
    l->v = uint8_t((cell / 21) * 12 + v_extra);
    l->w = l->h = 12;
    l->page = uint8_t(page);
    l->advance = 12;
    l->glyph = -1;
}

void SpriteLetter(VqTextLetter *l)
{
    *l = {};
    l->u = VQ_TEXT_MENU_SPRITE;
    l->page = VQ_PAGE_DESCRIPTOR;
    l->advance = 12;
    l->glyph = VQ_TEXT_MENU_SPRITE_CODE;
}

// A width of 0 from the handler means a full 12-pixel cell. The code point stays 0 until the
// caller sets it.
void ModGlyphLetter(VqTextLetter *l, int font, const VqTextLetterHook &h)
{
    *l = {};
    l->y = font == VQ_FONT_MENU ? 1 : 0;
    l->u = h.u;
    l->v = h.v;
    l->w = h.width ? h.width : 12;
    l->h = 12;
    l->advance = int16_t(h.advance);
    l->glyph = -1;
}

// The letters array is left as it was; only its first count entries mean anything.
void Begin(VqTextRead *read)
{
    read->bytes_used = 0;
    read->count = 0;
    read->advance = 0;
    read->measured = 0;
    read->missing = 0;
}

// One letter as the whole reading.
int One(VqTextRead *read, const VqTextLetter &l, int bytes)
{
    read->letters[0] = l;
    read->count = 1;
    read->advance = read->measured = l.advance;
    read->bytes_used = uint32_t(bytes);
    return bytes;
}

// The bytes are consumed but no letter is produced, so a caller can step over an unknown cell and
// still learn of it from the flag.
int Missing(VqTextRead *read, int bytes)
{
    read->missing = 1;
    read->bytes_used = uint32_t(bytes);
    return bytes;
}

bool IsEscape(const uint8_t *t, int len, uint8_t kind)
{
    // The tests run left to right and stop at the first mismatch, so t[3] is not read when t[2] is
    // above 239.
    return Fits(len, 4) && t[0] == kModEscape && t[1] == kind && t[2] <= kEscapeByteMax &&
           t[3] <= kEscapeByteMax;
}

int AskLetter(VqTextLetterHook *h, int font, uint32_t cp, int code, int b)
{
    *h = {};
    h->font = font;
    h->code_point = int32_t(cp);
    h->letter_code = code;
    h->b = b;
    // A handler that leaves glyph at -1 supplies its own image through u and v; a value of 0 or
    // more names one of the font's own cells.
    h->glyph = -1;
    return vq_hook_dispatch(VQ_HOOK_TEXT_LETTER, h) > 0;
}

// The mod escapes shared by all fonts; 0 when the text holds none that a
// handler takes.
int ReadModEscape(int font, const uint8_t *t, int len, int b, VqTextRead *read)
{
    if (IsEscape(t, len, kModString)) {
        // The two bytes are digits in base 240, so 1 and 5 give string 245. When no handler takes
        // the string, the result 0 lets the font's own reader try the same bytes.
        if (!Stretch(font, t[2] * 240 + t[3], b, read)) return 0;
    } else if (IsEscape(t, len, kModGlyph)) {
        VqTextGlyphHook h = {t, 0, 0, b, 0, 0};
        if (vq_hook_dispatch(VQ_HOOK_TEXT_GLYPH, &h) <= 0) return 0;
        VqTextLetter l = {};
        l.y = font == VQ_FONT_MENU ? 1 : 0;
        l.u = h.u;
        l.v = h.v;
        l.w = l.h = 12;
        l.advance = int16_t(h.advance);
        l.glyph = -1;
        // 0 means the escape's four bytes; never more than the text holds.
        int used = h.bytes_used > 0 ? h.bytes_used : 4;
        // With five bytes left, a claim of eight is cut to five.
        if (len >= 0 && used > len) used = len;
        // A claim past the escape never steps over the text's end byte.
        for (int k = 4; k < used; ++k)
            if (t[k] == VQ_TEXT_END) used = k;
        One(read, l, used);
    } else {
        return 0;
    }
    // An escape cancels a pending menu prefix, which would otherwise join with the next ordinary
    // byte.
    if (font == VQ_FONT_MENU) g_TextRenderMode = 0;
    return int(read->bytes_used);
}

int ReadDialogue(const uint8_t *t, int len, VqTextRead *read)
{
    const uint8_t e = t[0];
    // Control codes and the end byte return 0, with no letter and nothing consumed, which leaves
    // them to the caller.
    if ((e >= kNewLine && e <= kPlayerName) || e == VQ_TEXT_END) return 0;
    VqTextLetter l;
    if (e == kExtendedLow || e == kExtendedHigh) {
        if (!Fits(len, 2)) return 0;
        // The offsets join the two prefixes into one run of cells: 0xFC covers 52 to 307 and 0xFD
        // covers 308 to 563.
        CellLetter(&l, t[1] + (e == kExtendedLow ? 52 : 308), VQ_PAGE_EXTENDED, 0);
        return One(read, l, 2);
    }
    if (e == kIconOrExtra) {
        if (!Fits(len, 2)) return 0;
        const int xx = t[1];
        if (xx >= 4 && xx <= 9) return 0;
        if (xx <= 3) {
            CellLetter(&l, 0, VQ_PAGE_BUTTONS, 0);
            // The four button icons sit side by side at u 64, 76, 88 and 100, on the row where the
            // button page's image starts.
            l.u = uint8_t(64 + 12 * xx);
            l.v = uint8_t(VqText_FontPageImage(VQ_PAGE_BUTTONS).y);
        } else if (xx <= 203) {
            // The last code here, 203, gives cell 440, the end of row 20 at v 240. Code 204 gives
            // cell 441, whose v of 252 + 4 wraps to 0 in the byte.
            CellLetter(&l, xx + 237, VQ_PAGE_MAIN, 0);
        } else {
            // Rows go on from the top of page 1.
            CellLetter(&l, xx + 237, VQ_PAGE_EXTENDED, 4);
        }
        return One(read, l, 2);
    }
    if (!NativeLetter(VQ_FONT_DIALOGUE, e, &l)) return Missing(read, 1);
    return One(read, l, 1);
}

int ReadMenu(const uint8_t *t, int b, VqTextRead *read)
{
    const uint8_t e = t[0];
    int code = e;
    if (g_TextRenderMode != 0) {
        // A prefix and its letter arrive in two calls: 0xFB sets the mode to 1, and a following
        // 0x10 then reads as 256 + 16 = 272.
        code = g_TextRenderMode * 256 + e;
        // Cleared before the handler is asked, so that a prefix applies to one byte only, whether
        // or not anyone takes the code.
        g_TextRenderMode = 0;
        VqTextLetterHook h;
        if (e < kPlayerName && code > VQ_TEXT_MENU_SPRITE_CODE &&
            AskLetter(&h, VQ_FONT_MENU, 0, code, b)) {
            VqTextLetter l;
            if (h.glyph < 0)
                ModGlyphLetter(&l, VQ_FONT_MENU, h);
            else
                NativeLetter(VQ_FONT_MENU, h.glyph, &l);
            l.code_point = uint32_t(h.code_point);
            return One(read, l, 1);
        }
    }
    if (e >= kPlayerName) {
        // The prefix is a reading of its own, with one byte used, no letter and no width. 0xFA
        // gives mode 0 and so has no effect on the next byte.
        g_TextRenderMode = e - kPlayerName;
        read->bytes_used = 1;
        return 1;
    }
    VqTextLetter l;
    // The result needs no test, because the menu font folds any non-negative code into its cell
    // range.
    NativeLetter(VQ_FONT_MENU, code, &l);
    One(read, l, 1);
    // The sprite is measured by the ink width of a stand-alone cell plus one, while its advance
    // stays 12, so the two totals differ for this letter.
    if (code == VQ_TEXT_MENU_SPRITE_CODE)
        read->measured = ((Draw_LookupGlyphMetrics(kSpriteInkCell) >> 4) & 0xF) + 1;
    return 1;
}

int ReadName(const uint8_t *t, int len, int b, VqTextRead *read)
{
    const uint8_t e = t[0];
    VqTextLetter l;
    if (e >= kIconOrExtra && e <= kHeader && Fits(len, 2) && t[1] <= kNameLetterLoMax) {
        // 64000 is 0xFA00, so the pair 0xFB 0x00 becomes 256 and 0xFC 0x05 becomes 517, the same
        // numbering that ReadMenu builds from its prefix.
        const int code = (e * 256 + t[1]) - 64000;
        VqTextLetterHook h;
        if (AskLetter(&h, VQ_FONT_NAME, 0, code, b)) {
            if (h.glyph < 0) {
                ModGlyphLetter(&l, VQ_FONT_NAME, h);
                l.code_point = uint32_t(h.code_point);
                return One(read, l, 2);
            }
            if (NativeLetter(VQ_FONT_NAME, h.glyph, &l)) {
                l.code_point = uint32_t(h.code_point);
                return One(read, l, 2);
            }
        }
        // With no usable answer from a handler the pair shows as a question mark, and both bytes
        // are still consumed so that the second is not read as a letter.
        if (!NativeLetter(VQ_FONT_NAME, VQ_TEXT_QUESTION, &l)) return Missing(read, 2);
        l.code_point = '?';
        return One(read, l, 2);
    }
    // A lead byte whose second byte is cut off or above 249 also ends here and is looked up as a
    // single cell.
    if (!NativeLetter(VQ_FONT_NAME, e, &l)) return Missing(read, 1);
    return One(read, l, 1);
}

} // namespace

int NativeLetter(int font, int n, VqTextLetter *letter)
{
    if (n < 0) return 0;
    if (font == VQ_FONT_MENU) {
        if (n == VQ_TEXT_MENU_SPRITE_CODE) {
            SpriteLetter(letter);
            return 1;
        }
        // Codes above the sprite's are moved down by 19, then wrapped to the number of cells.
        const int c = (n > VQ_TEXT_MENU_SPRITE_CODE ? n - 19 : n) % VQ_TEXT_MENU_CELLS;
        // The metrics byte holds the ink width in its high half and the left offset in its low
        // half. For cell 16 a value of 0x61 gives w 6, u 16 * 12 + 1 = 193 and an advance of 7.
        const uint8_t m = Draw_LookupGlyphMetrics(c);
        *letter = {};
        letter->x = (c <= 9 || c == kNarrowSpace) ? 1 : 0;
        letter->y = 1;
        letter->u = uint8_t((m & 0xF) + (c % 21) * 12);
        letter->v = uint8_t((c / 21) * 12);
        letter->w = (m >> 4) & 0xF;
        letter->h = 12;
        letter->bearing = m & 0xF;
        letter->advance = int16_t(letter->w + letter->x + 1);
        letter->glyph = int16_t(c);
        letter->code_point = TableCodePoint(c);
        return 1;
    }
    // On failure the letter is left untouched, so callers must test the result before using it.
    if (n >= g_TextboxGlyphCount) return 0;
    const int left = g_TextboxGlyphWidths[n][0];
    const int right = g_TextboxGlyphWidths[n][1];
    CellLetter(letter, n, VQ_PAGE_MAIN, 0);
    // The left value pulls the letter back and shortens its advance: left 1 and right 8 give x -1
    // and advance 7.
    letter->x = int16_t(-left);
    letter->advance = int16_t(right - left);
    if (font == VQ_FONT_DIALOGUE && n == kNarrowSpace && g_TextboxKernGlyph0F == 1) {
        letter->x = int16_t(letter->x - 7);
        letter->advance = int16_t(letter->advance - 7);
    }
    letter->glyph = int16_t(n);
    letter->code_point = TableCodePoint(n);
    return 1;
}

int VqText_Read(int font, const uint8_t *text, int len, int b, VqTextRead *read)
{
    Begin(read);
    if (!text || len == 0) return 0;
    // Mod escapes come first in every font, because their lead byte would otherwise be read as an
    // ordinary letter. A result of 0 means that none was taken and the font's own reader decides.
    if (int used = ReadModEscape(font, text, len, b, read)) return used;
    Begin(read);
    switch (font) {
    case VQ_FONT_DIALOGUE:
        return ReadDialogue(text, len, read);
    case VQ_FONT_MENU:
        return ReadMenu(text, b, read);
    case VQ_FONT_NAME:
        return ReadName(text, len, b, read);
    default:
        return 0;
    }
}

// A mod's handler is asked first, then the game's own character table, and a question mark is the
// last resort. A handler that names a cell the font lacks falls through to the table.
int VqText_ResolveLetter(int font, uint32_t cp, int b, VqTextLetter *letter)
{
    VqTextLetterHook h;
    if (AskLetter(&h, font, cp, 0, b)) {
        if (h.glyph < 0) {
            ModGlyphLetter(letter, font, h);
            letter->code_point = cp;
            return 1;
        }
        if (NativeLetter(font, h.glyph, letter)) {
            letter->code_point = cp;
            return 1;
        }
    }
    const int cell = cp < 127 ? VqText_GameCode(int(cp)) : -1;
    if (cell >= 0 && NativeLetter(font, cell, letter)) {
        letter->code_point = cp;
        return 1;
    }
    // This letter carries the question mark's own code point from the table, not cp.
    return NativeLetter(font, VQ_TEXT_QUESTION, letter);
}

int VqText_GameCode(int ch)
{
    // Refusing 0 matters because the table marks cells without a character with 0, and those must
    // not match. 'A' gives cell 16.
    if (ch < 1 || ch > 126) return -1;
    for (int cell = 0; cell < VQ_TEXT_GLYPH_TABLE; ++cell)
        if (uint8_t(kGlyphChars[cell]) == ch) return cell;
    return -1;
}

void VqText_DialogueDigit(int n, VqTextLetter *letter)
{
    CellLetter(letter, 0, VQ_PAGE_MAIN, 0);
    // Digits 0 to 9 are the first ten cells of row 0, so 7 gives u 84. A number outside that range
    // still gets a u but no code point.
    letter->u = uint8_t(unsigned(n) * 12u);
    letter->code_point = n >= 0 && n < 10 ? uint32_t('0' + n) : 0;
}

void VqText_MenuDigit(int n, VqTextLetter *letter)
{
    *letter = {};
    letter->w = DRAW_DIGIT_W;
    letter->h = DRAW_DIGIT_H;
    letter->page = VQ_PAGE_DIGITS;
    letter->glyph = -1;
    if (n < 0) {
        letter->u = 88; // the blank cell
        letter->v = 164;
        return;
    }
    // Only the last decimal digit is drawn, so 37 shows 7; the caller has to split larger numbers.
    // The advance stays 0, which leaves the spacing to the caller too.
    const int digit = n % 10;
    letter->u = uint8_t(g_DrawDigitFontBaseTexU + DRAW_DIGIT_W * digit);
    letter->v = uint8_t(g_DrawDigitFontBaseTexV);
    letter->code_point = uint32_t('0' + digit);
}

int VqText_LetterBytes(const uint8_t *p)
{
    if (p[0] == VQ_TEXT_END) return 0;
    // The second byte is looked at only after a lead byte from 0xFB to 0xFE. Mod escapes are not
    // recognised here, so their four bytes count one by one.
    return p[0] >= kIconOrExtra && p[0] <= kHeader && p[1] < kPlayerName ? 2 : 1;
}

// Counting starts at 0. Null means the text ends before or at the letter asked for.
const uint8_t *VqText_NthLetter(const uint8_t *p, int n)
{
    for (int i = 0; i < n; ++i) {
        const int bytes = VqText_LetterBytes(p);
        if (bytes == 0) return nullptr;
        p += bytes;
    }
    return *p == VQ_TEXT_END ? nullptr : p;
}

int VqText_LineBreakAt(const uint8_t *p, int len)
{
    // A negative length gives 0 here, unlike in the readers, so the caller must know how many
    // bytes remain.
    if (len < 4 || !IsEscape(p, len, kModString)) return 0;
    VqTextStretchHook h = {p[2] * 240 + p[3], nullptr, 0};
    if (vq_hook_dispatch(VQ_HOOK_TEXT_STRETCH, &h) <= 0) return 0;
    return h.code_points && h.count == 1 && h.code_points[0] == VQ_CP_LINE_BREAK ? 4 : 0;
}

int VqText_MeasureMenu(const uint8_t *text)
{
    if (!text || *text == VQ_TEXT_END) return 0;
    // Static storage is shared by all calls, so this must not run on two threads or be re-entered
    // from a hook.
    static VqTextRead read;
    if (VqText_RightToLeft()) {
        static VqTextLine line;
        VqText_LineStart(&line);
        for (const uint8_t *p = text; *p != VQ_TEXT_END;) {
            const int used = VqText_LineRead(&line, VQ_FONT_MENU, p, -1, 0, &read);
            p += used > 0 ? used : 1;
        }
        return VqText_LineFinish(&line, 0);
    }
    int width = 0;
    for (const uint8_t *p = text; *p != VQ_TEXT_END;) {
        const int used = VqText_Read(VQ_FONT_MENU, p, -1, 0, &read);
        width += read.measured;
        // A reading that consumes nothing, such as an unhandled one, still moves on by one byte so
        // that the loop ends.
        p += used > 0 ? used : 1;
    }
    return width;
}

int Stretch(int font, int index, int b, VqTextRead *read)
{
    Begin(read);
    VqTextStretchHook h = {index, nullptr, 0};
    if (vq_hook_dispatch(VQ_HOOK_TEXT_STRETCH, &h) <= 0) return 0;
    // A handler may take the string and give a count of 0, which draws nothing yet consumes the
    // escape; a positive count without data is refused.
    if (!h.code_points && h.count > 0) return 0;
    const int n = h.count < 0 ? 0 : h.count > VQ_TEXT_STRING_MAX ? VQ_TEXT_STRING_MAX : h.count;
    int squeeze = VQ_SQUEEZE_NONE;
    int pen = 0;
    uint8_t spaces[VQ_TEXT_READ_MAX];
    for (int i = 0; i < n; ++i) {
        const uint32_t cp = h.code_points[i];
        // Control code points never become letters. Squeeze requests count only in the menu font,
        // and the last one in the string wins.
        if (cp >= VQ_CP_LINE_BREAK && cp <= VQ_CP_SQUEEZE_LAST) {
            if (font == VQ_FONT_MENU && cp >= VQ_CP_SQUEEZE_FIRST)
                squeeze = int(cp - VQ_CP_SQUEEZE_BASE);
            continue;
        }
        VqTextLetter *l = &read->letters[read->count];
        // A letter that cannot be resolved is dropped; count does not move, so the next one reuses
        // its slot.
        if (!VqText_ResolveLetter(font, cp, b, l)) continue;
        // Each letter is shifted by the advances before it: after letters of 7 and 5 the third
        // starts 12 further right.
        l->x = int16_t(l->x + pen);
        pen += l->advance;
        // The flag shares the letter's index, so skipped code points leave no gaps between the two
        // arrays. VQ_TEXT_READ_MAX must not be smaller than VQ_TEXT_STRING_MAX.
        spaces[read->count++] = cp == ' ';
    }
    // Squeezing waits until the loop is done because it is given all the letters and their total
    // width, and it returns the new width.
    if (squeeze != VQ_SQUEEZE_NONE)
        pen = Squeeze(read->letters, int(read->count), spaces, pen, squeeze);
    // Only the four escape bytes are consumed, however long the string they stand for.
    read->bytes_used = 4;
    read->advance = read->measured = pen;
    return 1;
}

// Dialogue font extension: when the game uploads its dialogue font page the
// language mod draws the letters the active pack needs into the page's clear
// cells, then installs a 241-glyph width table and the menu-font metrics.
#include <string.h>

#include "game/render/text_encoding.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/lang/lang_glyphs.h"
#include "mods/builtin/lang/lang_mod.h"
#include "mods/host/lifecycle/vq_mod.h"

// Draws a pack's letters into the dialogue font page while the game uploads it, then makes the
// game's width and menu metric tables agree with them. The upload handler recognises the page by
// its place in video memory, keeps an untouched copy for the glyph cache and fills cells in an
// order that lets later letters build on earlier ones. Letters are composed on a 12 by 12 grid in
// which 1 is ink and 2 is shadow. The shared font state also holds the widths the game points to,
// so shutdown must redirect the game before clearing it.
VqLangFont g_vq_lang_font;

namespace
{

typedef uint8_t Grid[12][12];

uint32_t U16(const uint8_t *p)
{
    return uint32_t(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t *p)
{
    return vq_lang_u32(p);
}

// True when the whole cell lies in a page of that pitch in bytes and that many pixel rows. Cell
// 240 is column 9 of cell row 11, so it needs 144 rows and a pitch of at least 60.
bool CellInside(int cell, int pitch, int rows)
{
    return cell >= 0 && (cell / 21) * 12 + 12 <= rows && ((cell % 21) * 12 + 12) / 2 <= pitch;
}

uint8_t *PixelByte(uint8_t *page, int pitch, int cell, int r, int c)
{
    return page + size_t((cell / 21) * 12 + r) * size_t(pitch) + size_t(((cell % 21) * 12 + c) / 2);
}

void ReadCell(const uint8_t *page, int pitch, int cell, Grid g)
{
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c) {
            const uint8_t b = *PixelByte(const_cast<uint8_t *>(page), pitch, cell, r, c);
            // The left pixel of each pair is the low half of the byte; WriteCell and
            // vq_lang_letter_cell keep the same order.
            g[r][c] = (c & 1) ? b >> 4 : b & 0xF;
        }
}

void WriteCell(uint8_t *page, int pitch, int cell, const Grid g)
{
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c) {
            uint8_t *b = PixelByte(page, pitch, cell, r, c);
            *b = (c & 1) ? uint8_t((*b & 0x0F) | g[r][c] << 4) : uint8_t((*b & 0xF0) | g[r][c]);
        }
}

bool CellClear(const uint8_t *page, int pitch, int cell)
{
    Grid g;
    ReadCell(page, pitch, cell, g);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c)
            if (g[r][c]) return false;
    return true;
}

// Ink of the base letter, its shadow dropped.
void InkOf(const Grid base, Grid g)
{
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c)
            g[r][c] = base[r][c] == 1 ? 1 : 0;
}

// The box counts ink only, not shadow. Returns false for a grid without ink, with bounds that must
// not be used.
bool Bounds(const Grid g, int *top, int *bottom, int *left, int *right)
{
    *top = *left = 12;
    *bottom = *right = -1;
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c)
            if (g[r][c] == 1) {
                if (r < *top) *top = r;
                if (r > *bottom) *bottom = r;
                if (c < *left) *left = c;
                if (c > *right) *right = c;
            }
    return *bottom >= 0;
}

// Rotates the ink by 180 degrees inside its own box, so the letter keeps its place: with ink in
// rows 3 to 9, row 3 becomes row 9.
void Turn(Grid g)
{
    int top, bottom, left, right;
    if (!Bounds(g, &top, &bottom, &left, &right)) return;
    Grid t = {};
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            t[top + bottom - r][left + right - c] = g[r][c];
    memcpy(g, t, sizeof t);
}

// Clears rows 0 to 2, which removes a dot above the letter before another mark is placed there.
void ClearTop(Grid g)
{
    memset(g, 0, 3 * 12);
}

// One row shorter, freeing the top row for a mark above a capital.
void Squash(Grid g)
{
    // Rows are tried from the middle outwards for one equal to the row below it. Dropping such a
    // row loses no shape; without one, row 5 goes.
    static const int kPairs[6] = {5, 4, 6, 3, 7, 2};
    int k = -1;
    for (int i = 0; i < 6 && k < 0; ++i)
        if (memcmp(g[kPairs[i]], g[kPairs[i] + 1], 12) == 0) k = kPairs[i];
    const int drop = k >= 0 ? k : 5;
    // Runs upwards from the dropped row, so each row is copied before it is overwritten.
    for (int r = drop; r > 0; --r)
        memcpy(g[r], g[r - 1], 12);
    memset(g[0], 0, 12);
}

// Kind 1 is the left edge, 2 the right edge, 3 the column with the most ink, where the leftmost
// wins a tie. Any other kind is the middle rounded down: columns 3 to 8 give 5.
int AnchorColumn(const Grid anchor, int kind)
{
    int top, bottom, left, right;
    if (!Bounds(anchor, &top, &bottom, &left, &right)) return 0;
    if (kind == 1) return left;
    if (kind == 2) return right;
    if (kind == 3) {
        int best = left, most = -1;
        for (int c = left; c <= right; ++c) {
            int ink = 0;
            for (int r = 0; r < 12; ++r)
                ink += anchor[r][c] == 1;
            if (ink > most) most = ink, best = c;
        }
        return best;
    }
    return (left + right) / 2;
}

void PlaceMark(Grid g, const Grid anchor, const uint8_t *mark, bool capital)
{
    // A record has room for 8 points, so a larger count is cut to 8.
    const int count = mark[0] > 8 ? 8 : mark[0];
    const bool fixed = mark[1] != 0;
    const int column = AnchorColumn(anchor, mark[2]);
    for (int i = 0; i < count; ++i) {
        const int c = column + int8_t(mark[3 + 2 * i]);
        // Mark rows are given for capitals. Over other letters the mark sits one row lower, unless
        // its record fixes the row.
        const int r = int8_t(mark[4 + 2 * i]) + (capital || fixed ? 0 : 1);
        if (r >= 0 && r < 12 && c >= 0 && c < 12) g[r][c] = 1;
    }
}

void Slash(Grid g)
{
    int top, bottom, left, right;
    if (!Bounds(g, &top, &bottom, &left, &right)) return;
    // w is at least 1, so a letter of a single row doesn't divide by zero.
    const int d = bottom - top, w = d > 1 ? d : 1;
    // Draws from the bottom left to the top right of the box, each column rounded to the nearest.
    // For a box 6 rows and 4 columns in extent, step 3 gives (2 * 4 * 3 + 6) / 12 = 2 columns from
    // the left.
    for (int k = 0; k <= d; ++k)
        g[bottom - k][left + (2 * (right - left) * k + w) / (2 * w)] = 1;
}

// Puts shadow one pixel down and right of ink, on empty pixels only. Starting at row and column 10
// keeps the target inside the grid.
void Shadow(Grid g)
{
    for (int r = 10; r >= 0; --r)
        for (int c = 10; c >= 0; --c)
            if (g[r][c] == 1 && g[r + 1][c + 1] == 0) g[r + 1][c + 1] = 2;
}

bool HasInk(const Grid g)
{
    int a, b, c, d;
    return Bounds(g, &a, &b, &c, &d);
}

const uint8_t *MarkBytes(int index)
{
    // Reads the record as plain bytes, so PlaceMark serves built-in marks and those of a pack
    // alike. This relies on the 19-byte layout of VqLangMarkRecord.
    return reinterpret_cast<const uint8_t *>(&kVqLatinMarks[index]);
}

void FontCompose(const VqLatinGlyph &e, const Grid base, Grid out)
{
    memset(out, 0, sizeof(Grid));
    // With base 255 the mark field selects an art picture instead of a mark, and base is not read.
    if (e.base == 255) {
        for (int r = 0; r < 12; ++r)
            for (int k = 0; k <= 10; ++k)
                if (kVqLatinArt.pictures[e.mark][r] >> k & 1) out[r][k + 1] = 1;
        Shadow(out);
        return;
    }
    InkOf(base, out);
    if (e.flags & 1) ClearTop(out);
    if (e.flags & 2) Turn(out);
    const bool capital = e.base >= 16 && e.base <= 41;
    const bool fixed = kVqLatinMarks[e.mark].fixed != 0;
    // Only a mark that will stand above a capital needs the free row: no mark, the slash (15) and
    // marks of fixed row leave the letter at full height.
    if (capital && e.mark != 0 && e.mark != 15 && !fixed) Squash(out);
    if (!HasInk(out)) return;
    if (e.mark == 15) {
        Slash(out);
    } else if (e.mark != 0) {
        Grid anchor;
        memcpy(anchor, out, sizeof anchor);
        PlaceMark(out, anchor, MarkBytes(e.mark), capital);
    }
    Shadow(out);
}

void LetterCompose(const uint8_t *letter, const Grid base, Grid out)
{
    memset(out, 0, sizeof(Grid));
    // A picture of the pack's own is taken as it stands, with its own shadow values, so Shadow is
    // not run on it.
    if (letter[6] == 255) {
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 12; ++c) {
                const uint8_t b = letter[8 + r * 6 + c / 2];
                out[r][c] = (c & 1) ? b >> 4 : b & 0xF;
            }
        return;
    }
    InkOf(base, out);
    const uint8_t flags = letter[7];
    if (flags & 1) ClearTop(out);
    if (flags & 2) Turn(out);
    // Codes 16 to 41 count as capitals; flag 4 marks another base as one.
    const bool capital = (letter[6] >= 16 && letter[6] <= 41) || (flags & 4);
    bool squash = false;
    for (int m = 0; m < 3; ++m) {
        // Three mark records follow the 8 leading bytes. One movable mark is enough to squash the
        // capital, and it happens once however many there are.
        const uint8_t *mark = letter + 8 + VQ_LANG_MARK_SIZE * m;
        squash = squash || (mark[0] > 0 && mark[1] == 0);
    }
    if (capital && squash) Squash(out);
    // All three marks are placed against the letter without marks. Measured on out, the second
    // would shift with the ink of the first.
    Grid anchor;
    memcpy(anchor, out, sizeof anchor);
    if (HasInk(out))
        for (int m = 0; m < 3; ++m) {
            const uint8_t *mark = letter + 8 + VQ_LANG_MARK_SIZE * m;
            if (mark[0] > 0) PlaceMark(out, anchor, mark, capital);
        }
    Shadow(out);
}

int RightmostInk(const uint16_t *rows, int shift)
{
    int right = -1;
    for (int r = 0; r < 12; ++r)
        for (int k = 0; k < 16; ++k)
            if (rows[r] >> k & 1 && k + shift > right) right = k + shift;
    return right;
}

uint32_t FontAdvance(const VqLatinGlyph &e, const uint8_t *advances)
{
    // An art picture is as wide as its last ink column plus 2: with bit 8 as the rightmost ink,
    // the column is 9 and the advance 11. An empty picture gives 1.
    if (e.base == 255) return uint32_t(RightmostInk(kVqLatinArt.pictures[e.mark], 1) + 2);
    return advances[e.base];
}

uint8_t FontMetric(const VqLatinGlyph &e, const uint8_t *metrics)
{
    if (e.base != 255) return metrics[e.base];
    // A menu metric holds the width in the high four bits and the first column in the low four, so
    // the width is capped at 15. An advance of 11 becomes 176.
    const int w = RightmostInk(kVqLatinArt.pictures[e.mark], 1) + 2;
    return uint8_t((w < 15 ? w : 15) << 4);
}

// The game's dialogue advances, with the pack's redraws of codes 0 to 77.
void GameAdvances(const VqLangPack *p, uint8_t *advances)
{
    for (int c = 0; c < 78; ++c)
        advances[c] = g_TextboxGlyphSpacing[c][1];
    for (uint32_t i = 0; p && i < p->coded_count; ++i) {
        const uint8_t *l = vq_lang_pack_letter(p, i);
        // advances has 78 entries, so a redraw of a higher code must not be stored here.
        if (l[4] <= 77 && vq_lang_letter_redraws(l)) advances[l[4]] = l[5];
    }
}

uint8_t *MetricsSection(void)
{
    const uint32_t at = U32(g_ResidentDataPack + 40);
    // Gives nullptr when the offset is zero or the 241 metrics would run past the resident pack;
    // callers then leave the menu metrics alone.
    return at != 0 && uint64_t(at) + 241 <= RESIDENT_PACK_BYTES ? g_ResidentDataPack + at : nullptr;
}

} // namespace

// Byte 5 is the whole advance for an own picture and an addition to the base's advance for a
// composed letter. The base must be a valid index into advances.
uint32_t vq_lang_letter_advance(const uint8_t *letter, const uint8_t *advances)
{
    if (letter[6] == 255) return letter[5];
    return uint32_t(advances[letter[6]]) + letter[5];
}

// An own picture may give its metric in byte 7; zero there derives it from the advance, 9 giving
// 144. A composed letter widens its base and keeps the first column: metric 0x72 with 1 added
// gives 0x82.
uint8_t vq_lang_letter_metric(const uint8_t *letter, const uint8_t *metrics)
{
    if (letter[6] == 255) return letter[7] ? letter[7] : uint8_t(letter[5] << 4);
    const uint8_t base = metrics[letter[6]];
    const int w = letter[5] + (base >> 4);
    return uint8_t((w < 15 ? w : 15) << 4 | (base & 0xF));
}

// Writes 72 bytes, 6 for each row. Without a page, or with a base outside it, a composed letter
// starts from an empty grid and comes out blank.
void vq_lang_letter_cell(const uint8_t *letter, const uint8_t *page, int pitch, uint8_t *out)
{
    Grid base = {}, g;
    if (letter[6] != 255 && page && CellInside(letter[6], pitch, VQ_FONT_ROWS))
        ReadCell(page, pitch, letter[6], base);
    LetterCompose(letter, base, g);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; c += 2)
            out[r * 6 + c / 2] = uint8_t(g[r][c] | g[r][c + 1] << 4);
}

int vq_lang_font_fill(uint8_t *page, int pitch, int rows)
{
    int written = 0;
    for (const VqLatinGlyph &e : kVqLatinGlyphs.entries) {
        // Only clear cells are filled, so nothing the game has drawn in its page is lost.
        if (!CellInside(e.code, pitch, rows) || !CellClear(page, pitch, e.code)) continue;
        Grid base = {}, g;
        if (e.base != 255 && CellInside(e.base, pitch, rows)) ReadCell(page, pitch, e.base, base);
        FontCompose(e, base, g);
        WriteCell(page, pitch, e.code, g);
        ++written;
    }
    return written;
}

int vq_lang_cyrillic_fill(uint8_t *page, int pitch, int rows)
{
    int written = 0;
    for (const VqCyrillicGlyph &e : kVqCyrillicGlyphs.glyphs) {
        if (!CellInside(e.code, pitch, rows) || !CellClear(page, pitch, e.code)) continue;
        Grid g = {};
        for (int r = 0; r < 12; ++r)
            for (int k = 0; k < 12; ++k)
                if (e.rows[r] >> k & 1) g[r][k] = 1;
        Shadow(g);
        WriteCell(page, pitch, e.code, g);
        ++written;
    }
    return written;
}

// Unlike the built-in fills, this overwrites the cell whether or not it is clear, so the pack's
// own letters win over the game's and the built-in ones.
int vq_lang_letters_fill(const uint8_t *letters, uint32_t count, uint8_t *page, int pitch, int rows)
{
    int written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *l = letters + VQ_LANG_LETTER_SIZE * uint64_t(i);
        if (!CellInside(l[4], pitch, rows)) continue;
        Grid base = {}, g;
        if (l[6] != 255 && CellInside(l[6], pitch, rows)) ReadCell(page, pitch, l[6], base);
        LetterCompose(l, base, g);
        WriteCell(page, pitch, l[4], g);
        ++written;
    }
    return written;
}

void vq_lang_install_widths(void)
{
    VqLangFont &f = g_vq_lang_font;
    const VqLangPack *p = vq_lang_active();
    uint8_t advances[78];
    GameAdvances(p, advances);
    memset(f.widths, 0, sizeof f.widths);
    for (int c = 0; c < 78; ++c) {
        f.widths[c][0] = g_TextboxGlyphSpacing[c][0];
        f.widths[c][1] = advances[c];
    }
    for (uint32_t i = 0; p && i < p->coded_count; ++i) {
        const uint8_t *l = vq_lang_pack_letter(p, i);
        if (l[4] <= 77 && vq_lang_letter_redraws(l)) f.widths[l[4]][0] = 0;
    }
    // The widths follow the order in which the cells were drawn: built-in Latin, Cyrillic, then
    // the pack's coded letters, so the last to draw a cell also sets its advance.
    for (const VqLatinGlyph &e : kVqLatinGlyphs.entries)
        f.widths[e.code][1] = uint8_t(FontAdvance(e, advances));
    if (f.cyrillic)
        for (const VqCyrillicGlyph &e : kVqCyrillicGlyphs.glyphs)
            f.widths[e.code][1] = e.advance;
    for (uint32_t i = 0; p && i < p->coded_count; ++i) {
        const uint8_t *l = vq_lang_pack_letter(p, i);
        f.widths[l[4]][1] = uint8_t(vq_lang_letter_advance(l, advances));
    }
    g_TextboxGlyphWidths = f.widths;
    g_TextboxGlyphCount = 241;

    uint8_t *metrics = MetricsSection();
    if (!metrics) return;
    // Saved on the first call only. This runs again at scene starts, and a later copy would hold
    // our changes instead of what vq_lang_font_shutdown must restore.
    if (!f.metrics_saved) {
        memcpy(f.metrics, metrics, sizeof f.metrics);
        f.metrics_saved = 1;
    }
    const uint8_t *game = f.metrics; // the game's own metrics, unchanged by earlier calls
    for (uint32_t i = 0; p && i < p->coded_count; ++i) {
        const uint8_t *l = vq_lang_pack_letter(p, i);
        if (l[4] <= 76) metrics[l[4]] = vq_lang_letter_metric(l, game);
    }
    for (const VqLatinGlyph &e : kVqLatinGlyphs.entries)
        metrics[e.code] = FontMetric(e, metrics);
    if (f.cyrillic)
        for (const VqCyrillicGlyph &e : kVqCyrillicGlyphs.glyphs)
            metrics[e.code] = uint8_t(e.advance << 4);
    for (uint32_t i = 0; p && i < p->coded_count; ++i) {
        const uint8_t *l = vq_lang_pack_letter(p, i);
        metrics[l[4]] = vq_lang_letter_metric(l, metrics);
    }
}

int vq_lang_on_tim_upload(void *payload, void *)
{
    vq_lang_ask_language();
    uint8_t *tim = static_cast<uint8_t *>(payload);
    // The low bits of a TIM's flag word give its pixel format; 8 is 4 bits per pixel with a colour
    // table.
    if (!tim || (U32(tim + 4) & 0xF) != 8) return 0;
    const uint8_t *clut = tim + 8;
    // The colour block starts with its own length, so adding it leads to the image block.
    uint8_t *block = tim + 8 + U32(clut);
    // The font page is known by its destination: colours at 320, 252 and an image at 320, 0 that
    // is 64 words wide and 256 rows high.
    if (U16(clut + 4) != 320 || U16(clut + 6) != 252 || U16(block + 4) != 320 ||
        U16(block + 6) != 0 || U16(block + 8) != 64 || U16(block + 10) != 256)
        return 0;
    uint8_t *page = block + 12;
    VqLangFont &f = g_vq_lang_font;
    // Copied before anything is drawn, because the glyph cache takes its clear cells and base
    // letters from the game's own page.
    memcpy(f.original, page, sizeof f.original);
    f.captured = 1;
    f.extended = 0;
    const VqLangPack *p = vq_lang_active();
    if (p) {
        const uint8_t *letters = p->data + p->letter_offset;
        uint32_t low = 0; // coded letters of codes up to 76 lead the table
        while (low < p->coded_count && letters[VQ_LANG_LETTER_SIZE * low + 4] <= 76)
            ++low;
        // The order matters: redrawn base letters first, so built-in Latin letters compose from
        // them, and the pack's higher codes last, so they replace built-in ones.
        const int a = vq_lang_letters_fill(letters, low, page, VQ_FONT_ROW_BYTES, VQ_FONT_ROWS);
        const int b = vq_lang_font_fill(page, VQ_FONT_ROW_BYTES, VQ_FONT_ROWS);
        f.cyrillic = vq_lang_pack_uses_glyphs(p, 188, 239);
        const int c = f.cyrillic ? vq_lang_cyrillic_fill(page, VQ_FONT_ROW_BYTES, VQ_FONT_ROWS) : 0;
        const int d =
            vq_lang_letters_fill(letters + VQ_LANG_LETTER_SIZE * low, p->coded_count - low, page,
                                 VQ_FONT_ROW_BYTES, VQ_FONT_ROWS);
        uint32_t redraws = 0;
        for (uint32_t i = 0; i < p->coded_count; ++i)
            redraws += uint32_t(vq_lang_letter_redraws(letters + VQ_LANG_LETTER_SIZE * i));
        if (a + b + c + d > 0) {
            vq_mod_log(kVqLangId,
                       "added %d Latin Extended, %d Cyrillic and %d of the pack's own letters to "
                       "the dialogue font",
                       b, c, a + d - int(redraws));
            if (redraws > 0)
                vq_mod_log(kVqLangId, "text: %s draws %u letters with its own pictures and widths",
                           vq_lang_active_label(), redraws);
            f.extended = 1;
            vq_lang_install_widths();
        }
    }
    vq_cjk_reset(&g_vq_cjk, p, f.original);
    f.cache_full_reported = 0;
    return 0;
}

void vq_lang_font_shutdown(void)
{
    VqLangFont &f = g_vq_lang_font;
    if (f.extended) {
        // The game points into f.widths, so it must get its own table back before f is cleared
        // below.
        g_TextboxGlyphWidths = g_TextboxGlyphSpacing;
        g_TextboxGlyphCount = VQ_TEXT_DEFAULT_CELLS;
    }
    if (f.metrics_saved)
        if (uint8_t *metrics = MetricsSection()) memcpy(metrics, f.metrics, sizeof f.metrics);
    f = VqLangFont{};
}

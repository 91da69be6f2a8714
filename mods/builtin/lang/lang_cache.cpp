// The glyph cache of large scripts: the clear cells 250 to 440 of the
// dialogue font page as the game loaded it serve glyphs and uncoded letters
// drawn in the current frame; a cell drawn in this frame is never taken.
#include <string.h>

#include "lumo/libgpu.h"
#include "mods/builtin/lang/lang_mod.h"

// Serves more glyphs than the font page has room for by lending its clear cells to whatever the
// current frame draws. A reset lists the clear cells, each frame releases them, and a lookup
// either finds the key in a cell or uploads it into one that this frame hasn't used. The drawing
// and upload calls come in as function pointers, and vq_lang_cache_place binds them to the GPU.
VqLangGlyphCache g_vq_cjk;

void vq_cjk_reset(VqLangGlyphCache *cache, const VqLangPack *pack, const uint8_t *page)
{
    memset(cache, 0, sizeof *cache);
    cache->sync_needed = 1;
    if (!pack || !page || (pack->glyph_count == 0 && pack->uncoded_count == 0)) return;
    cache->pack = pack;
    cache->page = page;
    for (uint32_t cell = VQ_CJK_FIRST; cell <= VQ_CJK_LAST; ++cell) {
        bool clear = true;
        for (int r = 0; r < 12 && clear; ++r) {
            // Two pixels share a byte, so a cell is 6 bytes wide. Cell 250 is column 19 of cell
            // row 11: pixel row 132, byte 114.
            const uint8_t *row =
                page + size_t((cell / 21) * 12 + r) * VQ_FONT_ROW_BYTES + (cell % 21) * 12 / 2;
            for (int b = 0; b < 6 && clear; ++b)
                clear = row[b] == 0;
        }
        if (!clear) continue;
        VqLangCacheEntry &e = cache->entries[cache->eligible++];
        e.cell = uint16_t(cell);
    }
}

void vq_cjk_frame(VqLangGlyphCache *cache)
{
    for (uint32_t i = 0; i < cache->eligible; ++i)
        cache->entries[i].used = 0;
    cache->sync_needed = 1;
}

int vq_cjk_resolve(VqLangGlyphCache *cache, uint32_t key, uint32_t *cell, VqCjkSync sync,
                   VqCjkUpload upload, void *user)
{
    const VqLangPack *p = cache->pack;
    // Keys below glyph_count are glyphs, the following ones uncoded letters. With 1000 glyphs and
    // 20 coded letters, key 1003 is letter 23 of the pack.
    if (!p || uint64_t(key) >= uint64_t(p->glyph_count) + p->uncoded_count) return 0;
    for (uint32_t i = 0; i < cache->eligible; ++i) {
        VqLangCacheEntry &e = cache->entries[i];
        if (e.occupied && e.key == key) {
            e.used = 1;
            *cell = e.cell;
            return 1;
        }
    }
    for (uint32_t turn = 0; turn < cache->eligible; ++turn) {
        // The search starts after the cell filled last, so cells are reused in turn.
        const uint32_t i = (cache->victim + turn) % cache->eligible;
        VqLangCacheEntry &e = cache->entries[i];
        if (e.used) continue;
        // One wait per frame, before the first upload, since earlier drawing may still read the
        // cell about to be overwritten.
        if (cache->sync_needed) {
            if (sync) sync(user);
            cache->sync_needed = 0;
        }
        uint8_t pixels[72];
        if (key < p->glyph_count)
            memcpy(pixels, vq_lang_pack_glyph(p, key) + 4, sizeof pixels);
        else
            vq_lang_letter_cell(vq_lang_pack_letter(p, p->coded_count + key - p->glyph_count),
                                cache->page, VQ_FONT_ROW_BYTES, pixels);
        // The entry changes only after a successful upload, so a failed one never claims to hold
        // the new key.
        if (!upload || upload(e.cell, pixels, user) != 0) return 0;
        e.key = key;
        e.occupied = 1;
        e.used = 1;
        cache->victim = (i + 1) % cache->eligible;
        *cell = e.cell;
        return 1;
    }
    cache->full = 1;
    return 0;
}

static void CjkSync(void *)
{
    DrawSync(0);
}

static int CjkUpload(uint32_t cell, const uint8_t *pixels, void *)
{
    uint16_t words[36];
    for (int i = 0; i < 36; ++i)
        words[i] = uint16_t(pixels[2 * i] | pixels[2 * i + 1] << 8);
    // A cell is 12 pixels of 4 bits, thus 3 words of video memory: cell 250 goes to x = 320 + 19 *
    // 3 = 377, y = 132.
    const Rect rect = {int16_t(320 + (cell % 21) * 3), int16_t((cell / 21) * 12), 3, 12};
    return LoadImage(&rect, words);
}

int vq_lang_cache_place(uint32_t key, uint32_t *cell)
{
    return vq_cjk_resolve(&g_vq_cjk, key, cell, CjkSync, CjkUpload, nullptr);
}

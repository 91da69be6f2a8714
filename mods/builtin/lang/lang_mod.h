// The language mod's state shared by its files: the pack list, the active
// and next language, the font flags and the handlers each file registers.
// Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mods/builtin/lang/lang_pack.h"

enum { VQ_LANG_PACK_MAX = 64, VQ_LANG_LABEL_SIZE = 64 };

typedef struct VqLangMod {
    VqLangPack packs[VQ_LANG_PACK_MAX];
    char labels[VQ_LANG_PACK_MAX][VQ_LANG_LABEL_SIZE];
    const char *options[VQ_LANG_PACK_MAX + 1]; /* "English", then the labels */
    int count;
    int active; /* 0 the game's own text, i pack i - 1 */
    int next;   /* the language of the next start */
    int ask;    /* the first-start picker is due */
} VqLangMod;

extern VqLangMod g_vq_lang;
extern const char kVqLangId[];

/// The active pack, or NULL.
VqLangPack *vq_lang_active(void);
/// The active pack's label, or NULL.
const char *vq_lang_active_label(void);
/// Takes a loaded pack into the list: its index, or -1 (list full, freed).
int vq_lang_add_pack(VqLangPack *pack, const char *path);
/// Loads every "*.vqlang" of a folder (path ending in a separator).
void vq_lang_load_dir(const char *folder);
/// Reads vq_lang_selection.dat at start and makes its language the active
/// one. A file there that cannot be read is logged and never written over
/// this session. 1 when a choice is on file (readable or kept), else 0.
int vq_lang_selection_start(void);
/// Saves the selection of index (0 the game's own text). 0 or -1.
int vq_lang_save_choice(int index);
/// The panel's "Language" setter; 1 taken, 0 refused.
int vq_lang_language_set(int index);
/// Text of the "In use" row.
int vq_lang_active_text(char *buffer, size_t size);
/// Clears the per-pack notes and the missing list (a new active pack).
void vq_lang_notes_reset(void);

/* the first-start picker and "Add a translation" */
void vq_lang_ask_language(void);
void vq_lang_pick_translation(void);

/* text hooks and services */
void vq_lang_hooks_register(void);
void vq_lang_services_publish(void);
void vq_lang_hooks_shutdown(void);

/* the dialogue font */
enum { VQ_FONT_PAGE_BYTES = 32768, VQ_FONT_ROW_BYTES = 128, VQ_FONT_ROWS = 256 };
typedef struct VqLangFont {
    uint8_t original[VQ_FONT_PAGE_BYTES]; /* the page as the game loaded it */
    int captured, extended, cyrillic, metrics_saved;
    uint8_t metrics[241];
    uint8_t widths[241][2];
    int cache_full_reported;
} VqLangFont;
extern VqLangFont g_vq_lang_font;
int vq_lang_on_tim_upload(void *payload, void *user);
void vq_lang_install_widths(void);
void vq_lang_font_shutdown(void);
/// Composes a pack letter against a page into 72 bytes of 4-bit pixels.
void vq_lang_letter_cell(const uint8_t *letter, const uint8_t *page, int pitch, uint8_t *out);
int vq_lang_font_fill(uint8_t *page, int pitch, int rows);
int vq_lang_cyrillic_fill(uint8_t *page, int pitch, int rows);
int vq_lang_letters_fill(const uint8_t *letters, uint32_t count, uint8_t *page, int pitch,
                         int rows);
uint32_t vq_lang_letter_advance(const uint8_t *letter, const uint8_t *advances);
uint8_t vq_lang_letter_metric(const uint8_t *letter, const uint8_t *metrics);

/* the glyph cache */
enum { VQ_CJK_FIRST = 250, VQ_CJK_LAST = 440, VQ_CJK_MAX = 191 };
typedef struct VqLangCacheEntry {
    uint32_t key;
    uint16_t cell;
    uint8_t occupied;
    uint8_t used;
} VqLangCacheEntry;
typedef struct VqLangGlyphCache {
    const VqLangPack *pack;
    const uint8_t *page;
    VqLangCacheEntry entries[VQ_CJK_MAX];
    uint32_t eligible;
    uint32_t victim;
    uint32_t sync_needed;
    uint32_t full;
} VqLangGlyphCache;
extern VqLangGlyphCache g_vq_cjk;
typedef void (*VqCjkSync)(void *user);
typedef int (*VqCjkUpload)(uint32_t cell, const uint8_t *pixels, void *user);
void vq_cjk_reset(VqLangGlyphCache *cache, const VqLangPack *pack, const uint8_t *page);
void vq_cjk_frame(VqLangGlyphCache *cache);
int vq_cjk_resolve(VqLangGlyphCache *cache, uint32_t key, uint32_t *cell, VqCjkSync sync,
                   VqCjkUpload upload, void *user);
/// The cache with the game's GPU (DrawSync and LoadImage).
int vq_lang_cache_place(uint32_t key, uint32_t *cell);

/* names across alphabets */
int vq_lang_name_decode(const VqLangPack *pack, const uint8_t *bytes, int length, uint32_t *cps);
void vq_lang_name_encode(const VqLangPack *pack, const uint32_t *cps, int count, uint8_t *bytes,
                         int length);
int vq_lang_name_same(const uint8_t *a, const uint8_t *b, int length);
int vq_lang_name_paged(const uint8_t *bytes, int length);
int vq_lang_name_find_pack(const VqLangPack *packs, int count, int active, const uint8_t *bytes,
                           int length, uint32_t *cps, int *letters);
int vq_lang_name_save_pack(const VqLangPack *packs, int count, const VqLangPack *active,
                           const uint32_t *cps, int letters, int length);
int vq_lang_on_names_write(void *payload, void *user);
int vq_lang_on_names_read(void *payload, void *user);
int vq_lang_on_names_new_game(void *payload, void *user);
int vq_lang_on_cjk_frame(void *payload, void *user);
void vq_lang_names_shutdown(void);

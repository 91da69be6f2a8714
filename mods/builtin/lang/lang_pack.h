// Translation packs: the "VQLG" text file (versions 1 to 4), the ".vqlang"
// bundle (raw or zip) with its "VQPX" picture patches, and the lookups the
// language mod makes on a loaded pack. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

/// A little-endian u32 of a pack's bytes.
static inline uint32_t vq_lang_u32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

/// Code points of the game's letter codes 0 to 240 (0 = no letter).
extern const uint32_t kVqTextUnicode[241];

/// The pictures of a pack: the validated pictures.bin, owned.
typedef struct VqLangPictures {
    uint8_t *data;
    uint64_t length;
    uint32_t count;
} VqLangPictures;

/// A loaded pack; all zero means empty. Texts are used in place.
typedef struct VqLangPack {
    uint8_t *data; /* the whole text.bin, owned */
    uint64_t length;
    uint32_t entry_count;
    uint32_t entry_offset; /* = header size */
    uint32_t glyph_offset;
    uint32_t glyph_count;
    uint32_t letter_offset;
    uint32_t coded_count;
    uint32_t uncoded_offset;
    uint32_t uncoded_count;
    uint32_t stretch_offset;
    uint32_t stretch_count;
    uint32_t width_offset;
    uint32_t name_offset;
    uint32_t name_count;
    uint32_t *codes; /* 241 code points when the pack has coded letters, owned */
    char code[16];
    char name[32];
    char **utf8; /* one cached UTF-8 string per entry, made on first use */
    VqLangPictures pictures;
} VqLangPack;

enum {
    VQ_LANG_GLYPH_SIZE = 76,
    VQ_LANG_LETTER_SIZE = 80,
    VQ_LANG_MARK_SIZE = 19,
    VQ_LANG_STRETCH_MAX = 96,
    VQ_LANG_RAW_MAX = 64 * 1024 * 1024,
    VQ_LANG_FILE_MAX = 256 * 1024 * 1024,
};

/* ---- text.bin ---- */

/// Validates buffer (malloc'ed, taken in both cases) as a text.bin and fills
/// pack. 0, or -1 with the pack zeroed and the buffer freed.
int vq_lang_pack_parse(VqLangPack *pack, uint8_t *buffer, uint64_t length);
/// Frees everything the pack owns and zeroes it.
void vq_lang_pack_free(VqLangPack *pack);
/// FNV-1a 32 of a string's bytes.
uint32_t vq_lang_hash(const char *string);
/// CRC-32 as in zip and PNG; 0 for length 0.
uint32_t vq_lang_crc32(const uint8_t *bytes, size_t length);
/// Index of a key's entry, or -1.
int vq_lang_entry_index(const VqLangPack *pack, const char *key);
/// The 0xFF-terminated text of a key, or NULL.
const uint8_t *vq_lang_pack_find(const VqLangPack *pack, const char *key);
/// Text kind 4/8/12/16 ("sys", "item", "desc", "misc") or 20 ("battle") at
/// index 0 to 999, or NULL.
const uint8_t *vq_lang_pack_table(const VqLangPack *pack, uint32_t kind, uint32_t index);
/// Length of a dialogue message bank of at most limit bytes, 0 when it is none.
uint32_t vq_lang_bank_size(const uint8_t *bank, uint32_t limit);
/// Message id of the bank with that CRC-32, or NULL.
const uint8_t *vq_lang_pack_page(const VqLangPack *pack, uint32_t crc, uint32_t id);
/// Code points of stretch n and their count, or NULL.
const uint32_t *vq_lang_pack_stretch(const VqLangPack *pack, uint32_t n, uint32_t *count);
/// Code point of name letter code (hi << 8 | lo) - 64000, or 0.
uint32_t vq_lang_pack_name_letter(const VqLangPack *pack, uint32_t code);
/// Advance of glyph n drawn for a code point (12 without a width).
uint32_t vq_lang_pack_glyph_width(const VqLangPack *pack, uint32_t n);
/// Index of the uncoded letter with that code point, or -1.
int vq_lang_pack_extra_index(const VqLangPack *pack, uint32_t code_point);
/// Index of the glyph with that code point, or -1.
int vq_lang_pack_glyph_index(const VqLangPack *pack, uint32_t code_point);
/// 1 when a coded letter has this game code and changes its code point.
int vq_lang_pack_has_letter(const VqLangPack *pack, uint32_t code);
/// 1 for an own-picture letter that keeps the game's code point of its code.
int vq_lang_letter_redraws(const uint8_t *letter);
/// 1 when any text or stretch of the pack uses a game code in [first, last].
int vq_lang_pack_uses_glyphs(const VqLangPack *pack, uint32_t first, uint32_t last);
/// The pack's code table, or kVqTextUnicode.
const uint32_t *vq_lang_pack_codes(const VqLangPack *pack);
/// Record of glyph n / letter n (coded first, then uncoded), or NULL.
const uint8_t *vq_lang_pack_glyph(const VqLangPack *pack, uint32_t n);
const uint8_t *vq_lang_pack_letter(const VqLangPack *pack, uint32_t n);

/* ---- bundles and pictures ---- */

enum {
    VQ_LANG_OK = 0,
    VQ_LANG_UNREADABLE = 1,
    VQ_LANG_NO_ZIP = 2,
    VQ_LANG_BAD_ZIP = 3,
    VQ_LANG_BAD_TEXT = 4,
    VQ_LANG_BAD_PICTURES = 5,
};

/// Text of a bundle error code.
const char *vq_lang_bundle_error(int code);
/// Reads a bundle (regular files only, at most 256 MiB) into pack; the code.
int vq_lang_bundle_load(VqLangPack *pack, const char *path);
/// Reads a bundle held in memory (the caller keeps bytes); the code.
int vq_lang_bundle_parse(VqLangPack *pack, const uint8_t *bytes, uint64_t length);
/// Validates a pictures.bin (taken in both cases): 0, or -1 and an empty view.
int vq_lang_pictures_parse(VqLangPictures *view, uint8_t *buffer, uint64_t length);
/// Patches count sectors read from first into buffer; pieces applied.
uint32_t vq_lang_pictures_apply(const VqLangPictures *view, uint32_t first, uint32_t count,
                                uint8_t *buffer);

/* ---- selection file ---- */

typedef struct VqLangSelection {
    char code[16];
    char name[32];
} VqLangSelection;

/// 1-based index of the pack with the selection's code and name, or 0.
int vq_lang_selection_find(const VqLangSelection *selection, const VqLangPack *packs, int count);
/// 1 when the picker must ask at the first start.
int vq_lang_selection_ask(int loaded, int count, int requested);
/// 0 with the selection from a 52-byte file, else zeros and -1 (no file),
/// -2 (a file there that cannot be read: never to be written over) or -3
/// (a file that is not a selection).
int vq_lang_selection_load(const char *path, VqLangSelection *selection);
/// Writes the selection by the replace-a-file road; 0, or -1 (target kept).
int vq_lang_selection_save(const char *path, const VqLangSelection *selection);

/* ---- texts ---- */

/// The UTF-8 form of a key's text (cached in the pack), or NULL.
const char *vq_lang_text_utf8(VqLangPack *pack, const char *key);
/// Writes UTF-8 as game text (at most size bytes, 0xFF last); the bytes
/// before the 0xFF.
size_t vq_lang_text_encode(const VqLangPack *pack, uint8_t *buffer, size_t size, const char *utf8);
/// Copies a name-entry grid, blanking letters a name cannot hold; the cells
/// blanked, or -1 without an end within size.
int vq_lang_grid_blank(const uint8_t *source, uint8_t *target, size_t size);
/// 1 when a language tag reads right to left.
int vq_lang_code_rtl(const char *code);

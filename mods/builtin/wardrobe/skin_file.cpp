// Skin files: the cache, loading with every offset checked against its file,
// the rooms and meta files, and the animation-row helpers.
#include "mods/builtin/wardrobe/skin_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mods/builtin/wardrobe/costume_pack.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_service.h"
#include "mods/host/previews/vq_skin.h"
#include "mods/builtin/vq_profile_file.h"

#include <vq/bytes_le.h>

using vq::ReadU16;
using vq::ReadU32;

// Slots 0 to s_skin_count - 1 are filled without gaps, so a walk with vq_skin_at can stop at the
// first NULL. Entries are separate heap blocks that do not move, which lets the skin swap hold
// pointers to them.
static VqSkin *s_skins[VQ_SKIN_CACHE_MAX];
static int s_skin_count;

VqSkin *vq_skin_at(int i)
{
    return i >= 0 && i < s_skin_count ? s_skins[i] : nullptr;
}

static void file_free(VqSkinFile *f)
{
    free(f->data);
    *f = VqSkinFile{};
}

// Pointers handed out earlier, to entries or into their files, are invalid after this call.
void vq_skins_forget(void)
{
    for (int i = 0; i < s_skin_count; i++) {
        VqSkin *s = s_skins[i];
        file_free(&s->model);
        file_free(&s->texture);
        for (VqSkinFile &d : s->day)
            file_free(&d);
        file_free(&s->rooms);
        free(s);
        s_skins[i] = nullptr;
    }
    s_skin_count = 0;
}

VqSkin *vq_skin_find(const char *key)
{
    // The length test also makes sure the copy into s->key is not cut; a cut key would never match
    // again and would add a new entry on each call.
    if (key == nullptr || key[0] == '\0' || strlen(key) >= VQ_SKIN_KEY_SIZE) return nullptr;
    // The key becomes part of a path or a pack lookup: the host's rule first.
    if (!vq_skin_name_ok(key[0] == '@' ? key + 1 : key)) return nullptr;
    for (int i = 0; i < s_skin_count; i++)
        if (strcmp(s_skins[i]->key, key) == 0) return s_skins[i];
    // Tested after the search, so a full cache still finds the keys it holds.
    if (s_skin_count >= VQ_SKIN_CACHE_MAX) return nullptr;
    VqSkin *s = static_cast<VqSkin *>(calloc(1, sizeof(VqSkin)));
    if (s == nullptr) return nullptr;
    snprintf(s->key, sizeof s->key, "%s", key);
    // calloc leaves 0, which is a valid gun part, so "none" has to be set by hand.
    s->gun_part = -1;
    s_skins[s_skin_count++] = s;
    return s;
}

// Answers from the cheapest knowledge at hand: the outcome of a full load if one was tried, else
// the remembered probe, else a first look for model.bin. The probe is not repeated, so a file
// added later goes unnoticed.
int vq_skin_available(const char *key)
{
    VqSkin *s = vq_skin_find(key);
    if (s == nullptr) return 0;
    if (s->tried) return s->loaded;
    if (s->probed) return s->present;
    s->probed = 1;
    if (key[0] == '@') {
        s->present = vq_pack_has(key, "model.bin");
        return s->present;
    }
    char relative[128], path[1201];
    snprintf(relative, sizeof relative, "vq_skins/%s/model.bin", key);
    if (vq_mod_path(path, sizeof path, relative) != 0) return 0;
    VqProfileReader r;
    // A missing file is an ordinary "no" and stays silent; only one that is there but cannot be
    // read is logged.
    const int opened = vq_profile_open(&r, path);
    if (opened == VQ_PROFILE_UNREADABLE)
        vq_mod_log("vq_wardrobe", "%s cannot be read (%s): costume not listed", path, r.why);
    s->present = opened == VQ_PROFILE_OPENED;
    vq_profile_close(&r);
    return s->present;
}

// One skin file: more than 8 bytes, at most 4 MiB.
static int read_file(const VqSkin *s, const char *name, VqSkinFile *out)
{
    void *data = nullptr;
    uint32_t size = 0;
    // More than 8 bytes is a promise to the callers, which read a magic, a count or the directory
    // offset from the first 8 bytes without a test of their own.
    if (!vq_read(s->key, name, &data, &size) || size <= 8) {
        free(data);
        return 0;
    }
    out->data = static_cast<uint8_t *>(data);
    out->size = size;
    return 1;
}

// The pack's directory: 13 words at the offset its u32 at byte 4 gives.
static int has_directory(const VqSkinFile *f)
{
    // Added in 64 bits: an offset of 0xFFFFFFF0 plus 52 would wrap to 36 in 32 bits and pass.
    return f->size >= 8 && uint64_t(ReadU32(f->data + 4)) + 52 <= f->size;
}

// List of directory word `word`: count and offset, inside the file.
static int list_inside(const VqSkinFile *f, int word, uint32_t entry, uint32_t *at, uint32_t *count)
{
    // Needs has_directory first, as the word is read unchecked. The top 10 bits are the count, the
    // low 22 the offset: 0x00C00100 means 3 entries at 256, which with 12-byte entries needs a
    // file of at least 292 bytes.
    const uint32_t w = ReadU32(f->data + ReadU32(f->data + 4) + 4 * uint32_t(word));
    *count = w >> 22;
    *at = w & 0x3FFFFF;
    return uint64_t(*at) + uint64_t(*count) * entry <= f->size;
}

int vq_skin_rows(const VqSkinFile *f, uint32_t *at, uint32_t *count)
{
    *at = *count = 0;
    // Go by the result, not the outputs: a list that runs past the file returns 0 but leaves its
    // values in at and count.
    return f->data != nullptr && has_directory(f) && list_inside(f, 4, 12, at, count);
}

// Every row of the row list lies inside the file and measures as a row.
static int rows_inside(const VqSkinFile *f)
{
    uint32_t at = 0, count = 0;
    if (!vq_skin_rows(f, &at, &count)) return 0;
    for (uint32_t i = 0; i < count; i++) {
        // The low 24 bits are the row's offset; the top byte is its row number, which the skin
        // swap reads later without repeating these checks.
        const uint32_t offset = ReadU32(f->data + at + 12 * i + 4) & 0xFFFFFF;
        if (offset >= f->size || vq_row_length(f->data + offset, f->size - offset) == 0) return 0;
    }
    return 1;
}

// The model block and its bounds record; sets *block when they fit.
static int model_block(const VqSkinFile *f, uint8_t **block, uint32_t *bounds)
{
    uint32_t at = 0, count = 0;
    if (!list_inside(f, 3, 12, &at, &count) || count < 1) return 0;
    const uint32_t length = ReadU32(f->data + at) & 0xFFFFFF, offset = ReadU32(f->data + at + 4);
    // offset is compared with the size before the subtraction, which would otherwise wrap. 28
    // bytes is the fixed head read below.
    if (offset >= 0x1000000 || offset > f->size || length > f->size - offset || length < 28)
        return 0;
    const uint8_t *b = f->data + offset;
    if (b[2] == 0) return 0;
    uint64_t sizes = b[2];
    for (uint32_t k = 6; k <= 14; k += 2)
        sizes += ReadU16(b + k);
    // The bounds record follows the 28-byte head and all 12-byte items counted by b[2] and the
    // five u16 values at 6 to 14. Counts adding up to 100 put it at 1228, so the block must be at
    // least 1244 bytes long.
    const uint64_t at_bounds = 28 + 12 * sizes;
    if (at_bounds + 16 > length) return 0;
    *block = f->data + offset;
    *bounds = uint32_t(at_bounds);
    return 1;
}

uint8_t *vq_skin_model_block(const VqSkin *s)
{
    uint8_t *block = nullptr;
    uint32_t bounds = 0;
    // An entry that holds only rooms.bin has no model data and gives NULL here.
    if (s == nullptr || s->model.data == nullptr || !has_directory(&s->model)) return nullptr;
    return model_block(&s->model, &block, &bounds) ? block : nullptr;
}

// One upload of a texture descriptor: its data inside the file, its
// rectangle inside VRAM, at an even offset (as the game uploads it).
static int upload_inside(const VqSkinFile *f, uint64_t offset, uint32_t packed, uint32_t height)
{
    // From the top, packed holds y in 11 bits, x in 11 and the width in 10. A height of 0 means
    // 256: x 640, width 64 and height 0 end at column 704 and take 64 * 256 * 2 = 32768 bytes.
    const uint32_t x = (packed >> 10) & 0x7FF, y = packed >> 21, w = packed & 0x3FF;
    const uint32_t h = height ? height : 256;
    return w > 0 && x + w <= 1024 && y + h <= 512 && (offset & 1) == 0 &&
           offset + uint64_t(w) * h * 2 <= f->size;
}

static int textures_inside(const VqSkinFile *f)
{
    uint32_t at = 0, count = 0;
    if (!list_inside(f, 10, 20, &at, &count)) return 0;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *d = f->data + at + 20 * i;
        const uint32_t first = ReadU32(d + 4), second = ReadU32(d + 12);
        const uint64_t data = first & 0xFFFFFF;
        if (!upload_inside(f, data, ReadU32(d + 8), first >> 24)) return 0;
        // The second image's offset counts from the first image's data, not from the file start; 0
        // means there is no second image.
        if ((second & 0xFFFFFF) != 0 &&
            !upload_inside(f, data + (second & 0xFFFFFF), ReadU32(d + 16), second >> 24))
            return 0;
    }
    return 1;
}

void vq_read_rooms(VqSkin *s)
{
    s->room_count = 0;
    // Rooms already in memory are not read again. A file with a bad magic or count stays in
    // memory, but room_count 0 keeps it out of use.
    if (s->rooms.data == nullptr && !read_file(s, "rooms.bin", &s->rooms)) return;
    const VqSkinFile *r = &s->rooms;
    if (memcmp(r->data, "VQRR", 4) != 0) return;
    const uint32_t count = ReadU32(r->data + 4);
    // Dividing the room left avoids an overflow in count * 12: a 44-byte file allows (44 - 8) / 12
    // = 3 entries. Their offsets are checked only when vq_room_copy picks one.
    if (count <= (r->size - 8) / 12) s->room_count = count;
}

// Returns 0 so that the loader can end with it. Files read so far stay in the entry, with loaded
// still 0.
static int fail(VqSkin *s, const char *file)
{
    vq_log("skin", "%s: %s missing or unreadable, skin not worn", s->key, file);
    return 0;
}

// A skin meets the player model layout. Pack skins were checked when their
// pack was read, but their files are read again here and may have changed
// since. Its rooms.bin and meta.bin keep their own rules: a bad one is
// ignored, not fatal.
static int fits_layout(VqSkin *s)
{
    VqSkinFiles files{};
    files.model = s->model.data;
    files.model_size = s->model.size;
    files.texture = s->texture.data;
    files.texture_size = s->texture.size;
    for (int d = 0; d < 8; d++) {
        files.day[d] = s->day[d].data;
        files.day_size[d] = s->day[d].size;
    }
    char reason[128];
    if (vq_model_check_skin(&files, reason, sizeof reason)) return 1;
    vq_log("skin", "%s: %s, skin not worn", s->key, reason);
    return 0;
}

int vq_skin_load(VqSkin *s)
{
    if (s == nullptr) return 0;
    if (s->tried) return s->loaded;
    // Set before any reading, so a broken skin is read and logged once and later calls just return
    // the outcome.
    s->tried = 1;
    if (!read_file(s, "model.bin", &s->model) || !has_directory(&s->model))
        return fail(s, "model.bin");
    uint8_t *block = nullptr;
    uint32_t bounds = 0;
    if (!model_block(&s->model, &block, &bounds)) return fail(s, "model.bin collision bounds");
    // Every skin collides with the same height word, whatever its bounds say.
    block[bounds + 6] = 63;
    // Together with the byte before it this stores 63, low byte first. model_block has shown that
    // 16 bytes fit at bounds, and only the copy in memory changes.
    block[bounds + 7] = 0;
    if (!rows_inside(&s->model)) return fail(s, "model.bin rows");
    if (!read_file(s, "texture.bin", &s->texture) || !has_directory(&s->texture))
        return fail(s, "texture.bin");
    if (!textures_inside(&s->texture)) return fail(s, "texture.bin images");
    for (int d = 0; d < 8; d++) {
        char name[24];
        snprintf(name, sizeof name, "day%d.bin", d + 1);
        if (!read_file(s, name, &s->day[d]) || !has_directory(&s->day[d])) return fail(s, name);
        if (!rows_inside(&s->day[d])) {
            snprintf(name, sizeof name, "day%d.bin rows", d + 1);
            return fail(s, name);
        }
    }
    if (!fits_layout(s)) return 0;
    vq_read_rooms(s);
    if (s->room_count == 0)
        vq_log("skin", "%s: rooms.bin missing or unreadable (room animations stay Ezu's)", s->key);
    s->gun_part = -1;
    VqSkinFile meta{};
    // meta.bin is optional: a missing file, a wrong magic or a value above 63 leaves the part at
    // -1, and the skin still loads.
    if (read_file(s, "meta.bin", &meta) && memcmp(meta.data, "VQMT", 4) == 0 && meta.data[4] <= 63)
        s->gun_part = meta.data[4];
    file_free(&meta);
    vq_log("skin", "%s loaded: model %u, textures %u, rooms %u", s->key, s->model.size,
           s->texture.size, s->room_count);
    s->loaded = 1;
    return 1;
}

VqSkin *vq_skin_wanted_for(const VqCostume *worn)
{
    if (worn == nullptr || worn->bank != -1 || worn->apply != nullptr ||
        worn->skin_key == nullptr || worn->skin_key[0] == '\0')
        return nullptr;
    VqSkin *s = vq_skin_find(worn->skin_key);
    if (s == nullptr) return nullptr;
    return vq_skin_load(s) ? s : nullptr;
}

VqSkin *vq_wanted(void)
{
    const VqCostumesApi *api = static_cast<const VqCostumesApi *>(vq_service_get("costumes", 1));
    return api != nullptr && api->worn != nullptr ? vq_skin_wanted_for(api->worn()) : nullptr;
}

const VqSkinFile *vq_skin_day(const VqSkin *s, int day)
{
    // s must not be NULL. Days 0 and 9, for example, both give day1.bin.
    return &s->day[day >= 1 && day <= 8 ? day - 1 : 0];
}

uint32_t vq_row_length(const uint8_t *row, uint32_t limit)
{
    if (row == nullptr || limit < 16) return 0;
    const uint32_t mode = row[0] & 3, f = row[1], p = row[2];
    // A block is 4 bytes when its marker is non-zero, else 4 plus its data cut down to a multiple
    // of 4. With p = 10, a wide block takes 24 bytes and a narrow one 12.
    const uint32_t wide = 4 + ((2 * p) & ~3u), narrow = 4 + (p & ~3u);
    uint32_t at = 12;
    // The first three blocks are wide; the others are wide only in mode 2. For f = 1, p = 10, mode
    // 0 and all markers zero, that is 9 blocks: 12 + 3 * 24 + 6 * 12 = 156 bytes.
    const uint32_t blocks = 3 + 3 * f + 3;
    for (uint32_t i = 0; i < blocks; i++) {
        const bool is_wide = i < 3 || mode == 2;
        if (limit - at < 4) return 0;
        const uint32_t marker = is_wide ? ReadU16(row + at) : row[at];
        at += marker != 0 ? 4 : (is_wide ? wide : narrow);
        // Keeps at within limit, so the subtraction at the top of the next pass cannot wrap.
        if (at > limit) return 0;
    }
    return at;
}

uint32_t vq_fnv1a32(const uint8_t *data, uint32_t size)
{
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < size; i++)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

// Finds the replacement by content: the game's row is measured, hashed, and its hash looked up by
// binary search among the 12-byte entries (hash, offset, size). The entries must be sorted by
// rising hash or rows are missed. The result points into s's rooms file.
const uint8_t *vq_room_copy(const VqSkin *s, const uint8_t *row)
{
    if (s == nullptr || row == nullptr) return nullptr;
    const uint32_t length = vq_row_length(row, 65536);
    if (length < 300) return nullptr;
    const uint32_t key = vq_fnv1a32(row, length);
    // An empty list must leave here, because room_count - 1 below would wrap to a huge index.
    if (key == 0 || s->room_count == 0) return nullptr;
    const uint8_t *r = s->rooms.data;
    uint32_t low = 0, high = s->room_count - 1;
    while (low <= high) {
        const uint32_t middle = low + (high - low) / 2;
        const uint8_t *e = r + 8 + 12 * middle;
        const uint32_t k = ReadU32(e);
        if (k == key) {
            const uint32_t offset = ReadU32(e + 4), size = ReadU32(e + 8);
            // Loading checked only the entry count, so the chosen row's range and shape are proved
            // here before its address is handed out.
            if (uint64_t(offset) + size > s->rooms.size || vq_row_length(r + offset, size) == 0)
                return nullptr;
            return r + offset;
        }
        // The indexes are unsigned, so a search that falls below entry 0 stops instead of letting
        // middle - 1 wrap.
        if (k < key)
            low = middle + 1;
        else if (middle == 0)
            break;
        else
            high = middle - 1;
    }
    return nullptr;
}

static int inside(const VqSkinFile *f, const void *p)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    return f->data != nullptr && b >= f->data && b < f->data + f->size;
}

int vq_ours(const VqSkin *s, const void *p)
{
    if (s == nullptr || p == nullptr) return 0;
    // The rooms count only while room_count is set. The skin swap relies on this answer to tell a
    // skin's rows from the game's before it saves or restores a slot.
    if (inside(&s->model, p) || (s->room_count != 0 && inside(&s->rooms, p))) return 1;
    for (const VqSkinFile &d : s->day)
        if (inside(&d, p)) return 1;
    return 0;
}

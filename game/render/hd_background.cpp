// HD background replacement: the scene key, the entry images, the backdrop
// geometry files and their tiles, and the 0xF8 atlas-select command.
#include "game/render/hd_background.h"

#include "game/render/field_background.h"
#include "game/render/gpu_hd_services.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "lumo/lumo_gpu.h"
#include "platform/lumo_regular_file.h"
#include "vq/bytes_le.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The standard 64-bit FNV-1a offset basis and prime; image and geometry file names depend on them.
constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull, kFnvPrime = 0x100000001B3ull;
// A file can hold at most one ordinary record for each of 256 cameras plus 64 front records, hence
// 320. The tile limit is for the whole file, not for a record.
constexpr int kMaxRecords = 320, kMaxTiles = 4096, kMaxFront = 64;
constexpr long kMaxBody = 0x8D00;
// Both bits lie above the largest cell number, 4095, and inside the 24 bits that Render_HdCommand
// passes on, so they share a word with the cell.
constexpr uint32_t kModeUnder = 0x400000, kModeWide = 0x800000;

char s_folder[4096];
// Zero means that no scene is keyed; linking and image loading then do nothing.
uint64_t s_scene_key;
// The block the key was computed from, kept only to compare addresses in
// Render_RefreshHdBackgrounds.
const void *s_keyed_background;
// s_under and s_wide are indexed by camera, with tile_count 0 for an empty place. s_front is
// packed from index 0 and may hold several records of one camera.
HdBackdropRecord s_under[256], s_wide[256], s_front[kMaxFront];
int s_front_count;
bool s_handler_registered;

// Takes the running hash as h, so calls can be chained over separate pieces of data.
uint64_t Fnv(uint64_t h, const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * kFnvPrime;
    return h;
}

// Continues the scene key over the entry index as four little-endian bytes, so the result does not
// depend on the host's byte order.
uint64_t EntryKey(uint32_t n)
{
    const uint8_t index[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    return Fnv(s_scene_key, index, 4);
}

void ReadFolder(void)
{
    const char *env = std::getenv("VQ_HD_BACKGROUNDS");
    std::snprintf(s_folder, sizeof s_folder, "%s", env ? env : "");
}

// Tries the image of `key` as webp, png and bmp; true when one loads.
bool LoadImage(uint64_t key)
{
    for (const char *ext : {"webp", "png", "bmp"}) {
        char path[4096];
        const int n = std::snprintf(path, sizeof path, "%s/%016llx.%s", s_folder,
                                    static_cast<unsigned long long>(key), ext);
        // A path cut short by the buffer would name another file, so that extension is skipped.
        if (n < 0 || n >= int(sizeof path)) continue;
        if (g_GpuHdServices.load_atlas(key, path) == 1) return true;
    }
    return false;
}

// Also takes half-built records, since freeing null does nothing, and leaves the record empty so
// that a second call is harmless.
void FreeRecord(HdBackdropRecord &r)
{
    std::free(r.positions);
    std::free(r.depths);
    std::free(r.edges);
    std::free(r.packets[0]);
    std::free(r.packets[1]);
    r = HdBackdropRecord{};
}

// Tells whether the GPU could still be reading packets that are about to be freed.
bool AnyInUse(void)
{
    for (int i = 0; i < 256; ++i)
        if (s_under[i].tile_count || s_wide[i].tile_count) return true;
    return s_front_count > 0;
}

// A reader of the backdrop file's bytes.
struct Reader {
    const uint8_t *p;
    size_t size, at;
    bool Take(size_t n, const uint8_t **out)
    {
        // at never passes size, so the subtraction cannot wrap, whereas at + n could. A failed
        // take does not move the position, and the returned pointer refers to the file bytes
        // themselves.
        if (size - at < n) return false;
        *out = p + at;
        at += n;
        return true;
    }
    bool U32(uint32_t *v)
    {
        const uint8_t *b;
        if (!Take(4, &b)) return false;
        *v = vq::ReadU32(b);
        return true;
    }
};

// Reads and checks one record into `r`; false on any failure.
bool ReadRecord(Reader &in, bool v2, bool wide, uint32_t *tiles_total, HdBackdropRecord *r,
                bool *front)
{
    // Order in the file: camera, tile count, atlas key low and high, left, right, top, bottom, the
    // front flag in the second version only, then all x, y pairs, and for front records one depth
    // per tile.
    uint32_t camera, n, lo, hi, left, right, top, bottom, flag = 0;
    if (!in.U32(&camera) || camera > 255 || !in.U32(&n) || n < 1) return false;
    // Checked before the sum so that a huge count cannot wrap it (and nothing
    // is allocated for a count the file cannot hold).
    if (n > uint32_t(kMaxTiles) - *tiles_total) return false;
    *tiles_total += n;
    if (!in.U32(&lo) || !in.U32(&hi) || (lo == 0 && hi == 0)) return false;
    if (!in.U32(&left) || !in.U32(&right) || !in.U32(&top) || !in.U32(&bottom)) return false;
    const int32_t l = int32_t(left), rt = int32_t(right), t = int32_t(top), b = int32_t(bottom);
    // Right and bottom are exclusive, and these limits keep every accepted coordinate within
    // int16_t.
    if (l < -2048 || rt > 4096 || rt <= l || t < -2048 || b > 4096 || b <= t) return false;
    if (v2 && (!in.U32(&flag) || flag > 1 || (flag == 1 && !wide))) return false;
    *front = flag == 1;
    r->camera = camera;
    r->atlas = uint64_t(hi) << 32 | lo;
    r->left = l;
    r->right = rt;
    r->positions = static_cast<int16_t(*)[2]>(std::calloc(n, sizeof *r->positions));
    if (*front)
        r->depths = static_cast<uint16_t *>(std::calloc(n, sizeof *r->depths));
    else
        r->edges = static_cast<uint8_t *>(std::calloc(n, 1));
    // One buffer per draw slot, each with 2n packets: the first n for the tiles, the second n for
    // shifted copies of edge tiles.
    for (uint8_t *&packets : r->packets)
        packets = static_cast<uint8_t *>(std::calloc(2 * size_t(n), sizeof(BgSpritePacket)));
    if (!r->positions || !(*front ? (void *)r->depths : (void *)r->edges) || !r->packets[0] ||
        !r->packets[1]) {
        r->tile_count = n; // freed by the caller
        return false;
    }
    r->tile_count = n;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t *xy;
        if (!in.Take(4, &xy)) return false;
        const int x = vq::ReadS16(xy), y = vq::ReadS16(xy + 2);
        if (x < l || x >= rt || y < t || y >= b) return false;
        r->positions[i][0] = int16_t(x);
        r->positions[i][1] = int16_t(y);
    }
    if (*front) {
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t *d;
            if (!in.Take(2, &d)) return false;
            r->depths[i] = vq::ReadU16(d);
            if (r->depths[i] < 1 || r->depths[i] > 4095) return false;
        }
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            const int x = r->positions[i][0], y = r->positions[i][1];
            // Looks for a tile in the same row at exactly the given x. This makes the loop
            // quadratic in n, which the tile limit bounds.
            auto has = [&](int at) {
                for (uint32_t k = 0; k < n; ++k)
                    if (r->positions[k][0] == at && r->positions[k][1] == y) return true;
                return false;
            };
            // Marks tiles beside the picture that have no neighbour towards it. A tile at x -16
            // with none at 0 gets 1, and one at 312 with none at 296 gets 2; LinkTiles then draws
            // a second copy 4 pixels inwards, at -12 or 308.
            r->edges[i] = x < -7 && !has(x + 16) ? 1 : x > 311 && !has(x - 16) ? 2 : 0;
        }
    }
    // Left until the geometry has passed, so a malformed record does not load an atlas.
    if (!LoadImage(r->atlas)) return false;
    auto *p0 = reinterpret_cast<BgSpritePacket *>(r->packets[0]);
    auto *p1 = reinterpret_cast<BgSpritePacket *>(r->packets[1]);
    // Pairs packet i of one draw slot with packet i of the other. The address is that of the
    // colour word, and LinkTiles must name the pair by the same address.
    for (uint32_t i = 0; i < 2 * n; ++i)
        g_GpuHdServices.register_pair(&p0[i].r, &p1[i].r);
    return true;
}

} // namespace

// Returns 1 only when every record passes and the data ends exactly there. On failure the records
// already stored stay in the tables, so the caller has to reset them, as Render_LoadHdBackdrop
// does.
int Render_LoadHdBackdropBytes(HdTable table, const uint8_t *data, size_t size)
{
    if (!data || size < 8) return 0;
    const bool v2 = std::memcmp(data, "VQW2", 4) == 0;
    if (!v2 && std::memcmp(data, "VQW1", 4) != 0) return 0;
    const uint32_t count = vq::ReadU32(data + 4);
    if (count > uint32_t(kMaxRecords)) return 0;
    Reader in = {data, size, 8};
    HdBackdropRecord *tab = table == HD_UNDER ? s_under : s_wide;
    bool seen[256] = {};
    uint32_t tiles = 0;
    for (uint32_t k = 0; k < count; ++k) {
        HdBackdropRecord r{};
        bool front = false;
        const bool ok = ReadRecord(in, v2, table == HD_WIDE, &tiles, &r, &front);
        // A second ordinary record for a camera fails the file, as does a front record too many.
        // The record is not in a table yet, so it is freed here.
        if (!ok || (front && s_front_count >= kMaxFront) || (!front && seen[r.camera])) {
            FreeRecord(r);
            return 0;
        }
        if (front) {
            // The plain struct copy hands the buffers to the table; r must not be freed
            // afterwards.
            s_front[s_front_count++] = r;
        } else {
            seen[r.camera] = true;
            // Releases what an earlier load left for this camera, which would leak otherwise.
            FreeRecord(tab[r.camera]);
            tab[r.camera] = r;
        }
    }
    return in.at == size ? 1 : 0;
}

namespace
{

// Goes over 2n packets: i below n is tile i itself, and i from n on is the shifted copy of tile i
// - n. Both show the same cell c.
void LinkTiles(const HdBackdropRecord &r, int slot, PrimTag *table, uint32_t mode,
               const uint8_t colour[3], const uint8_t *bg)
{
    const uint32_t n = r.tile_count;
    auto *packets = reinterpret_cast<BgSpritePacket *>(r.packets[slot]);
    auto *other = reinterpret_cast<BgSpritePacket *>(r.packets[slot ^ 1]);
    const int ox = vq::ReadS16(bg + BG_SCREEN_OFFSET), oy = vq::ReadS16(bg + BG_SCREEN_OFFSET + 2);
    for (uint32_t i = 0; i < 2 * n; ++i) {
        const uint32_t c = i < n ? i : i - n;
        int shift = 0;
        if (i >= n) {
            // Front records have no edges array, so they never get copies.
            if (!r.edges || !r.edges[c]) continue;
            shift = r.edges[c] == 1 ? 4 : -4;
        }
        // Comes before the culling tests so that pairs of tiles outside the screen are kept up
        // too.
        g_GpuHdServices.ensure_pair(&packets[i].r, &other[i].r);
        const int x = r.positions[c][0] + shift + ox, y = r.positions[c][1] + oy;
        if (x < -128 || x > 432 || y < -16 || y > 240) continue;
        // Tiles without depths all share entry 4095. Front tiles add their depth to the
        // background's base: 1000 + 500 links at 1500, while 1000 + 3200 falls past 4088 and is
        // dropped.
        int index = 4095;
        if (r.depths) {
            index = vq::ReadS16(bg + BG_DEPTH) + r.depths[c];
            if (index < 8 || index > 4088) continue;
        }
        BgSpritePacket &p = packets[i];
        // Clears what the previous use of this slot left, including the old link, before the
        // packet is linked again.
        p = BgSpritePacket{};
        p.tag.length = 7;
        // Cell 5 of a wide backdrop becomes 0xF8800005. This word and the two key words are what
        // Render_HdCommand reads back.
        p.hd_select = mode | 0xF8000000u | c;
        p.hd_key[0] = uint32_t(r.atlas);
        p.hd_key[1] = uint32_t(r.atlas >> 32);
        p.marker = Lumo32BitPacketMarker;
        p.code = 0x7C;
        p.r = colour[0], p.g = colour[1], p.b = colour[2];
        p.x = int16_t(x);
        p.y = int16_t(y);
        AddPrim(&table[index], &p);
    }
}

void LinkBackdrop(int slot, PrimTag *table, HdTable which, uint32_t mode)
{
    const uint8_t *bg = Render_Background();
    if ((slot != 0 && slot != 1) || !s_scene_key || !bg || !table ||
        !g_GpuHdServices.atlases_enabled())
        return;
    const int camera = g_GeomScroll.camera_index;
    const HdBackdropRecord *record = Render_HdBackdrop(which, camera);
    if (!record) return;
    // The backdrop borrows the colour of the camera's first visible entry with sprites, so it
    // follows the tint and fade of the picture it extends. Without such an entry it stays at the
    // neutral 128.
    uint8_t colour[3] = {128, 128, 128};
    for (int n = 0; uint8_t *entry = Render_BackgroundEntry(n); ++n) {
        if (!(vq::ReadU32(entry) & ENTRY_VISIBLE) || entry[ENTRY_CAMERA] != camera ||
            !vq::ReadU16(entry + ENTRY_SPRITES))
            continue;
        if (const BgSpritePacket *p = Render_EntrySprites(entry, slot)) {
            colour[0] = p->r, colour[1] = p->g, colour[2] = p->b;
            break;
        }
    }
    LinkTiles(*record, slot, table, mode, colour, bg);
    // Only the wide table can hold front records, so they are linked in that pass alone.
    if (which != HD_WIDE) return;
    for (int i = 0; i < s_front_count; ++i)
        if (int(s_front[i].camera) == camera) LinkTiles(s_front[i], slot, table, mode, colour, bg);
}

void LoadBackdrops(void)
{
    if (!s_folder[0]) return;
    Render_LoadHdBackdrop(HD_UNDER, "under");
    Render_LoadHdBackdrop(HD_WIDE, "wide");
}

} // namespace

// Chains camera, sprite count, base position, sprite positions and textures of every entry in
// order. It takes the base position instead of the current one, so scrolling does not change the
// key. A change in the order or the fields would give every scene a new key, and existing files
// would no longer be found.
uint64_t Render_ComputeHdKey(const uint8_t *bg)
{
    if (!bg) return 0;
    uint64_t h = kFnvBasis;
    for (uint32_t n = 0; n < vq::ReadU16(bg + BG_ENTRY_COUNT); ++n) {
        const uint8_t *entry = bg + vq::ReadS32(bg + BG_ENTRIES_AT) + ENTRY_BYTES * n;
        const uint16_t count = vq::ReadU16(entry + ENTRY_SPRITES);
        h = Fnv(h, entry + ENTRY_CAMERA, 1);
        h = Fnv(h, entry + ENTRY_SPRITES, 2);
        h = Fnv(h, entry + ENTRY_BASE_POS, 4);
        // The table offsets of an entry without sprites are not followed.
        if (!count) continue;
        // Positions take 4 bytes per sprite and textures 8, so 10 sprites hash 40 and then 80
        // bytes.
        h = Fnv(h, entry + vq::ReadS32(entry + ENTRY_POSITIONS_AT), 4 * size_t(count));
        h = Fnv(h, entry + vq::ReadS32(entry + ENTRY_TEXTURES_AT), 8 * size_t(count));
    }
    return h;
}

uint64_t Render_HdSceneKey(void)
{
    return s_scene_key;
}

void Render_PrepareHdBackgrounds(void)
{
    g_GpuHdServices.reset_interpolation();
    // Saved before the key is cleared, to tell below whether the scene has changed.
    const uint64_t old_key = s_scene_key;
    Render_ResetHdWidescreen();
    ReadFolder();
    const uint8_t *bg = Render_Background();
    s_keyed_background = bg;
    s_scene_key = 0;
    if (!s_handler_registered) {
        Lumo_GpuRegisterCommandHandler(0xF8, Render_HdCommand, nullptr);
        s_handler_registered = true;
    }
    const uint64_t key = Render_ComputeHdKey(bg);
    // Preparing the same scene again keeps its loaded atlases.
    if (key != old_key) g_GpuHdServices.reset_atlases();
    // Must be set before LoadBackdrops, which builds its file names from it.
    s_scene_key = key;
    LoadBackdrops();
    std::fprintf(stderr, "HD background geometry %016llx (%u entries)\n",
                 static_cast<unsigned long long>(key),
                 bg ? unsigned(vq::ReadU16(bg + BG_ENTRY_COUNT)) : 0u);
    std::fflush(stderr);
}

// Returns the key under which the image was loaded, or 0 for none, which callers write as an empty
// select word.
uint64_t Render_LoadEntryImage(uint32_t n)
{
    if (!s_scene_key || !s_folder[0]) return 0;
    const uint64_t key = EntryKey(n);
    return LoadImage(key) ? key : 0;
}

void Render_LoadHdBackdrop(HdTable table, const char *kind)
{
    char path[4096];
    const int len = std::snprintf(path, sizeof path, "%s/%016llx-%s.bin", s_folder,
                                  static_cast<unsigned long long>(s_scene_key), kind);
    if (len < 0 || len >= int(sizeof path)) return;
    FILE *f = lumo_fopen_regular(path, nullptr);
    if (!f) return;
    std::vector<uint8_t> data;
    // Stays -1 when seeking fails, so the size check below rejects the file.
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    // The limit leaves out the 8-byte header, so a whole file may have up to 36104 bytes.
    if (size < 8 || size - 8 > kMaxBody || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return;
    }
    data.resize(size_t(size));
    const bool read = std::fread(data.data(), 1, data.size(), f) == data.size();
    std::fclose(f);
    if (read && Render_LoadHdBackdropBytes(table, data.data(), data.size())) return;
    // A rejected file may have filled part of the tables, so everything goes, including an
    // underlay that loaded correctly before a bad wide file.
    Render_ResetHdWidescreen();
    g_GpuHdServices.reset_atlases();
    std::fprintf(stderr, "Ignoring incomplete HD %s geometry %016llx\n", kind,
                 static_cast<unsigned long long>(s_scene_key));
    std::fflush(stderr);
}

int Render_ResetHdWidescreen(void)
{
    // An ordering table may still point into these packets, so drawing has to finish before they
    // are freed. The wait is skipped when no record is in use.
    if (AnyInUse()) DrawSync(0);
    for (int i = 0; i < 256; ++i) {
        FreeRecord(s_under[i]);
        FreeRecord(s_wide[i]);
    }
    for (HdBackdropRecord &r : s_front)
        FreeRecord(r);
    s_front_count = 0;
    return 0;
}

// The pointer stays valid only until the next reset or until a load replaces this camera's record.
const HdBackdropRecord *Render_HdBackdrop(HdTable table, int camera)
{
    if (camera < 0 || camera > 255) return nullptr;
    const HdBackdropRecord &r = (table == HD_UNDER ? s_under : s_wide)[camera];
    return r.tile_count ? &r : nullptr;
}

int Render_HdFrontCount(void)
{
    return s_front_count;
}

void Render_LinkHdUnderlayBackdrop(int slot, PrimTag *table)
{
    LinkBackdrop(slot, table, HD_UNDER, kModeUnder);
}

void Render_LinkHdWidescreenBackdrop(int slot, PrimTag *table)
{
    LinkBackdrop(slot, table, HD_WIDE, kModeWide);
}

// Gives the bounds as stored in the file, without the screen offset. When it returns 0, the
// outputs are left as they were.
int Render_GetHdWidescreenPicture(int *left, int *right)
{
    const HdBackdropRecord *r = Render_HdBackdrop(HD_WIDE, g_GeomScroll.camera_index);
    if (!r) return 0;
    *left = r->left;
    *right = r->right;
    return 1;
}

// Returns the number of words used, or -1 when fewer than three remain. The mask removes the 0xF8
// command byte and keeps the mode bits and cell: 0xF8800005 selects 0x800005.
int Render_HdCommand(const uint64_t *words, int remaining, void *)
{
    if (remaining < 3) return -1;
    const uint64_t key = uint64_t(uint32_t(words[2])) << 32 | uint32_t(words[1]);
    g_GpuHdServices.select_atlas(key, uint32_t(words[0]) & 0xFFFFFF);
    return 3;
}

void Render_RefreshHdBackgrounds(void)
{
    const uint8_t *bg = Render_Background();
    // A different block means that the key belongs to another scene, whose entries would not match
    // the images.
    if (!s_scene_key || !bg || bg != s_keyed_background) return;
    // Needed even without backdrops, when the reset below would not wait: the loop rewrites entry
    // packets the GPU may be reading.
    DrawSync(0);
    Render_ResetHdWidescreen();
    g_GpuHdServices.reset_atlases();
    ReadFolder();
    LoadBackdrops();
    for (int n = 0; uint8_t *entry = Render_BackgroundEntry(n); ++n) {
        BgSpritePacket *slot0 = Render_EntrySprites(entry, 0);
        if (!slot0) continue;
        const uint64_t key = Render_LoadEntryImage(uint32_t(n));
        const uint32_t count = vq::ReadU16(entry + ENTRY_SPRITES);
        // Runs through both draw slots in one pass, as slot 1's packets follow slot 0's directly.
        // With 3 sprites, i = 4 is sprite 1 of slot 1 and gets cell 1. A count of 0 skips the
        // loop, so the remainder never divides by zero.
        for (uint32_t i = 0; i < 2 * count; ++i) {
            slot0[i].hd_select = key ? 0xF8000000u | (i % count) : 0;
            slot0[i].hd_key[0] = uint32_t(key);
            slot0[i].hd_key[1] = uint32_t(key >> 32);
        }
    }
}

// Fills the fields in stages and returns early, so what does not apply stays zero. folder points
// to the static buffer and is not a copy.
void Render_GetBackgroundInfo(BackgroundInfo *info)
{
    if (!info) return;
    *info = BackgroundInfo{};
    info->scene_key = s_scene_key;
    info->atlases_enabled = g_GpuHdServices.atlases_enabled() ? 1 : 0;
    info->folder = s_folder;
    const uint8_t *bg = Render_Background();
    if (!bg) return;
    const int camera = g_GeomScroll.camera_index;
    info->camera_index = uint32_t(camera);
    info->screen_offset[0] = vq::ReadS16(bg + BG_SCREEN_OFFSET);
    info->screen_offset[1] = vq::ReadS16(bg + BG_SCREEN_OFFSET + 2);
    info->entry_count = vq::ReadU16(bg + BG_ENTRY_COUNT);
    if (const HdBackdropRecord *wide = Render_HdBackdrop(HD_WIDE, camera))
        info->wide_atlas = wide->atlas;
    if (!s_scene_key) return;
    for (int n = 0; uint8_t *entry = Render_BackgroundEntry(n); ++n) {
        // Stops after 16 keys. The keys are computed, not looked up, so one is listed even when no
        // image was loaded for it.
        if (info->key_count == 16) break;
        if ((vq::ReadU32(entry) & ENTRY_VISIBLE) && entry[ENTRY_CAMERA] == camera)
            info->image_keys[info->key_count++] = EntryKey(uint32_t(n));
    }
}

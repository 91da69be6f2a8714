// Loading the room of a scene: its three parts, the check of its native
// modules, background geometry and task block, and the publication of its
// tables, step sounds, sound set and sound banks.
#include "game/runtime/loading/archive.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_threads.h"
#include "game/sound/sound_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vq/bytes_le.h>

uint32_t g_RoomPackBytes;

namespace
{

constexpr uint32_t kGeometryHeader = 60;
constexpr uint32_t kGeometryEntry = 56, kGeometryRecord = 16, kGeometryItem = 52;
constexpr uint32_t kGeometrySlot = 64, kGeometryCopied = 48;

uint8_t *s_geometry; // the owned copy of the last room accepted

// Bad index bytes of a geometry block counted along each parity run.
uint32_t s_bad_indices[WORK_ROOM_PACK];

// The native tables of a room's modules, resolved before any is installed.
const void *s_resolved[1024];

uint32_t Low24(uint32_t v)
{
    return v & 0xFFFFFF;
}

// A table of the room pack: entry count and offset (0 entries when it does
// not fit the pack).
uint32_t Table(const LoadedPack &pack, int word, uint32_t entry_size, const uint8_t **entries)
{
    uint32_t offset = 0;
    const uint32_t count = Asset_PackTable(&pack, word, entry_size, &offset);
    *entries = pack.data + offset;
    return count;
}

// Reads `sectors` sectors at archive sector `first` into `area`; 1 or -1.
int ReadPart(uint32_t first, uint32_t sectors, uint8_t *area)
{
    if (sectors == 0) return 1;
    return CdRom_ReadSectorsFromLba(g_GameState.archive_lba + first, area, sectors);
}

int Poll(uint32_t sectors)
{
    return sectors == 0 ? 0 : CdRom_PollReady();
}

bool TableFits(uint32_t offset, uint32_t count, uint32_t entry_size, uint32_t length)
{
    return (offset & 3) == 0 && offset <= length &&
           uint64_t(count) * entry_size <= uint64_t(length - offset);
}

// An entry's array: `count` items of `item` bytes at `at`, inside and on a word.
bool ArrayFits(int64_t at, uint32_t count, uint32_t item, uint32_t length)
{
    return at >= 0 && (at & 3) == 0 && at + int64_t(count) * item <= int64_t(length);
}

// Every record's indices (one byte every two bytes) lie in the block and
// name an entry. The bad indices are counted once per parity run, so each
// record costs the same whatever its index count.
bool RecordsFit(const uint8_t *block, uint32_t length, uint32_t records, uint32_t record_at,
                uint32_t entries)
{
    if (records == 0) return true;
    if (length > WORK_ROOM_PACK) return false;
    uint32_t *bad = s_bad_indices;
    for (uint32_t i = 0; i < length; ++i)
        bad[i] = (block[i] >= entries ? 1u : 0u) + (i >= 2 ? bad[i - 2] : 0u);
    for (uint32_t r = 0; r < records; ++r) {
        const uint8_t *record = block + record_at + kGeometryRecord * r;
        const uint32_t value = vq::ReadU32(record);
        const int64_t n = value <= 256 ? 1 : int64_t(value >> 8);
        const int64_t at = int64_t(record_at) + kGeometryRecord * r + vq::ReadS32(record + 12);
        // Scripts write into frame lists: one inside the header could rewrite its offsets.
        if (at < kGeometryHeader || at + 2 * (n - 1) >= int64_t(length)) return false;
        const int64_t last = at + 2 * (n - 1);
        const uint32_t count = bad[last] - (at >= 2 ? bad[at - 2] : 0u);
        if (count != 0) return false;
    }
    return true;
}

bool GeometryValid(const uint8_t *block, uint32_t size)
{
    if (size < kGeometryHeader) return false;
    const uint32_t length = vq::ReadU32(block);
    if (length < kGeometryHeader || length > size) return false;
    const uint32_t records = vq::ReadU16(block + 4), entries = vq::ReadU16(block + 6);
    const uint32_t items = vq::ReadU16(block + 10);
    const uint32_t record_at = vq::ReadU32(block + 16), entry_at = vq::ReadU32(block + 20);
    const uint32_t item_at = vq::ReadU32(block + 28);
    // Scripts change records and entries in place, so no table may overlap the header.
    if (items == 0 || item_at < kGeometryHeader) return false;
    if ((records && record_at < kGeometryHeader) || (entries && entry_at < kGeometryHeader))
        return false;
    if (!TableFits(record_at, records, kGeometryRecord, length) ||
        !TableFits(entry_at, entries, kGeometryEntry, length) ||
        !TableFits(item_at, items, kGeometryItem, length))
        return false;
    for (uint32_t e = 0; e < entries; ++e) {
        const uint32_t at = entry_at + kGeometryEntry * e;
        const uint32_t count = vq::ReadU16(block + at + 38);
        if (!ArrayFits(int64_t(at) + vq::ReadS32(block + at + 40), count, 4, length) ||
            !ArrayFits(int64_t(at) + vq::ReadS32(block + at + 44), count, 8, length))
            return false;
    }
    return RecordsFit(block, length, records, record_at, entries);
}

void Fail(const char *format, int map)
{
    std::fprintf(stderr, format, map);
    std::fflush(stderr);
}

// Word 3 (models, by slot) and word 4 (action animations, by type and
// action) into the room pointers. Entries whose data would lie outside the
// pack, or whose slot is past the table, are left out.
void PublishTables(const LoadedPack &pack)
{
    GameState &g = g_GameState;
    constexpr uint32_t kSlots = sizeof g.room_block_ptrs / sizeof g.room_block_ptrs[0];
    const uint8_t *e;
    uint32_t n = Table(pack, ROOM_WORD_MODELS, 12, &e);
    for (uint32_t i = 0; i < n; ++i, e += 12) {
        const uint32_t word = vq::ReadU32(e + 4), at = Low24(word), slot = word >> 24;
        if (at >= pack.size) continue;
        if (slot < 10 &&
            g_GameAreas.Render_ModelBytes(pack.data + at, uint32_t(pack.size - at)) == 0)
            continue;
        g.room_block_ptrs[slot] = const_cast<uint8_t *>(pack.data + at);
    }
    n = Table(pack, ROOM_WORD_ACTIONS, 12, &e);
    for (uint32_t i = 0; i < n; ++i, e += 12) {
        const uint32_t word = vq::ReadU32(e + 4), at = Low24(word);
        const uint32_t slot = 10 + 48 * uint32_t(e[11]) + (word >> 24);
        // A clip whose channels would run past the pack is left out.
        if (slot >= kSlots || at >= pack.size ||
            g_GameAreas.Anim_ClipBytes(pack.data + at, uint32_t(pack.size - at)) == 0)
            continue;
        g.room_block_ptrs[slot] = const_cast<uint8_t *>(pack.data + at);
    }
    n = Table(pack, ROOM_WORD_COLLISION, 12, &e);
    if (n > 0 && Low24(vq::ReadU32(e + 4)) < pack.size) {
        g.room_collision_data = const_cast<uint8_t *>(pack.data + Low24(vq::ReadU32(e + 4)));
        g.room_collision_size = uint32_t(pack.size - Low24(vq::ReadU32(e + 4)));
    }
    n = Table(pack, ROOM_WORD_MESSAGES, 8, &e);
    for (uint32_t i = 0; i < n; ++i, e += 8) {
        const uint32_t word = vq::ReadU32(e + 4), at = Low24(word), index = word >> 24;
        if (index < 2 && at < pack.size)
            g.message_blocks[index] = const_cast<uint8_t *>(pack.data + at);
    }
}

void PublishSounds(const LoadedPack &pack)
{
    GameState &g = g_GameState;
    const uint8_t *e;
    uint32_t n = Table(pack, ROOM_WORD_STEP_SOUNDS, 12, &e);
    for (uint32_t i = 0; i < n; ++i, e += 12) {
        if (!(e[3] & 0x20)) continue;
        const int16_t value = vq::ReadS16(e + 10);
        const uint32_t index = 4 * uint32_t(value & 1) + e[7];
        if (index >= 8) continue; // one table holds 8 values
        // Four u16 per record; the first table is records 0-1, the second 2-3.
        vq::WriteU16(&g.step_sound_records[index / 4][2 * (index % 4)], uint16_t(value));
        vq::WriteU16(&g.step_sound_records[2 + index / 4][2 * (index % 4)], uint16_t(value));
    }
    n = Table(pack, ROOM_WORD_SOUND_SETS, 12, &e);
    for (uint32_t i = 0; i < n; ++i, e += 12) {
        if (!(e[3] & 0x10)) continue;
        const uint32_t at = Low24(vq::ReadU32(e + 4));
        if (at >= pack.size) continue;
        g.sound_set_a = e[10];
        g.sound_set_b = e[8];
        g.common_pack_tables[2] = const_cast<uint8_t *>(pack.data + at);
    }

    // Sound banks: a key already held needs no load.
    n = Table(pack, ROOM_WORD_SOUND_BANKS, 8, &e);
    uint8_t &key_a = g.loader_states[LOADER_SOUND_KEY_A];
    uint8_t &key_b = g.loader_states[LOADER_SOUND_KEY_B];
    if (n == 0) {
        key_a = key_b = 0;
        g.scene_sound_key = -1;
        return;
    }
    bool used_a = false, used_b = false, used_scene = false;
    bool load_a = false, load_b = false, load_scene = false;
    for (uint32_t i = 0; i < n; ++i, e += 8) {
        if (e[3] & 0x10) continue;
        const uint16_t key = vq::ReadU16(e + 4);
        const int16_t kind = vq::ReadS16(e + 6);
        if (e[3] & 0x20) {
            if (kind != 0 && kind != 1) continue;
            uint8_t &held = kind == 0 ? key_a : key_b;
            (kind == 0 ? used_a : used_b) = true;
            if (held != uint8_t(key)) {
                held = uint8_t(key);
                (kind == 0 ? load_a : load_b) = true;
            }
        } else {
            used_scene = true;
            if (g.scene_sound_key != int16_t(key)) {
                g.scene_sound_key = int16_t(key);
                load_scene = true;
            }
        }
    }
    uint8_t *scratch = g.work_areas.scratch;
    if (load_a && key_a != 0) CdRom_ReadAssetSectors(2, key_a, 0, scratch, 33, 1);
    if (!used_a) key_a = 0;
    if (load_b && key_b != 0) CdRom_ReadAssetSectors(2, key_b, 1, scratch, 33, 1);
    if (!used_b) key_b = 0;
    if (load_scene && g.scene_sound_key != -1)
        CdRom_ReadAssetSectors(1, g.scene_sound_key, 0, scratch, 33, 1);
    if (!used_scene) g.scene_sound_key = -1;
}

} // namespace

uint8_t *Scene_CopyGeometry(const uint8_t *block, uint32_t size, uint32_t *copy_size,
                            uint32_t *slots_offset)
{
    if (!block || !GeometryValid(block, size)) return nullptr;
    const uint32_t length = vq::ReadU32(block);
    const uint32_t entries = vq::ReadU16(block + 6), entry_at = vq::ReadU32(block + 20);
    const uint32_t slots = (length + 7) & ~7u;
    const uint64_t total = uint64_t(slots) + uint64_t(kGeometrySlot) * entries;
    if (total >= (1u << 31)) return nullptr;
    auto *copy = static_cast<uint8_t *>(std::calloc(1, size_t(total)));
    if (!copy) return nullptr;
    std::memcpy(copy, block, length);
    vq::WriteU32(copy, uint32_t(total));
    vq::WriteU32(copy + 20, slots);
    for (uint32_t e = 0; e < entries; ++e) {
        const uint32_t from = entry_at + kGeometryEntry * e, to = slots + kGeometrySlot * e;
        std::memcpy(copy + to, block + from, kGeometryCopied);
        // The arrays stay where they were in the copied block.
        for (uint32_t field : {40u, 44u}) {
            const int64_t target = int64_t(from) + vq::ReadS32(block + from + field);
            vq::WriteU32(copy + to + field, uint32_t(int32_t(target - int64_t(to))));
        }
    }
    *copy_size = uint32_t(total);
    *slots_offset = slots;
    return copy;
}

const uint8_t *Scene_RoomGeometry(void)
{
    return s_geometry;
}

int Scene_LoadRoom(uint32_t token)
{
    GameState &g = g_GameState;
    char text[7];
    Text_EncodeBase32(text, token);
    const int map = Text_ParseMapNumber(text);
    if (map < 1 || map > 450) return -1;
    const RoomSectorEntry &room = g_RoomSectorTable[map - 1];
    const uint32_t part1 = room.counts & 0xFF, part2 = (room.counts >> 8) & 0xFFF;
    const uint32_t part3 = room.counts >> 20;
    if (part3 == 0 ||
        uint64_t(g.archive_lba) + room.first_sector + part1 + part2 + part3 > UINT32_MAX)
        return -1;
    // A part larger than its area is refused before anything is read.
    GameWorkAreas &w = g.work_areas;
    if (!w.scratch || !w.room_background || !w.room_pack || part1 * 2048 > WORK_SCRATCH ||
        uint64_t(part2) * 2048 > WORK_ROOM_BACKGROUND || part3 * 2048 > WORK_ROOM_PACK)
        return -1;

    const uint32_t first = room.first_sector;
    if (ReadPart(first, part1, w.scratch) != 1 || Poll(part1) != 0) return -1;
    const LoadedPack textures = {w.scratch, part1 * 2048};
    const int read2 = ReadPart(first + part1, part2, w.room_background);
    if (part1) Asset_LoadPackTextures(&textures);
    if (read2 != 1 || Poll(part2) != 0) return -1;
    const LoadedPack background = {w.room_background, part2 * 2048};
    const int read3 = ReadPart(first + part1 + part2, part3, w.room_pack);
    if (part2) Asset_LoadPackTextures(&background);
    if (read3 != 1 || Poll(part3) != 0) return -1;
    g_RoomPackBytes = part3 * 2048;
    return Scene_InstallRoomPack(map);
}

int Scene_InstallRoomPack(int map)
{
    GameState &g = g_GameState;
    GameWorkAreas &w = g.work_areas;
    const LoadedPack pack = {w.room_pack, g_RoomPackBytes};

    // Every native module must be known before any is installed.
    const uint8_t *modules;
    const uint32_t module_count = Table(pack, ROOM_WORD_MODULES, 12, &modules);
    const void **resolved = s_resolved;
    for (uint32_t i = 0; i < module_count; ++i) {
        const uint8_t *d = modules + 12 * i;
        resolved[i] = g_GameAreas.SceneRoom_ResolveScriptDescriptor(map, d[7], vq::ReadU32(d + 8));
        if (!resolved[i]) {
            std::fprintf(stderr,
                         "Scene_LoadRoom: native descriptor missing for M%03d slot %u (console "
                         "%08x)\n",
                         map, unsigned(d[7]), vq::ReadU32(d + 8));
            std::fflush(stderr);
            return -2;
        }
    }

    const uint8_t *e;
    uint8_t *geometry = nullptr;
    uint32_t geometry_size = 0, geometry_slots = 0;
    if (Table(pack, ROOM_WORD_GEOMETRY, 12, &e) > 0) {
        const uint32_t size = Low24(vq::ReadU32(e)), at = Low24(vq::ReadU32(e + 4));
        if (uint64_t(at) + size <= pack.size)
            geometry = Scene_CopyGeometry(pack.data + at, size, &geometry_size, &geometry_slots);
    }
    if (!geometry) {
        Fail("Scene_LoadRoom: invalid native geometry for M%03d\n", map);
        return -3;
    }

    ScriptBlockTable *scripts = nullptr;
    if (Table(pack, ROOM_WORD_TASK, 12, &e) > 0) {
        // The entry itself must be aligned and whole; its data only inside the pack.
        const uint64_t entry = uint64_t(e - pack.data);
        const uint32_t size = Low24(vq::ReadU32(e)), at = Low24(vq::ReadU32(e + 4));
        if ((entry & 3) == 0 && entry + 12 <= pack.size && uint64_t(at) + size <= pack.size)
            scripts = Script_RelocBlock(w.room_pack + at, size);
    }
    if (!scripts) {
        std::free(geometry);
        Fail("Scene_LoadRoom: invalid task block for M%03d\n", map);
        return -3;
    }

    // The tables above were found, so the directory lies inside the pack.
    const uint32_t header = vq::ReadU32(pack.data + vq::ReadU32(pack.data + 4));
    g.requested_entity_bank = uint8_t(header >> 8);
    g.room_type = uint8_t(header >> 24);
    PublishTables(pack);
    g.room_script_block = scripts;
    std::free(s_geometry);
    s_geometry = geometry;
    g.field_background = geometry;
    g.geometry_length = geometry_size;
    g.geometry_prims_offset = geometry_slots;

    g_GameAreas.SceneRoom_ResetRoomOverlayState(map);
    for (uint32_t i = 0; i < module_count; ++i)
        g_GameAreas.SceneRoom_InstallAndResetScriptDescriptor(map, modules[12 * i + 7],
                                                              resolved[i]);
    PublishSounds(pack);
    return 0;
}

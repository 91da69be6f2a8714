// Start-up data, common packs, per-scene reset and the streamed texture page.
#include "game/runtime/loading/scene_load.h"

#include "game/runtime/loading/archive.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/loading/resident.h"
#include "game/sound/anim_sound_triggers.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_setup.h"
#include "lumo/kernel.h"
#include "lumo/lumo_log.h"

#include <algorithm>
#include <cstring>
#include <vq/bytes_le.h>

namespace
{

bool SectorsIn(int entry, int low, int high)
{
    const int n = Archive_EntrySectors(entry);
    return n >= low && n <= high;
}

// The keyed image list of the common texture pack: u32 length, rectangle, pixels; 0 ends it.
int UploadImageList(const LoadedPack *pack)
{
    const uint8_t *list = Asset_FindTable08ByU32Key(pack, KEY_FONT_IMAGE_LIST);
    if (!list) return 0;
    const uint8_t *end = pack->data + pack->size;
    for (const uint8_t *item = list; end - item >= 4;) {
        const uint32_t length = vq::ReadU32(item);
        if (length == 0) return 0;
        if (length < 12 || (length & 1) || length > size_t(end - item)) return -1;
        Rect r;
        std::memcpy(&r, item + 4, sizeof r);
        if (r.x < 0 || r.y < 0 || r.w <= 0 || r.h <= 0 || r.x + r.w > 1024 || r.y + r.h > 512 ||
            uint32_t(r.w) * uint32_t(r.h) * 2 > length - 12)
            return -1;
        LoadImage(&r, reinterpret_cast<const uint16_t *>(item + 12));
        item += (length + 3) & ~3u;
    }
    return -1;
}

// One common-pack read, repeated a bounded number of times; the bytes read or -1.
long ReadCommon(int entry, uint8_t *area, size_t capacity)
{
    return Archive_ReadEntry(entry, area, capacity, ARCHIVE_READ_TRIES);
}

int ProcessTexturePack(int entry, uint8_t *area, size_t capacity)
{
    const long got = ReadCommon(entry, area, capacity);
    if (got < 0) return -1;
    const LoadedPack pack = {area, size_t(got)};
    return Asset_LoadPackTextures(&pack);
}

int ProcessTim(int entry, uint8_t *area)
{
    const long got = ReadCommon(entry, area, WORK_IMAGE_AREA);
    if (got < 0 || Asset_CheckTim(area, size_t(got)) < 0) return -1;
    Asset_LoadTimImage(area);
    return 0;
}

// The uploader trusts a sample block's header for the size of its records and
// sample data; a block that claims more than its entry holds would send bytes
// from past the read, so it is refused here. A bad magic or instrument range is
// left to the uploader, which refuses those itself.
bool SampleBlockFits(const uint8_t *block, size_t size)
{
    if (size < ORVO_BANK_HEADER_SIZE) return false;
    const uint32_t first = vq::ReadU32(block + 24);
    const uint32_t end = vq::ReadU32(block + 28) == 0 ? ORVO_INSTRUMENTS : vq::ReadU32(block + 28);
    if (first > end || end > ORVO_INSTRUMENTS) return true;
    const uint64_t need = ORVO_BANK_HEADER_SIZE + uint64_t(end - first) * ORVO_INSTRUMENT_SIZE +
                          vq::ReadU32(block + 20);
    return need <= size;
}

// A line model reaches its points, the tables behind them and its attribute
// entries through counts and offsets in its header: all must lie inside
// `size` bytes, as the line drawer trusts them.
bool LineModelFits(const uint8_t *m, uint32_t size)
{
    enum { kPointsAt = 28 };
    if (size < kPointsAt) return false;
    const uint64_t points = m[1];
    uint64_t end = kPointsAt + 8 * points + 4 * (m[8] + m[9]) + 4 * m[10] + 4 * m[11] +
                   8 * (m[12] + m[13] + m[14] + m[15]) + 4 * m[16] + 2 * (m[17] + m[18]) +
                   2 * m[19];
    // Every point names a 4-byte attribute entry.
    int last_attribute = -1;
    for (uint64_t i = 0; i < points && kPointsAt + 8 * i + 8 <= size; ++i)
        last_attribute = std::max<int>(last_attribute, m[kPointsAt + 8 * i + 6]);
    if (points)
        end = std::max<uint64_t>(end, 4 * uint64_t(vq::ReadU16(m + 6)) + 4 * (last_attribute + 1));
    return end <= size;
}

} // namespace

int Scene_LoadSceneData(void)
{
    GameState &g = g_GameState;
    uint8_t *scratch = g.work_areas.scratch;
    if (!scratch || !g.common_sound_pack) return -10;
    if (!SectorsIn(2, 1, 16) || !SectorsIn(3, 34, 64) || !SectorsIn(6, 1, 64) ||
        !SectorsIn(7, 3, 64))
        return -10;
    Rect all = {0, 0, 1023, 511};
    ClearImage(&all, 0, 0, 1);
    g.startup_tables[0] = g.startup_tables[1] = nullptr;
    g.startup_block = nullptr;
    g.range_ring_model = nullptr;

    long got = Archive_ReadEntry(2, g_ResidentDataPack, sizeof g_ResidentDataPack, 1);
    if (got < 0) return got == -1 ? -1 : -2;
    if (Resident_Validate(size_t(got)) < 0) return -2;

    got = Archive_ReadEntry(3, scratch, WORK_SCRATCH, 1);
    if (got == -1) return -3;
    g_GameAreas.Menu_FullInit();
    if (got < 0) return -4;
    std::memcpy(g_StartupResourceBlob, scratch, sizeof g_StartupResourceBlob);
    const LoadedPack startup = {g_StartupResourceBlob, sizeof g_StartupResourceBlob};
    g.startup_block = g_StartupResourceBlob;
    const uint32_t keys[2] = {KEY_STARTUP_TABLE_A, KEY_STARTUP_TABLE_B};
    for (int i = 0; i < 2; ++i) {
        // The effect images go to VRAM whole: a shorter entry is left out
        // rather than sending the bytes behind it.
        uint32_t size = 0;
        const uint8_t *image = Asset_FindKeyedEntry(&startup, keys[i], &size);
        if (image && size < STARTUP_EFFECT_IMAGE_BYTES) {
            LUMO_LOGW("start-up block: effect image %d holds %u bytes, %u needed; left out", i,
                      size, unsigned(STARTUP_EFFECT_IMAGE_BYTES));
            image = nullptr;
        }
        g.startup_tables[i] = const_cast<uint8_t *>(image);
    }
    uint32_t ring_bytes = 0;
    const uint8_t *ring = Asset_FindKeyedEntry(&startup, KEY_RANGE_RING_MODEL, &ring_bytes);
    if (ring && !LineModelFits(ring, ring_bytes)) {
        LUMO_LOGW("start-up block: the range ring model does not fit its %u bytes; left out",
                  ring_bytes);
        ring = nullptr;
    }
    g.range_ring_model = const_cast<uint8_t *>(ring);

    got = Archive_ReadEntry(6, scratch, WORK_SCRATCH, 1);
    if (got < 0) return got == -1 ? -5 : -6;
    // Waits for the transfer: the scratch area is read into again next.
    if (!SampleBlockFits(scratch, size_t(got)) || Spu_UploadSampleBlockBlocking(scratch, 1) < 0)
        return -9;

    got = Archive_ReadEntry(7, scratch, WORK_SCRATCH, 1);
    if (got < 0) return got == -1 ? -7 : -8;
    std::memcpy(g.common_sound_pack, scratch, WORK_MUSIC_BUFFER);
    return 0;
}

int Scene_LoadFieldBg(void)
{
    GameState &g = g_GameState;
    if (!(g.flags & GAME_FLAG_LOAD_COMMON)) return 0;
    GameWorkAreas &w = g.work_areas;
    // Common texture pack into ordering-table buffer 0, used as scratch.
    uint8_t *ot = reinterpret_cast<uint8_t *>(w.ordering_tables[0]);
    const long got = ReadCommon(9, ot, sizeof(PrimTag) * WORK_OT_ENTRIES);
    if (got < 0) return -1;
    const LoadedPack textures = {ot, size_t(got)};
    if (Asset_LoadPackTextures(&textures) < 0) return -1;
    // The pack brings the dialogue font's second image (button icons and the
    // choice cursor) to its fixed place.
    g_GameAreas.Render_UpdateFieldFontWords();
    if (UploadImageList(&textures) < 0) return -1;
    // Interface images.
    if (ProcessTim(10, w.image_areas[0]) < 0) return -2;
    // The first is the dialogue font: its places name the font pages.
    const Rect *font = Asset_GetTimImageRect(w.image_areas[0]);
    const Rect *font_clut = Asset_GetTimClutRect(w.image_areas[0]);
    if (font_clut)
        g_GameAreas.Render_SetDialogueFontImage(font->x, font->y, font_clut->x, font_clut->y);
    if (ProcessTim(11, w.image_areas[1]) < 0) return -3;
    g_GameAreas.Battle_DrawHPBar();
    // Common pack and its tables.
    const long common = ReadCommon(12, w.common_pack, WORK_COMMON_PACK);
    if (common < 0) return -4;
    const LoadedPack pack = {w.common_pack, size_t(common)};
    const uint32_t keys[3] = {KEY_OVERLAY_MODEL, KEY_BATTLE_ANIMATIONS, KEY_SOUND_SETS};
    for (int i = 0; i < 3; ++i)
        g.common_pack_tables[i] = const_cast<uint8_t *>(Asset_FindTable08ByU32Key(&pack, keys[i]));
    // Interface and field overlay textures.
    if (ProcessTexturePack(4, w.interface_textures, WORK_TEXTURE_PACK) < 0) return -5;
    if (ProcessTexturePack(39, w.overlay_textures, WORK_TEXTURE_PACK) < 0) return -6;

    Orvo_Cmd_F1();
    DrawSync(0);
    ResetGraph(1);
    VSync(0);
    PutDispEnv(&g_RenderDispEnvArray[g_ActiveDrawSlot]);
    SetDispMask(1);
    g.persist_word[1] = -1;
    g.entity_bank_loaded = 0;
    g.current_story_day = -1;
    g.room_type_loaded = 255;
    g.scene_sound_key = -1;
    g.loader_states[LOADER_SOUND_KEY_A] = g.loader_states[LOADER_SOUND_KEY_B] = 0;
    if (!(g.flags & 0x40)) {
        g.music_key_1 = 255;
        g.music_id_1 = -1;
    }
    if (!(g.flags & 0x80)) {
        g.music_key_2 = 255;
        g.music_id_2 = -1;
    }
    g.flags &= ~uint32_t(GAME_FLAG_LOAD_COMMON);
    return 0;
}

void Orvo_LoadVoiceBankAlt(void)
{
    GameState &g = g_GameState;
    std::memset(g.room_block_ptrs, 0, sizeof g.room_block_ptrs);
    g.room_script_block = g.room_collision_data = g.field_background = nullptr;
    g.room_collision_size = 0;
    g.message_blocks[0] = g.message_blocks[1] = nullptr;
    g.music_buffers[0] = g.work_areas.music_area;
    g.music_buffers[1] = g.work_areas.music_area + WORK_MUSIC_BUFFER;
    const LoadedPack pack = {g.work_areas.common_pack, WORK_COMMON_PACK};
    g.common_pack_tables[2] =
        const_cast<uint8_t *>(Asset_FindTable08ByU32Key(&pack, KEY_SOUND_SETS));
    g.sound_set_a = 39;
    g.sound_set_b = 13;
    g.sound_bytes[0] = g.sound_bytes[1] = 0;
    g.flags &= ~uint32_t(GAME_FLAG_SCRIPT_SOUND);
    std::memset(g.step_sound_records, 0, sizeof g.step_sound_records);
    // The scripts add the new scene's animation sound triggers afresh.
    g_DeferredOrvoCommandCount = 0;
    g_DeferredOrvoSoundSet = 0;
    g.pan_min_volume = 48;
    g.pan_max_volume = 127;
    g.pan_near = 256;
    g.pan_far = 2048;
}

int Scene_StreamTexturePage(void)
{
    GameState &g = g_GameState;
    if (g.room_type == g.room_type_loaded) return 0;
    const int entry = g.room_type + 43;
    uint8_t *scratch = g.work_areas.scratch;
    if (entry > 79 || !scratch || (reinterpret_cast<uintptr_t>(scratch) & 3) ||
        !SectorsIn(entry, 1, 64))
        return -3;
    DrawSync(0);
    const long got = Archive_ReadEntry(entry, scratch, WORK_SCRATCH, 1);
    if (got < 0) return got == -1 ? -1 : -2;
    if (Asset_CheckTim(scratch, size_t(got)) < 0) return -4;
    Asset_LoadTimImage(scratch);
    g.room_type_loaded = g.room_type;
    return 0;
}

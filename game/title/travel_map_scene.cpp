/*
 * Loads the map's two packs, holds its shared settings and decides how the map is entered and
 * left. FxCommon_LoadEffectSectors reads g_FxCommonNight, so that flag must be set beforehand, and
 * publishes the pack spans once both packs have passed their checks. The other functions map a
 * room to a destination, a story stage to presets, a fade counter to a level, and a stage with a
 * chosen destination to the next scene's token.
 */
#include "game/title/travel_map_scene.h"

#include "game/runtime/loading/archive.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "game/title/travel_map_layout.h"

alignas(16) uint8_t g_FxTextureResources[TRAVEL_PACK_BYTES];
alignas(16) uint8_t g_FxModelResources[TRAVEL_PACK_BYTES];
TravelSpan g_FxCommonScenePack;
TravelSpan g_FxCommonModelPack;
uint16_t g_FxCommonViewMode;
int16_t g_FxCommonRoomVariant;
uint8_t g_FxCommonNight;
uint32_t g_FxCommonAltFogLayer;
int32_t g_FxCommonStartPreset = -1;
int32_t g_FxCommonAutoPlay = -1;
int32_t g_FxCommonAutoVariant = -1;
int32_t g_FxCommonConfirmExit = -1;
int32_t g_FxCommonConfirmExitVariant = -1;

namespace
{
// 128 sectors of 2048 bytes make 262144 bytes, the most that one read may put into a pack buffer.
enum { SCENE_FIRST_ENTRY = 76, MAX_PACK_SECTORS = 128, SECTOR_BYTES = 2048 };

struct RoomEntry {
    uint16_t room;
    uint8_t destination;
};
constexpr RoomEntry kEntryRooms[] = {
    {290, 5}, {183, 0}, {161, 1}, {260, 3}, {125, 4}, {58, 8}, {374, 8}, {93, 2},
    {96, 2},  {191, 9}, {192, 9}, {117, 7}, {103, 7}, {46, 7}, {377, 6}, {24, 6},
};

enum PresetKind { PRESET_START, PRESET_CONFIRM_EXIT, PRESET_AUTO_PLAY };
struct StagePreset {
    uint16_t stage;
    uint8_t kind;
    uint8_t value; // start preset, or the destination
};
// A stage appears once at most. Those with a confirm-exit preset are also special cases in
// FxCommon_NextSceneToken for the same destination, so the two must be kept in step.
constexpr StagePreset kStagePresets[] = {
    {128, PRESET_START, 0},        {184, PRESET_CONFIRM_EXIT, 9}, {328, PRESET_CONFIRM_EXIT, 9},
    {192, PRESET_AUTO_PLAY, 9},    {352, PRESET_AUTO_PLAY, 9},    {208, PRESET_CONFIRM_EXIT, 7},
    {376, PRESET_CONFIRM_EXIT, 7}, {216, PRESET_AUTO_PLAY, 7},    {384, PRESET_AUTO_PLAY, 7},
    {224, PRESET_CONFIRM_EXIT, 8}, {228, PRESET_AUTO_PLAY, 8},    {448, PRESET_CONFIRM_EXIT, 4},
    {456, PRESET_AUTO_PLAY, 4},    {520, PRESET_START, 7},
};

// Gives read_error when the read cannot start and read_error - 1 when it fails later: -1 and -2
// for the scene pack, -3 and -4 for the models.
int ReadPack(uint32_t base, uint32_t first, uint32_t end, uint8_t *buffer, int read_error)
{
    if (CdRom_ReadSectorsFromLba(base + first, buffer, end - first) < 0) return read_error;
    if (CdRom_PollReady() < 0) return read_error - 1;
    return 0;
}

// Rejects empty, reversed and oversized ranges. The sum is made in 64 bits because a 32-bit one
// could wrap and pass.
bool RangeBad(uint32_t first, uint32_t end, uint32_t base)
{
    return first >= end || end - first > MAX_PACK_SECTORS || uint64_t(base) + end > 0xFFFFFFFFull;
}
} // namespace

// Rooms outside the table give destination 7.
int FxCommon_EntryDestination(uint32_t room)
{
    for (const RoomEntry &e : kEntryRooms)
        if (e.room == room) return e.destination;
    return 7;
}

// Clears all five presets to -1 first, so a stage without an entry keeps nothing from the previous
// one.
void FxCommon_ApplyStoryPresets(uint32_t stage)
{
    g_FxCommonStartPreset = g_FxCommonAutoPlay = g_FxCommonAutoVariant = -1;
    g_FxCommonConfirmExit = g_FxCommonConfirmExitVariant = -1;
    for (const StagePreset &p : kStagePresets) {
        if (p.stage != stage) continue;
        if (p.kind == PRESET_START) {
            g_FxCommonStartPreset = p.value;
        } else if (p.kind == PRESET_CONFIRM_EXIT) {
            g_FxCommonConfirmExit = 1;
            g_FxCommonConfirmExitVariant = p.value;
        } else {
            g_FxCommonAutoPlay = 1;
            g_FxCommonAutoVariant = p.value;
        }
    }
}

int FxCommon_LoadEffectSectors(void)
{
    const uint16_t *t = g_VqImageSectorTable;
    uint32_t a = t[SCENE_FIRST_ENTRY], c = t[SCENE_FIRST_ENTRY + 1];
    // The scene pack lies between entries 76 and 77. The models follow in two versions: 77 to 78
    // at night, 78 to 79 by day.
    uint32_t b = g_FxCommonNight ? t[SCENE_FIRST_ENTRY + 1] : t[SCENE_FIRST_ENTRY + 2];
    uint32_t d = g_FxCommonNight ? t[SCENE_FIRST_ENTRY + 2] : t[SCENE_FIRST_ENTRY + 3];
    uint32_t base = g_GameState.archive_lba;
    // Cleared before any reading, so a failed load leaves null spans and not old ones over
    // overwritten buffers.
    g_FxCommonScenePack = g_FxCommonModelPack = {nullptr, 0};
    if (RangeBad(a, c, base) || RangeBad(b, d, base)) return -5;
    if (int rc = ReadPack(base, a, c, g_FxTextureResources, -1)) return rc;
    if (int rc = ReadPack(base, b, d, g_FxModelResources, -3)) return rc;
    TravelSpan scene{g_FxTextureResources, (c - a) * SECTOR_BYTES};
    TravelSpan models{g_FxModelResources, (d - b) * SECTOR_BYTES};
    if (TravelPack_CheckScene(scene) < 0 || TravelPack_CheckModels(models) < 0) return -6;
    g_FxCommonScenePack = scene;
    g_FxCommonModelPack = models;
    return 0;
}

// Returns the level for the current counter, then steps it; -1 means no fade is running. Small
// values count up, so 250 gives level 250 and becomes 266, after which 255 is held. Values from
// 0xFF02 count down: 0xFFFF gives 254, 0xFF05 gives 4 and becomes 0xFEF5, which gives 0 and ends
// the fade.
int FxCommon_StepScreenFade(uint16_t *fade)
{
    uint32_t f = *fade;
    int level = -1;
    if (f == 0) {
    } else if (f <= 254) {
        level = int(f);
        f += 16;
    } else if (f <= 0x7FFF) {
        level = 255;
    } else if (f >= 0xFF02) {
        level = int((f + 255) & 0xFFFF);
        f -= 16;
    } else {
        level = 0;
        f = 0;
    }
    *fade = uint16_t(f);
    return level;
}

// Four stages settle the scene by themselves; otherwise the destination does, with the stage or
// the night bit 0x2000 choosing between variants. The music flag starts at 1 and is cleared in the
// branches that must report 0.
uint32_t FxCommon_NextSceneToken(uint32_t stage, int32_t exit_destination, uint32_t variable3,
                                 int *music_stopped)
{
    const bool night = (variable3 & 0x2000) != 0;
    *music_stopped = 1;
    switch (stage) {
    case 120:
        *music_stopped = 0;
        return SceneToken("M0036I");
    case 128:
        return SceneToken("M0351I");
    case 520:
        *music_stopped = 0;
        return SceneToken("M0035I");
    case 528:
        return night ? SceneToken("M0192I") : SceneToken("M0191I");
    default:
        break;
    }
    switch (exit_destination) {
    case 0:
        return SceneToken("M0183I");
    case 1:
        return SceneToken("M0161I");
    case 2:
        return SceneToken("M0096I");
    case 3:
        return SceneToken("M0260I");
    case 4:
        if (stage == 448) {
            *music_stopped = 0;
            return SceneToken("M0039I");
        }
        return night ? SceneToken("M0125I") : SceneToken("M0331I");
    case 5:
        return SceneToken("M0290I");
    case 6:
        return SceneToken("M0024I");
    case 7:
        if (stage == 208 || stage == 376) {
            *music_stopped = 0;
            return SceneToken("M0037I");
        }
        // Stages 384 to 519 lead to one scene, the rest to the other.
        return stage >= 384 && stage <= 519 ? SceneToken("M0103I") : SceneToken("M0046I");
    case 8:
        if (stage == 224) {
            *music_stopped = 0;
            return SceneToken("M0039I");
        }
        return stage < 296 ? SceneToken("M0374I") : SceneToken("M0058I");
    case 9:
        if (stage == 184 || stage == 328) {
            *music_stopped = 0;
            return SceneToken("M0038I");
        }
        return night ? SceneToken("M0192I") : SceneToken("M0191I");
    default:
        // Any other destination, including an unset -1, ends here.
        return SceneToken("M5000I");
    }
}

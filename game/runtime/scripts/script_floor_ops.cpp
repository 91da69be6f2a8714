// Script opcodes of the randomised map order: the next map of a floor, the
// floor number, and jumping to a floor.
#include "game/runtime/scripts/script_floor_ops.h"

#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/map_order.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_ops.h"

#include <array>
#include <cstddef>
#include <cstdio>

namespace
{

// The one map name known; every table entry names it (see the header).
constexpr const char *kKnownMap = "m0295i";
constexpr int kRunFinished = 255;

template <size_t N> constexpr std::array<const char *, N> Filled(void)
{
    std::array<const char *, N> names{};
    for (const char *&n : names)
        n = kKnownMap;
    return names;
}

void GoTo(const char *name)
{
    g_SceneDispatchToken = Text_ParseBase32Id(name);
}

// A finished run: the order ends and the floors are left by the exit that
// matches how far the run got.
int32_t LeaveFloors(void)
{
    const int floor = Menu_GetEquipSlotStateOrIndex();
    Menu_ResetEquipSlotState();
    GoTo((floor & 0xFE) == 0 ? g_MapNameOverrideA : g_MapNameOverrideB);
    return 1;
}

// The map of room kind r on the current floor; a kind or name index outside
// the tables cannot name a map, so the run counts as finished.
const char *SelectedMap(int room_kind)
{
    const int floor = Menu_GetEquipSlotStateOrIndex();
    const int at = ((floor - 1) & 0xFF) / 10 * MAP_SELECT_ROOM_KINDS + room_kind;
    if (room_kind < 0 || at >= MAP_SELECT_ENTRIES) {
        std::fprintf(stderr, "map order: room kind %d on floor %d is past the map table\n",
                     room_kind, floor);
        return nullptr;
    }
    const int name = g_MapSelectIndexTable[at];
    if (name >= MAP_FILENAMES) {
        std::fprintf(stderr, "map order: map name %d does not exist\n", name);
        return nullptr;
    }
    return g_MapFilenameTable[name];
}

// Steps 3 and 4 of the next-map choice; the same scene is entered again.
int32_t EnterMap(const char *name)
{
    if (!name) return LeaveFloors();
    GoTo(name);
    if (g_SceneDispatchToken == g_SceneDispatchCur) {
        g_GameStateBlock |= STATE_SCENE_CHANGE;
        g_GameState.flags |= GAME_FLAG_LEAVE_AT_ONCE;
    }
    return 1;
}

} // namespace

std::array<const char *, MAP_FILENAMES> g_MapFilenameTable = Filled<MAP_FILENAMES>();
std::array<uint8_t, MAP_SELECT_ENTRIES> g_MapSelectIndexTable = {};
const char *g_MapNameOverrideA = kKnownMap;
const char *g_MapNameOverrideB = kKnownMap;
std::array<const char *, MAP_IDS> g_MapIdTable = Filled<MAP_IDS>();

int32_t Scene_SelectMapById(uint32_t **op, int)
{
    const int kind = int(*op[0]);
    const int r =
        Menu_IsEquipSlotActive() ? Render_GetOrLoadFontGlyph(kind) : Render_LoadFontGlyphAlt();
    if (r == kRunFinished) return LeaveFloors();
    if (r >= 6 && r <= 8) {
        // Rooms of kinds 6 to 8 lead to one of the drawn maps.
        const int roll = Draw_PackPrimColor(0, 100);
        return EnterMap(g_MapIdTable[roll < 60 ? 0 : Draw_PackPrimColor(1, 4)]);
    }
    return EnterMap(SelectedMap(r));
}

int32_t Script_GetFloorNumber(uint32_t **op, int)
{
    *op[0] = uint32_t(Menu_GetEquipSlotStateOrIndex() & 0xFF);
    return 1;
}

int32_t Script_SetFloorByEntityRoll(uint32_t **op, int)
{
    if (!Menu_IsEquipSlotActive()) Render_LoadFontGlyphAlt();
    const int r = Render_SetFontGlyphByCode(int(*op[0]));
    if (r == kRunFinished) return LeaveFloors();
    return EnterMap(SelectedMap(r));
}

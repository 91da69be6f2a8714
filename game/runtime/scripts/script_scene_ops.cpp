// Script opcodes of what is on screen without touching actors: the view's
// scroll, camera records and state bits, the field background's entries and
// animation groups, screen fades, the dialogue boxes and their choice, and
// the effect modules. Most forward their operands to a setter of the
// renderer (reached through the game-area table) and continue; the waiting
// ones retry until their condition clears.
#include "game/runtime/view_record.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_ops.h"
#include "vq/bytes_le.h"

#include <utility>

namespace
{

// Offsets of the background block and its 64-byte entry slots that the
// record mover needs (the layout is the renderer's).
enum : uint32_t {
    BG_ENTRY_COUNT_AT = 6,
    BG_RECORD_BYTES = 56,
    BG_RECORD_MOVED = 48, // the part of a record the mover reads and writes
};

enum : uint8_t { FADE_RUNNING = 0x2, FADE_START_MARK = 0x40 };

int32_t S(const uint32_t *p)
{
    return int32_t(*p);
}

int Low16(const uint32_t *p)
{
    return int(uint16_t(*p));
}

int Signed16(const uint32_t *p)
{
    return int(int16_t(*p));
}

GeomScrollState &View(void)
{
    return *g_GameAreas.g_GeomScroll;
}

FieldActor *Self(void)
{
    return g_CurrentEntity;
}

intptr_t Value(const uint32_t *p)
{
    return intptr_t(S(p));
}

// The operand word itself, for a class that answers through it.
intptr_t Address(uint32_t *p)
{
    return reinterpret_cast<intptr_t>(p);
}

// Calls the game-area entry `Member` with the first N operands as signed
// words (the entry's result is not the script's concern) and continues.
template <auto Member, size_t... I>
int32_t ForwardOperands(uint32_t **op, std::index_sequence<I...>)
{
    (g_GameAreas.*Member)(S(op[I])...);
    return 1;
}
template <auto Member, size_t N> int32_t Forward(uint32_t **op)
{
    return ForwardOperands<Member>(op, std::make_index_sequence<N>{});
}

// A dialogue box opened by opcodes 13 and 209: no number slots.
int32_t OpenTextbox(const uint32_t *page, int style)
{
    static const int16_t kNoNumbers[1] = {-1};
    g_GameAreas.Render_SetupColorTable(Low16(page), style, kNoNumbers);
    return 1;
}

} // namespace

// View and camera.
int32_t Script_SetFogParams(uint32_t **op, int)
{
    g_GameAreas.Render_SetScrollMode(S(op[0]), S(op[1]), S(op[2]), 0);
    return 1;
}

int32_t Script_SetFogParamsAlt(uint32_t **op, int)
{
    g_GameAreas.Render_SetScrollMode(S(op[0]), S(op[1]), S(op[2]), VIEW_EASING);
    return 1;
}

int32_t Script_IsBattlePhase4(uint32_t **op, int)
{
    *op[0] = (View().flags & VIEW_MODE_MASK) == 4 ? 1u : 0u;
    return 1;
}

int32_t Script_ResetPlayerCameraPos(uint32_t **, int)
{
    // Without a player the view aims at the origin, as at a scene start.
    const Vector origin = {0, 0, 0, 0};
    const Vector *at = g_PlayerEntity ? &g_PlayerEntity->position : &origin;
    g_GameAreas.Render_UpdateScrollPosition(at, -1, -1);
    return 1;
}

int32_t Script_SetBattleStateMode(uint32_t **, int)
{
    View().flags = (View().flags & ~VIEW_MODE_MASK) | VIEW_DIRTY;
    return 1;
}

int32_t Script_ClearBattleFlags(uint32_t **, int)
{
    View().flags &= ~(VIEW_ACTIVE | VIEW_DIRTY);
    return 1;
}

int32_t Script_SetBattleFlags(uint32_t **, int)
{
    View().flags |= VIEW_ACTIVE | VIEW_DIRTY;
    return 1;
}

int32_t Script_LoadGeomState(uint32_t **op, int)
{
    return Forward<&GameAreas::Render_LoadGeomState, 1>(op);
}

int32_t Script_SetScreenScrollPos(uint32_t **op, int)
{
    View().digital_yaw = int16_t(*op[0]);
    View().analogue_yaw = int16_t(*op[1]);
    return 1;
}

int32_t Boot_CheckModeSwitch(uint32_t **, int count)
{
    if (View().flags & 0x3) return Script_Retry(count);
    return 1;
}

int32_t Script_SetMeshFadeLevel(uint32_t **op, int)
{
    View().mesh_fade_level = S(op[0]);
    return 1;
}

// Screen fades.
int32_t Script_SetCdRomSeekPos(uint32_t **op, int)
{
    g_GameAreas.CdRom_SetSeekPos(Low16(op[0]));
    return 1;
}

int32_t Script_SetFogColor(uint32_t **op, int)
{
    g_GameAreas.Render_SetFadeColour(Low16(op[0]));
    return 1;
}

int32_t Script_SetCdRomScreenPos(uint32_t **op, int)
{
    g_GameAreas.CdRom_SetScreenPos(S(op[3]), S(op[0]), S(op[1]), S(op[2]), S(op[4]));
    return 1;
}

int32_t Script_ClearEntityFlag40(uint32_t **, int)
{
    View().fade_mode &= uint8_t(~FADE_START_MARK);
    return 1;
}

int32_t Entity_YieldOnLoading(uint32_t **, int count)
{
    if (View().fade_mode & FADE_RUNNING) return Script_Retry(count);
    return 1;
}

// Field background.
int32_t Script_SetSceneEntryAnim(uint32_t **op, int)
{
    const GameState &g = g_GameState;
    auto *bg = static_cast<uint8_t *>(g.field_background);
    if (!bg) return 1;
    const int dx = Signed16(op[1]), dy = Signed16(op[2]), d = Signed16(op[3]);
    // A negative number names no entry (the renderer ignores it) and never
    // reaches back from the record table into the block's header.
    if (S(op[0]) < int32_t(vq::ReadU16(bg + BG_ENTRY_COUNT_AT))) {
        g_GameAreas.Render_TransformPoint(g_GameAreas.Render_BackgroundEntry(S(op[0])), dx, dy, d);
        return 1;
    }
    // Past the entries the number picks a record of the background's record
    // table; one that does not lie inside the block is a script fault.
    const int64_t start = int64_t(g.geometry_prims_offset) + int64_t(BG_RECORD_BYTES) * S(op[0]);
    if (start < 0 || start + BG_RECORD_MOVED > int64_t(g.geometry_length)) return -1;
    g_GameAreas.Render_TransformPoint(bg + start, dx, dy, d);
    return 1;
}

int32_t Script_SetRenderEntryEnabled(uint32_t **op, int)
{
    return Forward<&GameAreas::Render_SetEntryVisible, 2>(op);
}

int32_t Script_SetRenderEntryPos(uint32_t **op, int)
{
    return Forward<&GameAreas::Render_ClipPoint, 3>(op);
}

int32_t Script_SetObjEntryLimit(uint32_t **op, int)
{
    return Forward<&GameAreas::Render_SetEntryLimit, 2>(op);
}

int32_t Script_SetFlagSlot(uint32_t **op, int)
{
    return Forward<&GameAreas::Render_SetFlagSlot, 2>(op);
}

int32_t Script_GetObjEntryField6(uint32_t **op, int)
{
    *op[1] = uint32_t(g_GameAreas.Render_GetEntryField6(S(op[0])));
    return 1;
}

int32_t Script_SetObjEntryField8(uint32_t **op, int)
{
    return Forward<&GameAreas::Render_SetEntryField8, 2>(op);
}

int32_t Script_FillObjEntrySlotValues(uint32_t **op, int)
{
    return Forward<&GameAreas::Render_FillEntrySlotValues, 2>(op);
}

int32_t Script_SetObjEntrySlotValue(uint32_t **op, int)
{
    return Forward<&GameAreas::Render_SetEntrySlotValue, 3>(op);
}

int32_t Script_SetObjEntryFlags(uint32_t **op, int)
{
    return Forward<&GameAreas::Render_SetEntryFlags, 2>(op);
}

int32_t Script_ClearObjEntryFlags(uint32_t **op, int)
{
    //! Named for clearing, yet it ORs the complement in: 0x20 sets 0x10.
    g_GameAreas.Render_SetEntryFlags(S(op[0]), ~S(op[1]));
    return 1;
}

int32_t Script_SetMenuSlotEntry(uint32_t **op, int)
{
    return Forward<&GameAreas::Menu_SetSlotEntry, 3>(op);
}

int32_t Script_SetEntryScrolled(uint32_t **op, int)
{
    return Forward<&GameAreas::Render_SetEntryScrolled, 4>(op);
}

int32_t Script_SetEntryMirrored(uint32_t **op, int)
{
    return Forward<&GameAreas::Render_SetEntryMirrored, 4>(op);
}

int32_t Script_SetActorScreenPos(uint32_t **op, int)
{
    return Forward<&GameAreas::Render_SetEntryPosition, 3>(op);
}

// Dialogue boxes.
int32_t Script_StopEntityAnim(uint32_t **op, int)
{
    return OpenTextbox(op[0], 0);
}

int32_t Script_ResetEntityAnimSlot(uint32_t **op, int)
{
    return OpenTextbox(op[0], 1);
}

int32_t Script_YieldWhileTableEntrySet(uint32_t **op, int count)
{
    if (g_GameAreas.Draw_GetTextboxPageState(Low16(op[0])) != 0) return Script_Retry(count);
    return 1;
}

int32_t Script_ClearTableEntry(uint32_t **op, int)
{
    g_GameAreas.Draw_CloseTextboxPage(Low16(op[0]));
    return 1;
}

int32_t Script_GetMenuChoice(uint32_t **op, int)
{
    *op[0] = uint32_t(int32_t(int8_t(g_GameAreas.Menu_GetEquipSlotIndex())));
    return 1;
}

int32_t Script_SetMoveFlag(uint32_t **, int)
{
    g_GameAreas.Script_EnableMovement();
    return 1;
}

int32_t Script_ClearMoveFlag(uint32_t **, int)
{
    g_GameAreas.Script_DisableMovement();
    return 1;
}

int32_t Script_DrawSaveOverlay(uint32_t **op, int)
{
    return Forward<&GameAreas::Menu_SetTextCursorRect, 4>(op);
}

// Effect modules.
int32_t Script_GetEntityEffect(uint32_t **op, int)
{
    *op[1] = uint32_t(Scene_LoadRoomAssets(S(op[0]), Self()));
    return 1;
}

int32_t Pm_ScriptSendCommand0(uint32_t **op, int)
{
    Pm_SendCmd(S(op[0]), 0, S(op[1]), Value(op[2]), Value(op[3]), Value(op[4]));
    return 1;
}

int32_t Pm_ScriptSendCommand1(uint32_t **op, int)
{
    Pm_SendCmd(S(op[0]), 1, S(op[1]), Address(op[2]), Address(op[3]), Address(op[4]));
    return 1;
}

int32_t Pm_ScriptSetState(uint32_t **op, int)
{
    Pm_SetGetState(S(op[0]), 0, Value(op[1]));
    return 1;
}

int32_t Pm_ScriptGetState(uint32_t **op, int)
{
    Pm_SetGetState(S(op[0]), 1, Address(op[1]));
    return 1;
}

int32_t Pm_ScriptStopCurrentEntity(uint32_t **op, int)
{
    Pm_Stop(S(op[0]), Self(), 0);
    return 1;
}

int32_t Script_SetEntityTarget(uint32_t **op, int)
{
    if (*op[0] > 255 || *op[1] > 255) return 1;
    if (FieldActor *owner = Entity_FindOther(int(*op[0]), int(*op[1])))
        Scene_FreeEntityTable(owner);
    return 1;
}

int32_t Script_ResetRenderState(uint32_t **, int)
{
    Pm_StopAllBoth();
    return 1;
}

// The game's state words as the mod host reads them (the runtime state
// and the game-state flags go with the save table).
#include "game/gameplay/mod_state.h"

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/item_menu.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/resident.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/frame.h"
#include "game/runtime/loading/archive.h"
#include "game/runtime/loading/game_disc.h"
#include "mods/host/previews/vq_disc_model.h"
#include "mods/host/gameapi/vq_equip_sync.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/gameapi/vq_game_state.h"
#include "mods/host/previews/vq_present.h"

// Connects the mod host to the running game by handing it small tables of addresses and functions.
// The static functions here are adapters that give game functions the signatures the tables need,
// mostly by changing pointer types. ModState_BindModHost fills one table per service and passes it
// to that service's bind function, ending with the game-state table, whose result it returns. Game
// variables are mostly given by address, so the host can read their current values instead of
// those at bind time.
static void BuildWeaponBlock(void *block)
{
    Inv_BuildWeaponList(nullptr, static_cast<WeaponCombatBlock *>(block));
}

// The cast checks nothing: the caller must pass memory that really is an ArmorCombatBlock, as the
// builder receives it under that type.
static void BuildArmorBlock(void *block)
{
    Inv_BuildArmorList(static_cast<ArmorCombatBlock *>(block));
}

static const uint8_t *ItemData(int id)
{
    return Inv_LookupData(id);
}

// Gives the descriptor's own memory as raw bytes, not a copy, so a reader depends on the
// descriptor's layout.
static const uint8_t *GlyphBytes(int n)
{
    return reinterpret_cast<const uint8_t *>(Draw_LookupGlyphDescriptor(n));
}

// Passes ten integers on in the same order. Swapping two of them would still compile, so check the
// order here if either signature changes.
static int TexturedQuad(int x, int y, int w, int h, int u, int v, int tw, int th, int clut,
                        int tpage)
{
    return Draw_EmitTexturedQuad(x, y, w, h, u, v, tw, th, clut, tpage);
}

int ModState_BindModHost(void)
{
    // Static, so its address stays valid after this function returns; the tables below are locals
    // and end with the call. Entries are matched by position, so their order must follow the
    // struct, and two neighbours of the same type could be swapped without an error. The player
    // goes in as the address of g_PlayerEntity, so a later change of that pointer is seen through
    // it.
    static const VqGameState table = {
        &g_SceneDispatchToken,
        g_ScriptVariableBank,
        (void *const *)&g_PlayerEntity,
        Item_LookupBaseData,
        Inv_GetEzuSlotLimit,
        g_InvSavedSelectionIndex,
        g_InvSavedSelectionFromStorage,
        &g_InvOverrideSlotLimit,
        &g_InvActiveListOverride,
    };
    // Mod pictures go into the frame the game has just drawn.
    const VqFrameTarget frame = {&g_ActiveDrawSlot, g_RenderDispEnvArray, g_RenderDrawEnvArray};
    // The draw slot is passed by address, because the slot in use changes after binding while the
    // two environment arrays stay where they are.
    vq_present_bind_frame(&frame);
    // Preview models read rooms and the heroine's model from the bound disc.
    const VqDiscSource disc = {&g_CdImage, g_RoomSectorTable, g_VqImageSectorTable, vq_disc_find,
                               vq_disc_read};
    vq_disc_bind(&disc);
    // Gear changed in the field rebuilds the combat blocks with the game's builders.
    const VqGameEquip equip = {&g_SavedBattleStateTail, &g_BattleEquipStateBlock,
                               &g_InvBonusSlotCount,    BattleCmd_LoadWeaponModifiers,
                               Inv_RecalcSlotStats,     BuildWeaponBlock,
                               BuildArmorBlock};
    // The weapon and armor builders go in through the adapters above, so both have the same void
    // pointer signature. The weapon adapter passes null as the builder's first argument.
    vq_equip_bind_game(&equip);
    // The rows mods add to the item menu.
    const VqGameMenu menu = {Menu_GetItemContextFlag,         Menu_GetBattleEquipMode,
                             (const void *)Menu_DrawItemList, &g_MenuWidgetCurrentNode,
                             MenuWidget_GridCellIndex,        ItemData};
    // Menu_DrawItemList is given as a plain address without its function type, so it can be
    // compared with a node's draw function but not called without a cast.
    vq_menu_bind_game(&menu);
    // Native screens and the yes/no box for mods.
    const VqGameWidgets widgets = {&g_MenuWidgetActiveListHead,
                                   &g_MenuWidgetCurrentNode,
                                   MenuWidget_CreateSimpleNode,
                                   MenuWidget_CreateNode,
                                   MenuWidget_DestroyNode,
                                   MenuWidget_SetCurrentNode,
                                   Draw_SetPrimCallback,
                                   Menu_StepScrollCursor,
                                   MenuWidget_LookupSimpleDescriptor,
                                   Draw_MeasureTextWidth,
                                   &g_MenuBattleStatusOverlayActive,
                                   Menu_ConfirmDialogHandler,
                                   Menu_DrawItemLabel,
                                   Menu_DrawActionOptionList,
                                   &g_MenuActionTextBase,
                                   g_MenuItemLabelBuffer,
                                   &g_MenuItemPrimListHandles,
                                   &g_MenuConfirmCallback};
    // Creating, destroying and focusing nodes go through the game's own functions, and the list
    // head and current node are given by address, so both sides work on one widget list.
    vq_widgets_bind_game(&widgets);
    const VqGameDraw draw = {&g_TextCursorX,      &g_TextCursorY, Draw_OffsetCursor,
                             Draw_AllocSprite,    GlyphBytes,     &g_DrawPacketArenaBase,
                             &g_DrawPacketCursor, TexturedQuad};
    // The cursor and packet positions are given by address because drawing moves them; copies
    // would be out of date after the next draw.
    vq_draw_bind_game(&draw);
    // The returned value is this bind's alone. A 0 does not undo the earlier binds, which have
    // already been made by then.
    return vq_game_state_bind(&table);
}

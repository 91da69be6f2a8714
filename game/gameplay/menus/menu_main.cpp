// The main menu: a column of icon rows, one per row function the row mask
// enables, with the status panel beside it; and the state the menu screens
// share.
#include "game/gameplay/menus/menu_main.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_tab.h"
#include "game/gameplay/menus/item_menu.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/gameplay/menus/menu_screens.h"
#include "game/gameplay/menus/menu_spells.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/gameplay/saves/save.h"
#include "game/gameplay/saves/save_dialogs.h"
#include "game/render/draw2d.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/lifecycle/vq_hook.h"

// Opens the main menu's window 0 with its icon list and turns confirm and cancel on it into
// another screen or a menu result. A cell of the list carries no row number: drawing and
// confirming both ask Menu_MainMenuRowFunction, which counts through the effective mask, so icon
// and action agree while the mask stays the same. A confirm goes to the mods' hook first and then
// to the row's action. The globals are modes that the other menu screens read, so a row action
// sets its mode before it opens the screen.
int32_t g_InvSwapSourceList = -1, g_InvSwapTargetIndex = -1;
int32_t g_MenuActionSubmenuOpen;
int32_t g_MenuActiveItemList, g_MenuActiveItemSlot;
int32_t g_MenuEquipMode;
int32_t g_MenuEquipSwapSource;
int32_t g_MenuItemActionContext, g_MenuItemActionDisabled;
int32_t g_MenuSelectionLocked;
int32_t g_InvItemUsableFlag;
int32_t g_MenuItemUseMode;
int32_t g_MenuLayoutLocked;
int32_t g_MenuSpendArrowDirection;
int32_t g_MenuItemRenameMode, g_MenuItemDiscardMode;
int32_t g_MenuItemSelectFlag;
int32_t g_MenuInputPausePending;
int g_MenuBattleStatusOverlayActive;
int32_t g_StatBaseTable[4];

namespace
{

enum : uint32_t {
    kBattleRows = 0x1F, // rows 0..4
    kFieldRows = 0x1EF, // rows 0..3 and 5..8
    kIconSprite0 = 86,  // icon of row function k: sprite 86 + k
    kBattleCommandRow = 4,
};
enum : int {
    kWorkshopFilter = 830,
    kBonusPointFilter = 894,
    kToolA = 12,
    kToolB = 13,
    kUnlimitedToolA = 14,
    kUnlimitedToolB = 15,
    kUnlimitedTools = 999,
};

MenuWidgetNode *MainList(void)
{
    return static_cast<MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, MENU_MAIN_WINDOW_ID));
}

// The row actions, by row function. Every one but the battle command first
// closes the status panel and plays the confirm sound (OpensScreen).
void OpenBag(MenuWidgetNode *list)
{
    Menu_CreateEquipScreen(list);
}
void OpenSpells(MenuWidgetNode *list)
{
    Menu_CreateSkillActionScreen(list);
}
void OpenChange(MenuWidgetNode *list, int weapon)
{
    // The side is stored before the views are created, because the equipment screens take weapon
    // or armor from this flag.
    g_InvItemUsableFlag = weapon;
    Menu_CreateInventoryListView(list);
    Menu_CreateEquipItemSelectionView(list);
    if (auto *list5 = static_cast<MenuWidgetNode *>(
            MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, 5)))
        Menu_StepSkillList(list5, 0);
}
void OpenWeaponChange(MenuWidgetNode *list)
{
    OpenChange(list, 1);
}
void OpenArmorChange(MenuWidgetNode *list)
{
    OpenChange(list, 0);
}
void OpenSettings(MenuWidgetNode *list)
{
    Menu_CreateMainMenuView(list);
}
void OpenSort(MenuWidgetNode *list)
{
    Menu_CreateInvSwapView(list, 0);
}
void OpenWorkshop(MenuWidgetNode *)
{
    // The lock has to be set before Menu_StepInventoryRoot runs: by it that function picks the
    // tool layout, the excluding filter and the tool counts.
    g_MenuLayoutLocked = 1;
    Inv_SelectBag();
    Menu_CountTools(0);
    Menu_StepInventoryRoot(kWorkshopFilter, -1, -1);
    g_MenuBattleStatusOverlayActive = 0;
}
void OpenBonusPoints(MenuWidgetNode *)
{
    // Set first, since the picker chooses the id of its list by this mode.
    g_MenuItemUseMode = 1;
    Menu_StepInventoryRoot(kBonusPointFilter, -1, -1);
    g_MenuBattleStatusOverlayActive = 0;
}

typedef void (*RowAction)(MenuWidgetNode *list);
// Indexed by row function, so the order must follow the mask bits. Entry 4 is null because
// ConfirmRow handles the battle command before it reaches the table.
constexpr RowAction kRowActions[MENU_MAIN_ROWS] = {
    OpenBag,      OpenSpells, OpenWeaponChange, OpenArmorChange, nullptr,
    OpenSettings, OpenSort,   OpenWorkshop,     OpenBonusPoints,
};
static_assert(sizeof kRowActions / sizeof kRowActions[0] == MENU_MAIN_ROWS);

// Row 4: hands the turn back to the battle's command menu, unless an action
// is queued or the player cannot act.
void RunBattleCommand(void)
{
    // The refusal comes before anything is closed, so the menu stays open as it was.
    if (!Battle_IsActiveWrapped()) {
        Menu_PlayErrorSound();
        return;
    }
    Menu_CloseBonusPointAllocationView();
    Inv_SetActiveList(MENU_RESULT_BATTLE_COMMAND, nullptr);
}

// Maps the cursor to a row function and runs it; the hook goes first so that a mod can take over
// built-in rows as well. Without a list the function is -1: the hook still sees it, and if it
// declines, nothing happens.
void ConfirmRow(MenuWidgetNode *list)
{
    const int k = Menu_MainMenuRowFunction(list ? MenuWidget_GridCellIndex(list) : -1);
    VqMainMenuActionPayload payload = {k, list};
    if (vq_hook_dispatch(VQ_HOOK_MAIN_MENU_ACTION, &payload) != 0) {
        Menu_PlayConfirmSound(); // a mod handled the row
        return;
    }
    if (k == int(kBattleCommandRow)) {
        RunBattleCommand();
        return;
    }
    if (k < 0 || k >= MENU_MAIN_ROWS) return; // mod rows answer through hook 18 only
    Menu_CloseBonusPointAllocationView();
    Menu_PlayConfirmSound();
    kRowActions[k](list);
}

void CancelMenu(void)
{
    MenuWidget_InitPool();
    Inv_SetActiveList(MENU_RESULT_CANCELLED, nullptr);
    // Cancelling in battle equip mode leaves the battle command cursor where it was.
    if (!Menu_GetBattleEquipMode()) BattleCmd_ResetTableCursor();
    Menu_PlayCancelSound();
}

} // namespace

// An unlimited tool in the same place replaces the count: five tools of kind 12 give 5, but 999
// once a tool of kind 14 lies beside them. The storage entries are written as 0 when not asked
// for, so no earlier count remains in them.
void Menu_CountTools(int with_storage)
{
    auto count = [](int (*in)(int), int unlimited, int kind) {
        return in(unlimited) ? kUnlimitedTools : in(kind);
    };
    g_StatBaseTable[0] = count(Inv_CountByCategory, kUnlimitedToolA, kToolA);
    g_StatBaseTable[1] = count(Inv_CountByCategory, kUnlimitedToolB, kToolB);
    g_StatBaseTable[2] =
        with_storage ? count(Inv_CountDirazStorageItemType, kUnlimitedToolA, kToolA) : 0;
    g_StatBaseTable[3] =
        with_storage ? count(Inv_CountDirazStorageItemType, kUnlimitedToolB, kToolB) : 0;
}

// Clears modes and pending flags. The equipment side, the active item, the swap indices and the
// status overlay keep their values across it.
void Menu_ResetStateFlags(void)
{
    g_MenuLayoutLocked = g_MenuItemUseMode = g_MenuItemSelectFlag = g_MenuSelectionLocked = 0;
    g_MenuActionSubmenuOpen = g_MenuEquipMode = g_MenuItemRenameMode = g_MenuItemDiscardMode = 0;
    g_MenuInputPausePending = g_MenuMemCardConfirmPending = 0;
}

// With the full mask 0x1FF, battle leaves 0x1F, five rows, and the field leaves 0x1EF, eight rows.
// The result can be 0 although the row mask is not: a mask of bit 4 alone offers nothing in the
// field.
uint32_t Menu_MainMenuEffectiveMask(void)
{
    return Menu_GetItemContextFlag() & (Menu_GetBattleEquipMode() ? kBattleRows : kFieldRows);
}

// Uses up one count of cell per enabled row. With mask 0x1EF and cell 4, rows 0 to 3 take the
// count down to 0, row 4 is off and does not count, and row 5 is returned. Cell 8 runs past the
// eight enabled rows and gives MENU_MAIN_MOD_ROW.
int Menu_MainMenuRowFunction(int cell)
{
    if (cell < 0) return -1;
    const uint32_t mask = Menu_MainMenuEffectiveMask();
    for (int k = 0; k < MENU_MAIN_ROWS; ++k)
        if ((mask >> k) & 1 && cell-- == 0) return k;
    return MENU_MAIN_MOD_ROW;
}

void Menu_CreateInventoryTabView(void)
{
    // A second call while window 0 is open must not build another one or reset the flags below.
    if (MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, MENU_MAIN_WINDOW_ID)) return;
    MenuWidgetNode *window = MenuWidget_CreateSimpleNode(MENU_MAIN_WINDOW_ID, nullptr, nullptr, 0);
    if (!window) return;
    window->step = Menu_StepItemSelectScreen;
    MenuWidgetNode *list = MenuWidget_CreateNode(MENU_MAIN_WINDOW_ID, window, window);
    if (list) {
        // The draw callback first: the mods' row hook knows the list by it.
        list->draw = Menu_DrawItemList;
        MenuWidget_SetCurrentNode(list);
        // The row count is the number of set mask bits, the same bits Menu_MainMenuRowFunction
        // walks, so the cells and the row functions match.
        Draw_SetPrimCallback(list, __builtin_popcount(Menu_MainMenuEffectiveMask()));
    }
    g_MenuSelectionLocked = 0;
    g_MenuBattleStatusOverlayActive = 1;
    Menu_CreateBonusPointAllocationView();
    Menu_CreateContextHelpPanel();
}

// The result tells the input queue whether to go on to the parent. After a cancel the 1 is needed
// for another reason too: the widget pool has been reset, and the walk must not follow this node
// any further.
int Menu_StepItemSelectScreen(MenuWidgetNode *, uint32_t events)
{
    if (events & MENU_EVENT_CONFIRM) {
        ConfirmRow(MainList());
        return 1;
    }
    if (events & MENU_EVENT_CANCEL) {
        CancelMenu();
        return 1;
    }
    return 0;
}

void Menu_DrawItemList(MenuWidgetNode *list)
{
    Menu_DrawFramedIconList(list, Menu_DrawItemSlot);
    if (g_MenuBattleStatusOverlayActive == 1 && !Battle_GetStateFlag1()) Battle_DrawActiveStatus();
}

void Menu_DrawItemSlot(MenuWidgetNode *list, int cell)
{
    const int k = Menu_MainMenuRowFunction(cell);
    // The same test as in RunBattleCommand, so the battle row is dimmed even under the cursor
    // whenever a confirm would be refused.
    const int refused = k == int(kBattleCommandRow) && !Battle_IsActiveWrapped();
    Draw_SetTextDimmed(cell != MenuWidget_GridCellIndex(list) || refused);
    Draw_OffsetCursor(-2, -2);
    // The default icon is 86 + k, for example 91 for row 5 and 95 for a mod row. The hook gets the
    // payload by address and can put in another sprite; a negative icon draws none.
    VqMainMenuIconPayload payload = {cell, k, int32_t(kIconSprite0) + k};
    vq_hook_dispatch(VQ_HOOK_MAIN_MENU_ICON, &payload);
    if (payload.icon >= 0) Draw_AllocSprite(payload.icon);
}

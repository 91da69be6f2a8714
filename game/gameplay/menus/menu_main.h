// The main menu, the root of every in-game menu screen, with the status
// panel beside it, and the screen state all menu screens share. Game thread
// only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_MAIN_WINDOW_ID = 0, // window 0 and list 0
    MENU_STATUS_PANEL_ID = 18,
    MENU_BONUS_POINT_ID = 24,
    MENU_STATS_LIST_ID = 45,
    MENU_MAIN_ROWS = 9,       // built-in row functions 0..8
    MENU_MAIN_MOD_ROW = 9,    // a row past the built-in ones (added by mods)
    MENU_STAT_WORDS = 7,      // stat words of the runtime state
    MENU_STAT_WORKSPACE = 44, // words of the stat workspace
};

// --- Screen state shared by the menu screens (cleared as noted) ---

/// Second item of the ammunition-combine panel: list (0 bag, 1 storage) and
/// slot, or -1.
extern int32_t g_InvSwapSourceList, g_InvSwapTargetIndex;
/// 1 while the bag is open to pick an item to give up for a new one.
extern int32_t g_MenuActionSubmenuOpen;
/// List and slot of the item whose action submenu is open.
extern int32_t g_MenuActiveItemList, g_MenuActiveItemSlot;
/// Storage screen mode: 0 none, 1 storage, 2 special storage.
extern int32_t g_MenuEquipMode;
/// 0, or 1 + ((scroll row << 8) | cell) of the storage-access item's bag slot.
extern int32_t g_MenuEquipSwapSource;
/// Row set of the open action submenu (0..2), and whether its action 3 is off.
extern int32_t g_MenuItemActionContext, g_MenuItemActionDisabled;
/// 1 dims every bag row (while the experience review runs).
extern int32_t g_MenuSelectionLocked;
/// Side of the equipment screens: 1 weapon, 0 armor.
extern int32_t g_InvItemUsableFlag;
/// 1 while the bonus-point screen runs.
extern int32_t g_MenuItemUseMode;
/// 1 while the tool workshop runs.
extern int32_t g_MenuLayoutLocked;
/// Arrow of the spend panels: 0 down (sprite 77), 1 up (sprite 78).
extern int32_t g_MenuSpendArrowDirection;
/// 1 while the picker serves renaming, resp. the extra-slot command.
extern int32_t g_MenuItemRenameMode, g_MenuItemDiscardMode;
/// Battle restriction of spells.
extern int32_t g_MenuItemSelectFlag;
/// 1 while menu input polling is paused after a weapon change.
extern int32_t g_MenuInputPausePending;

/// Stat levels of the seven stat words (the status panel's workspace).
extern uint32_t g_MenuBonusStatWorkspace[MENU_STAT_WORDS];
/// The stat workspace W: [0..6] stat words, [9..15] pending gains, [18..26]
/// the experience review's counters, [27] picture-position backup, [28..35]
/// bar settle timers, [36..43] bar widths.
extern int32_t g_MenuStatWorkspace[MENU_STAT_WORKSPACE];
/// Bonus points shown by the panels.
extern int32_t g_BonusPointDisplayValue;
/// 0..128: the share of the pending gains shown in the levels.
extern int32_t g_BonusPointBarAnimProgress;
/// Tool counts: bag type A, bag type B, storage A, storage B (999 unlimited).
extern int32_t g_StatBaseTable[4];

// --- The main menu (Menu_CreateInventoryTabView is in inventory_tab.h, the
// list's draw callbacks in item_menu.h, Menu_ResetStateFlags in
// menu_screens.h) ---

/// Input step of window 0: confirm acts on the row, cancel ends the menu.
int Menu_StepItemSelectScreen(MenuWidgetNode *window, uint32_t events);
/// Row function of cell `cell` of list 0 under the effective row mask: the
/// built-in row 0..8, MENU_MAIN_MOD_ROW past them, -1 for no cell.
int Menu_MainMenuRowFunction(int cell);
/// Fills the tool counts: the bag's, and the storage's when with_storage
/// is non-zero (else 0).
void Menu_CountTools(int with_storage);
/// The rows enabled now: the row mask less the rows the field or the battle
/// does not offer.
uint32_t Menu_MainMenuEffectiveMask(void);

// --- The status panel ---

/// Opens windows 18, 24 and 45 and fills the stat workspace.
void Menu_CreateBonusPointAllocationView(void);
/// Closes windows 45, 24 and 18.
void Menu_CloseBonusPointAllocationView(void);
void Menu_DrawStatusPanel(MenuWidgetNode *window);
void Menu_DrawBonusPointSlotValue(MenuWidgetNode *window);
void Menu_DrawStatsList(MenuWidgetNode *window);

// The main menu's shared screen state and the status panel that the menu
// screens close and reopen (only what the screens built so far use).
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum { MENU_STAT_WORDS = 7, MENU_STAT_WORKSPACE_WORDS = 44 };

/// Side of the equipment screens: 1 weapon, 0 armor. Game thread.
extern int32_t g_InvItemUsableFlag;
/// 1 dims every bag row (while the experience review runs). Game thread.
extern int32_t g_MenuSelectionLocked;
/// Storage screen mode: 0 none, 1 storage, 2 special storage. Game thread.
extern int32_t g_MenuEquipMode;
/// 1 while the tool workshop runs. Game thread.
extern int32_t g_MenuLayoutLocked;
/// Battle restriction of the spells (non-zero: no target for them). Game thread.
extern int32_t g_MenuItemSelectFlag;
/// Second item of the ammunition-combine panel: list and slot, or -1. Game thread.
extern int32_t g_InvSwapSourceList, g_InvSwapTargetIndex;
/// 1 while the bag is open to pick an item to give up (full-bag mode). Game thread.
extern int32_t g_MenuActionSubmenuOpen;
/// 1 while menu input polling is paused after a weapon change. Game thread.
extern int32_t g_MenuInputPausePending;
/// The stat level of each stat word. Game thread.
extern uint32_t g_MenuBonusStatWorkspace[MENU_STAT_WORDS];
/// The stat workspace W: stat words, gains and the review counters. Game thread.
extern int32_t g_MenuStatWorkspace[MENU_STAT_WORKSPACE_WORDS];
/// The bonus-point figure the panels show. Game thread.
extern int32_t g_BonusPointDisplayValue;
/// 0 to 128: the fraction of the pending gains the panels show. Game thread.
extern int32_t g_BonusPointBarAnimProgress;

/// Opens the status panel (back to the main menu).
void Menu_CreateBonusPointAllocationView(void);

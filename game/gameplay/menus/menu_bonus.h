// The bonus point screen: spending bonus points, 100 a step, on the bonus
// stats of a weapon or armor of the bag or on the player's stat words 5 and
// 6. It runs on the weapon and armor picker (g_MenuItemUseMode = 1). Game
// thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_BONUS_STATS_ID = 48,     // window and list 48: the own stats
    MENU_BONUS_ITEM_ROWS_ID = 29, // list 29 under window 15: the item's stats
    MENU_BONUS_SPEND_ID = 9,      // window 9: the spend panel
    MENU_BONUS_STEP_COST = 100,
    MENU_BONUS_ITEM_RECORD = 32,
};

/// What the open spend panel changes: 0..2 the item's bonus stats, 5 and 6
/// the stat words.
extern int32_t g_BonusPointSpendStat;
/// Bonus points left while the panel is open, and the stat word's value.
extern int32_t g_BonusPointSpendWorkingValue, g_BonusPointSpendCurrentValue;
/// The item's record as the panel edits it.
extern uint8_t g_BonusPointSpendItemCopy[MENU_BONUS_ITEM_RECORD];

/// The screen's own parts of the picker: window 24, list 48 and the stat
/// workspace (after the picker's list exists), and list 29 under window 15.
void Menu_OpenBonusPointPanels(MenuWidgetNode *picker_window, MenuWidgetNode *picker_list);
void Menu_AddBonusPointItemRows(MenuWidgetNode *panel);
/// The picker's confirm in this screen: the item under `picker_list`'s
/// cursor becomes selection 0 and list 29 takes the focus.
void Menu_PickBonusPointItem(MenuWidgetNode *picker_list);

/// Input step of window 48 and the draw callbacks of list 48 and its rows.
int Menu_StatSlotInputHandler(MenuWidgetNode *window, uint32_t events);
void Menu_DrawVantorAbilityList(MenuWidgetNode *list);
void Menu_DrawVantorAbilityItem(MenuWidgetNode *list, int row);
/// Input step of window 15 while list 29 (drawn by Menu_DrawEmptyList)
/// serves it.
int Menu_BonusPointCancelHandler(MenuWidgetNode *window, uint32_t events);
/// Input step and draw callback of the spend panel.
int Menu_SpendBonusPoints(MenuWidgetNode *window, uint32_t events);
void Menu_DrawBonusPointSpendPanel(MenuWidgetNode *window);
/// Leaves the screen: stat words and bonus points reach the runtime state
/// and the derived stats are recomputed.
void Menu_ExitBonusPointAllocation(void);

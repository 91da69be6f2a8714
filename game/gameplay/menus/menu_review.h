// The experience review after a won battle, the level-up panel that counts
// the gained levels, HP and bonus points up, and the pickup of the battle's
// reward items. Game thread only.
#pragma once

#include "game/runtime/battle_numbers.h"

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_PICKUP_ID = 12,
    MENU_PICKUP_FOUND_ID = 13,
    MENU_PICKUP_BAG_ID = 14,
    MENU_REVIEW_ID = 20,
    MENU_LEVEL_PANEL_ID = 21,
    MENU_LEVEL_BANNER_ID = 22,
    MENU_LEVEL_LIST_ID = 47,
};

/// Words of the stat workspace (g_MenuStatWorkspace) that the review and the
/// level-up panel use; W[0..6] are the stat words at the start.
enum {
    MENU_W_GAINS = 9,         // W[9..15]: gain of each stat word, 10 per level
    MENU_W_EXP_TARGET = 18,   // total experience to reach
    MENU_W_REVIEW_LEVEL = 19, // highest level index the review has shown
    MENU_W_HP_TIMER = 20,
    MENU_W_HP_TARGET = 21,    // new maximum HP
    MENU_W_HP_SHOWN = 22,     // shown maximum HP
    MENU_W_LEVEL_TARGET = 23, // new level index
    MENU_W_LEVEL_SHOWN = 24,  // shown level index
    MENU_W_LEVEL_TIMER = 25,  // banner timer (review), level-step timer (panel)
    MENU_W_EXP_SHOWN = 26,    // shown total experience
    MENU_W_BAR_TIMERS = 28,   // W[28..35]: hold timer of each stat bar
    MENU_W_BAR_WIDTHS = 36,   // W[36..43]: current width of each stat bar
};

/// Bonus points the level-up panel counts to. Game thread.
extern int32_t g_MenuBonusPointDisplayTarget;
/// Progress added to g_BonusPointBarAnimProgress per frame (2). Game thread.
extern int32_t g_BonusPointBarAnimStep;
/// 1 while the level-up panel counts. Game thread.
extern int32_t g_MenuBonusPointBarAnimActive;

/// Draw callback and input step of the review window (20).
void Menu_DrawExpReviewPanel(MenuWidgetNode *window);
int Menu_ConfirmExpAllocation(MenuWidgetNode *window, uint32_t events);
/// Draw callback of the level-up banner (22).
void Menu_DrawLevelUpBanner(MenuWidgetNode *window);
/// Draw callback and input step of the level-up panel (21), and its list 47.
void Menu_DrawBonusPointAnimFrame(MenuWidgetNode *window);
int Menu_StepVantorScreen(MenuWidgetNode *window, uint32_t events);
void Menu_DrawStatAllocationList(MenuWidgetNode *list);
void Menu_DrawStatAllocationItem(MenuWidgetNode *list, int row);
/// Draws the bar of stat word `stat` and advances its animation.
void Menu_UpdateStatBarAnimation(int stat);
/// Zeroes the bar timers and widths (W[28..43]); returns p.
int32_t Menu_InitStateTables(int32_t p, int32_t a);

/// Opens the pickup screen of the reward items; its input step and rows.
void Menu_StepSaveLoadScreen(void);
int Menu_SaveLoadNavigate(MenuWidgetNode *window, uint32_t events);
void Menu_DrawArmorListContainer(MenuWidgetNode *list);
void Menu_DrawArmorListItem(MenuWidgetNode *list, int row);
void Menu_DrawArmorSelectionList(MenuWidgetNode *list);
void Menu_DrawArmorEquipItem(MenuWidgetNode *list, int row);

/// The reward items for the diagnostics while the reward list is the item
/// list shown and a menu widget has the focus: per slot {value, 1 when it
/// has item data, its id (byte 4), kind (byte 6), ammo (u16 at 10)}; the
/// count of slots (at most 10), or -1 when the list is not shown.
int Menu_DescribeRewardList(int32_t *out);

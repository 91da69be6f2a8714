// The received-item panel: the row and name of an item a field script gives
// (or of the weapon or armor that just gained a mod slot), with stats and mod
// slots for weapons and armor. Any confirm or cancel ends the menu. Game
// thread only. The opener, Menu_CreateItemUsePanel, is in menu_open.h.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_RECEIVED_STATS_ID = 5,
    MENU_RECEIVED_MODS_ID = 6,
    MENU_RECEIVED_NAME_ID = 19,
    MENU_RECEIVED_ITEM_ID = 55,
};

/// The 32-byte record the panel shows.
extern const uint8_t *g_MenuSelectedItemData;

/// Input step of windows 55 and 5.
int Menu_HandleItemInput(MenuWidgetNode *window, uint32_t events);
/// Draw callbacks: window 55 (the item's row), window 5 (stats), list 5 and
/// its row (the item's row), list 6 (mod icons), window 19 (the name).
void Menu_DrawEquipItemIcon(MenuWidgetNode *window);
void Menu_DrawEquipStatsPanel(MenuWidgetNode *window);
void Menu_DrawSoundEffectList(MenuWidgetNode *list);
void Menu_DrawSoundEffectItem(MenuWidgetNode *list, int row);
void Menu_DrawEquipItemDetailPanel(MenuWidgetNode *list);
void Menu_DrawEquipItemName(MenuWidgetNode *window);

// The bag screen: its list of bag slots, the action submenu of an item (use,
// move, drop, combine), the drop question, and the full-bag screen that
// picks the item to give up for a new one. Game thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_BAG_ID = 1,
    MENU_BAG_HEADER_ID = 27,
};

// The screen state it shares with the other screens is in menu_main.h.

/// The item waiting for a slot in full-bag mode.
extern uint32_t g_EzuFullInvHold;
/// First item of a combine in progress: its slot, or -1.
extern int32_t g_InvSelectedItemIndex;
/// Actions of the submenu's three rows per context: 0 use, 1 move, 2 drop,
/// 3 combine.
extern const int32_t g_MenuItemActionStateTable[3][3];

/// The bag screen under `parent` (the main menu's list).
void Menu_CreateEquipScreen(MenuWidgetNode *parent);
/// Input step of the bag windows (1, 13, 14, 51, 52).
int Menu_InventoryInputHandler(MenuWidgetNode *window, uint32_t events);
/// Opens the action submenu of (list, slot) under the list widget.
void Menu_OpenItemActionSubmenu(MenuWidgetNode *list_node, int list, int slot);
/// Input step of the action submenu.
int Menu_StepEquipScreen(MenuWidgetNode *window, uint32_t events);
/// Draw callback of the action submenu's list, and its row.
void Menu_DrawContextActionList(MenuWidgetNode *list);
void Menu_ContextPick(MenuWidgetNode *list, int row);
/// Opens the drop question for the item under the submenu.
void Menu_StepItemDetailPanel(void);
/// The drop question's routine: removes the item on yes.
void Menu_OnItemDiscardConfirm(MenuWidgetNode *window, int yes);
/// Draw callback of window 27, the bag header.
void Menu_DrawAmmoTypeHeader(MenuWidgetNode *window);
/// Draw callback of the bag list.
void Menu_DrawSelectableEquipSlotList(MenuWidgetNode *list);
/// Rebuilds the selectable-slot bits; the active list's limit.
int Menu_RebuildSelectableMask(void);

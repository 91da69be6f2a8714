// The weapon and armor picker: one list of the bag's weapons and armors
// with panels for the item under the cursor, serving stat items, renaming
// and extra mod slots (and the tool workshop and bonus points, which keep
// their own confirms). Game thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_PICKER_ID = 13,
    MENU_PICKER_BONUS_LIST_ID = 16,
    MENU_PICKER_SLOTS_ID = 11,
    MENU_PICKER_PANEL_ID = 15,
    MENU_PICKER_SOURCE_ID = 54, // storage screen: bag or storage

    /// Source codes other than a stat item's slot.
    MENU_PICK_NONE = -1,
    MENU_PICK_RENAME = -2,
    MENU_PICK_EXTRA_SLOT = -3,
};

/// List (0 bag, 1 storage) and slot of the stat item, or the source code.
extern int32_t g_MenuSourceItemList, g_MenuSourceItemSlot;
/// Which bonus stat the stat item raises (0..2; 3 none) and by how much.
extern uint8_t g_MenuStatItemStatIndex;
extern uint16_t g_MenuStatItemAmount;

/// Opens the picker: kind mask `filter`, `source` (a stat item's slot or a
/// source code), `preselect` a bag slot for the cursor or -1.
void Menu_StepInventoryRoot(int filter, int source, int preselect);
/// Input step of the picker's window.
int Menu_ItemListInputHandler(MenuWidgetNode *window, uint32_t events);
/// Draw callback of window 15: the item under the cursor.
void Menu_StepEquipSlotSelect2(MenuWidgetNode *window);
/// Window 11 with its list and window 15 under `parent` (in the bonus-point
/// screen with list 29); window 15, or null when the pool is full.
MenuWidgetNode *Menu_CreatePickerPanels(MenuWidgetNode *parent);
/// Places and shows windows 15, 11 and 47 beside the picker.
void Menu_AlignEquipPanels(void);
/// Closes the picker; the bag shows again.
void Menu_CloseItemList(int p, int a);
/// The extra-slot question's routine.
void Menu_ItemUseAction(MenuWidgetNode *window, int yes);
/// Input step of window 54, the storage screen's choice of source list.
int Menu_InventoryPageNavHandler(MenuWidgetNode *window, uint32_t events);
/// Draw callback of list 54, and its row.
void Menu_DrawBattleCommandList(MenuWidgetNode *list);
void Menu_DrawBattleCommandItem(MenuWidgetNode *list, int row);
/// Bonus stat i (0..2) of an item record, and setting it.
int Menu_ItemBonusStat(const uint8_t *data, int i);
void Menu_SetItemBonusStat(uint8_t *data, int i, int v);
/// The commands list the picker's screens hang under: storage list 50 in
/// the storage screen, else main-menu list 0.
MenuWidgetNode *Menu_GetCommandsList(void);
/// g_MenuEquipMode.
int Menu_GetEquipMode(void);
/// Reopens the storage screen in its mode.
void Menu_ReopenEquipScreen(void);

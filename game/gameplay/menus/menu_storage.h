// The storage screen: the command list, the bag view and the storage side by
// side with transfers between them, the choice of storage the storage-access
// item offers, the return to the bag, and the sort menus of the bag and the
// storages. Game thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_STORAGE_COMMANDS_ID = 50, // window and list 50
    MENU_STORAGE_BAG_ID = 51,      // the bag view
    MENU_STORAGE_LIST_ID = 52,     // the storage
    MENU_SORT_BAG_ID = 58,         // sort menus
    MENU_SORT_ORDER_ID = 59,       // group order, or the storage's sort
    MENU_SORT_STAT_ID = 60,        // sort by stat
    MENU_STORAGE_CHOICE_ID = 64,   // the storage-access item's choice
};

/// Kind masks of the bag view: kinds 10 and 12-15 in mode 1, kinds 1-9 and
/// 19-21 in mode 2.
constexpr uint32_t kMenuStorageBagMask = 0xF400u, kMenuSpecialStorageBagMask = 0x3803FEu;

/// Which sort menu runs: 0 the bag, 1 the storage, 2 the special storage.
extern int32_t g_MenuInventoryViewMode;
/// The storage-access item's id while it is out of the bag.
extern uint16_t g_MenuEquipSwapItem;
/// 1 once an item moved between bag and storage during the visit.
extern int32_t g_MenuEquipSwapSkipRestore;
/// Command-list icons by mode (1, 2) and row.
extern const uint8_t g_MenuEquipSlotGlyphs[2][8];
/// Sort-row icons: offset by view mode, and the first, second, third icons.
extern const uint8_t g_MenuModSlotIconIndexOffsetByView[4];
extern const uint8_t g_MenuModSlotFirstGlyphs[7], g_MenuModSlotSecondGlyphs[7],
    g_MenuModSlotThirdGlyphs[3];
extern const uint16_t g_MenuSortToggleGlyphs[2];

/// Input step of window 50, and its drawing.
int Menu_StepInventoryCategory(MenuWidgetNode *window, uint32_t events);
void Menu_DrawEquipListContainer(MenuWidgetNode *list);
void Menu_DrawEquipSlotListItem(MenuWidgetNode *list, int row);
/// List 51 (the bag view) and list 52 (the storage).
void Menu_DrawWeaponList(MenuWidgetNode *list);
void Menu_DrawInventoryItemRow(MenuWidgetNode *list, int row);
void Menu_DrawArmorList(MenuWidgetNode *list);
void Menu_DrawArmorItemRow(MenuWidgetNode *list, int row);

/// The storage-access item's choice (window 64).
int Menu_HandleEzuInventorySelectionInput(MenuWidgetNode *window, uint32_t events);
void Menu_DrawSkillSelectionList(MenuWidgetNode *list);
void Menu_DrawSkillItem(MenuWidgetNode *list, int row);

/// Leaves the storage screen: back to the bag when the storage-access item
/// opened it (the item put back unless something moved), else the menu ends
/// as cancelled.
void Menu_OpenInventoryScreen(MenuWidgetNode *node);

/// The sort menus' input steps and drawing.
int Menu_EquipOptionsInputHandler(MenuWidgetNode *window, uint32_t events);
int Menu_EquipGridHandler(MenuWidgetNode *window, uint32_t events);
int Menu_EquipSelectInput(MenuWidgetNode *window, uint32_t events);
/// Closes the sort menus; showResult 1 shows the sorted list.
void Menu_OpenInventoryOrSwapView(int showResult);
void Menu_DrawEquipOptionsList(MenuWidgetNode *list);
void Menu_DrawWeaponModSlots(MenuWidgetNode *list, int row);
void Menu_DrawEquipSortToggleList(MenuWidgetNode *list);
void Menu_DrawEquipSortToggleRow(MenuWidgetNode *list, int row);
void Menu_DrawEquipInfoOptionList(MenuWidgetNode *list);
void Menu_DrawEquipInfoOptionRow(MenuWidgetNode *list, int row);

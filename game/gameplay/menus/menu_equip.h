// The weapon and armor change screen: the equipped item with its stats and
// mod slots, the candidates of the bag, and the comparison of the candidate
// under the cursor with the equipped item; also the item confirm dialog the
// screens ask their yes/no questions with. Game thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_EQUIP_CURRENT_ID = 5,
    MENU_EQUIP_MODS_ID = 6,
    MENU_EQUIP_CANDIDATES_ID = 7,
    MENU_EQUIP_NEIGHBOUR_ID = 27,
    MENU_ITEM_CONFIRM_ID = 41,
    MENU_EQUIP_CANDIDATE_MODS_ID = 53,
    MENU_EQUIP_STAT_MAX = 999,
};

/// The record whose mod rows a mod-slot list (6 or 53) showed last, or null.
extern const uint8_t *g_MenuActionItemData;

typedef void (*MenuConfirmFn)(MenuWidgetNode *window, int yes);

/// Opens the item confirm dialog (window and list 41, modal) under `parent`:
/// the question is game text `first` followed by `second` (either may be
/// null), cut at a letter boundary to fit the 64-byte label; the options
/// list sits (width - options_width) / 2 from the left; `routine` gets the
/// answer. The window, or null when the pool is full.
MenuWidgetNode *Menu_OpenItemConfirmDialog(MenuWidgetNode *parent, const uint8_t *first,
                                           const uint8_t *second, int options_width,
                                           MenuConfirmFn routine);
/// Sizes an open item confirm dialog to the question now in its label: the
/// window max(120, text width) + 20 wide and 50 high at x (300 - width) / 2,
/// the options list (options_width wide) centred under the question 20
/// pixels above the bottom. A screen that rewrites the question calls it.
void Menu_FitItemConfirmDialog(MenuWidgetNode *window, int options_width);

/// Builds the screen under `parent` (main-menu list 0): window and list 6,
/// then window and list 5 with list 27, then the candidates under list 5.
void Menu_CreateInventoryListView(MenuWidgetNode *parent);
void Menu_CreateEquipItemSelectionView(MenuWidgetNode *parent);
void Menu_StepSkillList(MenuWidgetNode *list5, int focus);

/// Input steps of windows 5, 6 and 7.
int Menu_StepSkillScreen(MenuWidgetNode *window, uint32_t events);
int Menu_InventoryPageInputHandler(MenuWidgetNode *window, uint32_t events);
int Menu_StepEquipConfirm(MenuWidgetNode *window, uint32_t events);
/// Equips the candidate under list 7's cursor (nothing when yes is 0).
void Menu_OnEquipConfirm(MenuWidgetNode *window, int yes);
/// Equips the weapon of packed-list row `row`.
void Menu_OpenItemUsePanelAtIndex(int row);

/// Drawing: window 5, the stat labels and totals of a bag slot (-1 none),
/// the comparison of two bag slots, the mod-slot lists 6 and 53 and their
/// rows, the candidate list 7 and its rows, list 5's row, the empty list 27.
void Menu_StepEquipSlotSelect(MenuWidgetNode *window);
void Menu_DrawEquipStatsDelta(int slot);
void Menu_StepItemGridScroll(int current, int candidate);
void Menu_DrawUsableItemActionList(MenuWidgetNode *list);
/// The mod-slot rows of the item in bag slot `slot` (-1: none) in `list`.
void Menu_DrawItemModList(MenuWidgetNode *list, int slot);
void Menu_SetupSkillSubmenu(MenuWidgetNode *list);
void Menu_DrawActionCodeItem(MenuWidgetNode *list, int row);
void Menu_DrawEquipSelectionList(MenuWidgetNode *list);
void Menu_HandleInput(MenuWidgetNode *list, int row);
void Menu_SoundTestSelect(MenuWidgetNode *list, int row);
void Menu_DrawItemListInvPanel(MenuWidgetNode *list);

/// The same pieces for an item record: the stat labels and totals, the base
/// and signed bonus columns with their headings, and the mod icon of row
/// `row` (the empty-slot mark past its slot count). Nothing without a record.
void Menu_DrawEquipRecordStats(const uint8_t *item);
void Menu_DrawEquipRecordColumns(const uint8_t *item);
void Menu_DrawItemModIcon(const uint8_t *item, int row);
/// Stat i (0..2) of an item record as the screen shows it: base + bonus,
/// at most 999; 0 without a record.
int Menu_EquipStatTotal(const uint8_t *item, int i);

// The tool workshop: moving one mod, or all bonus stats, from a source
// weapon or armor to a target of its group with a tool. Stage 1 is the
// picker (filter 830), stage 2 the change screen's candidate list, stage 3
// the mod view with the tool choice and the question. Game thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_TOOL_COUNTS_ID = 47,      // window 47: the tool counts
    MENU_TOOL_TARGET_MODS_ID = 11, // window and list 11: the target's mods
    MENU_TOOL_TARGET_ID = 10,      // window 10: the target's row and stats
    MENU_TOOL_TARGET_ROW_ID = 28,  // list 28 under window 10
    MENU_TOOL_CHOICE_ID = 44,      // window and list 44: the tool choice
    MENU_TOOL_QUESTION_ID = 4,     // window and list 4: the yes/no question
    MENU_TOOL_NOTICE_ID = 40,      // window and list 40: the bag notification
};

/// The chosen tool: 0 bag type A, 1 bag type B, 2 storage A, 3 storage B.
extern int32_t g_MenuSelectedItemIndex;
/// Where the mod is taken from (0 source, 1 target) and its slot (-1: the
/// whole-item row, all bonus stats).
extern int32_t g_MenuSelectedItemList, g_MenuSelectedItemSlot;
/// 1 when the last check found the equipped armor's bag-slot mod needed.
extern int32_t D_8009CFBC;
/// Icon of the bag-capacity notification.
extern int32_t g_MenuItemListHeaderGlyph;

/// Kind mask of an item's group: kinds 1 to 5 share one, any other kind k
/// is 1 << k.
uint32_t Menu_ToolGroupMask(int kind);
/// Whether the picker dims the source in bag slot `slot`.
int Menu_ToolSourceDimmed(int slot);
/// Opens window 47 when it is absent.
void Menu_OpenToolCounts(void);

/// Stage 1 confirm: the item under the picker's cursor becomes the source.
void Menu_PickToolSource(MenuWidgetNode *picker_list);
/// Stage 2 (list 7) input, called by the candidate list's input step.
int Menu_ToolTargetInput(MenuWidgetNode *window, uint32_t events);
/// Stage 3: enters it, builds window 11, goes back to stage 1.
void Menu_ConfigureScreen(void);
void Menu_CreateItemDetailView(MenuWidgetNode *parent);
void Menu_InitCategoryTabs(void);
/// Stage 3 confirm: checks the move and asks.
void Menu_OpenItemList(void);
/// Stage 3 input shared by windows 5, 6, 10 and 11 (confirm, cancel, Left
/// and Right); 1 when taken.
int Menu_ToolModViewInput(uint32_t events);
int Menu_EquipStatsInputHandler(MenuWidgetNode *window, uint32_t events);
int Menu_DetailViewInput(MenuWidgetNode *window, uint32_t events);
/// Tool choice and question input steps; the bag-capacity notification.
int Menu_InventoryItemHandler(MenuWidgetNode *window, uint32_t events);
int Menu_StepSkillSelect(MenuWidgetNode *window, uint32_t events);
void Menu_CreateItemList(void);

/// Drawing: window 47, window 10, list 11, window and list 44 and its rows,
/// the question, the notification's header; entry `row` of the tool counts.
void Menu_DrawItemDetailPanel(MenuWidgetNode *window);
void Menu_DrawEquipStats(MenuWidgetNode *window);
void Menu_DrawUsableItemActionList2(MenuWidgetNode *list);
void Menu_DrawEquipScreenHeader(MenuWidgetNode *window);
void Menu_DrawScreenModeList(MenuWidgetNode *list);
void Menu_DrawScreenModeItem(MenuWidgetNode *list, int row);
int Menu_GetStatBaseValue(int row);
void Menu_DrawItemActionSubmenu(MenuWidgetNode *window);
void Menu_DrawItemListHeader(MenuWidgetNode *window);

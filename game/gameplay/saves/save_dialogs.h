// The save and card dialogs: the card port list, the save slot list of a
// card, the overwrite and format questions, the progress window and the
// result dialogs, and their list rows. Game thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_CARD_PORT_LIST_ID = 36,
    MENU_CARD_SLOT_LIST_ID = 37, // 37 card 1, 38 card 2
    MENU_CARD_PROGRESS_ID = 39,
    MENU_CARD_OVERWRITE_ID = 41,
    MENU_CARD_FORMAT_ID = 42,
    MENU_CARD_LABEL_ID = 63,
    MENU_CALLER_WINDOW_ID = 31,
};

/// 0 load, 1 save.
extern int32_t g_McDialogMode;
/// The port whose slot list is open, the chosen slot and its status.
extern int32_t g_SaveSelectedSlot, g_SaveSlotCellIndex, g_SaveSelectedSlotState;
/// 1: the next save is a clear-data save.
extern int32_t g_MenuMemCardConfirmPending;
/// Menu text of the progress window (69 saving, 70 loading, 64 formatting).
extern int32_t g_MemCardProgressPrimList;
/// The list being drawn.
extern MenuWidgetNode *g_MenuActiveWidget;

void Menu_OpenMemCardSelectDialog(int mode);
int Menu_MemCardPortSelectHandler(MenuWidgetNode *window, uint32_t events);
/// The slot list of `port` with `count` cells; returns its cursor cell.
int Menu_CreateSaveSlotListView(int port, int count);
int Menu_StepSaveSelect(MenuWidgetNode *window, uint32_t events);
void Menu_TriggerSaveWrite(MenuWidgetNode *node, int yes);
void Menu_CreateMemCardProgressWidget(int text);
void Menu_DestroyMemCardProgressWidget(void);
int Menu_MemCardProgressInputHandler(MenuWidgetNode *node, uint32_t events);
void MemCard_DrawProgress(MenuWidgetNode *window);
void Menu_CloseSaveSlotListView(int port);
void Menu_ShowMemCardErrorDialog(int port);
/// The format prompt of the prompted port.
void Menu_StepItemGrid2(void);
void Menu_HandleMemCardWriteOrError(MenuWidgetNode *node, int yes);
void Menu_NavToSaveConfirmDialog(void);
int Menu_IsMemCardDialogOpen(void);
int MemCard_GetDialogMode(void);
/// Closes the card windows and ends the menu as "the game was loaded" (result
/// 12); the deferred callback of the load-complete notification.
void Save_CancelUiFlow(void);
void Menu_DrawSaveSlotList(MenuWidgetNode *list);
void Menu_DrawSaveSlotEntry(MenuWidgetNode *list, int cell);
void Menu_DrawSaveSlotPortLabel(MenuWidgetNode *window);

// --- Rows of the port and slot lists ---

void Menu_DrawMemCardPortList(MenuWidgetNode *list);
void Menu_DrawMemCardPortItem(MenuWidgetNode *list, int row);
/// Row 2 always; rows 0 and 1 when that port holds a card.
int Menu_IsMemCardSlotSelectable(int cell);
/// Save mode: any slot with room; load mode: a save of the current title style.
int Menu_IsMemCardSlotCompatible(int cell);

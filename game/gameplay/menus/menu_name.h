// The name-entry screen: the letter grid, the delete, default and finish
// commands, and the name being edited. Its openers, Menu_OpenSaveLoadEntryPoint
// and Menu_OpenRenameScreen, are declared in menu_open.h. Game thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_NAME_GRID_ID = 17,      // window and list 17: the letter grid
    MENU_NAME_COMMANDS_ID = 23,  // window 23 holds lists 24 and 25
    MENU_NAME_EDIT_LIST_ID = 24, // delete, default
    MENU_NAME_FINISH_LIST_ID = 25,
    MENU_NAME_DISPLAY_ID = 26,   // window 26: the name being edited
    MENU_NAME_LETTER_PAGE = 117, // menu text of the grid's letters
};

/// The record whose name is edited; null for the player's name. Game thread.
extern uint8_t *g_MenuRenameTargetRecord;

/// Window step of the letter grid (window 17); consumes every event.
int Menu_StepNameEntry(MenuWidgetNode *window, uint32_t events);
/// Window step of the commands (window 23); consumes every event.
int Menu_StepNameEntryAlt(MenuWidgetNode *window, uint32_t events);
/// Draw callbacks of list 24 (delete, default) and list 25 (finish).
void Menu_DrawNameCommandList(MenuWidgetNode *list);
void Menu_DrawNameFinishList(MenuWidgetNode *list);
/// Draw callback of window 26: the name with one underline per free letter.
void Menu_DrawSaveMetadataPreview(MenuWidgetNode *window);

// The item confirm dialog of the in-game menus (descriptor 41; the card
// dialogs use 42): a modal yes/no box under a question, and the menu state
// around it that the mod host's screens also use (menu_equip.h opens it).
// Game thread only.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

enum {
    MENU_CONFIRM_ID = 41,
    MENU_CONFIRM_LINE_BYTES = 64,
};

/// Called when the open yes/no box closes: (window, 1 yes / 0 no or cancel).
extern void (*g_MenuConfirmCallback)(MenuWidgetNode *window, int answer);
/// First text of the action options a list shows (5: yes and no).
extern int g_MenuActionTextBase;
/// The questions of the dialogs of descriptors 41 and 42, 64 bytes each, in
/// the game's text encoding ending with 0xFF.
extern uint8_t g_MenuItemLabelBuffer[2 * MENU_CONFIRM_LINE_BYTES];
/// A menu text printed under the question of dialog 41 (0 none).
extern int g_MenuItemPrimListHandles;
/// Non-zero while the battle status overlay is drawn over the menu.
extern int g_MenuBattleStatusOverlayActive;

/// Input step of a yes/no window: confirm on column 0 answers yes, confirm
/// on column 1 or cancel answers no; the box is destroyed before the routine
/// runs. Consumes every event.
int Menu_ConfirmDialogHandler(MenuWidgetNode *window, uint32_t events);
/// Draws the window's question (split at its first line break) and the
/// extra menu text under it.
void Menu_DrawItemLabel(MenuWidgetNode *window);
/// Draws the action options from g_MenuActionTextBase in a list.
void Menu_DrawActionOptionList(MenuWidgetNode *list);
/// The offset of the first line break of the game text within `limit`
/// bytes, or -1 (none, the break reaching the limit, or nothing after it).
int Menu_LineBreakOffset(const uint8_t *text, int limit);

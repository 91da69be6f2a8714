// The yes/no box of the in-game menus and the menu state around it that
// the mod host's screens also use.
#pragma once

#include <cstdint>

struct MenuWidgetNode;

/// Called when the open yes/no box closes: (window, 1 yes / 0 no or cancel).
extern void (*g_MenuConfirmCallback)(MenuWidgetNode *window, int answer);
/// First text of the action options a list shows (5: yes and no).
extern int g_MenuActionTextBase;
/// The label the item-label window draws, in the game's text encoding.
extern uint8_t g_MenuItemLabelBuffer[128];
extern int g_MenuItemPrimListHandles;
/// Non-zero while the battle status overlay is drawn over the menu.
extern int g_MenuBattleStatusOverlayActive;

/// Input step of a yes/no window.
int Menu_ConfirmDialogHandler(MenuWidgetNode *window, uint32_t events);
/// Draws g_MenuItemLabelBuffer in a window.
void Menu_DrawItemLabel(MenuWidgetNode *window);
/// Draws the action options from g_MenuActionTextBase in a list.
void Menu_DrawActionOptionList(MenuWidgetNode *list);

// The main menu's list 0: its draw callback, by which the mod host also
// recognises the list, and its row callback.
#pragma once

struct MenuWidgetNode;

/// Draw callback of list 0: the rows, their frames and the status overlay.
/// Game thread.
void Menu_DrawItemList(MenuWidgetNode *list);
/// Row callback of list 0: the icon of the cell's row function (hook 30).
void Menu_DrawItemSlot(MenuWidgetNode *list, int cell);

// The item menu of the in-game menus: its list's draw callback, by which
// the mod host also recognises the list.
#pragma once

struct MenuWidgetNode;

/// Draw callback of the item menu's list. Game thread.
void Menu_DrawItemList(MenuWidgetNode *list);

// STAND-IN for the item menu: no menu screen builds its list yet, so no
// list carries this draw callback and it has nothing to draw.
#include "game/gameplay/item_menu.h"

void Menu_DrawItemList(MenuWidgetNode *) {}

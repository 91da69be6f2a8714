// STAND-IN for the field item list: no list window exists yet, so opening
// it asks the menu to end as cancelled, and the menu frame closes it again
// at once.
#include "game/gameplay/item_list.h"

#include "game/gameplay/menu_frame.h"

void Inv_OpenEzuItemList(int)
{
    Menu_RequestErrorSound();
}

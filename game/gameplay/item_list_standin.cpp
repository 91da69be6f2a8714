// STAND-IN for the field item list: no list window exists yet, so opening
// it shows nothing (the menu frame closes it again at once).
#include "game/gameplay/item_list.h"

void Inv_OpenEzuItemList(int) {}

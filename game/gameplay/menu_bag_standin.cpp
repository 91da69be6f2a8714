// STAND-IN for the bag screen: it is not built yet, so opening it is only
// recorded and the main menu stays as it is.
#include "game/gameplay/menu_bag.h"

#include "game/runtime/standin_calls.h"

void Menu_CreateEquipScreen(MenuWidgetNode *)
{
    Standin_Record("Menu_CreateEquipScreen()");
}

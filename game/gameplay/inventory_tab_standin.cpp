// STAND-IN for the main menu's inventory tab view: no tab window exists yet,
// so the request is recorded and the menu is asked to end as cancelled (the
// menu frame closes the item list again at once).
#include "game/gameplay/inventory_tab.h"

#include "game/gameplay/menu_frame.h"
#include "game/runtime/standin_calls.h"

void Menu_CreateInventoryTabView(void)
{
    Standin_Record("Menu_CreateInventoryTabView()");
    Menu_RequestErrorSound();
}

// STAND-IN for the bag screen: it is not built yet, so opening it is only
// recorded and the main menu stays as it is; its input step passes every
// event on and is recorded, its list draws nothing, and the mask operation
// rebuilds the selectable bits.
#include "game/gameplay/menu_bag.h"

#include "game/gameplay/inventory_select.h"
#include "game/runtime/standin_calls.h"

int32_t g_InvSelectedItemIndex = -1;

void Menu_CreateEquipScreen(MenuWidgetNode *)
{
    Standin_Record("Menu_CreateEquipScreen()");
}

int Menu_InventoryInputHandler(MenuWidgetNode *, uint32_t events)
{
    Standin_Record("Menu_InventoryInputHandler(%#x)", events);
    return 0;
}

void Menu_DrawSelectableEquipSlotList(MenuWidgetNode *) {}

int Menu_RebuildSelectableMask(void)
{
    return Inv_RebuildSelectableMask();
}

// STAND-IN for the bag screen: its input step passes every event on and is
// recorded, its list draws nothing, and the mask operation rebuilds the
// selectable bits.
#include "game/gameplay/menu_bag.h"

#include "game/gameplay/inventory_select.h"
#include "game/runtime/standin_calls.h"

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

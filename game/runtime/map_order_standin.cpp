// STAND-IN for the randomised map order: no order is ever active, so no slot
// flag is pending and there is nothing to reset.
#include "game/runtime/map_order.h"

int Menu_ConsumeEquipSlotFlag(void)
{
    return 255;
}
int Menu_IsEquipSlotActive(void)
{
    return 0;
}
void Menu_ResetEquipSlotState(void) {}

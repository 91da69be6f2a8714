// STAND-IN for the inventory's random generator: seeding it is recorded.
#include "game/gameplay/inventory.h"

#include "game/runtime/standin_calls.h"

void Inv_SetDefaultItemId(void)
{
    Standin_Record("Inv_SetDefaultItemId()");
}

// STAND-IN for the new-game inventory: the inventory core is built
// elsewhere, so the call is only recorded.
#include "game/gameplay/inventory.h"

#include "game/runtime/standin_calls.h"

void Inv_InitNewGameInventory(void)
{
    Standin_Record("Inv_InitNewGameInventory()");
}

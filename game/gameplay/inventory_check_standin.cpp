// STAND-IN for the saved-inventory validation: the inventory records are not
// laid out yet, so any runtime-state image is taken as valid.
#include "game/gameplay/inventory_check.h"

int Inv_ValidateSavedInventory(const uint8_t *runtime_state)
{
    return runtime_state != nullptr ? 1 : 0;
}

// Sorting of the item lists and the validation of a saved inventory.
#pragma once

#include <cstdint>

/// Non-zero when the runtime-state image holds a valid inventory.
int Inv_ValidateSavedInventory(const uint8_t *runtime_state);

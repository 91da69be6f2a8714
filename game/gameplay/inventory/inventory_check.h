// Sorting of the item lists and the validation of a saved inventory.
#pragma once

#include <cstdint>

/// 1 when the 4836-byte runtime-state image holds an inventory that may be
/// loaded, else 0 (also for null). Reads base items from the resident pack;
/// changes nothing. Game thread.
int Inv_ValidateSavedInventory(const uint8_t *runtime_state);

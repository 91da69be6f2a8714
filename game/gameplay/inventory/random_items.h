// The random item choices of an enemy's theft: a stealable item of the
// active list, and a share of an ammunition pool. Game thread.
#pragma once

#include <cstdint>

/// The ItemId of a random stealable item (flag 0x80) of the active list,
/// leaving out the equipped weapon and armor of the bag; 0 when there is
/// none. The candidates are left in the packed list.
int Inv_PickRandomItem(void);
/// Takes a share out of an ammunition pool. *type is a pool number 1..3, or
/// 0 to choose one among the non-empty pools; *amount a count, 0 for a random
/// share, or a negative percentage. Both come back as the pool number and
/// the quantity taken. Either pointer null: nothing happens.
void Inv_RollRandomItemType(uint16_t *type, int16_t *amount);

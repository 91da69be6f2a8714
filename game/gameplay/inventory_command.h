// The inventory game commands of the field scripts (Inv_DispatchCommand is
// declared with the bag in inventory.h) and the starting inventories.
// Game thread.
#pragma once

/// The new-game inventory: stat levels, HP and bag size of level 0, spell 0,
/// empty pools, the starting items and the custom-named weapon and armor of
/// a finished game, both equipped.
void Inv_InitNewGameInventory(void);
/// Command 1120: exchanges the bag's item 97 for item 147 and equips the
/// first kind-7 weapon; 0.
int Inv_MergeStorageToSlot(void);

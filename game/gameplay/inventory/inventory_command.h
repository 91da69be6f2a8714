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
/// The settings menu's test inventory: level 98 with its experience and
/// maximum HP, all spells, a bag of 50, every stat level 1000 (flag 0) or
/// all but offense and defense (flag 1, those 0); then stats and HP are
/// recomputed.
void Inv_InitMaxLevelInventory(int flag);

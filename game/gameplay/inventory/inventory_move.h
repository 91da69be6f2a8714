// Moving items: swaps inside a list, the found-items screen's moves between
// the found items and the bag, the storage screen's moves between the bag
// and a storage, and equipping an armor that changes the bag's size.
// Game thread.
#pragma once

/// List codes of the found-items screen's swap callback.
enum { INV_LIST_FOUND = 13, INV_LIST_BAG = 14 };
/// List codes of the storage screen's swap callback: the bag seen through
/// the transfer list, and the storage list being shown.
enum { INV_LIST_BAG_TRANSFER = 51, INV_LIST_STORAGE = 52 };

/// Equips the armor of packed-list entry e. 1 when the bag has room for the
/// change of bonus slots (an undo entry is pushed and the menu ends with
/// "armor changed"); 0 when it has not (the old armor stays equipped).
int Inv_GetSlotItemData(int e);
/// Swaps two active-list slots; the equipped slots follow their items in the
/// bag. 1, or 0 (nothing changed) when a slot lies outside the list.
int Inv_SwapSlots(int from_list, int from, int to_list, int to);
/// The found-items screen's move (lists INV_LIST_FOUND and INV_LIST_BAG):
/// 1 when something moved, 0 when refused.
int Inv_TransferItem(int from_list, int from, int to_list, int to);
/// Puts found entry n's rounds into their pool: 0 (the entry is emptied), or
/// 1 when it found no place; 1 for n outside the found items.
int Inv_CanAddActiveListItemToEzu(int n);
/// Takes every found item that finds room into the bag.
void Inv_TransferItemAlt(void);
/// Drops the override list and gives every base weapon and armor in the bag
/// its own equipment record (while records are free).
void Inv_ClearDisplaySlots(void);
/// The storage screen's move (lists INV_LIST_BAG_TRANSFER and
/// INV_LIST_STORAGE) after hook 45: 1 when something moved, 0 when refused.
int Inv_RebuildWithSlotLimit(int from_list, int from, int to_list, int to);

// Adding, removing and compacting items, and the lifetime of the equipment
// records (custom names, the collection before a new game). Inv_AddItem is
// declared with the bag in inventory.h. Game thread.
#pragma once

#include <cstdint>

/// Adds an ammunition item's rounds to its pool and puts the pool's item in
/// the active list when it is not there: 0, or 1 when it found no slot (the
/// rounds are added all the same) or the kind has no pool.
int Inv_WriteSlotById(const uint8_t *data);
/// The first free equipment record, or -1 when all 128 are used.
int Inv_FirstFreeRecord(void);
/// The bonus bag slots of an armor's data: 1, 2 or 4 for its first mod of
/// code 8, 9 or 10, else 0 (also for null).
int Inv_ArmorBonusSlots(const uint8_t *armor);
/// Removes active-list slot n after hooks 43 and 48; frees its record, and
/// for the equipped armor gives its bonus slots back (compaction, menu
/// result "armor changed"). The removed ItemId, 0 when refused.
int Inv_RemoveActiveListItem(int n);
/// As Inv_RemoveActiveListItem without hook 43.
int Inv_RemoveSlotUnhooked(int n);
/// 1 when hook 48 (inventory guard) refuses the change.
int Inv_GuardRefuses(uint32_t kind, uint32_t value, uint8_t *record, uint32_t extra);
/// Selects the bag and removes the first slot holding code: 0, or -1.
int Inv_FindItemById(int code);
/// Empties slot n without hooks and returns its old value.
int Inv_ClearActiveListSlot(int n);
/// Selects the bag, sets the pending compaction to n: 1 when n slots are free.
int Inv_CheckFreeSlotCapacity(int n);
/// The equipped armor's bonus slots through out (when given); selects the
/// bag: 1 when that many slots are free.
int Inv_GetActiveSlotCount(int *out);
/// Moves the items of the top g_InvPendingCompactCount bag slots into the
/// first empty slots; the equipped slots follow their items.
void Inv_CompactActiveListSlots(void);
/// Gives record the custom-name flag, taking it from every other record of
/// its class (armor or not). Null does nothing.
void Inv_ClearEquipFlagForKind(uint8_t *record);
/// The collection before a new game: frees every record that neither the
/// special storage nor the kept script variables refer to and that has no
/// custom name.
void Inv_RebuildSelectionBitset(void);
/// The first custom-named record of the class (armor non-zero: armor) as an
/// ItemId, taken out of the special storage when it stands there; 0 none.
int TakeTagged(int armor);

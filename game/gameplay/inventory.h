// The bag and the item lists: adding and counting items, the bag capacity
// and the inventory game commands.
#pragma once

#include <cstdint>

/// Adds an item to the active list after hook 9: 0 when added or claimed by
/// a mod, non-zero when full or refused.
int Inv_AddItem(int item);
/// The number of bag slots holding the item (equipment by base id); the three
/// category items return their kept count.
int Inv_CountByValue(int item);
/// Makes the bag the active list and returns its occupied slots.
int Inv_CountTotal(void);
/// The bag capacity: base slot count plus bonus slots, at most 50.
int Inv_GetEzuSlotLimit(void);
/// Game command 1100-1120 after hook 8; its result.
int Inv_DispatchCommand(int command, int a, int b, uint32_t *extra);

/// The list positions of the item workspace's two saved selections. Game thread.
extern int g_InvSavedSelectionIndex[2];
/// Non-zero when that selection was taken from a storage list. Game thread.
extern int g_InvSavedSelectionFromStorage[2];
/// The slot count of the list that replaces the bag. Game thread.
extern int g_InvOverrideSlotLimit;
/// The list that replaces the bag as active list (a storage view), or null.
extern uint16_t *g_InvActiveListOverride;
/// Writes the battle equip mode (1 while the item menu was opened from battle).
void Menu_SetBattleEquipMode(int v);
/// Seeds the inventory's random generator (menu start-up).
void Inv_SetDefaultItemId(void);
/// Empties the bag and builds the category records (menu start-up).
void Inv_BuildItemGridFromCategory(void);
/// Sets the extra bag slots the armor gives.
void Inv_SetBonusSlotCount(int n);
/// Makes the bag the active list.
void Inv_SelectBag(void);
/// The new-game inventory: stat levels, level row 0, spell 0, the starting
/// items and equipment, the row mask. Game thread.
void Inv_InitNewGameInventory(void);
/// The 32-byte data of an ItemId (records 256..383 first, then base items
/// 1..255, then category items 512..520), or null.
uint8_t *Inv_LookupData(int id);
/// The data of slot n of the active list; null outside the list or without data.
uint8_t *Inv_LookupActiveListData(int n);
/// The first active-list slot whose data is at p, else -1.
int Inv_FindIndexByData(const void *p);
/// The bag's base slot count := min(n, 50).
void Inv_SetEzuSlotCount(int n);
/// 1 when the active list is not the bag.
int Inv_IsActiveListOverrideSelected(void);
/// Selects the override list (non-zero, when one exists) or the bag; returns the argument.
int Inv_SelectActiveList(int use_override);

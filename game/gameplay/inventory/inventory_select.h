// Selection masks over the bag: which items the stat filters and the mod
// slot offer let the player pick. Game thread.
#pragma once

/// The class the stat filter lists: non-zero weapons, 0 armor.
extern int g_InvRebuildFilterMode;
/// The least stat 0 the stat filter accepts.
extern int g_InvRebuildMinFirstStat;

/// The stat filter: marks the bag's weapons (or armor) whose stats 0, 1, 2
/// reach the minimums, other than items 97 and 147. 0 when none; -count
/// when a custom-named item of that class exists; else count.
int Inv_RebuildWithBonusSlots(int min1, int min2);
/// Marks the bag's weapons and armor that can gain a mod slot; their number.
int Inv_TransferToStorage(void);

/// Rebuilds the selectable bits of the bag and of the override list (hook 44
/// first); the active list is kept (the bag when the override is gone); its
/// limit.
int Inv_RebuildSelectableMask(void);
/// 1 when active-list slot n may be picked (outside the list or without data
/// too): not locked, not the equipped weapon of the bag, and not the only
/// kind-8 weapon of the list.
int Inv_IsSlotSelectable(int n);
/// 1 when active-list slot n's item may leave its list (outside the list or
/// without data too): not fixed, not equipped in the bag, and not the only
/// kind-8 weapon of the list.
int Inv_IsSlotEquipped(int n);
/// Sets the active list's bits of the selectable slots that are not the
/// equipped weapon or armor slot and whose item has none of the flags 0x20,
/// 0x40 and 0x80.
void Inv_SortSlotsByPriority(void);
/// Moves a cursor (list 0 bag, non-zero override list; slot) to the first
/// selectable slot of its list other than *slot, else of the other list
/// (*list flips), else *list := -1. The active list is kept.
void Inv_InitSlotDisplay(int *list, int *slot);

// Sorting the bag and the storages. The equipped weapon and armor stay
// equipped wherever they end up. Game thread.
#pragma once

#include <cstdint>

enum { INV_SORT_KINDS = 24, INV_SORT_USES = 16 };

/// The kind-rank tables A to D (by kind 0..23) and the use-rank tables A and
/// B (by the low 4 bits of the use byte) that sorts pick from.
extern const uint8_t g_InvSortRankTableA[INV_SORT_KINDS], g_InvSortRankTableB[INV_SORT_KINDS],
    g_InvSortRankTableC[INV_SORT_KINDS], g_InvSortRankTableD[INV_SORT_KINDS];
extern const uint8_t g_InvTypeRankTableA[INV_SORT_USES], g_InvTypeRankTableB[INV_SORT_USES];
/// The sort's current settings: its kind-rank and use-rank tables (NULL reads
/// as table A) and the stats the weapon and armor runs sort by (0..2). Game
/// thread.
extern const uint8_t *g_InvSortRankTable;
extern const uint8_t *g_InvSortTypeRankTable;
extern int g_InvWeaponSortStatIndex;
extern int g_InvAmmoSortStatIndex;

/// Sorts the bag: mode 0 armor first (armor by stat `arg`), 1 weapons first
/// (weapons by stat `arg`), 2 usable items first (`arg` non-zero: restoring
/// items first); any other mode sorts as the last one did. Hook 25's result.
int Inv_SortInventoryByMode(int mode, int arg);
/// Sorts the storage, then the bag in mode 2; the transfer list's count.
int Inv_SortContainerItems(int weapons_first);
/// Sorts the special storage, then the bag; the transfer list's count.
int Inv_SortInventoryItems(int mode, int stat);
/// Three-way comparisons of two ItemIds: negative puts a first.
int Inv_CompareItemsForSort(int a, int b);
int Inv_CompareItemsByStatForSort(int a, int b);
/// Stat sorts of the last sorted list's weapon run (kinds 1..8, by the
/// weapons' chosen stat) and armor run (kind 9, by the armor's): each run
/// starts at the list's first entry of those kinds (an empty entry met first
/// means none) and goes on over the consecutive entries of those kinds.
void Inv_SortWeaponSubrange(void);
void Inv_SortAmmoSubrange(void);

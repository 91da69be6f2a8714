// Sorting the bag and the storages: by kind rank, use rank and base id, then
// the weapon run and the armor run by the stat the player picked.
#include "game/gameplay/inventory/inventory_sort.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <algorithm>
#include <vector>

// Kind ranks by kind 0..23 (smaller first).
const uint8_t g_InvSortRankTableA[INV_SORT_KINDS] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2,
                                                     2, 2, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
const uint8_t g_InvSortRankTableB[INV_SORT_KINDS] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 3, 3,
                                                     3, 3, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4};
const uint8_t g_InvSortRankTableC[INV_SORT_KINDS] = {0, 3, 3, 3, 3, 3, 3, 3, 3, 0, 1, 1,
                                                     1, 1, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4};
const uint8_t g_InvSortRankTableD[INV_SORT_KINDS] = {0, 2, 2, 2, 2, 2, 2, 2, 2, 3, 0, 0,
                                                     0, 0, 1, 1, 4, 4, 4, 4, 4, 4, 4, 4};
// Use ranks by the low 4 bits of the use byte.
const uint8_t g_InvTypeRankTableA[INV_SORT_USES] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t g_InvTypeRankTableB[INV_SORT_USES] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

const uint8_t *g_InvSortRankTable = g_InvSortRankTableA;
const uint8_t *g_InvSortTypeRankTable = g_InvTypeRankTableA;
int g_InvWeaponSortStatIndex;
int g_InvAmmoSortStatIndex;

namespace
{

enum : int { kMaxKind = INV_SORT_KINDS - 1, kUseByte = 14 };

int s_SortStatIndex;
// The list the last sort worked on (u16 ItemIds) and its entry count.
uint8_t *s_SortListBase;
int s_SortListCount;

bool Valid(const uint8_t *data)
{
    return data && data[ITEM_KIND] <= kMaxKind;
}

std::vector<int> ReadList(const uint8_t *list, int count)
{
    std::vector<int> ids(size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        ids[size_t(i)] = Inv_ListGet(list, i);
    return ids;
}

void WriteList(uint8_t *list, const std::vector<int> &ids)
{
    for (size_t i = 0; i < ids.size(); ++i)
        Inv_ListSet(list, int(i), ids[i]);
}

// Sorts the run of the list's kinds lo..hi that starts at its first such
// entry (an empty entry met first ends it) by stat s.
void SortRun(std::vector<int> &ids, int lo, int hi, int s)
{
    auto wanted = [lo, hi](int id) {
        const uint8_t *data = id ? Inv_LookupData(id) : nullptr;
        return data && data[ITEM_KIND] >= lo && data[ITEM_KIND] <= hi;
    };
    size_t start = 0;
    while (start < ids.size() && ids[start] != 0 && !wanted(ids[start]))
        ++start;
    if (start >= ids.size() || ids[start] == 0) return;
    size_t end = start;
    while (end < ids.size() && wanted(ids[end]))
        ++end;
    s_SortStatIndex = s;
    std::stable_sort(ids.begin() + long(start), ids.begin() + long(end),
                     [](int a, int b) { return Inv_CompareItemsByStatForSort(a, b) < 0; });
}

// Sorts the run of kinds lo..hi of the current sort list by stat s.
void SortListRun(int lo, int hi, int s)
{
    if (!s_SortListBase) return;
    std::vector<int> ids = ReadList(s_SortListBase, s_SortListCount);
    SortRun(ids, lo, hi, s);
    WriteList(s_SortListBase, ids);
}

// Makes the list the current sort list and sorts it, then its weapon and
// armor runs.
void SortList(uint8_t *list, int count)
{
    s_SortListBase = list;
    s_SortListCount = count;
    std::vector<int> ids = ReadList(list, count);
    std::stable_sort(ids.begin(), ids.end(),
                     [](int a, int b) { return Inv_CompareItemsForSort(a, b) < 0; });
    WriteList(list, ids);
    Inv_SortWeaponSubrange();
    Inv_SortAmmoSubrange();
}

// The ItemId an equipped slot holds (0 for none), the slot cleared when it
// names nothing.
int RememberEquipped(int slot, int limit, void (*set)(int))
{
    if (slot < 0 || slot >= limit) {
        set(-1);
        return 0;
    }
    const int id = Inv_ListGet(Inv_Bag(), slot);
    if (id < 1) set(-1);
    return id;
}

void FollowEquipped(int id, int limit, void (*set)(int))
{
    if (id < 1) return;
    for (int i = 0; i < limit; ++i)
        if (Inv_ListGet(Inv_Bag(), i) == id) {
            set(i);
            return;
        }
}

} // namespace

int Inv_CompareItemsForSort(int a, int b)
{
    if (a == 0 || b == 0) return (a == 0) - (b == 0);
    const uint8_t *A = Inv_LookupData(a), *B = Inv_LookupData(b);
    // Values without data and kinds above 23 sort after every valid item.
    if (!Valid(A) || !Valid(B)) return !Valid(A) - !Valid(B);
    int d = g_InvSortRankTable[A[ITEM_KIND]] - g_InvSortRankTable[B[ITEM_KIND]];
    if (d == 0)
        d = g_InvSortTypeRankTable[A[kUseByte] & 15] - g_InvSortTypeRankTable[B[kUseByte] & 15];
    if (d == 0) d = A[ITEM_BASE_ID] - B[ITEM_BASE_ID];
    return d;
}

int Inv_CompareItemsByStatForSort(int a, int b)
{
    const uint8_t *A = Inv_LookupData(a), *B = Inv_LookupData(b);
    if (!A) return B ? 1 : 0;
    if (!B) return -1;
    if (s_SortStatIndex >= 0 && s_SortStatIndex <= 2) {
        const int d = Inv_ItemStat(B, s_SortStatIndex) - Inv_ItemStat(A, s_SortStatIndex);
        if (d != 0) return d;
    }
    return A[ITEM_BASE_ID] - B[ITEM_BASE_ID];
}

void Inv_SortWeaponSubrange(void)
{
    SortListRun(1, 8, g_InvWeaponSortStatIndex);
}

void Inv_SortAmmoSubrange(void)
{
    SortListRun(9, 9, g_InvAmmoSortStatIndex);
}

int Inv_SortInventoryByMode(int mode, int arg)
{
    if (mode == 2) {
        g_InvSortRankTable = g_InvSortRankTableD;
        g_InvSortTypeRankTable = arg ? g_InvTypeRankTableA : g_InvTypeRankTableB;
    } else if (mode == 1) {
        g_InvSortRankTable = g_InvSortRankTableA;
        g_InvWeaponSortStatIndex = arg;
    } else if (mode == 0) {
        g_InvSortRankTable = g_InvSortRankTableC;
        g_InvAmmoSortStatIndex = arg;
    }
    if (!g_InvSortRankTable) g_InvSortRankTable = g_InvSortRankTableA;
    if (!g_InvSortTypeRankTable) g_InvSortTypeRankTable = g_InvTypeRankTableA;
    Inv_SelectBag();
    const int limit = g_InvSlotLimit;
    const int weapon = RememberEquipped(Inv_GetWeaponSlot(), limit, Inv_SetWeaponSlot);
    const int armor = RememberEquipped(Inv_GetArmorSlot(), limit, Inv_SetArmorSlot);
    SortList(Inv_Bag(), limit);
    FollowEquipped(weapon, limit, Inv_SetWeaponSlot);
    FollowEquipped(armor, limit, Inv_SetArmorSlot);
    Inv_RebuildSelectableMask();
    return vq_hook_dispatch(VQ_HOOK_INVENTORY_SORTED, nullptr);
}

int Inv_SortContainerItems(int weapons_first)
{
    g_InvSortRankTable = weapons_first ? g_InvSortRankTableA : g_InvSortRankTableB;
    g_InvSortTypeRankTable = weapons_first ? g_InvTypeRankTableA : g_InvTypeRankTableB;
    SortList(Inv_Storage(), INV_STORAGE_SLOTS);
    Inv_SortInventoryByMode(2, weapons_first);
    return Inv_TransferItemAlt2(0xF400);
}

int Inv_SortInventoryItems(int mode, int stat)
{
    (mode ? g_InvWeaponSortStatIndex : g_InvAmmoSortStatIndex) = stat;
    g_InvSortRankTable = mode ? g_InvSortRankTableA : g_InvSortRankTableB;
    g_InvSortTypeRankTable = g_InvTypeRankTableA;
    SortList(Inv_SpecialStorage(), INV_SPECIAL_SLOTS);
    Inv_SortInventoryByMode(mode, stat);
    return Inv_TransferItemAlt2(0x3803FE);
}

// Moving items between and inside the lists. Equipped slots follow their
// items; every refusal leaves the lists as they were.
#include "game/gameplay/inventory/inventory_move.h"

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_screens.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <cstring>

namespace
{

// Moves items by exchanging ids between two list entries, where id 0 stands for an empty one. The
// screen moves first select the bag, because the slot checks and the slot limit refer to the
// active list, then check both positions, exchange the ids and rebuild the selectable bits.
// Exchanges inside the bag go through one helper that also carries the equipped slot numbers
// along. Rounds are the exception: they are added to a pool and their found entry is cleared only
// on success.
struct StoragePayload {
    int32_t from_list;
    int32_t from;
    int32_t to_list;
    int32_t to;
    int32_t result;
};

// Refuses negative positions too, so a failed lookup that gives -1 counts as outside.
bool InList(int n, int count)
{
    return n >= 0 && n < count;
}

void SwapEntries(uint8_t *list, int a, int b)
{
    const int v = Inv_ListGet(list, a);
    Inv_ListSet(list, a, Inv_ListGet(list, b));
    Inv_ListSet(list, b, v);
}

// Swaps two bag slots; an equipped slot that names either moves with its
// item (the first match wins, so one equipped slot moves once).
void SwapBagSlots(int a, int b)
{
    // Weapon and armor are tested apart, since one swap can move both: with the weapon in 2 and
    // the armor in 5, swapping 2 and 5 leaves the weapon in 5 and the armor in 2.
    SwapEntries(Inv_Bag(), a, b);
    const int weapon = Inv_GetWeaponSlot(), armor = Inv_GetArmorSlot();
    if (weapon == a)
        Inv_SetWeaponSlot(b);
    else if (weapon == b)
        Inv_SetWeaponSlot(a);
    if (armor == a)
        Inv_SetArmorSlot(b);
    else if (armor == b)
        Inv_SetArmorSlot(a);
}

// Inv_IsSlotSelectable refuses only the equipped weapon, so the found-items moves need this test
// to keep the worn armor in the bag as well.
bool IsEquippedSlot(int n)
{
    return n == Inv_GetWeaponSlot() || n == Inv_GetArmorSlot();
}

// Does no range check; callers compare n with g_InvActiveListCount first.
int FoundItem(int n)
{
    return Inv_ListGet(g_InvActiveListItems, n);
}

// Gives the lowest empty slot, or -1 when the bag is full.
int FirstEmptyBagSlot(void)
{
    for (int i = 0; i < g_InvSlotLimit; ++i)
        if (Inv_ListGet(Inv_Bag(), i) == 0) return i;
    return -1;
}

// Kinds 19 to 21 are the pools; loose rounds are kinds 16 to 18 and do not count here. An id
// without data gives false and so does not block a swap.
bool IsStoredPool(int id)
{
    const uint8_t *data = Inv_LookupData(id);
    return data && data[ITEM_KIND] >= 19 && data[ITEM_KIND] <= 21;
}

// A move between bag slot `slot` and entry `entry` of the storage list
// being shown: refused for an item that may not leave the bag and for a
// stored pool.
bool SwapBagWithStorage(int slot, int entry)
{
    if (!InList(entry, g_InvActiveListSlotCount) || !g_InvActiveItemList) return false;
    // Despite its name, Inv_IsSlotEquipped gives 1 when the item may leave. It reads the active
    // list, so the bag must be active here. An empty slot passes, which lets a stored item be
    // taken out without giving one back.
    if (!InList(slot, g_InvSlotLimit) || !Inv_IsSlotEquipped(slot)) return false;
    if (IsStoredPool(Inv_ListGet(g_InvActiveItemList, entry))) return false;
    const int v = Inv_ListGet(Inv_Bag(), slot);
    Inv_ListSet(Inv_Bag(), slot, Inv_ListGet(g_InvActiveItemList, entry));
    Inv_ListSet(g_InvActiveItemList, entry, v);
    // Set only once the exchange is done; refusals and swaps inside one list never get here.
    Menu_SetSwapReturnFlag();
    return true;
}

} // namespace

int Inv_GetSlotItemData(int e)
{
    Inv_SelectBag();
    const int old_slot = Inv_GetArmorSlot();
    const int slot = Inv_GetPackedListItem(e);
    // Taken while the old slot number still names the old armor. The undo entry stores this
    // pointer to the data, not a slot number.
    uint8_t *old_armor = Inv_LookupActiveListData(old_slot);
    const int b = Inv_ArmorBonusSlots(old_armor);
    const int d = Inv_ArmorBonusSlots(Inv_LookupActiveListData(slot));
    Inv_SetArmorSlot(slot);
    // The argument is the number of bonus slots lost: going from an armor with 2 to one with 0
    // passes 2, going from 0 to 1 passes -1. The new armor is already set as equipped when the
    // check runs.
    const int r = Inv_CheckFreeSlotCapacity(b - d);
    Inv_CompactActiveListSlots();
    if (r == 1) {
        BattleCmdEntry *undo = BattleCmd_AllocSlot();
        undo->kind = BATTLE_CMD_ARMOR;
        undo->records[0] = old_armor;
        Inv_SetActiveList(MENU_RESULT_ARMOR, nullptr);
    } else {
        Inv_SetArmorSlot(old_slot);
    }
    return r;
}

int Inv_SwapSlots(int, int from, int, int to)
{
    // The two list codes are ignored: both positions refer to the active list and are checked
    // against its limit.
    if (!g_InvItemPtr || !InList(from, g_InvSlotLimit) || !InList(to, g_InvSlotLimit)) return 0;
    // Equipped slots are bag slots: they move only with a bag swap.
    if (g_InvItemPtr == Inv_Bag())
        SwapBagSlots(from, to);
    else
        SwapEntries(g_InvItemPtr, from, to);
    // The bits belong to slot numbers, not to items, so they are stale after a swap.
    Inv_RebuildSelectableMask();
    return 1;
}

int Inv_TransferItem(int from_list, int from, int to_list, int to)
{
    Inv_SelectBag();
    const int found = g_InvActiveListCount;
    const int bag = g_InvSlotLimit;
    int moved = 0;
    if (from_list == INV_LIST_FOUND && to_list == INV_LIST_FOUND) {
        if (!InList(from, found) || !InList(to, found)) return 0;
        SwapEntries(g_InvActiveListItems, from, to);
        moved = 1;
    } else if (from_list == INV_LIST_BAG && to_list == INV_LIST_BAG) {
        if (!InList(from, bag) || !InList(to, bag)) return 0;
        SwapBagSlots(from, to);
        moved = 1;
    } else if (from_list == INV_LIST_FOUND && to_list == INV_LIST_BAG) {
        if (!InList(from, found) || !InList(to, bag)) return 0;
        // The item in the target slot would leave the bag in exchange, so it must be free to go.
        // An empty slot counts as selectable.
        if (!Inv_IsSlotSelectable(to) || IsEquippedSlot(to)) return 0;
        const uint8_t *data = Inv_LookupData(FoundItem(from));
        if (!data) return 0;
        if (data[ITEM_KIND] >= 16 && data[ITEM_KIND] <= 18) {
            // Rounds go into their pool rather than into a slot.
            moved = Inv_CanAddActiveListItemToEzu(from) == 0 ? 1 : 0;
        } else {
            // A full target slot is no obstacle: its item takes the place of the found one, and an
            // empty slot leaves a 0 there.
            const int v = Inv_ListGet(Inv_Bag(), to);
            Inv_ListSet(Inv_Bag(), to, FoundItem(from));
            Inv_ListSet(g_InvActiveListItems, from, v);
            moved = 1;
        }
    } else if (from_list == INV_LIST_BAG && to_list == INV_LIST_FOUND) {
        if (!InList(from, bag) || !InList(to, found)) return 0;
        if (!Inv_IsSlotSelectable(from) || IsEquippedSlot(from)) return 0;
        const int v = Inv_ListGet(Inv_Bag(), from);
        Inv_ListSet(Inv_Bag(), from, FoundItem(to));
        Inv_ListSet(g_InvActiveListItems, to, v);
        moved = 1;
    } else {
        return 0;
    }
    // Also reached when rounds found no place; moved is then still 0.
    Inv_RebuildSelectableMask();
    return moved;
}

int Inv_CanAddActiveListItemToEzu(int n)
{
    if (!InList(n, g_InvActiveListCount)) return 1;
    Inv_SelectBag();
    // Here 0 means success. The entry is cleared only then, so refused rounds stay in the found
    // list.
    const int result = Inv_WriteSlotById(Inv_LookupData(FoundItem(n)));
    if (result == 0) Inv_ListSet(g_InvActiveListItems, n, 0);
    return result;
}

void Inv_TransferItemAlt(void)
{
    Inv_SelectBag();
    // Bounded by the list's capacity as well as by the count.
    for (int n = 0; n < g_InvActiveListCount && n < INV_FOUND_SLOTS; ++n) {
        const int id = FoundItem(n);
        const uint8_t *data = Inv_LookupData(id);
        if (!data) continue;
        if (data[ITEM_KIND] >= 16 && data[ITEM_KIND] <= 18) {
            if (Inv_WriteSlotById(data) == 0) Inv_ListSet(g_InvActiveListItems, n, 0);
            continue;
        }
        if (id >= ITEM_ID_CATEGORY) continue; // found pools stay where they are
        const int slot = FirstEmptyBagSlot();
        // Goes on instead of stopping, because later rounds need no slot. With one empty slot and
        // the entries item, item, rounds, the first item takes the slot, the second stays and the
        // rounds can still reach their pool.
        if (slot < 0) continue;
        Inv_ListSet(Inv_Bag(), slot, id);
        Inv_ListSet(g_InvActiveListItems, n, 0);
    }
    Inv_RebuildSelectableMask();
}

void Inv_ClearDisplaySlots(void)
{
    Inv_ResetActiveList();
    for (int i = 0; i < g_InvSlotLimit; ++i) {
        const int id = Inv_ListGet(Inv_Bag(), i);
        // Only base ids 1 to 255 are converted. An item that already has a record carries a higher
        // id and is passed over, so a second call does not copy it again.
        if (id < 1 || id > 255) continue;
        const uint8_t *base = Inv_LookupData(id);
        if (!base || base[ITEM_KIND] < 1 || base[ITEM_KIND] > 9) continue;
        const int record = Inv_FirstFreeRecord();
        if (record < 0) continue; // no record free: the slot keeps its base id
        // Filling the record before the next search keeps two items from getting the same one.
        // Record 3 is then named in the bag by ITEM_ID_RECORD + 3.
        std::memcpy(Inv_RecordData(record), base, INV_RECORD_BYTES);
        Inv_ListSet(Inv_Bag(), i, ITEM_ID_RECORD + record);
    }
}

int Inv_RebuildWithSlotLimit(int from_list, int from, int to_list, int to)
{
    Inv_SelectBag();
    StoragePayload payload = {from_list, from, to_list, to, 0};
    // A positive hook result replaces the whole move: payload.result is returned as it stands and
    // the bits are not rebuilt here. Otherwise the move uses the original arguments, not the
    // payload's.
    if (vq_hook_dispatch(VQ_HOOK_STORAGE_TRANSFER, &payload) > 0) return payload.result;
    const int shown = g_InvActiveListSlotCount;
    if (from_list == INV_LIST_STORAGE && to_list == INV_LIST_STORAGE) {
        if (!g_InvActiveItemList || !InList(from, shown) || !InList(to, shown)) return 0;
        SwapEntries(g_InvActiveItemList, from, to);
    } else if (from_list == INV_LIST_BAG_TRANSFER && to_list == INV_LIST_BAG_TRANSFER) {
        // Positions on the bag side count along the transfer list and must be turned into bag
        // slots first; storage positions are used directly.
        const int a = Inv_GetDirazListItemByIndex(from), b = Inv_GetDirazListItemByIndex(to);
        if (!InList(a, g_InvSlotLimit) || !InList(b, g_InvSlotLimit)) return 0;
        SwapBagSlots(a, b);
    } else if (from_list == INV_LIST_STORAGE && to_list == INV_LIST_BAG_TRANSFER) {
        // An exchange has no direction, so both branches call the same helper with the bag slot
        // first, and from and to trade places.
        if (!SwapBagWithStorage(Inv_GetDirazListItemByIndex(to), from)) return 0;
    } else if (from_list == INV_LIST_BAG_TRANSFER && to_list == INV_LIST_STORAGE) {
        if (!SwapBagWithStorage(Inv_GetDirazListItemByIndex(from), to)) return 0;
    } else {
        return 0;
    }
    Inv_RebuildSelectableMask();
    return 1;
}

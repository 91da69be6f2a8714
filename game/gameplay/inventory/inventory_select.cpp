// Selection masks over the bag: the stat filter of the field scripts and the
// items that can gain a mod slot. The bits are those of the packed list's
// positions.
#include "game/gameplay/inventory/inventory_select.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/saves/save.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <vq/bytes_le.h>

// Decides which items may be picked and records the answer as selection bits of the active list.
// The stat filter and the mod-slot offer number the bits by position in the packed list they
// build, while the other functions number them by slot, so a bit only makes sense to the screen
// whose pass ran last. Passes clear the old bits before setting new ones. Functions that visit
// both the bag and the override list note which was active and select it again at the end. The
// filter mode and the least first stat must be set before the stat filter is called.
int g_InvRebuildFilterMode;
int g_InvRebuildMinFirstStat;

namespace
{

// One bit per kind: 0x1FE is bits 1 to 8, 0x200 is bit 9.
enum : uint32_t { kWeaponKinds = 0x1FE, kArmorKinds = 0x200 };

// Looks only at the active list, so the caller selects the list first.
bool ListHoldsKind(int lo, int hi)
{
    for (int i = 0; i < g_InvSlotLimit; ++i) {
        const int kind = Inv_GetActiveListItemType(i);
        if (kind >= lo && kind <= hi) return true;
    }
    return false;
}

int CountKind(int kind)
{
    return Inv_CountByCategory(kind);
}

// The selectable bit of one item of the active list.
bool Selectable(const uint8_t *data, bool has_weapon, bool has_armor)
{
    // Bit 0 of the flags answers for one equip mode and bit 1 for the other. The tests below can
    // only take the permission away, never grant it.
    bool b = (data[ITEM_FLAGS] >> (Menu_GetBattleEquipMode() ? 1 : 0)) & 1;
    const int use = data[14];
    // For kind 10, uses 4 to 6 need a weapon to work on and uses 12 to 14 an armor. In equip mode
    // these needs are dropped and only use 2 is refused.
    if (data[ITEM_KIND] == 10) {
        if (Menu_GetEquipMode())
            b = b && use != 2;
        else if (use >= 4 && use <= 6)
            b = b && has_weapon;
        else if (use >= 12 && use <= 14)
            b = b && has_armor;
    }
    // Healing items wait until the player is hurt.
    if (data[ITEM_BASE_ID] >= 6 && data[ITEM_BASE_ID] <= 10)
        b = b && vq::ReadU16(g_SaveRuntimeState + 40) < vq::ReadU16(g_SaveRuntimeState + 38);
    return b;
}

void MarkSelectable(bool has_weapon, bool has_armor)
{
    Inv_ClearSelectionBitset();
    for (int i = 0; i < g_InvSlotLimit; ++i) {
        const uint8_t *data = Inv_LookupActiveListData(i);
        if (data && Selectable(data, has_weapon, has_armor)) Inv_SetSelectionBit(i);
    }
}

bool NamedRecordOfClass(bool weapons)
{
    for (int r = 0; r < INV_RECORDS; ++r) {
        const uint8_t *record = Inv_RecordData(r);
        // Walks all records rather than the bag, so a named item kept elsewhere counts too.
        // Records with icon 0 are passed over as unused.
        if (!record[ITEM_ICON] || !(record[ITEM_FLAGS] & ITEM_FLAG_NAMED)) continue;
        if (weapons ? record[ITEM_KIND] <= 8 : record[ITEM_KIND] == 9) return true;
    }
    return false;
}

} // namespace

int Inv_RebuildWithBonusSlots(int min1, int min2)
{
    const bool weapons = g_InvRebuildFilterMode != 0;
    Inv_SelectBag();
    Inv_BuildFilteredPackedList(weapons ? kWeaponKinds : kArmorKinds);
    Inv_ClearSelectionBitset();
    int marked = 0;
    for (int i = 0; i < g_InvPackedListCount; ++i) {
        // i is a position in the packed list and must be turned into a slot to reach the data; the
        // bit set below keeps the position.
        const uint8_t *data = Inv_LookupActiveListData(Inv_GetPackedListItem(i));
        if (!data || data[ITEM_BASE_ID] == 97 || data[ITEM_BASE_ID] == 147) continue;
        if (Inv_ItemStat(data, 0) < g_InvRebuildMinFirstStat || Inv_ItemStat(data, 1) < min1 ||
            Inv_ItemStat(data, 2) < min2)
            continue;
        Inv_SetSelectionBit(i);
        ++marked;
    }
    // The sign carries the second answer: 3 marked items give 3, or -3 when a named item of the
    // class exists. Zero has no sign, so callers cannot tell then.
    const int result = marked == 0 ? 0 : NamedRecordOfClass(weapons) ? -marked : marked;
    g_InvPackedListCursor = result != 0 ? 1 : 0;
    return result;
}

int Inv_TransferToStorage(void)
{
    Inv_SelectBag();
    Inv_BuildFilteredPackedList(kWeaponKinds | kArmorKinds);
    Inv_ClearSelectionBitset();
    int marked = 0;
    for (int i = 0; i < g_InvPackedListCount; ++i) {
        const uint8_t *data = Inv_LookupActiveListData(Inv_GetPackedListItem(i));
        // An item with 2 of 3 mod slots qualifies, one with 3 of 3 does not.
        if (data && data[ITEM_TAIL_COUNT] < data[ITEM_TAIL_CAPACITY]) {
            Inv_SetSelectionBit(i);
            ++marked;
        }
    }
    return marked;
}

int Inv_RebuildSelectableMask(void)
{
    // Runs before any list is read, so changes the hook makes to the lists are taken into account.
    vq_hook_dispatch(VQ_HOOK_INVENTORY_REBUILD, nullptr);
    const bool was_override = Inv_IsActiveListOverrideSelected();
    Inv_SelectBag();
    // Both lists are searched before either is marked, because a weapon among the found items also
    // makes a weapon mod in the bag usable. Kind 8 is left out, so a bag holding only that kind
    // has no weapon in this sense.
    bool has_weapon = ListHoldsKind(1, 7), has_armor = ListHoldsKind(9, 9);
    if (g_InvActiveListOverride) {
        Inv_SelectActiveList(1);
        has_weapon = has_weapon || ListHoldsKind(1, 7);
        has_armor = has_armor || ListHoldsKind(9, 9);
    }
    Inv_SelectBag();
    MarkSelectable(has_weapon, has_armor);
    if (g_InvActiveListOverride) {
        Inv_SelectActiveList(1);
        MarkSelectable(has_weapon, has_armor);
    }
    Inv_SelectActiveList(was_override ? 1 : 0);
    return g_InvSlotLimit;
}

int Inv_IsSlotSelectable(int n)
{
    const uint8_t *data = Inv_LookupActiveListData(n);
    // An empty slot counts as selectable so that it can be the target of a move.
    if (!data) return 1;
    if (data[ITEM_FLAGS] & ITEM_FLAG_LOCKED) return 0;
    // The equipped slot number refers to the bag; in the override list the same number is an
    // unrelated item. The worn armor is not refused here, so callers that must keep it test for it
    // themselves.
    if (!Inv_IsActiveListOverrideSelected() && n == Inv_GetWeaponSlot()) return 0;
    return data[ITEM_KIND] != 8 || CountKind(8) > 1 ? 1 : 0;
}

int Inv_IsSlotEquipped(int n)
{
    const uint8_t *data = Inv_LookupActiveListData(n);
    if (!data) return 1;
    // 1 means the item may leave, the opposite of what the name suggests.
    if (data[ITEM_FLAGS] & ITEM_FLAG_FIXED) return 0;
    if (Inv_IsEzuInventorySlotReserved(n)) return 0;
    return data[ITEM_KIND] != 8 || CountKind(8) > 1 ? 1 : 0;
}

void Inv_SortSlotsByPriority(void)
{
    Inv_ClearSelectionBitset();
    for (int i = 0; i < g_InvSlotLimit; ++i) {
        if (i == Inv_GetWeaponSlot() || i == Inv_GetArmorSlot() || !Inv_IsSlotSelectable(i))
            continue;
        const uint8_t *data = Inv_LookupActiveListData(i);
        const uint8_t kept = ITEM_FLAG_FIXED | ITEM_FLAG_LOCKED | ITEM_FLAG_STEALABLE;
        // Needs the data test of its own, since an empty slot passes Inv_IsSlotSelectable but must
        // not get a bit here.
        if (data && !(data[ITEM_FLAGS] & kept)) Inv_SetSelectionBit(i);
    }
}

void Inv_InitSlotDisplay(int *list, int *slot)
{
    const bool was_override = Inv_IsActiveListOverrideSelected();
    auto first_bit = [](int skip) {
        for (int i = 0; i < g_InvSlotLimit; ++i)
            if (i != skip && Inv_TestSelectionBit(i)) return i;
        return -1;
    };
    Inv_SelectActiveList(*list != 0 ? 1 : 0);
    // Skips the current slot so that the cursor really moves on, even if that slot's bit is still
    // set.
    int found = first_bit(*slot);
    if (found >= 0) {
        *slot = found;
    } else if (*list != 0 || g_InvActiveListOverride) {
        // The other list: the bag always exists, the override may not.
        Inv_SelectActiveList(*list != 0 ? 0 : 1);
        // Nothing is skipped this time, as *slot is a number from the list just left. If no bit is
        // set here either, *slot keeps its value and only *list becomes -1.
        found = first_bit(-1);
        if (found >= 0) {
            *slot = found;
            *list = *list == 0 ? 1 : 0;
        } else {
            *list = -1;
        }
    } else {
        *list = -1;
    }
    Inv_SelectActiveList(was_override ? 1 : 0);
}

// Equipment mods and the tool transfer. A mod byte holds a code (low 5 bits,
// 0 = empty slot) and a group (high 3 bits); one item carries at most one mod
// of each non-zero group. Armor mods 8, 9 and 10 give extra bag slots, so a
// move to or from the equipped armor is weighed against the bag's free slots.
#include "game/gameplay/inventory/equipment_mods.h"

#include "game/gameplay/inventory/ammo.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/notifications.h"
#include "mods/host/lifecycle/vq_hook.h"

namespace
{

enum : int {
    kMaxMods = 11,
    kStatCap = 999,
    kArmorKind = 9,
    kFallbackWeaponKind = 8,
    kToolKind = 12,
    kRefusalText = 7,
};

struct TransferPayload {
    uint32_t src;
    int32_t pos;
    int32_t tool;
    int32_t tool_count;
};

struct RemovePayload {
    int32_t slot;
    int32_t result;
};

// One side of the move: its data, its list slot and whether that list is
// the bag.
struct Side {
    uint8_t *data;
    int slot;
    bool in_bag;
};

Side SideOf(int memory)
{
    const int slot = Inv_RestoreSelection(memory);
    return {Inv_LookupActiveListData(slot), slot, !Inv_IsActiveListOverrideSelected()};
}

int ModCount(const uint8_t *data)
{
    return data[ITEM_TAIL_COUNT] < kMaxMods ? int(data[ITEM_TAIL_COUNT]) : int(kMaxMods);
}

int Code(int mod)
{
    return mod & 0x1F;
}

int Group(int mod)
{
    return mod >> 5;
}

// Extra bag slots of a mod code: 1, 2 or 4 for 8, 9, 10, else 0.
int BagSlotsOfCode(int code)
{
    return code >= 8 && code <= 10 ? 1 << (code - 8) : 0;
}

// The first mod slot of data whose code gives bag slots, or -1.
int FirstBagSlotMod(const uint8_t *data)
{
    for (int i = 0; i < ModCount(data); ++i)
        if (BagSlotsOfCode(Code(data[ITEM_TAIL_DATA + i]))) return i;
    return -1;
}

bool IsEquippedArmor(const Side &s)
{
    return s.in_bag && s.slot == Inv_GetArmorSlot();
}

// Where mod m goes on target t: the slot of its group when it has one and t
// carries that group, else the first empty slot; -1 without a place.
int PlaceFor(const uint8_t *t, int m)
{
    const int n = ModCount(t);
    if (Group(m) != 0)
        for (int i = 0; i < n; ++i)
            if (Group(t[ITEM_TAIL_DATA + i]) == Group(m)) return i;
    for (int i = 0; i < n; ++i)
        if (Code(t[ITEM_TAIL_DATA + i]) == 0) return i;
    return -1;
}

int Read16(const uint8_t *data, int at)
{
    return Inv_ListGet(data + at, 0);
}

void Write16(uint8_t *data, int at, int v)
{
    Inv_ListSet(data + at, 0, v);
}

// Adds rounds to the pool the kind fires from, kept within its capacity.
// False when the kind has no pool.
bool ReturnToPool(int kind, int rounds)
{
    const int pool = kind >= 1 && kind <= 7 ? Inv_AmmoPoolOfKind(kind) : -1;
    uint8_t *record = pool >= 0 ? Inv_LookupData(ITEM_ID_CATEGORY + pool) : nullptr;
    if (!record) return false;
    const int stat = Inv_ItemStat(record, 2);
    const int capacity = stat < kStatCap ? stat : kStatCap;
    int quantity = Read16(record, ITEM_AMMO) + rounds;
    if (quantity > capacity) quantity = capacity;
    Write16(record, ITEM_AMMO, quantity);
    return true;
}

void MoveStatBonuses(uint8_t *s, uint8_t *t)
{
    for (int i = 0; i < 3; ++i) {
        const int sum = Read16(s, ITEM_BONUS_STATS + 2 * i) + Read16(t, ITEM_BONUS_STATS + 2 * i);
        Write16(t, ITEM_BONUS_STATS + 2 * i, sum < kStatCap ? sum : kStatCap);
        Write16(s, ITEM_BONUS_STATS + 2 * i, 0);
    }
    // Without its bonus the source's magazine may hold more rounds than its
    // base capacity: the surplus fills the target, then goes to the pool.
    const int base_capacity = s[ITEM_BASE_STATS + 2];
    const int surplus = Read16(s, ITEM_AMMO) - base_capacity;
    if (s[ITEM_KIND] == kArmorKind || surplus <= 0) return;
    const int t_stat = Inv_ItemStat(t, 2);
    int room = (t_stat < kStatCap ? t_stat : kStatCap) - Read16(t, ITEM_AMMO);
    if (room < 0) room = 0;
    const int taken = surplus < room ? surplus : room;
    Write16(t, ITEM_AMMO, Read16(t, ITEM_AMMO) + taken);
    // A kind without a pool keeps the rest in its own magazine.
    if (ReturnToPool(s[ITEM_KIND], surplus - taken) || taken == surplus)
        Write16(s, ITEM_AMMO, base_capacity);
    else
        Write16(s, ITEM_AMMO, Read16(s, ITEM_AMMO) - taken);
}

// The first list entry whose item has the tool's kind, or -1.
int FirstToolEntry(const uint8_t *list, int count, int kind)
{
    for (int i = 0; i < count; ++i) {
        const uint8_t *data = Inv_LookupData(Inv_ListGet(list, i));
        if (data && data[ITEM_KIND] == kind) return i;
    }
    return -1;
}

void UseUpTool(int tool)
{
    const int kind = kToolKind + (tool & EQUIP_TOOL_KEEPS_SOURCE);
    if (!(tool & EQUIP_TOOL_FROM_STORAGE)) {
        Inv_SelectBag();
        const int slot = FirstToolEntry(g_InvItemPtr, g_InvSlotLimit, kind);
        if (slot >= 0) Inv_RemoveActiveListItem(slot);
        return;
    }
    const int entry = FirstToolEntry(Inv_Storage(), INV_STORAGE_SLOTS, kind);
    if (entry < 0) return;
    // A mod sees the storage as the active list while it may claim the entry.
    uint8_t *const list = g_InvItemPtr;
    const int limit = g_InvSlotLimit;
    g_InvItemPtr = Inv_Storage();
    g_InvSlotLimit = INV_STORAGE_SLOTS;
    RemovePayload payload = {entry, 0};
    const bool claimed = vq_hook_dispatch(VQ_HOOK_ITEM_REMOVE, &payload) > 0;
    g_InvItemPtr = list;
    g_InvSlotLimit = limit;
    if (!claimed) Inv_ListSet(Inv_Storage(), entry, 0);
}

int FirstBagSlotOfKind(int kind)
{
    Inv_SelectBag();
    for (int i = 0; i < g_InvSlotLimit; ++i) {
        const uint8_t *data = Inv_LookupActiveListData(i);
        if (data && data[ITEM_KIND] == kind) return i;
    }
    return -1;
}

// A kind-12 tool uses up the source: its rounds go back to the pool and the
// equipped weapon or armor it was is replaced.
void UseUpSource(int src)
{
    const Side s = SideOf(src);
    if (!s.data) return;
    ReturnToPool(s.data[ITEM_KIND], Read16(s.data, ITEM_AMMO));
    const int id = Inv_ClearActiveListSlot(s.slot);
    if (id >= ITEM_ID_RECORD && id < ITEM_ID_RECORD_END)
        Inv_RecordData(id - ITEM_ID_RECORD)[ITEM_ICON] = 0;
    if (!s.in_bag) return;
    if (s.slot == Inv_GetArmorSlot()) {
        Inv_SetArmorSlot(-1);
        g_InvPendingCompactCount = Inv_GetBonusSlotCount();
        Inv_CompactActiveListSlots();
        Inv_SetActiveList(MENU_RESULT_ARMOR, nullptr);
    } else if (s.slot == Inv_GetWeaponSlot()) {
        Inv_SetWeaponSlot(FirstBagSlotOfKind(kFallbackWeaponKind));
        Inv_SetActiveList(MENU_RESULT_WEAPON, nullptr);
    }
}

int Refuse(void)
{
    Menu_CreateNotificationDialog(kRefusalText, 0);
    return 0;
}

} // namespace

int Inv_CheckItemEquippable(int src, int pos)
{
    const Side s = SideOf(src);
    const Side t = SideOf(1 - src);
    if (!s.data || !t.data || pos >= kMaxMods) return EQUIP_CHECK_NO_ROOM;
    const int m = pos >= 0 ? s.data[ITEM_TAIL_DATA + pos] : 0;
    if (pos >= 0) {
        const int n = ModCount(t.data);
        if (n == 0) return EQUIP_CHECK_NO_ROOM;
        bool empty = false, same_group = false;
        for (int i = 0; i < n; ++i) {
            const int mod = t.data[ITEM_TAIL_DATA + i];
            if (mod == m) return EQUIP_CHECK_HAS_MOD;
            empty = empty || mod == 0;
            same_group = same_group || Group(mod) == Group(m);
        }
        if (!empty && !(m > 31 && same_group)) return EQUIP_CHECK_NO_ROOM;
    }
    if (IsEquippedArmor(s)) {
        const int at = FirstBagSlotMod(s.data);
        if (at < 0) return EQUIP_CHECK_ALLOWED;
        if (Inv_CheckFreeSlotCapacity(BagSlotsOfCode(Code(s.data[ITEM_TAIL_DATA + at]))))
            return EQUIP_CHECK_ALLOWED;
        return at == pos ? EQUIP_CHECK_BAG_FULL : EQUIP_CHECK_ARMOR_NEEDS;
    }
    if (pos >= 0 && IsEquippedArmor(t) && BagSlotsOfCode(Code(m))) {
        const int at = FirstBagSlotMod(t.data);
        const int loss =
            at < 0 ? 0
                   : BagSlotsOfCode(Code(t.data[ITEM_TAIL_DATA + at])) - BagSlotsOfCode(Code(m));
        return Inv_CheckFreeSlotCapacity(loss) ? EQUIP_CHECK_ALLOWED : EQUIP_CHECK_BAG_FULL;
    }
    return EQUIP_CHECK_ALLOWED;
}

int Inv_TransferItemBetweenLists(int src, int pos, int tool, int toolCount)
{
    if (Inv_GuardRefuses(2, 0, nullptr, uint32_t(src))) return Refuse();
    TransferPayload payload = {uint32_t(src), pos, tool, toolCount};
    vq_hook_dispatch(VQ_HOOK_ITEM_TRANSFER, &payload);
    const Side s = SideOf(src);
    const Side t = SideOf(1 - src);
    if (!s.data || !t.data) return Refuse();
    if (Inv_GuardRefuses(1, 0, s.data, 0) || Inv_GuardRefuses(1, 0, t.data, 0)) return Refuse();
    if (pos < 0) {
        MoveStatBonuses(s.data, t.data);
    } else {
        const int m = pos < kMaxMods ? s.data[ITEM_TAIL_DATA + pos] : 0;
        const int place = Code(m) != 0 ? PlaceFor(t.data, m) : -1;
        // Checked before anything is used up: a refused move costs neither
        // the tool nor the source.
        if (place < 0) return Refuse();
        t.data[ITEM_TAIL_DATA + place] = uint8_t(m);
        s.data[ITEM_TAIL_DATA + pos] = 0;
    }
    if (toolCount < EQUIP_TOOL_UNLIMITED) UseUpTool(tool);
    if (!(tool & EQUIP_TOOL_KEEPS_SOURCE)) UseUpSource(src);
    return 1;
}

// Adding, removing and compacting items, and the lifetime of the equipment
// records. Every change a mod may care about is announced through a hook
// first, and a handler may take it over or refuse it.
#include "game/gameplay/inventory/inventory_change.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <cstring>

namespace
{

// Upper bound for a pool's rounds in Inv_WriteSlotById, whatever the pool item's own stat says: a
// stat of 1200 gives room for 999, a stat of 200 stays 200.
enum : int { kPoolCapacity = 999 };

// A handler that takes the removal over writes result, and Inv_RemoveActiveListItem returns it as
// the removed ItemId. It starts at 0, so a handler that leaves it alone reports a refusal.
struct RemovePayload {
    int32_t slot;
    int32_t result;
};

// Handed to the hook by address, but Inv_GuardRefuses reads nothing back from it: only the
// dispatch's return value decides. The record pointer is passed through as given.
struct GuardPayload {
    uint32_t kind;
    uint32_t value;
    uint8_t *record;
    uint32_t extra;
    uint32_t zero;
};

// The script variables (inclusive index pairs) that may hold an ItemId that
// keeps its record alive across a new game.
constexpr int kKeptVariableRanges[8][2] = {{28, 33}, {49, 53}, {58, 63},   {68, 73},
                                           {90, 96}, {98, 99}, {263, 300}, {312, 337}};

// An entry of 0 is an empty slot. The lowest such index is returned, and a count of 0 or less
// gives -1 without reading the list.
int FirstEmpty(const uint8_t *list, int count)
{
    for (int i = 0; i < count; ++i)
        if (Inv_ListGet(list, i) == 0) return i;
    return -1;
}

// Leaves the bag selected, and callers pass that side effect on. With a limit of 20 and 17 filled
// slots the result is 3.
int BagFreeSlots(void)
{
    Inv_SelectBag();
    int used = 0;
    for (int i = 0; i < g_InvSlotLimit; ++i)
        if (Inv_ListGet(g_InvItemPtr, i) != 0) ++used;
    return g_InvSlotLimit - used;
}

// A zero icon byte is what marks a record as free; the other bytes, flags included, stay until the
// record is reused. Ids outside the record range are ignored, so base and pool items may be passed
// too.
void FreeRecordOf(int id)
{
    if (id >= ITEM_ID_RECORD && id < ITEM_ID_RECORD_END)
        Inv_RecordData(id - ITEM_ID_RECORD)[ITEM_ICON] = 0;
}

// Kinds 16 to 18 are the ones Inv_AddItem sends on as ammunition; each shares a pool with lower
// kinds. Kinds 8 and 9 have no pool.
int PoolOfKind(int kind)
{
    if ((kind >= 1 && kind <= 5) || kind == 16) return 0;
    if (kind == 6 || kind == 17) return 1;
    if (kind == 7 || kind == 18) return 2;
    return -1;
}

} // namespace

// The record is not reserved: it counts as free until a non-zero icon is written, so a second call
// before that returns the same index.
int Inv_FirstFreeRecord(void)
{
    for (int r = 0; r < INV_RECORDS; ++r)
        if (Inv_RecordData(r)[ITEM_ICON] == 0) return r;
    return -1;
}

int Inv_ArmorBonusSlots(const uint8_t *armor)
{
    if (!armor) return 0;
    const int n = armor[ITEM_TAIL_COUNT] < 11 ? armor[ITEM_TAIL_COUNT] : 11;
    for (int i = 0; i < n; ++i) {
        // The low five bits hold the mod code and the upper three are dropped: 0x29 gives code 9,
        // hence 1 << 1 = 2 slots. The first match ends the scan, so bonuses do not add up.
        const int code = armor[ITEM_TAIL_DATA + i] & 0x1F;
        if (code >= 8 && code <= 10) return 1 << (code - 8);
    }
    return 0;
}

int Inv_AddItem(int item)
{
    int32_t code = item;
    // The handler receives the address of code and may swap the item while letting the call go on,
    // so everything below must read code and not item.
    if (vq_hook_dispatch(VQ_HOOK_ITEM_ADD, &code) > 0) return 0;
    const int empty = g_InvItemPtr ? FirstEmpty(g_InvItemPtr, g_InvSlotLimit) : -1;
    // Codes above 255 are already ItemIds and are stored as they are, without a new record. This
    // is how a record kept by TakeTagged returns to the bag with its changes.
    if (code > 255) {
        if (empty < 0) return 1;
        Inv_ListSet(g_InvItemPtr, empty, code);
        return 0;
    }
    const uint8_t *base = Item_LookupBaseData(code - 1);
    if (!base) return 0;
    const int kind = base[ITEM_KIND];
    if (kind >= 1 && kind <= 9) {
        // Weapons and armor live in the bag: the empty slot is the bag's own,
        // whatever list is active (an override list may be longer than the
        // bag).
        if (g_InvSlotLimit <= 0 || empty < 0) return 1;
        const int record = Inv_FirstFreeRecord();
        if (record < 0) return 1;
        // Selecting the bag can change both the list and its limit, so the slot is searched again.
        // Record and slot are both known before anything is written, so a failure leaves no used
        // record without a slot.
        Inv_SelectBag();
        const int slot = FirstEmpty(g_InvItemPtr, g_InvSlotLimit);
        if (slot < 0) return 1;
        std::memcpy(Inv_RecordData(record), base, INV_RECORD_BYTES);
        Inv_ListSet(g_InvItemPtr, slot, ITEM_ID_RECORD + record);
        return 0;
    }
    // These kinds need no data of their own: the slot holds the plain base code and no record is
    // spent.
    if (kind == 10 || (kind >= 12 && kind <= 15)) {
        if (empty < 0) return 1;
        Inv_ListSet(g_InvItemPtr, empty, code);
        return 0;
    }
    if (kind >= 16 && kind <= 18) return Inv_WriteSlotById(base);
    return 0; // kinds 0, 11 and above 18 are never added
}

int Inv_WriteSlotById(const uint8_t *data)
{
    const int pool = data ? PoolOfKind(data[ITEM_KIND]) : -1;
    if (pool < 0) return 1;
    int result = 0;
    const int id = ITEM_ID_CATEGORY + pool;
    bool held = false;
    for (int i = 0; i < g_InvSlotLimit && !held; ++i)
        held = Inv_ListGet(g_InvItemPtr, i) == id;
    if (!held) {
        const int empty = FirstEmpty(g_InvItemPtr, g_InvSlotLimit);
        if (empty >= 0)
            Inv_ListSet(g_InvItemPtr, empty, id);
        else
            result = 1;
    }
    // The rounds reach the pool even when its item found no slot.
    uint8_t *record = Inv_LookupData(id);
    // Stat 2 of the pool item is its capacity. With a capacity of 999, 990 held rounds and 30 new
    // ones are stored as 999; the surplus is lost and the result does not tell.
    const int stat = Inv_ItemStat(record, 2);
    const int capacity = stat < kPoolCapacity ? stat : kPoolCapacity;
    int quantity = Inv_ListGet(record + ITEM_AMMO, 0) + Inv_ListGet(data + ITEM_AMMO, 0);
    if (quantity > capacity) quantity = capacity;
    Inv_ListSet(record + ITEM_AMMO, 0, quantity);
    return result;
}

int Inv_GetActiveSlotCount(int *out)
{
    const int armor = Inv_GetArmorSlot();
    const uint8_t *data =
        armor >= 0 && armor < g_InvSlotLimit ? Inv_LookupActiveListData(armor) : nullptr;
    const int bonus = Inv_ArmorBonusSlots(data);
    if (out) *out = bonus;
    return BagFreeSlots() >= bonus ? 1 : 0;
}

// The pending count is stored even when the answer is 0, and the next Inv_CompactActiveListSlots
// acts on it.
int Inv_CheckFreeSlotCapacity(int n)
{
    g_InvPendingCompactCount = n;
    return BagFreeSlots() >= n ? 1 : 0;
}

void Inv_CompactActiveListSlots(void)
{
    if (g_InvSlotLimit <= 0) {
        g_InvPendingCompactCount = 0;
        return;
    }
    const int capacity = Inv_GetEzuSlotLimit();
    while (g_InvPendingCompactCount > 0) {
        const int from = capacity - g_InvPendingCompactCount;
        // Searched anew on each pass because the last move filled a slot. With a capacity of 20
        // and 2 pending, slots 18 and 19 are emptied in turn; this needs at least as many free
        // slots as are pending, or an item stays in the top range.
        const int to = FirstEmpty(g_InvItemPtr, g_InvSlotLimit);
        // A pending count above the capacity names slots below 0: nothing
        // to move there.
        if (from >= 0 && from < g_InvSlotLimit && to >= 0) {
            Inv_ListSet(g_InvItemPtr, to, Inv_ListGet(g_InvItemPtr, from));
            Inv_ListSet(g_InvItemPtr, from, 0);
            if (Inv_GetWeaponSlot() == from) Inv_SetWeaponSlot(to);
            if (Inv_GetArmorSlot() == from) Inv_SetArmorSlot(to);
        }
        --g_InvPendingCompactCount;
    }
}

// Neither frees the item's record nor touches the equipped slots; the caller has to carry on with
// the returned ItemId.
int Inv_ClearActiveListSlot(int n)
{
    const int old = Inv_ListGet(g_InvItemPtr, n);
    Inv_ListSet(g_InvItemPtr, n, 0);
    return old;
}

int Inv_GuardRefuses(uint32_t kind, uint32_t value, uint8_t *record, uint32_t extra)
{
    GuardPayload guard = {kind, value, record, extra, 0};
    return vq_hook_dispatch(VQ_HOOK_INVENTORY_GUARD, &guard) > 0 ? 1 : 0;
}

int Inv_RemoveSlotUnhooked(int n)
{
    const int id = Inv_ListGet(g_InvItemPtr, n);
    if (Inv_GuardRefuses(0, uint32_t(id), nullptr, 0)) return 0;
    // The equipped slot is an index into the bag, so the same n in another list is not the worn
    // armor.
    const bool armor = g_InvItemPtr == Inv_Bag() && n == Inv_GetArmorSlot();
    int bonus = 0;
    // The bonus has to be read while the slot still refers to the armor and its record is in use.
    if (armor) Inv_GetActiveSlotCount(&bonus);
    Inv_ListSet(g_InvItemPtr, n, 0);
    FreeRecordOf(id);
    if (armor) {
        // Unequipped before compacting, because the slot just emptied may receive a moved item,
        // which would otherwise count as the worn armor.
        Inv_SetArmorSlot(-1);
        Inv_SelectBag();
        g_InvPendingCompactCount = bonus;
        Inv_CompactActiveListSlots();
        Inv_SetActiveList(MENU_RESULT_ARMOR, nullptr);
    }
    return id;
}

int Inv_RemoveActiveListItem(int n)
{
    RemovePayload payload = {n, 0};
    if (vq_hook_dispatch(VQ_HOOK_ITEM_REMOVE, &payload) > 0) return payload.result;
    return Inv_RemoveSlotUnhooked(n);
}

int Inv_FindItemById(int code)
{
    Inv_SelectBag();
    for (int i = 0; i < g_InvSlotLimit; ++i)
        if (Inv_ListGet(g_InvItemPtr, i) == code) {
            Inv_RemoveActiveListItem(i);
            return 0;
        }
    return -1;
}

void Inv_ClearEquipFlagForKind(uint8_t *record)
{
    if (!record) return;
    const bool armor = record[ITEM_KIND] == 9;
    for (int r = 0; r < INV_RECORDS; ++r) {
        uint8_t *other = Inv_RecordData(r);
        // The loop clears the flag on record too when it belongs to the table, so the flag is set
        // only afterwards.
        if ((other[ITEM_KIND] == 9) == armor) other[ITEM_FLAGS] &= uint8_t(~ITEM_FLAG_NAMED);
    }
    record[ITEM_FLAGS] |= ITEM_FLAG_NAMED;
}

void Inv_RebuildSelectionBitset(void)
{
    auto mark = [](uint32_t id) {
        if (id >= ITEM_ID_RECORD && id < ITEM_ID_RECORD_END)
            Inv_RecordData(int(id) - ITEM_ID_RECORD)[ITEM_FLAGS] |= ITEM_FLAG_MARK;
    };
    for (int r = 0; r < INV_RECORDS; ++r)
        Inv_RecordData(r)[ITEM_FLAGS] &= uint8_t(~ITEM_FLAG_MARK);
    // The bag is not a root here: a record that only the bag refers to is freed, so the bag must
    // be emptied afterwards, as Inv_InitNewGameInventory does.
    for (int i = 0; i < INV_SPECIAL_SLOTS; ++i)
        mark(uint32_t(Inv_ListGet(Inv_SpecialStorage(), i)));
    for (const auto &range : kKeptVariableRanges)
        for (int v = range[0]; v <= range[1]; ++v)
            mark(g_ScriptVariableBank[v]);
    for (int r = 0; r < INV_RECORDS; ++r) {
        uint8_t *record = Inv_RecordData(r);
        if (!(record[ITEM_FLAGS] & (ITEM_FLAG_MARK | ITEM_FLAG_NAMED))) record[ITEM_ICON] = 0;
        // The mark bit is only scratch space for this pass and is cleared again on every record.
        record[ITEM_FLAGS] &= uint8_t(~ITEM_FLAG_MARK);
    }
}

int TakeTagged(int armor)
{
    for (int r = 0; r < INV_RECORDS; ++r) {
        const uint8_t *record = Inv_RecordData(r);
        // A freed record can still carry the name flag, since freeing clears only the icon; hence
        // both tests.
        if (!record[ITEM_ICON] || !(record[ITEM_FLAGS] & ITEM_FLAG_NAMED)) continue;
        if ((record[ITEM_KIND] == 9) != (armor != 0)) continue;
        const int id = ITEM_ID_RECORD + r;
        for (int i = 0; i < INV_SPECIAL_SLOTS; ++i)
            if (Inv_ListGet(Inv_SpecialStorage(), i) == id) {
                // The caller puts the id into the bag, and Inv_ValidateSavedInventory rejects a
                // save that names one record twice.
                Inv_ListSet(Inv_SpecialStorage(), i, 0);
                break;
            }
        return id;
    }
    return 0;
}

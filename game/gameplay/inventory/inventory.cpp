// The item lists: the bag, the storages and the found-items list, the
// equipment records and pools they refer to, and the active list that almost
// every inventory operation works on.
#include "game/gameplay/inventory/inventory.h"

#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/loading/resident.h"

#include <cstring>

// Holds the game's item lists and turns the u16 ids in them into 32-byte item data. The bag,
// storages and equipment records live in the saved runtime state, while the pool records and two
// scratch lists sit in a separate workspace. Selecting a list sets four shared globals (pointer,
// limit, selection bits and word count), and most counts, searches and filters then work through
// them, so a caller has to select the list it means first. Some operations select the bag
// themselves and leave it active. Opening a storage view only prepares the override list; a later
// selection makes it active.
uint8_t g_InventoryItemWorkspace[INV_WORKSPACE_BYTES];
int g_InvSavedSelectionIndex[2];
int g_InvSavedSelectionFromStorage[2];
int g_InvOverrideSlotLimit;
uint16_t *g_InvActiveListOverride;
uint8_t *g_InvItemPtr;
int g_InvSlotLimit;
uint32_t *g_InvSelectionBits;
int g_InvSelectionBitWords;
int g_InvBonusSlotCount;
int g_InvCategoryBaseItemId;
int g_InvPendingCompactCount;
uint8_t *g_InvActiveItemList;
int g_InvActiveListSlotCount;
alignas(4) uint8_t g_InvActiveListItems[2 * INV_FOUND_SLOTS];
int g_InvActiveListCount;
int g_InvPackedListCount;
int g_InvPackedListCursor;
int g_InvTransferItemCount;

// Two words give 64 bits for at most 50 bag slots; the four below give 128, enough for the 100
// storage entries.
static uint32_t s_InvSelectionBitStorage[2];  // the bag's selection bits
static uint32_t s_InvStorageSelectionBits[4]; // the override list's
static int s_MenuBattleEquipMode;

// The first three values are byte offsets into the workspace. The packed and transfer lists have
// 100 bytes each, room for exactly 50 u16 entries, so a 51st would overwrite the region that
// follows.
enum : int { kPackedList = 0, kTransferList = 100, kCategoryRecords = 200, kPoolCapacity = 999 };

uint8_t *Inv_RecordData(int n)
{
    return g_SaveRuntimeState + INV_RS_RECORDS + INV_RECORD_BYTES * n;
}

uint8_t *Inv_Bag(void)
{
    return g_SaveRuntimeState + INV_RS_BAG;
}

uint8_t *Inv_Storage(void)
{
    return g_SaveRuntimeState + INV_RS_STORAGE;
}

uint8_t *Inv_SpecialStorage(void)
{
    return g_SaveRuntimeState + INV_RS_SPECIAL;
}

int Inv_GetWeaponSlot(void)
{
    // The byte is read as signed, so the 255 that the setter stores for -1 comes back as -1,
    // meaning nothing is equipped.
    return int8_t(g_SaveRuntimeState[INV_RS_WEAPON_SLOT]);
}

int Inv_GetArmorSlot(void)
{
    return int8_t(g_SaveRuntimeState[INV_RS_ARMOR_SLOT]);
}

void Inv_SetWeaponSlot(int slot)
{
    g_SaveRuntimeState[INV_RS_WEAPON_SLOT] = uint8_t(slot);
}

void Inv_SetArmorSlot(int slot)
{
    g_SaveRuntimeState[INV_RS_ARMOR_SLOT] = uint8_t(slot);
}

int Inv_ItemStat(const uint8_t *data, int i)
{
    // The bonus is a little-endian u16 added to a one-byte base: base 20 with bonus bytes 0x2C,
    // 0x01 (300) gives 320. The sum is not capped here; code that needs a ceiling applies its own.
    const uint8_t *bonus = data + ITEM_BONUS_STATS + 2 * i;
    return data[ITEM_BASE_STATS + i] + (bonus[0] | bonus[1] << 8);
}

// ---- active list ----

int Inv_GetEzuSlotLimit(void)
{
    // A base of 48 with 4 bonus slots makes 52, which is cut to the 50 entries the bag has room
    // for.
    const int n = g_SaveRuntimeState[INV_RS_SLOT_COUNT] + g_InvBonusSlotCount;
    return n < INV_BAG_SLOTS ? n : INV_BAG_SLOTS;
}

int Inv_GetBonusSlotCount(void)
{
    return g_InvBonusSlotCount;
}

void Inv_SetBonusSlotCount(int n)
{
    g_InvBonusSlotCount = n;
    // The limit is cached while the bag is active and must follow the bonus at once. With another
    // list active it is left alone, because Inv_SelectBag computes it afresh.
    if (g_InvItemPtr == Inv_Bag()) g_InvSlotLimit = Inv_GetEzuSlotLimit();
}

void Inv_SetEzuSlotCount(int n)
{
    // A negative count would wrap to 255 in the byte, which a save may not
    // hold: the bag is left empty instead.
    const int count = n < 0 ? 0 : n < INV_BAG_SLOTS ? n : INV_BAG_SLOTS;
    g_SaveRuntimeState[INV_RS_SLOT_COUNT] = uint8_t(count);
    if (g_InvItemPtr == Inv_Bag()) g_InvSlotLimit = Inv_GetEzuSlotLimit();
}

void Inv_SelectBag(void)
{
    g_InvItemPtr = Inv_Bag();
    g_InvSlotLimit = Inv_GetEzuSlotLimit();
    g_InvSelectionBits = s_InvSelectionBitStorage;
    g_InvSelectionBitWords = 2;
}

int Inv_SelectActiveList(int use_override)
{
    if (use_override && g_InvActiveListOverride) {
        g_InvItemPtr = reinterpret_cast<uint8_t *>(g_InvActiveListOverride);
        g_InvSlotLimit = g_InvOverrideSlotLimit;
        g_InvSelectionBits = s_InvStorageSelectionBits;
        g_InvSelectionBitWords = 4;
    } else {
        Inv_SelectBag();
    }
    // The argument comes back even when no override existed and the bag was selected instead;
    // Inv_IsActiveListOverrideSelected tells which list is really active.
    return use_override;
}

void Inv_ResetActiveList(void)
{
    g_InvActiveListOverride = nullptr;
    g_InvOverrideSlotLimit = 0;
    Inv_SelectBag();
}

int Inv_IsActiveListOverrideSelected(void)
{
    return g_InvItemPtr != Inv_Bag() ? 1 : 0;
}

int Inv_IsEzuInventorySlotReserved(int n)
{
    // The equipped slots are bag positions, so the same number in a storage list refers to an
    // unrelated item.
    if (g_InvItemPtr != Inv_Bag()) return 0;
    return n == Inv_GetWeaponSlot() || n == Inv_GetArmorSlot() ? 1 : 0;
}

void Menu_SetBattleEquipMode(int v)
{
    s_MenuBattleEquipMode = v;
}

int Menu_GetBattleEquipMode(void)
{
    return s_MenuBattleEquipMode;
}

void Inv_BuildItemGridFromCategory(void)
{
    // Beyond the bag, this function also clears both storages further down, so it must run before
    // saved lists are put in place, not after.
    std::memset(Inv_Bag(), 0, 2 * INV_BAG_SLOTS);
    Inv_SelectBag();
    int c = 1;
    // Ids start at 1 but the base table is indexed from 0, hence c - 1. The search ends at the
    // first kind-19 item, or at the end of the table, leaving c one past the last id.
    for (const uint8_t *base; (base = Item_LookupBaseData(c - 1)) != nullptr; ++c)
        if (base[ITEM_KIND] == 19) break;
    g_InvCategoryBaseItemId = c;
    for (int k = 0; k < INV_CATEGORIES; ++k) {
        uint8_t *record = g_InventoryItemWorkspace + kCategoryRecords + INV_RECORD_BYTES * k;
        // The nine records repeat three base items: k = 7 gives 7 % 3 = 1, so it copies the item
        // with id c + 1.
        const uint8_t *base = Item_LookupBaseData(c + k % 3 - 1);
        if (base)
            std::memcpy(record, base, INV_RECORD_BYTES);
        else
            std::memset(record, 0, INV_RECORD_BYTES);
        // Every pool holds up to 999 rounds, whatever its base item says.
        record[9] = 0;
        // Bytes 18 and 19 are the bonus of stat 2 and byte 9 is its base. With the base zeroed and
        // 999 stored as 0xE7, 0x03, Inv_ItemStat(record, 2) yields 999.
        record[18] = uint8_t(kPoolCapacity);
        record[19] = uint8_t(kPoolCapacity >> 8);
    }
    std::memset(Inv_Storage(), 0, 2 * INV_STORAGE_SLOTS);
    std::memset(Inv_SpecialStorage(), 0, 2 * INV_SPECIAL_SLOTS);
    g_InvActiveListOverride = nullptr;
}

// ---- lookups ----

uint8_t *Inv_LookupData(int id)
{
    // The three id ranges do not overlap; 0 (an empty slot) and the gap 384..511 fall through to
    // null. Id 514 is the third category record, at workspace byte 200 + 2 * 32 = 264.
    if (id >= ITEM_ID_RECORD && id < ITEM_ID_RECORD_END) return Inv_RecordData(id - ITEM_ID_RECORD);
    // The cast only lets one return type serve all ranges. This data is shared by every slot
    // holding the same id, so callers should write only to equipment or category records.
    if (id >= 1 && id <= 255) return const_cast<uint8_t *>(Item_LookupBaseData(id - 1));
    if (id >= ITEM_ID_CATEGORY && id < ITEM_ID_CATEGORY_END)
        return g_InventoryItemWorkspace + kCategoryRecords +
               INV_RECORD_BYTES * (id - ITEM_ID_CATEGORY);
    return nullptr;
}

uint8_t *Inv_LookupActiveListData(int n)
{
    // The bound is the current limit, not the list's physical size: with a limit of 20, bag slot
    // 30 yields null even if an id is stored there.
    if (!g_InvItemPtr || n < 0 || n >= g_InvSlotLimit) return nullptr;
    return Inv_LookupData(Inv_ListGet(g_InvItemPtr, n));
}

int Inv_GetActiveListItem(int n)
{
    return Inv_ListGet(g_InvItemPtr, n);
}

int Inv_GetActiveListItemType(int n)
{
    const uint8_t *data = Inv_LookupActiveListData(n);
    return data ? data[ITEM_KIND] : 0;
}

const uint8_t *Inv_LookupActiveListDisplayData(int n)
{
    const int id = Inv_ListGet(g_InvItemPtr, n);
    if (id >= ITEM_ID_RECORD && id < ITEM_ID_RECORD_END) {
        const uint8_t *record = Inv_RecordData(id - ITEM_ID_RECORD);
        // There is one weapon name and one armor name in the runtime state, so all flagged records
        // of the same sort show the same text.
        if (record[ITEM_FLAGS] & ITEM_FLAG_NAMED)
            return g_SaveRuntimeState +
                   (record[ITEM_KIND] == 9 ? INV_RS_ARMOR_NAME : INV_RS_WEAPON_NAME);
        return Text_LookupTable8(record[ITEM_BASE_ID] - 1);
    }
    if (id >= 1 && id <= 255) return Text_LookupTable8(id - 1);
    // Category ids map back to their base item's name: id 513 becomes index 1 + c - 1 = c, the
    // name of base item c + 1.
    if (id >= ITEM_ID_CATEGORY && id < ITEM_ID_CATEGORY_END)
        return Text_LookupTable8(id - ITEM_ID_CATEGORY + g_InvCategoryBaseItemId - 1);
    return nullptr;
}

int Inv_FindIndexByData(const uint8_t *p)
{
    // Slots holding the same base item share one data address, so for those the first such slot is
    // returned, which may not be the one the pointer came from.
    for (int i = 0; i < g_InvSlotLimit; ++i)
        if (p && Inv_LookupActiveListData(i) == p) return i;
    return -1;
}

uint8_t *Inv_LookupItemData(int n)
{
    if (!g_InvActiveItemList || n < 0 || n >= g_InvActiveListSlotCount) return nullptr;
    return Inv_LookupData(Inv_ListGet(g_InvActiveItemList, n));
}

// ---- counts and searches ----

int Inv_CountByValue(int item)
{
    const int c = g_InvCategoryBaseItemId;
    // A pool item's count is the quantity in its record, not the number of slots holding it. The c
    // > 0 test skips this until the pool base id has been found.
    if (c > 0 && item >= c && item < c + 3)
        return Inv_ListGet(Inv_LookupData(ITEM_ID_CATEGORY + item - c) + ITEM_AMMO, 0);
    int count = 0;
    for (int i = 0; i < g_InvSlotLimit; ++i) {
        const int id = Inv_ListGet(g_InvItemPtr, i);
        if (id == item || (id >= ITEM_ID_RECORD && id < ITEM_ID_RECORD_END &&
                           Inv_RecordData(id - ITEM_ID_RECORD)[ITEM_BASE_ID] == item))
            ++count;
    }
    return count;
}

int Inv_CountByCategory(int kind)
{
    int count = 0;
    for (int i = 0; i < g_InvSlotLimit; ++i)
        if (Inv_GetActiveListItemType(i) == kind) ++count;
    return count;
}

int Inv_CountTotal(void)
{
    Inv_SelectBag();
    int count = 0;
    for (int i = 0; i < g_InvSlotLimit; ++i)
        if (Inv_ListGet(g_InvItemPtr, i) != 0) ++count;
    return count;
}

int Inv_CountDirazStorageItemType(int kind)
{
    int count = 0;
    for (int i = 0; i < INV_STORAGE_SLOTS; ++i) {
        const int id = Inv_ListGet(Inv_Storage(), i);
        const uint8_t *data = id ? Inv_LookupData(id) : nullptr;
        if (data && data[ITEM_KIND] == kind) ++count;
    }
    return count;
}

int Inv_FindFirstEmptySlot(int n)
{
    Inv_SelectBag();
    // A run must fit inside the limit: with 10 slots and n = 3, the last start tried is 7.
    for (int i = 0; i + n - 1 < g_InvSlotLimit; ++i) {
        int run = 0;
        while (run < n && Inv_ListGet(g_InvItemPtr, i + run) == 0)
            ++run;
        if (run == n) return i;
    }
    return -1;
}

// ---- packed and transfer lists ----

static bool KindInMask(const uint8_t *data, uint32_t mask)
{
    // An empty slot has no data and counts as kind 0, so bit 0 of a mask selects empty slots. The
    // test below keeps the shift under 32, beyond which it would be undefined.
    const int kind = data ? data[ITEM_KIND] : 0;
    return kind < 32 && (mask >> kind & 1u);
}

static void PackedAppend(int slot)
{
    Inv_ListSet(g_InventoryItemWorkspace + kPackedList, g_InvPackedListCount++, slot);
}

void Inv_BuildFilteredPackedList(uint32_t mask)
{
    g_InvPackedListCount = 0;
    // Entries are slot numbers, not ids. The cap of 50 protects the transfer list behind this one,
    // since a storage can have 100 matching slots; matches after the fiftieth are dropped.
    for (int i = 0; i < g_InvSlotLimit && g_InvPackedListCount < INV_BAG_SLOTS; ++i)
        if (KindInMask(Inv_LookupActiveListData(i), mask)) PackedAppend(i);
    g_InvPackedListCursor = 0;
}

void Inv_BuildFilteredPackedListExcluding(uint32_t mask, int slot)
{
    g_InvPackedListCount = 0;
    for (int i = 0; i < g_InvSlotLimit && g_InvPackedListCount < INV_BAG_SLOTS; ++i) {
        const uint8_t *data = Inv_LookupActiveListData(i);
        // Data is required explicitly, so empty slots stay out even when bit 0 of the mask is set.
        if (i != slot && data && KindInMask(data, mask) && data[ITEM_TAIL_COUNT]) PackedAppend(i);
    }
    g_InvPackedListCursor = 0;
}

int Inv_GetPackedListCount(void)
{
    return g_InvPackedListCount;
}

int Inv_GetPackedListCursor(void)
{
    return g_InvPackedListCursor;
}

int Inv_GetPackedListItem(int n)
{
    // Zero is also a valid slot number, so callers must compare n with the count to tell the two
    // apart.
    if (n < 0 || n >= g_InvPackedListCount) return 0;
    return Inv_ListGet(g_InventoryItemWorkspace + kPackedList, n);
}

int Inv_TransferItemAlt2(uint32_t mask)
{
    Inv_SelectBag();
    uint8_t *transfer = g_InventoryItemWorkspace + kTransferList;
    int count = 0;
    for (int i = 0; i < g_InvSlotLimit; ++i)
        if (KindInMask(Inv_LookupActiveListData(i), mask)) Inv_ListSet(transfer, count++, i);
    Inv_RebuildSelectableMask();
    // Selected again so that the second pass reads the bag, whichever list the call before it
    // leaves active.
    Inv_SelectBag();
    // With bit 0 set, the first pass has already gathered the empty slots. Skipping them here
    // keeps each slot to one entry, so at most 50 entries fill the region exactly.
    for (int i = 0; i < g_InvSlotLimit; ++i)
        if (Inv_ListGet(g_InvItemPtr, i) == 0 && !(mask & 1u)) Inv_ListSet(transfer, count++, i);
    g_InvTransferItemCount = count;
    return count;
}

int Inv_GetDirazListItemByIndex(int n)
{
    if (n < 0 || n >= g_InvTransferItemCount) return 0;
    return Inv_ListGet(g_InventoryItemWorkspace + kTransferList, n);
}

// ---- selection bits and memories ----

void Inv_ClearSelectionBitset(void)
{
    for (int w = 0; w < g_InvSelectionBitWords; ++w)
        g_InvSelectionBits[w] = 0;
}

void Inv_SetSelectionBit(int n)
{
    // Slot 37 is bit 5 of word 1. Numbers outside the active list's words are ignored rather than
    // written past the array.
    if (n >= 0 && n < 32 * g_InvSelectionBitWords) g_InvSelectionBits[n / 32] |= 1u << (n % 32);
}

int Inv_TestSelectionBit(int n)
{
    if (n < 0 || n >= 32 * g_InvSelectionBitWords) return 0;
    return int(g_InvSelectionBits[n / 32] >> (n % 32) & 1u);
}

void Inv_RememberSelection(int m, int slot)
{
    if (m < 0 || m > 1) return;
    g_InvSavedSelectionIndex[m] = slot;
    // Only the fact that an override was active is kept, not which one, so a later restore selects
    // whatever override exists then.
    g_InvSavedSelectionFromStorage[m] = Inv_IsActiveListOverrideSelected();
}

int Inv_RestoreSelection(int m)
{
    if (m < 0 || m > 1) return -1;
    Inv_SelectActiveList(g_InvSavedSelectionFromStorage[m]);
    return g_InvSavedSelectionIndex[m];
}

// ---- storage views ----

static bool ListHolds(const uint8_t *list, int count, int id)
{
    for (int i = 0; i < count; ++i)
        if (Inv_ListGet(list, i) == id) return true;
    return false;
}

int Inv_StepScrollDisplay2(int special)
{
    uint8_t *list = Inv_Storage();
    int limit = INV_STORAGE_SLOTS;
    if (special) {
        enum { kStoredPool1 = ITEM_ID_CATEGORY + 4 };
        list = Inv_SpecialStorage();
        limit = INV_SPECIAL_SLOTS - 2;
        // All 82 entries are searched, including those outside the view, so the stored pool is not
        // added twice. Its presence widens the view from 80 to 81 entries. The kind-6 check that
        // follows counts the list active at the time of the call, not the storage being opened.
        if (ListHolds(list, INV_SPECIAL_SLOTS, kStoredPool1)) {
            limit = INV_SPECIAL_SLOTS - 1;
        } else if (Inv_CountByCategory(6) > 0) {
            // A kind-6 weapon brings its stored pool into view; entry 81 is
            // kept for it when the others are full.
            int at = 0;
            while (at < INV_SPECIAL_SLOTS - 1 && Inv_ListGet(list, at) != 0)
                ++at;
            Inv_ListSet(list, at < INV_SPECIAL_SLOTS - 1 ? at : INV_SPECIAL_SLOTS - 1,
                        kStoredPool1);
            limit = INV_SPECIAL_SLOTS - 1;
        }
    }
    // Inv_LookupItemData reads this pair, while the override pair below serves
    // Inv_SelectActiveList. The active list's own pointer and limit are unchanged, so it must be
    // selected again before slot operations see the new view.
    g_InvActiveItemList = list;
    g_InvActiveListSlotCount = limit;
    // The lists lie at even offsets of the 4-aligned runtime state.
    g_InvActiveListOverride = reinterpret_cast<uint16_t *>(list);
    g_InvOverrideSlotLimit = limit;
    return limit;
}

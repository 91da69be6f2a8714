// The bag and the item lists: adding and counting items, the bag capacity
// and the inventory game commands.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vq/save_file.h>

// Where the inventory lives in the runtime state (g_SaveRuntimeState): byte
// offsets of its fields (the save file's, less the runtime state's start)
// and the sizes of its lists.
constexpr int Inv_RuntimeOffset(size_t file_offset)
{
    return int(file_offset - vq::save::kRuntimeState);
}
enum : int {
    // u8 bag base capacity; the equipped weapon's and armor's bag slots (s8, -1 none)
    INV_RS_SLOT_COUNT = Inv_RuntimeOffset(vq::save::kBagSize),
    INV_RS_WEAPON_SLOT = Inv_RuntimeOffset(vq::save::kEquippedWeapon),
    INV_RS_ARMOR_SLOT = Inv_RuntimeOffset(vq::save::kEquippedArmor),
    // The bag (50 x u16 ItemId), the 128 32-byte equipment records, the six
    // saved pool quantities (u16), storage (100) and special storage (82).
    INV_RS_BAG = Inv_RuntimeOffset(vq::save::kBag),
    INV_RS_RECORDS = Inv_RuntimeOffset(vq::save::kEquipment),
    INV_RS_CATEGORY_COUNTS = Inv_RuntimeOffset(vq::save::kCategoryCounts),
    INV_RS_STORAGE = Inv_RuntimeOffset(vq::save::kStorage),
    INV_RS_SPECIAL = Inv_RuntimeOffset(vq::save::kVault),
    // The 16-byte custom weapon and armor names.
    INV_RS_WEAPON_NAME = Inv_RuntimeOffset(vq::save::kWeaponName),
    INV_RS_ARMOR_NAME = Inv_RuntimeOffset(vq::save::kArmorName),

    INV_BAG_SLOTS = 50,
    INV_RECORDS = 128,
    INV_STORAGE_SLOTS = 100,
    INV_SPECIAL_SLOTS = 82,
    INV_FOUND_SLOTS = 10,
    INV_CATEGORIES = 9,
    INV_RECORD_BYTES = 32,

    // ItemId ranges: 1..255 base items, 256..383 equipment records, 512..520
    // category items (pools); everything else has no data.
    ITEM_ID_RECORD = 256,
    ITEM_ID_RECORD_END = 384,
    ITEM_ID_CATEGORY = 512,
    ITEM_ID_CATEGORY_END = 521,
};
static_assert(INV_RS_SLOT_COUNT == 44 && INV_RS_BAG == 104 && INV_RS_CATEGORY_COUNTS == 4300 &&
              INV_RS_SPECIAL == 4512 && INV_RS_ARMOR_NAME == 4820);

// Fields of a 32-byte item record (base records and equipment records share
// the layout): byte offsets.
enum : int {
    ITEM_ICON = 0,          // u8, 0 in the record table = free record
    ITEM_TAIL_CAPACITY = 1, // u8 most mod slots
    ITEM_BASE_ID = 4,       // u8 base item id
    ITEM_FLAGS = 5,         // u8 ITEM_FLAG_*
    ITEM_KIND = 6,          // u8 item kind 0..23
    ITEM_BASE_STATS = 7,    // 3 x u8
    ITEM_AMMO = 10,         // u16 rounds loaded, a pool's quantity
    ITEM_RESERVE_AMMO = 12, // u16
    ITEM_BONUS_STATS = 14,  // 3 x u16
    ITEM_TAIL_COUNT = 20,   // u8 mod slots
    ITEM_TAIL_DATA = 21,    // 11 x u8 mod bytes
};
enum : uint8_t {
    ITEM_FLAG_FIELD = 0x01,
    ITEM_FLAG_BATTLE = 0x02,
    ITEM_FLAG_MARK = 0x08,
    ITEM_FLAG_NAMED = 0x10,
    ITEM_FLAG_FIXED = 0x20,
    ITEM_FLAG_LOCKED = 0x40,
    ITEM_FLAG_STEALABLE = 0x80,
};

/// The item workspace: packed list (bytes 0..99, u16 slot indexes), transfer
/// list (100..199, u16 bag slots) and the nine category records (200..487).
/// Game thread.
enum : int { INV_WORKSPACE_BYTES = 200 + INV_CATEGORIES * INV_RECORD_BYTES };
extern uint8_t g_InventoryItemWorkspace[INV_WORKSPACE_BYTES];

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
/// The list that replaces the bag as active list (a storage view or the
/// found-items list), or null. Mods read it through the game-state table.
/// Game thread.
extern uint16_t *g_InvActiveListOverride;
/// The active list (the bag or the override), its slot count and its
/// selection bit set (2 words for the bag, 4 for the override). Game thread.
extern uint8_t *g_InvItemPtr;
extern int g_InvSlotLimit;
extern uint32_t *g_InvSelectionBits;
extern int g_InvSelectionBitWords;
/// The bonus bag slots of the equipped armor. Game thread.
extern int g_InvBonusSlotCount;
/// The first base item of kind 19: the pools' base items are it and the two
/// after it. Game thread.
extern int g_InvCategoryBaseItemId;
/// Top bag slots the next compaction empties. Game thread.
extern int g_InvPendingCompactCount;
/// The storage list being shown and its entry count. Game thread.
extern uint8_t *g_InvActiveItemList;
extern int g_InvActiveListSlotCount;
/// The found-items list (u16 entries) and its entry count. Game thread.
extern uint8_t g_InvActiveListItems[2 * INV_FOUND_SLOTS];
extern int g_InvActiveListCount;
/// The packed list's count and cursor, the transfer list's count. Game thread.
extern int g_InvPackedListCount;
extern int g_InvPackedListCursor;
extern int g_InvTransferItemCount;

/// Entry i of a list of little-endian u16 ItemIds.
inline int Inv_ListGet(const uint8_t *list, int i)
{
    return list[2 * i] | list[2 * i + 1] << 8;
}
inline void Inv_ListSet(uint8_t *list, int i, int id)
{
    list[2 * i] = uint8_t(id);
    list[2 * i + 1] = uint8_t(id >> 8);
}
/// 1 when an ItemId names an equipment record (256..383): data of the item's
/// own, unlike a base item's record, which the resident pack shares.
inline int Inv_IsRecordId(int id)
{
    return id >= ITEM_ID_RECORD && id < ITEM_ID_RECORD_END ? 1 : 0;
}
/// The 32-byte equipment record n of the runtime state.
uint8_t *Inv_RecordData(int n);
/// The bag, storage and special storage inside the runtime state.
uint8_t *Inv_Bag(void);
uint8_t *Inv_Storage(void);
uint8_t *Inv_SpecialStorage(void);
/// The equipped weapon and armor bag slots (-1 none) and their setters.
int Inv_GetWeaponSlot(void);
int Inv_GetArmorSlot(void);
void Inv_SetWeaponSlot(int slot);
void Inv_SetArmorSlot(int slot);
/// Item stat i (base + bonus) of a 32-byte record.
int Inv_ItemStat(const uint8_t *data, int i);

/// The data of an ItemId (records first, then base items, then category
/// items), or null when it has none.
uint8_t *Inv_LookupData(int id);
/// The data of active-list slot n; null outside 0..limit-1 or without data.
uint8_t *Inv_LookupActiveListData(int n);
/// The ItemId of active-list slot n (no range check).
int Inv_GetActiveListItem(int n);
/// The kind of active-list slot n; 0 outside the list or without data.
int Inv_GetActiveListItemType(int n);
/// The name text of active-list slot n, or null.
const uint8_t *Inv_LookupActiveListDisplayData(int n);
/// The first active-list slot whose data is at p, else -1.
int Inv_FindIndexByData(const uint8_t *p);
/// The data of entry n of the storage list being shown.
uint8_t *Inv_LookupItemData(int n);
/// Active-list slots of that kind (slots without data count as kind 0).
int Inv_CountByCategory(int kind);
/// Non-empty storage entries whose base item has that kind.
int Inv_CountDirazStorageItemType(int kind);
/// Selects the bag; the first slot starting n empty slots, or -1.
int Inv_FindFirstEmptySlot(int n);
/// g_InvBonusSlotCount.
int Inv_GetBonusSlotCount(void);
/// inventory_slot_count := min(n, 50); the bag's limit follows when active.
void Inv_SetEzuSlotCount(int n);
/// Selects the override list (non-zero and one exists) or the bag; returns
/// the argument.
int Inv_SelectActiveList(int use_override);
/// Drops the override list and selects the bag.
void Inv_ResetActiveList(void);
/// 1 when the active list is not the bag.
int Inv_IsActiveListOverrideSelected(void);
/// 1 when the bag is active and n is the equipped weapon or armor slot.
int Inv_IsEzuInventorySlotReserved(int n);
/// The packed list of the active-list slots whose kind bit is set in mask.
void Inv_BuildFilteredPackedList(uint32_t mask);
/// The same without `slot` and without items that have no mod slots.
void Inv_BuildFilteredPackedListExcluding(uint32_t mask, int slot);
int Inv_GetPackedListCount(void);
int Inv_GetPackedListCursor(void);
/// Packed-list entry n, 0 outside the count.
int Inv_GetPackedListItem(int n);
/// Selects the bag; the transfer list := its slots whose kind bit is set in
/// mask, then its empty slots; their count.
int Inv_TransferItemAlt2(uint32_t mask);
/// Transfer-list entry n, 0 outside the count.
int Inv_GetDirazListItemByIndex(int n);
/// The active list's selection bits.
void Inv_ClearSelectionBitset(void);
void Inv_SetSelectionBit(int n);
int Inv_TestSelectionBit(int n);
/// Selection memory m (0 or 1) := slot of the active list.
void Inv_RememberSelection(int m, int slot);
/// Selects memory m's list (the bag when its override is gone) and returns
/// its slot; -1 for m above 1.
int Inv_RestoreSelection(int m);
/// Chooses the storage view (0 storage, else special storage); its limit.
int Inv_StepScrollDisplay2(int special);
/// Reads g_MenuBattleEquipMode.
int Menu_GetBattleEquipMode(void);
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

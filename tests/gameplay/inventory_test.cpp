// The item lists and changing them: lookups, capacity, the storage views,
// adding and removing items, compaction and the record collection.
#include "support/inventory_fixture.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/game_state.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Covers the item lists from the bottom up: finding an item's data by its id, the bag's capacity,
// switching between bag and storages, then adding, removing, compacting and collecting records. A
// list entry is a number whose range tells where the data lies: 1 to 235 is the base table, 256 to
// 383 an own record and 512 to 520 an ammunition pool. Tests write entries and records directly,
// call one function and compare lists, records and equipped slots. The pool records come in three
// sets of three: 512 to 514 for the bag, 515 to 517 for the special storage and 518 to 520 for
// found items.
class Inventory : public invtest::InventoryTest
{
  protected:
    // Puts a copy of base item `item` into record r and returns its ItemId.
    static int MakeRecord(int r, int item, uint8_t flags = 0)
    {
        // The flags are added to those of the base item. The record is not in any list until the
        // caller puts the returned id there.
        std::memcpy(Inv_RecordData(r), Inv_LookupData(item), INV_RECORD_BYTES);
        Inv_RecordData(r)[ITEM_FLAGS] |= flags;
        return ITEM_ID_RECORD + r;
    }
    // Rounds held by pool k of the bag. They are kept in the pool's record 512 + k and can be
    // there without the pool item lying in the bag.
    static int Pool(int k)
    {
        return Inv_ListGet(Inv_LookupData(ITEM_ID_CATEGORY + k) + ITEM_AMMO, 0);
    }
};

TEST_F(Inventory, LookupsFollowTheItemIdRanges)
{
    // Tells which table the data must come from. The index in a case is counted from 0 within that
    // table, so id 235 is base row 234 and id 383 is record 127.
    enum Where { kNone, kBase, kRecord, kCategory };
    struct Case {
        const char *name;
        int id;
        Where where;
        int index;
    };
    const Case cases[] = {
        {"empty", 0, kNone, 0},
        {"first base item", 1, kBase, 0},
        {"last base item", 235, kBase, 234},
        {"past the base table", 236, kNone, 0},
        {"first record", 256, kRecord, 0},
        {"last record", 383, kRecord, 127},
        {"384 has no data", 384, kNone, 0},
        {"511 has no data", 511, kNone, 0},
        {"first category item", 512, kCategory, 0},
        {"last category item", 520, kCategory, 8},
        {"521 has no data", 521, kNone, 0},
        {"65535 has no data", 65535, kNone, 0},
    };
    for (const Case &c : cases) {
        // The expected address is worked out from the raw layout and not through the lookup
        // itself. Record 127, for example, lies at 204 + 32 * 127 = 4268 in the runtime state. A
        // change of either offset or of the record size shows up here.
        const uint8_t *expected = c.where == kBase     ? Item_LookupBaseData(c.index)
                                  : c.where == kRecord ? g_SaveRuntimeState + 204 + 32 * c.index
                                  : c.where == kCategory
                                      ? g_InventoryItemWorkspace + 200 + 32 * c.index
                                      : nullptr;
        EXPECT_EQ(Inv_LookupData(c.id), expected) << c.name;
        // In the bag the same value gives the same data, and kind 0 without.
        SetBag(0, c.id);
        EXPECT_EQ(Inv_LookupActiveListData(0), expected) << c.name;
        if (!expected) {
            EXPECT_EQ(Inv_GetActiveListItemType(0), 0) << c.name;
        }
    }
}

TEST_F(Inventory, CategoryRecordsCopyThePoolItems)
{
    EXPECT_EQ(g_InvCategoryBaseItemId, 19);
    for (int k = 0; k < 9; ++k) {
        const uint8_t *record = Inv_LookupData(512 + k);
        // The kinds 19, 20 and 21 repeat for each set of three, so 512, 515 and 518 share kind 19.
        EXPECT_EQ(record[ITEM_KIND], 19 + k % 3) << k;
        EXPECT_EQ(record[9], 0) << k;
        EXPECT_EQ(Inv_ItemStat(record, 2), 999) << "a pool holds 999 rounds, record " << k;
    }
    // A pool's base id counts the pool, with no category item in the bag.
    Inv_ListSet(Inv_LookupData(513) + ITEM_AMMO, 0, 40);
    EXPECT_EQ(Inv_CountByValue(20), 40);
}

TEST_F(Inventory, CapacityIsTheBaseCountPlusBonusAtMostFifty)
{
    struct Case {
        const char *name;
        int count, bonus, expected;
    };
    const Case cases[] = {
        {"50 + 4 stays 50", 50, 4, 50},
        {"20 + 4", 20, 4, 24},
        {"a count of 80 is kept as 50", 80, 0, 50},
        {"none", 0, 0, 0},
    };
    for (const Case &c : cases) {
        Inv_SetEzuSlotCount(c.count);
        Inv_SetBonusSlotCount(c.bonus);
        EXPECT_EQ(Inv_GetEzuSlotLimit(), c.expected) << c.name;
        // The limit of the active list has to change along with the setters, without the bag being
        // selected again.
        EXPECT_EQ(g_InvSlotLimit, c.expected) << c.name << ": the active bag follows";
    }
}

TEST_F(Inventory, CountsSkipValuesWithoutData)
{
    // Slot 3 stays empty between the used ones, and slot 2 holds 400, which has no data but still
    // occupies its slot.
    SetBag(0, 63);
    SetBag(1, MakeRecord(5, 68));
    SetBag(2, 400);
    SetBag(4, 68);
    EXPECT_EQ(Inv_CountByValue(68), 2) << "a record counts by its base id";
    EXPECT_EQ(Inv_CountByCategory(0), 17) << "16 empty slots and the value 400";
    EXPECT_EQ(Inv_CountByCategory(1), 2);
    // Counts occupied slots, so the value 400 is included: 63, the record, 400 and 68.
    EXPECT_EQ(Inv_CountTotal(), 4);
    // The empty slots start with 3 and 5, and the argument 2 asks for the second of them. It is
    // not a slot to start from, or the answer would be 3.
    EXPECT_EQ(Inv_FindFirstEmptySlot(2), 5);
}

TEST_F(Inventory, SpecialStorageShowsEightyOneOnceAKindSixWeaponIsCarried)
{
    EXPECT_EQ(Inv_StepScrollDisplay2(1), 80) << "no kind-6 weapon";
    EXPECT_EQ(Inv_ListGet(Inv_SpecialStorage(), 0), 0);
    // Fills entry 0, so the pool item 516 has to go to the next free entry, 1.
    Inv_ListSet(Inv_SpecialStorage(), 0, 515);
    SetBag(3, MakeRecord(0, 70));
    Inv_SelectBag();
    EXPECT_EQ(Inv_StepScrollDisplay2(1), 81);
    EXPECT_EQ(Inv_ListGet(Inv_SpecialStorage(), 1), 516) << "the stored pool 1 comes into view";
    // Once there it stays, and is not written again.
    SetBag(3, 0);
    Inv_SelectBag();
    EXPECT_EQ(Inv_StepScrollDisplay2(1), 81);
    int copies = 0;
    // A view that added the pool item each time it was opened would show two copies here.
    for (int i = 0; i < INV_SPECIAL_SLOTS; ++i)
        copies += Inv_ListGet(Inv_SpecialStorage(), i) == 516;
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(g_InvActiveItemList, Inv_SpecialStorage());
    EXPECT_EQ(Inv_StepScrollDisplay2(0), 100);
    EXPECT_EQ(g_InvActiveItemList, Inv_Storage());
}

TEST_F(Inventory, SelectionMemoryFallsBackToTheBag)
{
    Inv_StepScrollDisplay2(0);
    Inv_SelectActiveList(1);
    // Stores slot 7 together with the fact that the storage was the active list.
    Inv_RememberSelection(1, 7);
    EXPECT_EQ(g_InvSavedSelectionFromStorage[1], 1);
    Inv_ResetActiveList();
    // The slot is still returned after the storage view was dropped, but the active list becomes
    // the bag, since there is no second list to go back to.
    EXPECT_EQ(Inv_RestoreSelection(1), 7);
    EXPECT_EQ(g_InvItemPtr, Inv_Bag()) << "the override is gone";
    // Nothing was remembered under index 2, which gives -1.
    EXPECT_EQ(Inv_RestoreSelection(2), -1);
}

TEST_F(Inventory, AmmunitionMergesIntoItsPoolUpToItsCapacity)
{
    struct Case {
        const char *name;
        int before;
        bool item_in_bag;
        int quantity, result, pool_items;
    };
    // One item 16 brings 600 rounds: 0 becomes 600, 100 becomes 700, and 600 + 600 is cut to 999.
    // The rounds lost to the limit do not make the call fail, so the result is 0 in each row.
    // Quantity is the number expected afterwards.
    const Case cases[] = {
        {"first rounds put the pool item in", 0, false, 600, 0, 1},
        {"pool item already there: only the rounds", 100, true, 700, 0, 1},
        {"capped at 999", 600, true, 999, 0, 1},
        {"a full pool stays full", 999, true, 999, 0, 1},
    };
    for (const Case &c : cases) {
        SetUp();
        Inv_ListSet(Inv_LookupData(512) + ITEM_AMMO, 0, c.before);
        if (c.item_in_bag) SetBag(2, 512);
        EXPECT_EQ(Inv_AddItem(16), c.result) << c.name;
        EXPECT_EQ(Pool(0), c.quantity) << c.name;
        EXPECT_EQ(Inv_CountByValue(512), c.pool_items) << c.name;
    }
}

TEST_F(Inventory, RoundsReachThePoolWhenTheBagIsFull)
{
    for (int i = 0; i < 20; ++i)
        SetBag(i, 63);
    // The result 1 reports that the pool item found no slot. The rounds were still added, so 1
    // does not mean that nothing changed.
    EXPECT_EQ(Inv_AddItem(16), 1);
    EXPECT_EQ(Pool(0), 600);
}

TEST_F(Inventory, AddingGivesWeaponsAndArmorTheirOwnRecords)
{
    SetBag(0, 63);
    EXPECT_EQ(Inv_AddItem(68), 0);
    EXPECT_EQ(Inv_AddItem(68), 0);
    EXPECT_EQ(Inv_AddItem(150), 0);
    EXPECT_EQ(Inv_AddItem(1), 0);
    // An id past the table gives 0 like a success, yet no slot is used: the loop below finds slot
    // 5 empty.
    EXPECT_EQ(Inv_AddItem(236), 0) << "past the table: nothing";
    // The three pieces of equipment take records 0, 1 and 2 in the order they were added, while 63
    // and 1 stay base ids.
    const int expected[] = {63, 256, 257, 258, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Bag(i), expected[i]) << i;
    EXPECT_EQ(std::memcmp(Inv_RecordData(1), Item_LookupBaseData(67), 32), 0);
    EXPECT_EQ(Inv_RecordData(2)[ITEM_KIND], 9);
}

TEST_F(Inventory, AddingAWeaponWhileAStorageIsShownTakesTheBagsEmptySlot)
{
    // The storage's first empty entry (60) lies past the bag's 50 slots.
    for (int i = 0; i < 60; ++i)
        Inv_ListSet(Inv_Storage(), i, 63);
    for (int i = 0; i < 3; ++i)
        SetBag(i, 1);
    // Keeps the whole record table, so a write to a wrong record is noticed wherever it lands.
    uint8_t records[INV_RECORDS * INV_RECORD_BYTES];
    std::memcpy(records, Inv_RecordData(0), sizeof records);
    Inv_StepScrollDisplay2(0);
    Inv_SelectActiveList(1);
    // Has to look for the empty slot in the bag although the storage is active, and it leaves the
    // bag as the active list.
    EXPECT_EQ(Inv_AddItem(68), 0);
    EXPECT_EQ(Bag(3), 256);
    EXPECT_EQ(g_InvItemPtr, Inv_Bag());
    // Puts the one expected change into the saved copy. The whole table can then be compared in
    // one go.
    std::memcpy(records, Item_LookupBaseData(67), 32);
    EXPECT_EQ(std::memcmp(records, Inv_RecordData(0), sizeof records), 0)
        << "only record 0 changed";
}

TEST_F(Inventory, AddingRefusesAFullBagOrRecordTable)
{
    // Occupies all the records while the bag stays empty, so the first refusal can only come from
    // the record table.
    for (int r = 0; r < INV_RECORDS; ++r)
        MakeRecord(r, 1);
    EXPECT_EQ(Inv_AddItem(68), 1) << "no free record";
    EXPECT_EQ(Bag(0), 0);
    // Now the bag is full as well, and both a record id and a plain base id are refused.
    for (int i = 0; i < 20; ++i)
        SetBag(i, 6);
    EXPECT_EQ(Inv_AddItem(300), 1);
    EXPECT_EQ(Inv_AddItem(63), 1);
}

TEST_F(Inventory, RemovingTheBonusSlotArmorCompactsTheBag)
{
    // 20 base slots and the armor's two bonus slots, both occupied.
    Inv_SetBonusSlotCount(2);
    SetBag(0, MakeRecord(0, 68));
    SetBag(1, MakeRecord(1, 151));
    // Slots 3 to 19 stay empty, so there is room for what lies in the two bonus slots.
    SetBag(2, 63);
    SetBag(20, 6);
    SetBag(21, 1);
    Inv_SetWeaponSlot(0);
    Inv_SetArmorSlot(1);
    g_MenuCommandResult = 0;
    // Without the armor the capacity falls from 22 to 20, so slots 20 and 21 have to be emptied.
    // The item 6 moves into slot 1, which the armor just left, and the item 1 into slot 3, the
    // next free one. The removed ItemId is returned.
    EXPECT_EQ(Inv_RemoveActiveListItem(1), 257);
    EXPECT_EQ(Inv_GetArmorSlot(), -1);
    // An icon of 0 marks a record as free for the next item that needs one.
    EXPECT_EQ(Inv_RecordData(1)[ITEM_ICON], 0) << "the record is freed";
    const int expected[] = {256, 6, 63, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Bag(i), expected[i]) << i;
    EXPECT_EQ(Bag(20), 0);
    EXPECT_EQ(Bag(21), 0);
    EXPECT_EQ(Inv_GetWeaponSlot(), 0);
    EXPECT_TRUE(AppliedInField(408)) << "armor changed";
}

TEST_F(Inventory, CompactionFollowsTheEquippedSlots)
{
    SetBag(0, 63);
    SetBag(18, MakeRecord(0, 68));
    SetBag(19, MakeRecord(1, 150));
    Inv_SetWeaponSlot(18);
    Inv_SetArmorSlot(19);
    // Asks whether the last two slots can be given up. It comes before the compaction, which then
    // moves slots 18 and 19 to the first free slots, 1 and 2, and takes both equipped slots along.
    EXPECT_EQ(Inv_CheckFreeSlotCapacity(2), 1);
    Inv_CompactActiveListSlots();
    EXPECT_EQ(Bag(1), 256);
    EXPECT_EQ(Bag(2), 257);
    EXPECT_EQ(Inv_GetWeaponSlot(), 1);
    EXPECT_EQ(Inv_GetArmorSlot(), 2);
    EXPECT_EQ(g_InvPendingCompactCount, 0);
}

TEST_F(Inventory, CompactionPastTheCapacityReadsNothingBelowTheBag)
{
    // The four bytes before the bag are the menu window colour.
    const uint8_t colour[4] = {0x40, 0x01, 0x40, 0x00};
    std::memcpy(g_SaveRuntimeState + INV_RS_BAG - 4, colour, 4);
    Inv_SetEzuSlotCount(3);
    SetBag(1, 63);
    SetBag(2, 6);
    // Five slots to clear with a capacity of 3 would reach down to slot -2. At two bytes an entry
    // that is exactly the four bytes of the colour, whose nonzero values would look like items.
    g_InvPendingCompactCount = 5;
    Inv_CompactActiveListSlots();
    EXPECT_EQ(std::memcmp(g_SaveRuntimeState + INV_RS_BAG - 4, colour, 4), 0);
    // The items move down in order: 63 from slot 1 to 0, then 6 from slot 2 into the slot this
    // freed.
    EXPECT_EQ(Bag(0), 63);
    EXPECT_EQ(Bag(1), 6);
    EXPECT_EQ(Bag(2), 0);
    EXPECT_EQ(g_InvPendingCompactCount, 0);
}

TEST_F(Inventory, CollectionKeepsNamedAndReferencedRecords)
{
    SetBag(0, MakeRecord(0, 68));                   // freed
    SetBag(1, MakeRecord(1, 68, ITEM_FLAG_NAMED));  // the named weapon
    SetBag(2, MakeRecord(2, 150, ITEM_FLAG_NAMED)); // the named armor
    Inv_ListSet(Inv_SpecialStorage(), 4, MakeRecord(3, 70));
    Inv_ListSet(Inv_Storage(), 0, MakeRecord(4, 71)); // freed
    // Script variables can hold an ItemId too. Index 30 and index 300 lie in ranges the collection
    // looks at, and what they name must survive.
    g_ScriptVariableBank[30] = uint32_t(MakeRecord(5, 150));
    g_ScriptVariableBank[300] = uint32_t(MakeRecord(6, 68));
    g_ScriptVariableBank[301] = uint32_t(MakeRecord(7, 68)); // outside the ranges: freed
    // Lying in the bag or the ordinary storage does not keep a record. A custom name, a place in
    // the special storage or one of those script variables does.
    Inv_RebuildSelectionBitset();
    const int kept[] = {0, 1, 1, 1, 0, 1, 1, 0};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(Inv_RecordData(r)[ITEM_ICON] != 0, kept[r] == 1) << "record " << r;
        // The mark is used during the collection and has to be gone from kept and freed records
        // alike, or the next run would start with old marks.
        EXPECT_EQ(Inv_RecordData(r)[ITEM_FLAGS] & ITEM_FLAG_MARK, 0) << "record " << r;
    }
    // Argument 0 asks for the named weapon, record 1, and argument 1 for the named armor, record
    // 2.
    EXPECT_EQ(TakeTagged(0), 257);
    EXPECT_EQ(TakeTagged(1), 258);
}

TEST_F(Inventory, TakeTaggedTakesTheRecordOutOfTheSpecialStorage)
{
    Inv_ListSet(Inv_SpecialStorage(), 7, MakeRecord(9, 68, ITEM_FLAG_NAMED));
    EXPECT_EQ(TakeTagged(0), 265);
    // Taking the record also clears the entry that named it, so the item is not left in two
    // places.
    EXPECT_EQ(Inv_ListGet(Inv_SpecialStorage(), 7), 0);
    EXPECT_EQ(TakeTagged(1), 0) << "no named armor";
}

TEST_F(Inventory, ACustomNameBelongsToOneRecordOfItsClass)
{
    MakeRecord(0, 68, ITEM_FLAG_NAMED);
    MakeRecord(1, 150, ITEM_FLAG_NAMED);
    MakeRecord(2, 70);
    // Despite its name the call ends with the flag set on the record passed in, and takes it from
    // the other named record of the same class. Items 68 and 70 are of different kinds, yet record
    // 0 loses its name to record 2: the class here is weapons as a whole, apart from armor.
    Inv_ClearEquipFlagForKind(Inv_RecordData(2));
    EXPECT_EQ(Inv_RecordData(0)[ITEM_FLAGS] & ITEM_FLAG_NAMED, 0);
    EXPECT_NE(Inv_RecordData(1)[ITEM_FLAGS] & ITEM_FLAG_NAMED, 0) << "the armor keeps its name";
    EXPECT_NE(Inv_RecordData(2)[ITEM_FLAGS] & ITEM_FLAG_NAMED, 0);
}

} // namespace

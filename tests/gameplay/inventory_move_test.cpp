// Moving items: swaps, the storage screen's and the found-items screen's
// moves, taking the found items, and equipping an armor of another size.
#include "support/inventory_fixture.h"

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_found.h"
#include "game/gameplay/inventory/inventory_move.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_storage.h"
#include "game/gameplay/saves/save.h"
#include "call_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Builds small, known item lists, makes one move or equip, and checks the return value together
// with the lists and equipped slots afterwards. Lists are named by number: 51 is the bag and 52
// the special storage for Inv_RebuildWithSlotLimit, 14 is the bag and 13 the found items for
// Inv_TransferItem. A return of 1 means the move was made, 0 that it was refused. Tests that loop
// over a case table and need a fresh state call SetUp and TearDown themselves for each row, on top
// of gtest's own calls, so the fixture's pair has to stand being run repeatedly.
class InventoryMove : public invtest::InventoryTest
{
  protected:
    // The runtime state's bag, records, storages and equipped slots.
    static std::vector<uint8_t> Lists()
    {
        // Copies the whole stretch rather than single slots, so comparing two snapshots also
        // catches a changed record byte or equipped slot that the move should not have touched.
        return std::vector<uint8_t>(g_SaveRuntimeState, g_SaveRuntimeState + 4836);
    }
    static int Special(int i) { return Inv_ListGet(Inv_SpecialStorage(), i); }
    static int Found(int i) { return Inv_ListGet(g_InvActiveListItems, i); }
    // A 40-byte found-items record from {id, quantity} pairs.
    static std::vector<uint8_t> FoundRecord(const std::vector<std::pair<int, int>> &pairs)
    {
        // Ten pairs of two entries fill the 40 bytes, so callers pass at most ten. Unused pairs
        // stay 0, and an id of 0 ends the list.
        std::vector<uint8_t> r(40, 0);
        for (size_t i = 0; i < pairs.size(); ++i) {
            // Pair i takes entries 2i and 2i+1: the second pair {20, 250} puts 20 in entry 2 and
            // 250 in entry 3.
            Inv_ListSet(r.data(), int(2 * i), pairs[i].first);
            Inv_ListSet(r.data(), int(2 * i + 1), pairs[i].second);
        }
        return r;
    }
};

// Bag: 0 the equipped weapon, 1 the equipped armor, 2 the fallback weapon
// (kind 8), 3 a fixed weapon, 4 a kind-6 weapon, 5 a second fallback weapon
// when asked; the special storage shown, with the stored pool 516 in entry
// 0; the transfer list names bag slot i at entry i.
void StorageScreen(bool second_fallback)
{
    // The order fixes both numbers the tests rely on: each of these five items takes the next bag
    // slot and the next record, so slot i holds ItemId 256 + i. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    for (int item : {68, 150, 71, 68, 70})
        ASSERT_EQ(Inv_AddItem(item), 0);
    if (second_fallback) {
        ASSERT_EQ(Inv_AddItem(71), 0);
    }
    // Record 3 belongs to bag slot 3, as the fourth item added took the fourth record.
    Inv_RecordData(3)[ITEM_FLAGS] |= ITEM_FLAG_FIXED;
    Inv_SetWeaponSlot(0);
    Inv_SetArmorSlot(1);
    Inv_SelectBag();
    // 81 entries instead of 80 show that the kind-6 weapon in slot 4 was noticed. That is also
    // what brings the stored pool 516 into entry 0.
    ASSERT_EQ(Inv_StepScrollDisplay2(1), 81);
    ASSERT_EQ(Inv_ListGet(Inv_SpecialStorage(), 0), 516);
    Inv_TransferItemAlt2(0x3803FE);
    // With entry i naming slot i, the slot numbers in the case tables can be read directly as bag
    // slots.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(Inv_GetDirazListItemByIndex(i), i);
}

TEST_F(InventoryMove, StorageMovesRefuseWhatMayNotLeave)
{
    // With second_fallback another item 71 goes into bag slot 5. The value in expected is the
    // return value and also the value g_MenuEquipSwapSkipRestore must have afterwards.
    struct Case {
        const char *name;
        bool second_fallback;
        int from_list, from, to_list, to;
        int expected;
    };
    // The two kind-8 rows make the same move and differ only in the second item 71, so the count
    // of such weapons decides between 0 and 1. Slot 6 is empty in these rows because the items end
    // at slot 4, or 5 with the second fallback weapon. Storage entry 1 is free, as only entry 0
    // holds a pool.
    const Case cases[] = {
        {"a fixed item", false, 51, 3, 52, 1, 0},
        {"the equipped weapon", false, 51, 0, 52, 1, 0},
        {"the equipped armor", false, 51, 1, 52, 1, 0},
        {"storage into the equipped weapon's slot", false, 52, 1, 51, 0, 0},
        {"the only kind-8 weapon", false, 51, 2, 52, 1, 0},
        {"one of two kind-8 weapons", true, 51, 2, 52, 1, 1},
        {"the stored pool into the bag", false, 52, 0, 51, 6, 0},
        {"a bag slot onto the stored pool", false, 51, 6, 52, 0, 0},
        {"a free weapon", false, 51, 4, 52, 1, 1},
        {"unknown list codes", false, 13, 4, 52, 1, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        StorageScreen(c.second_fallback);
        // Taken after the screen is set up and before the move, so that it differs from the later
        // state by the move alone.
        const std::vector<uint8_t> before = Lists();
        // Read beforehand because a successful move empties the slot. For the free weapon in slot
        // 4 this is 260.
        const int moved = Bag(c.from_list == 51 ? c.from : c.to);
        g_MenuEquipSwapSource = 1; // opened by the storage-access item
        g_MenuEquipSwapSkipRestore = 0;
        EXPECT_EQ(Inv_RebuildWithSlotLimit(c.from_list, c.from, c.to_list, c.to), c.expected)
            << c.name;
        if (c.expected == 0) {
            EXPECT_EQ(Lists(), before) << c.name << ": nothing changed";
        } else {
            // The rows that succeed all go from bag to storage, so c.to is a storage entry and
            // c.from a bag slot here. A successful row in the other direction would need its own
            // checks. The same ItemId must arrive, which shows that the record was moved and not
            // copied into a new one.
            EXPECT_EQ(Special(c.to), moved) << c.name;
            EXPECT_EQ(Bag(c.from), 0) << c.name;
        }
        EXPECT_EQ(g_MenuEquipSwapSkipRestore, c.expected) << c.name << ": the visit ends";
        // Both globals go back to 0 so that neither the next row nor a later test starts with this
        // visit's values.
        g_MenuEquipSwapSource = g_MenuEquipSwapSkipRestore = 0;
        TearDown();
    }
}

TEST_F(InventoryMove, BagSwapsCarryTheEquippedSlots)
{
    StorageScreen(false);
    // Entries 0 (weapon) and 6 (empty): the weapon slot follows its item.
    EXPECT_EQ(Inv_RebuildWithSlotLimit(51, 0, 51, 6), 1);
    // 256 is record 0, the weapon that was added first and equipped in slot 0.
    EXPECT_EQ(Bag(6), 256);
    EXPECT_EQ(Inv_GetWeaponSlot(), 6);
    Inv_SelectBag();
    // Slot 3 holds the weapon with the fixed flag. The flag keeps it from leaving for the storage
    // but does not stop a swap inside the bag, so armor 257 lands in slot 3 and the armor slot
    // follows from 1 to 3.
    EXPECT_EQ(Inv_SwapSlots(14, 1, 14, 3), 1);
    EXPECT_EQ(Inv_GetArmorSlot(), 3);
    EXPECT_EQ(Bag(3), 257);
    // Source and destination are the same here, so a swap that cleared one side first would lose
    // the item. It counts as done and changes nothing.
    EXPECT_EQ(Inv_SwapSlots(14, 3, 14, 3), 1) << "a slot with itself";
    EXPECT_EQ(Bag(3), 257);
    EXPECT_EQ(Inv_GetArmorSlot(), 3);
    // The bag has 20 slots, 0 to 19, so 20 is the first index refused.
    EXPECT_EQ(Inv_SwapSlots(14, 3, 14, 20), 0) << "past the bag";
}

TEST_F(InventoryMove, FoundItemsLoadAsTheOverrideList)
{
    const int c = g_InvCategoryBaseItemId;
    ASSERT_EQ(c, 19);
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> pairs;
        std::vector<int> entries;
    };
    // Id c + 1 = 20 is pool 1, and its found-items record is 512 + 6 + 1 = 519, so the list shows
    // 519 in place of 20. The quantity 5 of item 63 still gives a single entry.
    const Case cases[] = {
        {"items and a pool", {{63, 5}, {c + 1, 250}, {68, 1}}, {63, 519, 68}},
        {"a zero id ends the list", {{63, 1}, {0, 0}, {68, 1}}, {63}},
        {"a first id of 0 gives none", {{0, 0}, {63, 1}}, {}},
        {"ten at most",
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {6, 1}},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 6}},
    };
    for (const Case &k : cases) {
        const std::vector<uint8_t> record = FoundRecord(k.pairs);
        // The rows run without a reset between them, so each load has to replace the one before.
        // The second row's single entry follows a list of three, and the check that entry n is 0
        // would find a leftover.
        Inv_LoadDirazItemsAsOverride(record.data());
        const int n = int(k.entries.size());
        EXPECT_EQ(Menu_GetBattleCount(), n) << k.name;
        EXPECT_EQ(g_InvOverrideSlotLimit, n) << k.name;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(Menu_GetBattleCountEntry(i), k.entries[size_t(i)]) << k.name << " " << i;
        EXPECT_EQ(Menu_GetBattleCountEntry(n), 0) << k.name;
    }
    // The 250 rounds come from the first row. The later rows name no pool, so their loads must
    // leave this number alone.
    EXPECT_EQ(Inv_ListGet(Inv_LookupData(519) + ITEM_AMMO, 0), 250) << "found pool 1";
    // A null record is accepted and empties the list.
    Inv_LoadDirazItemsAsOverride(nullptr);
    EXPECT_EQ(Menu_GetBattleCount(), 0);
}

TEST_F(InventoryMove, TakingTheFoundItemsGivesWeaponsTheirRecords)
{
    SetBag(0, 63);
    // Four kinds of find: a weapon, rounds for pool 0, a found pool (20 becomes 519) and a usable
    // item.
    const std::vector<uint8_t> record = FoundRecord({{68, 1}, {16, 1}, {20, 40}, {1, 1}});
    Inv_LoadDirazItemsAsOverride(record.data());
    Inv_TransferItemAlt();
    EXPECT_EQ(Found(0), 0);
    EXPECT_EQ(Found(1), 0) << "the rounds went into pool 0";
    EXPECT_EQ(Found(2), 519) << "a found pool stays";
    EXPECT_EQ(Found(3), 0);
    // The weapon is still the base id 68 at this point. Item 16 does not appear itself: its rounds
    // bring the pool item 512 into slot 2.
    const int bag[] = {63, 68, 512, 1, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Bag(i), bag[i]) << i;
    EXPECT_EQ(Inv_ListGet(Inv_LookupData(512) + ITEM_AMMO, 0), 600);
    // Closing the list is the step that turns base id 68 into a record, so the checks on slot 1
    // before and after this call differ on purpose.
    Inv_ClearDisplaySlots();
    EXPECT_EQ(g_InvActiveListOverride, nullptr);
    EXPECT_EQ(Bag(1), 256) << "the weapon now has its own record";
    // Base data is indexed from 0, so item 68 is row 67. The new record must be a full 32-byte
    // copy of it.
    EXPECT_EQ(std::memcmp(Inv_RecordData(0), Item_LookupBaseData(67), 32), 0);
    EXPECT_EQ(Bag(3), 1) << "a usable item stays a base id";
}

TEST_F(InventoryMove, FoundItemsMoveIntoTheBag)
{
    struct Case {
        const char *name;
        int from_list, from, to_list, to;
        int expected, bag_slot_after, found_after;
    };
    // Bag: 0 the equipped weapon, 1 an item; found: 63, rounds 16, 150.
    const Case cases[] = {
        {"found into an empty slot", 13, 0, 14, 2, 1, 63, 0},
        {"found swapped with a bag item", 13, 0, 14, 1, 1, 63, 6},
        {"onto the equipped weapon", 13, 0, 14, 0, 0, 256, 63},
        {"rounds go into their pool", 13, 1, 14, 2, 1, 512, 0},
        {"the equipped weapon out", 14, 0, 13, 0, 0, 256, 63},
        {"a bag item out", 14, 1, 13, 0, 1, 63, 6},
        {"past the found items", 13, 3, 14, 2, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        ASSERT_EQ(Inv_AddItem(68), 0);
        SetBag(1, 6);
        Inv_SetWeaponSlot(0);
        // Clears what an earlier row left, so that entry 3 reads 0 in the last row.
        std::memset(g_InvActiveListItems, 0, sizeof g_InvActiveListItems);
        const std::vector<uint8_t> record = FoundRecord({{63, 1}, {16, 1}, {150, 1}});
        Inv_LoadDirazItemsAsOverride(record.data());
        // Sorts the two ends by list instead of by direction, so the same two expectations serve
        // moves into and out of the bag.
        const int bag_slot = c.from_list == 14 ? c.from : c.to;
        const int found = c.from_list == 13 ? c.from : c.to;
        EXPECT_EQ(Inv_TransferItem(c.from_list, c.from, c.to_list, c.to), c.expected) << c.name;
        EXPECT_EQ(Bag(bag_slot), c.bag_slot_after) << c.name;
        EXPECT_EQ(Found(found), c.found_after) << c.name;
        TearDown();
    }
}

TEST_F(InventoryMove, EquippingAnArmorWithMoreBonusSlotsNeverRefuses)
{
    for (int item : {68, 150, 151})
        ASSERT_EQ(Inv_AddItem(item), 0);
    Inv_SetWeaponSlot(0);
    Inv_SetArmorSlot(1);
    BattleCmd_ResetTableCursor();
    g_MenuCommandResult = 0;
    Inv_SelectBag();
    // Bit 9 keeps kind 9, the armors. The packed list then has two rows, row 0 for bag slot 1 and
    // row 1 for bag slot 2.
    Inv_BuildFilteredPackedList(1u << 9);
    ASSERT_EQ(Inv_GetPackedListItem(1), 2);
    // The argument is a row of the packed list, not a bag slot: row 1 equips the armor in slot 2.
    // The result 1 says the armor was put on.
    EXPECT_EQ(Inv_GetSlotItemData(1), 1);
    EXPECT_EQ(Inv_GetArmorSlot(), 2);
    EXPECT_TRUE(AppliedInField(408)) << "armor changed";
    // The cursor was reset above, so the difference counts the commands pushed by this one equip.
    ASSERT_EQ(g_BattleCmdStackTop - g_BattleCmdStack, 1);
    EXPECT_EQ(g_BattleCmdStack[0].kind, BATTLE_CMD_ARMOR);
    EXPECT_EQ(g_BattleCmdStack[0].records[0], Inv_RecordData(1)) << "the old armor";
}

TEST_F(InventoryMove, EquippingAnArmorWithFewerBonusSlotsNeedsTheirRoom)
{
    struct Case {
        const char *name;
        int filled; // bag slots filled with items beyond the three armors
        int expected, armor_after;
    };
    // The two-bonus armor is worn: capacity 22; the plain one gives none.
    const Case cases[] = {
        {"two slots free", 17, 1, 1},
        {"one slot free", 18, 0, 2},
    };
    for (const Case &c : cases) {
        SetUp();
        // Set before the items go in, because the 21 items of the second row need more than the 20
        // base slots.
        Inv_SetBonusSlotCount(2);
        for (int item : {68, 150, 151})
            ASSERT_EQ(Inv_AddItem(item), 0);
        for (int i = 0; i < c.filled; ++i)
            ASSERT_EQ(Inv_AddItem(63), 0);
        Inv_SetWeaponSlot(0);
        Inv_SetArmorSlot(2);
        BattleCmd_ResetTableCursor();
        Inv_SelectBag();
        Inv_BuildFilteredPackedList(1u << 9);
        // Row 0 is the plain armor in bag slot 1. The same expected value is used below for the
        // number of battle commands: a refused change must push none.
        EXPECT_EQ(Inv_GetSlotItemData(0), c.expected) << c.name;
        EXPECT_EQ(Inv_GetArmorSlot(), c.armor_after) << c.name;
        EXPECT_EQ(g_BattleCmdStackTop - g_BattleCmdStack, c.expected) << c.name;
        TearDown();
    }
}

} // namespace

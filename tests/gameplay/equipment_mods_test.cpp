// Equipment mods: whether a mod (or the stat bonuses) may move between the
// two remembered items, and the commit with its tool.
#include "support/inventory_fixture.h"

#include "game/gameplay/inventory/equipment_mods.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// An equipment record as a test writes it.
struct Rec {
    uint8_t kind;
    std::vector<uint8_t> mods; // the mod slots (tail_count = size)
    // Together with bonus2 this is the number of rounds the weapon can hold: 12 with a bonus of 10
    // holds 22.
    uint8_t magazine = 0;      // base stat 2
    uint16_t bonus2 = 0;       // bonus stat 2
    uint16_t ammo = 0;
};

class EquipmentMods : public invtest::InventoryTest
{
  protected:
    // Record r := rec, in bag slot `slot`.
    static void Put(int slot, int r, const Rec &rec)
    {
        // The record is cleared and rebuilt from scratch, so nothing from an earlier case of the
        // same test remains in it.
        uint8_t *d = Inv_RecordData(r);
        std::memset(d, 0, INV_RECORD_BYTES);
        // A non-zero icon marks the record as in use; the tests further down read 0 here once an
        // item has been used up.
        d[ITEM_ICON] = 1;
        d[ITEM_TAIL_CAPACITY] = 11;
        d[ITEM_BASE_ID] = rec.kind == 9 ? 150 : 68;
        d[ITEM_KIND] = rec.kind;
        d[ITEM_BASE_STATS + 2] = rec.magazine;
        // Bonus stats are 16-bit values, so stat 2 lies 4 bytes in, while the base stats are
        // single bytes and stat 2 lies 2 bytes in.
        Inv_ListSet(d + ITEM_BONUS_STATS + 4, 0, rec.bonus2);
        Inv_ListSet(d + ITEM_AMMO, 0, rec.ammo);
        d[ITEM_TAIL_COUNT] = uint8_t(rec.mods.size());
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // a length of 0.
        if (!rec.mods.empty()) std::memcpy(d + ITEM_TAIL_DATA, rec.mods.data(), rec.mods.size());
        SetBag(slot, ITEM_ID_RECORD + r);
    }
    // Source in bag slot 0 (memory 0), target in bag slot 1 (memory 1).
    static void Pair(const Rec &source, const Rec &target)
    {
        Put(0, 0, source);
        Put(1, 1, target);
        // The bag is selected before the two positions are remembered, so that they stand for bag
        // slots.
        Inv_SelectBag();
        Inv_RememberSelection(0, 0);
        Inv_RememberSelection(1, 1);
    }
    static std::vector<uint8_t> Mods(int r)
    {
        // Returns the slots up to the tail count, empty ones included, so a test sees both the
        // bytes and their places.
        const uint8_t *d = Inv_RecordData(r);
        return {d + ITEM_TAIL_DATA, d + ITEM_TAIL_DATA + d[ITEM_TAIL_COUNT]};
    }
    static int Pool(int k)
    {
        // Spare rounds are kept in the ammo field of a category item, not in the weapons. Weapons
        // of kind 1 use pool 0 here.
        return Inv_ListGet(Inv_LookupData(ITEM_ID_CATEGORY + k) + ITEM_AMMO, 0);
    }
    static void SetPool(int k, int n)
    {
        Inv_ListSet(Inv_LookupData(ITEM_ID_CATEGORY + k) + ITEM_AMMO, 0, n);
    }
    static int Field(int r, int at) { return Inv_ListGet(Inv_RecordData(r) + at, 0); }
};

TEST_F(EquipmentMods, CheckResults)
{
    struct Case {
        const char *name;
        Rec source, target;
        // A position in the source's mods, or -1 for the stat bonuses, which need no mod slot on
        // the target.
        int pos;
        bool source_is_armor, target_is_armor; // equipped in the bag
        int used;                              // further bag slots taken (of 20)
        // Result 1 allows the move, 3 means no place on the target and 4 that it already has the
        // same byte. When the bag would lose more slots than are free, the result is 0 if the move
        // itself causes the loss and 5 if another mod of the equipped source does. Pending is the
        // number of slots lost, negative for a gain: mod 8 giving way to mod 10 is 1 - 4 = -3.
        int expected, pending;                 // pending: -1 when not asserted
    };
    const Case cases[] = {
        {"free slot", {1, {0x21}}, {1, {0x00, 0x00}}, 0, false, false, 0, 1, -1},
        {"stat bonuses", {1, {}}, {1, {}}, -1, false, false, 0, 1, -1},
        {"target without mod slots", {1, {0x21}}, {1, {}}, 0, false, false, 0, 3, -1},
        {"same byte on the target", {1, {0x21}}, {1, {0x00, 0x21}}, 0, false, false, 0, 4, -1},
        {"full, another group", {1, {0x21}}, {1, {0x41, 0x02}}, 0, false, false, 0, 3, -1},
        {"full, same group", {1, {0x21}}, {1, {0x42, 0x22}}, 0, false, false, 0, 1, -1},
        {"full, no group", {1, {0x03}}, {1, {0x22, 0x02}}, 0, false, false, 0, 3, -1},
        // Armor: mod 9 gives 2 bag slots. Two items take 2 slots, `used` more.
        {"armor's bag mod, room", {9, {0x09, 0x01}}, {9, {0x00}}, 0, true, false, 16, 1, 2},
        {"armor's bag mod, bag short", {9, {0x09, 0x01}}, {9, {0x00}}, 0, true, false, 17, 0, 2},
        {"armor's other mod, bag short", {9, {0x09, 0x01}}, {9, {0x00}}, 1, true, false, 17, 5, 2},
        {"equipped armor without bag mod", {9, {0x01}}, {9, {0x00}}, 0, true, false, 18, 1, -1},
        // Mod 8 (1 slot) onto an equipped armor holding mod 10 (4): 3 lost.
        {"target armor loses 3, 3 free", {9, {0x08}}, {9, {0x0A, 0x00}}, 0, false, true, 15, 1, 3},
        {"target armor loses 3, 2 free", {9, {0x08}}, {9, {0x0A, 0x00}}, 0, false, true, 16, 0, 3},
        {"target armor gains", {9, {0x0A}}, {9, {0x08, 0x00}}, 0, false, true, 18, 1, -3},
    };
    for (const Case &c : cases) {
        std::memset(Inv_Bag(), 0, 2 * INV_BAG_SLOTS);
        Pair(c.source, c.target);
        // Fills the bag behind the pair. With 16 more items 18 of 20 slots are taken and a loss of
        // 2 still fits; with 17 one slot is free and it does not.
        for (int i = 0; i < c.used; ++i)
            SetBag(2 + i, 1);
        Inv_SetArmorSlot(c.source_is_armor ? 0 : c.target_is_armor ? 1 : -1);
        // Cleared for each case, so a count left by the one before cannot pass as this one's
        // result.
        g_InvPendingCompactCount = 0;
        EXPECT_EQ(Inv_CheckItemEquippable(0, c.pos), c.expected) << c.name;
        if (c.pending != -1) {
            EXPECT_EQ(g_InvPendingCompactCount, c.pending) << c.name;
        }
    }
}

TEST_F(EquipmentMods, TheOtherMemoryMayBeTheSource)
{
    Pair({1, {0x00, 0x00}}, {1, {0x21}});
    // The first argument names the memory that is the source; the other one becomes the target.
    EXPECT_EQ(Inv_CheckItemEquippable(1, 0), 1);
    ASSERT_EQ(Inv_TransferItemBetweenLists(1, 0, EQUIP_TOOL_KEEPS_SOURCE, EQUIP_TOOL_UNLIMITED), 1);
    EXPECT_EQ(Mods(0), (std::vector<uint8_t>{0x21, 0x00}));
    EXPECT_EQ(Mods(1), (std::vector<uint8_t>{0x00}));
}

TEST_F(EquipmentMods, ModMoves)
{
    struct Case {
        const char *name;
        // The top three bits of a mod byte are its group and the low five the mod, so 0x21 and
        // 0x22 share a group. A slot is empty when the low five bits are 0, whatever the group
        // bits say: 0x20 counts as empty, and 0x41 overwrites it whole.
        std::vector<uint8_t> source, target;
        int pos;
        // The source slot is set to 0 and the others stay where they are; the list is not closed
        // up. On the target a mod of the same group is replaced first: 0x21 takes the place of
        // 0x22.
        std::vector<uint8_t> source_after, target_after;
    };
    const Case cases[] = {
        {"no group: first empty slot", {0x05}, {0x22, 0x00, 0x00}, 0, {0x00}, {0x22, 0x05, 0x00}},
        {"group replaces its group", {0x21, 0x05}, {0x03, 0x22}, 0, {0x00, 0x05}, {0x03, 0x21}},
        {"new group: first empty slot", {0x41}, {0x22, 0x00}, 0, {0x00}, {0x22, 0x41}},
        {"empty slot kept its group bits",
         {0x05, 0x41},
         {0x23, 0x20},
         1,
         {0x05, 0x00},
         {0x23, 0x41}},
    };
    for (const Case &c : cases) {
        Pair({1, c.source}, {1, c.target});
        EXPECT_EQ(
            Inv_TransferItemBetweenLists(0, c.pos, EQUIP_TOOL_KEEPS_SOURCE, EQUIP_TOOL_UNLIMITED),
            1)
            << c.name;
        EXPECT_EQ(Mods(0), c.source_after) << c.name;
        EXPECT_EQ(Mods(1), c.target_after) << c.name;
    }
}

TEST_F(EquipmentMods, StatBonusesAndSurplusRounds)
{
    struct Case {
        const char *name;
        Rec source, target;
        int pool;
        // Without its bonus the source holds 12, so 8 of its 20 rounds must go. The target takes
        // what fits in its new size of 22 and the pool gets the rest: with 20 loaded, 2 go in and
        // 6 raise the pool from 5 to 11. What would lift the pool above 999 is lost, as in 995 +
        // 8. Armor moves its bonus but no rounds.
        int target_bonus2, target_ammo, source_ammo, pool_after;
    };
    // The source's magazine of 12 held 20 with its bonus of 10.
    const Case cases[] = {
        {"target takes all", {1, {}, 12, 10, 20}, {1, {}, 12, 0, 10}, 5, 10, 18, 12, 5},
        {"target fills, pool takes the rest",
         {1, {}, 12, 10, 20},
         {1, {}, 12, 0, 20},
         5,
         10,
         22,
         12,
         11},
        {"pool stays within 999", {1, {}, 12, 10, 20}, {1, {}, 12, 0, 22}, 995, 10, 22, 12, 999},
        {"bonuses add up to 999", {1, {}, 12, 600, 20}, {1, {}, 12, 500, 0}, 0, 999, 8, 12, 0},
        {"armor keeps its count", {9, {}, 12, 10, 20}, {9, {}, 12, 0, 0}, 0, 10, 0, 20, 0},
    };
    for (const Case &c : cases) {
        Pair(c.source, c.target);
        SetPool(0, c.pool);
        ASSERT_EQ(
            Inv_TransferItemBetweenLists(0, -1, EQUIP_TOOL_KEEPS_SOURCE, EQUIP_TOOL_UNLIMITED), 1)
            << c.name;
        EXPECT_EQ(Field(1, ITEM_BONUS_STATS + 4), c.target_bonus2) << c.name;
        EXPECT_EQ(Field(0, ITEM_BONUS_STATS + 4), 0) << c.name;
        EXPECT_EQ(Field(1, ITEM_AMMO), c.target_ammo) << c.name;
        EXPECT_EQ(Field(0, ITEM_AMMO), c.source_ammo) << c.name;
        EXPECT_EQ(Pool(0), c.pool_after) << c.name;
    }
}

TEST_F(EquipmentMods, ToolsAreUsedUp)
{
    struct Case {
        const char *name;
        // Bit 0 of the tool picks the kind, 1 for kind 13, which spares the source, and 0 for kind
        // 12, which uses it up. Bit 1 picks where the tool is taken from: 0 the bag, 1 the
        // storage. A count of 999 or more means unlimited, so no tool is removed, yet kind 12
        // still costs the source.
        int tool, count;
        bool bag_tool_left, storage_tool_left, source_left;
    };
    // Bag slot 5 holds a kind-13 tool and slot 6 a kind-12 tool; storage
    // entries 3 and 4 the same.
    const Case cases[] = {
        {"kind 13 from the bag", 1, 3, false, true, true},
        {"kind 13 from the storage", 3, 1, true, false, true},
        {"kind 12 from the bag", 0, 2, false, true, false},
        {"kind 12 from the storage", 2, 1, true, false, false},
        {"count 999 uses none", 1, 999, true, true, true},
        {"count 999, kind 12: the source goes", 0, 1000, true, true, false},
    };
    for (const Case &c : cases) {
        std::memset(Inv_Bag(), 0, 2 * INV_BAG_SLOTS);
        Pair({1, {0x05}}, {1, {0x00}});
        const int tool_item = c.tool & 1 ? 64 : 63;
        // Both kinds lie in both places, so a tool taken from the wrong one would be noticed.
        SetBag(5, 64);
        SetBag(6, 63);
        Inv_ListSet(Inv_Storage(), 3, 64);
        Inv_ListSet(Inv_Storage(), 4, 63);
        ASSERT_EQ(Inv_TransferItemBetweenLists(0, 0, c.tool, c.count), 1) << c.name;
        const int bag_slot = tool_item == 64 ? 5 : 6, entry = tool_item == 64 ? 3 : 4;
        EXPECT_EQ(Bag(bag_slot), c.bag_tool_left ? tool_item : 0) << c.name;
        EXPECT_EQ(Inv_ListGet(Inv_Storage(), entry), c.storage_tool_left ? tool_item : 0) << c.name;
        EXPECT_EQ(Bag(0), c.source_left ? ITEM_ID_RECORD : 0) << c.name;
        // A used-up source must leave the bag and also free its record; otherwise the record would
        // stay occupied with no item pointing at it.
        EXPECT_EQ(Inv_RecordData(0)[ITEM_ICON] != 0, c.source_left) << c.name;
        EXPECT_EQ(Mods(1), (std::vector<uint8_t>{0x05})) << c.name;
    }
}

TEST_F(EquipmentMods, UsedUpEquippedWeaponHandsOverToTheFirstKind8)
{
    Pair({1, {0x05}, 12, 0, 7}, {1, {0x00}});
    // A kind-7 weapon stands before the two of kind 8, so the result 4 shows that the search goes
    // by kind and then takes the lowest slot.
    Put(3, 2, {7, {}});
    Put(4, 3, {8, {}});
    Put(7, 4, {8, {}});
    SetBag(8, 63);
    Inv_SetWeaponSlot(0);
    SetPool(0, 10);
    g_MenuCommandResult = 0;
    // Tool 0 uses the source up, and the source is the equipped weapon. Its 7 rounds join the 10
    // in the pool before the record is gone, giving 17.
    ASSERT_EQ(Inv_TransferItemBetweenLists(0, 0, 0, 1), 1);
    EXPECT_EQ(Bag(0), 0);
    EXPECT_EQ(Bag(8), 0) << "the kind-12 tool is used up";
    EXPECT_EQ(Inv_GetWeaponSlot(), 4);
    EXPECT_EQ(Pool(0), 17) << "the source's rounds go back to its pool";
    EXPECT_TRUE(AppliedInField(407)) << "weapon changed, the menu stays";
}

TEST_F(EquipmentMods, UsedUpEquippedArmorGivesBackItsBagSlots)
{
    // Mod 9 gives the bag 2 slots (22); an item stands in the top slot.
    Inv_SetBonusSlotCount(2);
    Pair({9, {0x09, 0x05}}, {9, {0x00}});
    Inv_SetArmorSlot(0);
    // Slot 21 is the last of the 22 and exists only while mod 9 is worn.
    SetBag(21, 1);
    SetBag(8, 63);
    // The mod moved is 0x05 at position 1; mod 9 is lost with the source. The bag shrinks to 20
    // slots, and its top item needs a new place, which is slot 0 because the source has just left
    // it.
    ASSERT_EQ(Inv_TransferItemBetweenLists(0, 1, 0, 1), 1);
    EXPECT_EQ(Inv_GetArmorSlot(), -1);
    EXPECT_EQ(Bag(21), 0);
    EXPECT_EQ(Bag(0), 1) << "the top slot's item moves to the first empty slot";
    EXPECT_TRUE(AppliedInField(408)) << "armor changed, the menu stays";
}

TEST_F(EquipmentMods, NoPlaceAtCommitUsesNothingUp)
{
    // The target filled up after the check: the move finds no place.
    Pair({1, {0x05}}, {1, {0x22, 0x41}});
    SetBag(6, 63);
    Inv_SetWeaponSlot(0);
    // The move has to be tried before the tool, the source or the equipped weapon is touched. In
    // the other order a failed move would cost the player both items.
    EXPECT_EQ(Inv_TransferItemBetweenLists(0, 0, 0, 1), 0);
    EXPECT_EQ(Bag(6), 63) << "the tool stays";
    EXPECT_EQ(Bag(0), ITEM_ID_RECORD) << "the kind-12 source stays";
    EXPECT_NE(Inv_RecordData(0)[ITEM_ICON], 0);
    EXPECT_EQ(Inv_GetWeaponSlot(), 0);
    EXPECT_EQ(Mods(0), (std::vector<uint8_t>{0x05}));
    EXPECT_EQ(Mods(1), (std::vector<uint8_t>{0x22, 0x41}));
}

} // namespace

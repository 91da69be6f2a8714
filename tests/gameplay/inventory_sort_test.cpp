// Sorting the bag and the selectable masks over it.
#include "support/item_pack.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_select.h"
#include "game/gameplay/inventory/inventory_sort.h"
#include "game/gameplay/saves/save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Sorts a ten-slot bag and checks the resulting order, the equipped slots that must follow their
// items, and which slots may be selected. The fixture does its own setup: it clears the runtime
// state, loads the item pack, sets the capacity and selects the bag, in that order. Records made
// with Record have to be placed with SetBag before a sort can see them, and BagList reads back the
// ten slots in use.
class InventorySort : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
        std::vector<invtest::Item> items = invtest::DefaultItems();
        items.push_back({7, 10, 0x03}); // a healing item
        ASSERT_TRUE(invtest::LoadItems(items));
        Inv_SetBonusSlotCount(0);
        Inv_BuildItemGridFromCategory();
        // Ten base slots and no bonus make a capacity of 10. BagList reads that many, and slot 10
        // is the first one past the bag.
        Inv_SetEzuSlotCount(10);
        Inv_SelectBag();
    }
    void TearDown() override
    {
        Inv_ResetActiveList();
        std::memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
    }
    static void Record(int r, int item, int bonus2 = 0)
    {
        std::memcpy(Inv_RecordData(r), Inv_LookupData(item), INV_RECORD_BYTES);
        // Raises the weapon's magazine: the base value 12 with a bonus of 5 gives the 17 used in
        // the tests. The value is stored as a single byte.
        Inv_RecordData(r)[ITEM_BONUS_STATS + 4] = uint8_t(bonus2);
    }
    static void SetBag(const std::vector<int> &ids)
    {
        // Writes the whole bag, not just the given ids, so nothing from an earlier list stays
        // behind them.
        for (int i = 0; i < INV_BAG_SLOTS; ++i)
            Inv_ListSet(Inv_Bag(), i, i < int(ids.size()) ? ids[size_t(i)] : 0);
    }
    static std::vector<int> BagList()
    {
        std::vector<int> ids;
        for (int i = 0; i < 10; ++i)
            ids.push_back(Inv_ListGet(Inv_Bag(), i));
        return ids;
    }
};

TEST_F(InventorySort, EquippedItemsFollowEverySort)
{
    // Two copies of one weapon (256 magazine 12, 258 magazine 17), an armor,
    // a tool, a usable item, a plain item and a value without data.
    Record(0, 68);
    Record(1, 150);
    Record(2, 68, 5);
    SetBag({0, 63, 256, 400, 1, 257, 258, 6});
    Inv_SetWeaponSlot(2);
    Inv_SetArmorSlot(5);
    struct Case {
        const char *name;
        int mode, arg;
        std::vector<int> order;
        int weapon, armor;
    };
    // Each row sorts the result of the one before, and the equipped slots carry over too. In the
    // first row 258 with magazine 17 goes ahead of 256 with 12, so the equipped 256 moves from
    // slot 2 to 1 and armor 257 from slot 5 to 2. The value 400 has no item data and goes behind
    // the real items but ahead of the empty slots.
    const Case cases[] = {
        {"weapons first by magazine", 1, 2, {258, 256, 257, 1, 63, 6, 400, 0, 0, 0}, 1, 2},
        {"usable items first", 2, 0, {1, 63, 6, 258, 256, 257, 400, 0, 0, 0}, 4, 5},
        {"armor first", 0, 0, {257, 1, 63, 6, 258, 256, 400, 0, 0, 0}, 5, 0},
        {"another mode sorts as the last", 7, 0, {257, 1, 63, 6, 258, 256, 400, 0, 0, 0}, 5, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Inv_SortInventoryByMode(c.mode, c.arg), 0) << c.name;
        EXPECT_EQ(BagList(), c.order) << c.name;
        EXPECT_EQ(Inv_GetWeaponSlot(), c.weapon) << c.name;
        EXPECT_EQ(Inv_GetArmorSlot(), c.armor) << c.name;
    }
}

TEST_F(InventorySort, RunSortsWorkOnTheLastSortedList)
{
    // 256 and 258: one weapon with magazines 12 and 17; 257 an armor.
    Record(0, 68);
    Record(1, 150);
    Record(2, 68, 5);
    SetBag({256, 257, 258});
    Inv_SetWeaponSlot(-1);
    Inv_SetArmorSlot(-1);
    Inv_SortInventoryByMode(1, 2);
    ASSERT_EQ(BagList(), (std::vector<int>{258, 256, 257, 0, 0, 0, 0, 0, 0, 0}));
    // 12 + 10 = 22 now beats the 17 of record 2, so the two weapons are out of order until their
    // run is sorted again.
    Inv_RecordData(0)[ITEM_BONUS_STATS + 4] = 10; // 256 now holds 22
    // This call leaves the weapons as they are, although their order is now wrong. Only
    // Inv_SortWeaponSubrange below puts 256 first.
    Inv_SortAmmoSubrange();
    EXPECT_EQ(BagList(), (std::vector<int>{258, 256, 257, 0, 0, 0, 0, 0, 0, 0}))
        << "the armor run is left alone";
    Inv_SortWeaponSubrange();
    EXPECT_EQ(BagList(), (std::vector<int>{256, 258, 257, 0, 0, 0, 0, 0, 0, 0}));
    // The empty slot 1 comes before the weapons. The search stops there, so 258 stays ahead of 256
    // despite the smaller magazine.
    SetBag({63, 0, 258, 256});
    Inv_SortWeaponSubrange();
    EXPECT_EQ(BagList(), (std::vector<int>{63, 0, 258, 256, 0, 0, 0, 0, 0, 0}))
        << "an empty entry met first: no run";
}

TEST_F(InventorySort, EquippedSlotsThatNameNothingAreCleared)
{
    struct Case {
        const char *name;
        int weapon, armor;
    };
    // The bag holds two items, so slot 3 is inside it but empty. Slots 10 and 49 lie past the
    // capacity of 10. In each row both equipped slots must end as -1 instead of pointing at
    // whatever the sort puts there.
    const Case cases[] = {
        {"an empty slot", 3, 3},
        {"past the bag", 10, 49},
        {"none", -1, -1},
    };
    for (const Case &c : cases) {
        // Filled again for each row, since the sort reorders the bag.
        SetBag({63, 1});
        Inv_SetWeaponSlot(c.weapon);
        Inv_SetArmorSlot(c.armor);
        Inv_SortInventoryByMode(2, 1);
        EXPECT_EQ(Inv_GetWeaponSlot(), -1) << c.name;
        EXPECT_EQ(Inv_GetArmorSlot(), -1) << c.name;
    }
}

TEST_F(InventorySort, TheOnlyFallbackWeaponStays)
{
    Record(0, 71);
    Record(1, 71);
    Inv_SetWeaponSlot(-1);
    Inv_SetArmorSlot(-1);
    SetBag({256, 63});
    EXPECT_EQ(Inv_IsSlotSelectable(0), 0);
    // Judged by its results, this returns 1 for a slot that is free to go and 0 for one that must
    // stay, which is the reverse of what the name suggests. An empty slot also gives 1.
    EXPECT_EQ(Inv_IsSlotEquipped(0), 0);
    SetBag({256, 63, 257});
    EXPECT_EQ(Inv_IsSlotSelectable(0), 1);
    EXPECT_EQ(Inv_IsSlotEquipped(0), 1);
    // Two fallback weapons are carried now, so slot 2 is refused for being equipped and not for
    // being the last of its kind.
    Inv_SetWeaponSlot(2);
    EXPECT_EQ(Inv_IsSlotSelectable(2), 0) << "the equipped weapon";
    EXPECT_EQ(Inv_IsSlotEquipped(2), 0);
    EXPECT_EQ(Inv_IsSlotEquipped(7), 1) << "an empty slot";
}

TEST_F(InventorySort, HealingItemsAreGreyedAtFullHealth)
{
    SetBag({7});
    struct Case {
        const char *name;
        int hp, max, battle, selectable;
    };
    // Health alone decides: the battle flag changes neither the hurt rows nor the full ones.
    const Case cases[] = {
        {"hurt", 50, 150, 0, 1},
        {"full health", 150, 150, 0, 0},
        {"full health in battle", 150, 150, 1, 0},
        {"hurt in battle", 50, 150, 1, 1},
    };
    for (const Case &c : cases) {
        // Only the low bytes of current and maximum health are written. The high bytes are 0 from
        // SetUp, so the values here must stay below 256.
        g_SaveRuntimeState[40] = uint8_t(c.hp);
        g_SaveRuntimeState[38] = uint8_t(c.max);
        Menu_SetBattleEquipMode(c.battle);
        // The mask is a stored result, so it has to be rebuilt after health or battle mode
        // changes.
        Inv_RebuildSelectableMask();
        EXPECT_EQ(Inv_TestSelectionBit(0), c.selectable) << c.name;
    }
    Menu_SetBattleEquipMode(0);
}

} // namespace

// The theft's random choices: a stealable item of the active list and a
// share of an ammunition pool, drawn with known random bytes.
#include "support/inventory_fixture.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/random_items.h"
#include "game/gameplay/inventory/rng.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The tests write item records and ammunition counts straight into the inventory and fix the next
// random byte, so each expected pick can be worked out by hand.
class RandomItems : public invtest::InventoryTest
{
  protected:
    // The next RandomByte() returns b.
    static void NextByte(int b)
    {
        // RandomByte() steps the index before it reads, so index 0 makes entry 1 the next byte.
        // Just one draw is fixed this way; a second would read whatever entry 2 holds.
        g_ItemDropRngIndex = 0;
        g_ItemDropRngTable[1] = uint8_t(b);
    }
    // Record r, a weapon with the given flags, in bag slot `slot`.
    static void PutWeapon(int slot, int r, uint8_t flags)
    {
        // The record is cleared first, so nothing an earlier case wrote there can affect the pick.
        uint8_t *d = Inv_RecordData(r);
        std::memset(d, 0, INV_RECORD_BYTES);
        d[ITEM_ICON] = 1;
        d[ITEM_KIND] = 1;
        d[ITEM_FLAGS] = flags;
        SetBag(slot, ITEM_ID_RECORD + r);
    }
    // Pool p is entry 0 of the ammunition list in the data of category item p, with p counted from
    // 0.
    static int Pool(int p)
    {
        return Inv_ListGet(Inv_LookupData(ITEM_ID_CATEGORY + p) + ITEM_AMMO, 0);
    }
    static void SetPool(int p, int q)
    {
        Inv_ListSet(Inv_LookupData(ITEM_ID_CATEGORY + p) + ITEM_AMMO, 0, q);
    }
};

TEST_F(RandomItems, PickRandomItem)
{
    struct Case {
        const char *name;
        int byte;
        int expected, candidates;
    };
    // Stealable: slots 1 (equipped weapon), 3, 5 and 8 (equipped armor), 9.
    // Slot 4 is not stealable. Candidates: 3, 5, 9.
    const Case cases[] = {
        {"byte 0: the first", 0, ITEM_ID_RECORD + 3, 3},
        {"byte 128: 384 >> 8 = 1", 128, ITEM_ID_RECORD + 5, 3},
        {"byte 255: 765 >> 8 = 2", 255, ITEM_ID_RECORD + 9, 3},
    };
    for (const Case &c : cases) {
        // Record number and slot number are the same here, so the returned id tells which slot was
        // picked.
        for (int slot : {1, 3, 5, 8, 9})
            PutWeapon(slot, slot, ITEM_FLAG_STEALABLE);
        PutWeapon(4, 4, ITEM_FLAG_FIELD);
        // Slots 1 and 8 carry the stealable flag but are equipped, so they drop out and three of
        // the five flagged slots remain.
        Inv_SetWeaponSlot(1);
        Inv_SetArmorSlot(8);
        NextByte(c.byte);
        EXPECT_EQ(Inv_PickRandomItem(), c.expected) << c.name;
        EXPECT_EQ(Inv_GetPackedListCount(), c.candidates) << c.name;
        // The packed list holds slot numbers, not item ids, and starts with the lowest candidate.
        EXPECT_EQ(Inv_GetPackedListItem(0), 3) << c.name;
        EXPECT_EQ(Inv_GetPackedListCursor(), 0) << c.name;
    }
}

TEST_F(RandomItems, NothingToStealGivesZero)
{
    // The one stealable item is equipped and the other item lacks the flag, so no candidate is
    // left and the result is 0 whatever the random byte.
    PutWeapon(0, 0, ITEM_FLAG_STEALABLE);
    PutWeapon(1, 1, ITEM_FLAG_FIELD);
    Inv_SetWeaponSlot(0);
    EXPECT_EQ(Inv_PickRandomItem(), 0);
    EXPECT_EQ(Inv_GetPackedListCount(), 0);
}

TEST_F(RandomItems, RollRandomItemType)
{
    // A type counts pools from 1, and 0 asks for a random one; the case names count pools from 0.
    // A negative amount is a percentage, 0 a random share, and a positive one a count limited to
    // what the pool holds. With byte 200 and two filled pools, 200 * 2 >> 8 = 1 selects the second
    // pool, type 2.
    struct Case {
        const char *name;
        int pools[3];
        uint16_t type;
        int16_t amount;
        int byte;
        uint16_t type_after;
        int16_t amount_after;
        int pools_after[3];
    };
    const Case cases[] = {
        {"-50 % of 7 takes 3", {7, 0, 0}, 1, -50, 0, 1, 3, {4, 0, 0}},
        {"-100 % takes all", {0, 9, 0}, 2, -100, 0, 2, 9, {0, 0, 0}},
        {"a count", {0, 0, 30}, 3, 12, 0, 3, 12, {0, 0, 18}},
        {"a count above the pool", {5, 0, 0}, 1, 9, 0, 1, 5, {0, 0, 0}},
        {"random share 128 of 100", {100, 0, 0}, 1, 0, 128, 1, 50, {50, 0, 0}},
        {"type 0, two pools, byte 200", {10, 20, 0}, 0, 4, 200, 2, 4, {10, 16, 0}},
        {"type 0, only pool 2 full: pool 1 and nothing", {0, 0, 999}, 0, 5, 255, 1, 0, {0, 0, 999}},
        {"type 0, all empty: nothing", {0, 0, 0}, 0, 5, 0, 0, 5, {0, 0, 0}},
        {"type 4: nothing", {5, 5, 5}, 4, 3, 0, 4, 3, {5, 5, 5}},
    };
    for (const Case &c : cases) {
        // Each case sets the three pools again, because the call before it may have taken from
        // them.
        for (int p = 0; p < 3; ++p)
            SetPool(p, c.pools[p]);
        NextByte(c.byte);
        uint16_t type = c.type;
        int16_t amount = c.amount;
        Inv_RollRandomItemType(&type, &amount);
        EXPECT_EQ(type, c.type_after) << c.name;
        EXPECT_EQ(amount, c.amount_after) << c.name;
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(Pool(p), c.pools_after[p]) << c.name << " pool " << p;
    }
    // With both pointers given, type 1 and amount 3 would leave 4 in this pool, so 7 shows that
    // either null stops the call before it takes anything.
    SetPool(0, 7);
    uint16_t type = 1;
    int16_t amount = 3;
    Inv_RollRandomItemType(&type, nullptr);
    Inv_RollRandomItemType(nullptr, &amount);
    EXPECT_EQ(Pool(0), 7) << "a null pointer changes nothing";
}

} // namespace

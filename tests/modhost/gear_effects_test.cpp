// Gear effects on ledger items: placing and taking off effects in the mod
// slots of granted records.
#include <string.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "mods/host/services/vq_ledger.h"
#include "support/item_world.h"

namespace
{

// Places effects into the mod slots of granted gear and takes them off again, checking the status,
// the record bytes and the ledger's counts after each kind of call. A test starts an item world,
// grants items to get their serials, and passes a serial with a slot position to apply or remove.
// Position p is byte 21 + p of the record. The ledger remembers which effects were placed, with
// their number in byte 14, and remove relies on that memory and not on the record alone.
struct Items {
    uint32_t gun = 0, armor = 0; // the blade (record 0) and the plate (record 1)
};

Items GrantBoth(void)
{
    // The blade has to be granted first, because the tests read it as record 0 and the plate as
    // record 1. EXPECT is used since gtest's ASSERT macros cannot return from a function with a
    // result.
    Items it;
    EXPECT_EQ(actions()->grant("test/blade", &it.gun), 0);
    EXPECT_EQ(actions()->grant("test/plate", &it.armor), 0);
    return it;
}

VQ_PROCESS_TEST(GearEffects, TheTableIsPublishedWithItsSize)
{
    start_item_world();
    ASSERT_NE(effects(), nullptr);
    EXPECT_EQ(effects()->size, 56u);
    EXPECT_EQ(effects()->effect_count(), 7);
    EXPECT_NE(effects()->effect_find("test/heat"), nullptr);
}

VQ_PROCESS_TEST(GearEffects, ApplyRefusals)
{
    ItemWorld &w = start_item_world();
    const Items it = GrantBoth();
    ASSERT_EQ(effects()->apply(it.gun, "test/rof2", 0), 0);
    // The slot byte holds the effect id in its low five bits and the group above them: id 1 in
    // group 1 is 1 | 32 = 33.
    EXPECT_EQ(w.record(0)[21], 1 | 1 << 5);
    // Slot 0 now holds test/rof2, and slot 2 came filled with the blade, so position 1 is the only
    // free one. The clash rows use it so that they fail for their group or id and not for a filled
    // slot.
    struct Case {
        const char *name;
        bool armor;
        const char *key;
        uint32_t position;
        int status;
    } cases[] = {
        {"position 3 of 3", false, "test/heat", 3, 7},
        {"position 10", false, "test/heat", 10, 7},
        {"filled slot", false, "test/heat", 2, 12},
        {"armor effect on a gun", false, "test/guard", 1, 7},
        {"gun effect on an armor", true, "test/heat", 0, 7},
        {"armor effect 9", true, "test/armor9", 0, 11},
        {"armor effect 18, economy off", true, "test/armor18", 0, 2},
        {"same group as a placed one", false, "test/rof3", 1, 12},
        {"same effect id", false, "test/rof2", 1, 12},
        {"unknown effect", false, "test/none", 1, 2},
        {"unknown serial", false, "test/heat", 1, 2},
    };
    for (const Case &c : cases) {
        const uint8_t *rec = w.record(c.armor ? 1 : 0);
        uint8_t copy[32];
        // A refused call must leave no trace, neither in the 32 record bytes nor in the ledger's
        // count of placed effects.
        memcpy(copy, rec, 32);
        const uint8_t effects_before = vq_inventory_ledger()[14];
        // This row is picked by its name, so renaming it in the table would turn it into a valid
        // apply.
        const uint32_t serial = strcmp(c.name, "unknown serial") == 0 ? 9
                                : c.armor                             ? it.armor
                                                                      : it.gun;
        EXPECT_EQ(effects()->apply(serial, c.key, c.position), c.status) << c.name;
        EXPECT_EQ(memcmp(copy, rec, 32), 0) << c.name;
        EXPECT_EQ(vq_inventory_ledger()[14], effects_before) << c.name;
    }
    // Effects of group 0 never clash by group.
    EXPECT_EQ(effects()->apply(it.gun, "test/heat", 1), 0);
    EXPECT_EQ(effects()->apply(it.armor, "test/guard", 0), 0);
    EXPECT_EQ(w.record(1)[21], 1);
}

VQ_PROCESS_TEST(GearEffects, RemoveTakesOffExactlyWhatWasPlaced)
{
    ItemWorld &w = start_item_world();
    const Items it = GrantBoth();
    ASSERT_EQ(effects()->apply(it.gun, "test/heat", 0), 0);
    ASSERT_EQ(effects()->apply(it.gun, "test/frost", 1), 0);
    ASSERT_EQ(effects()->apply(it.armor, "test/guard", 2), 0);
    const uint8_t *l = vq_inventory_ledger();
    EXPECT_EQ(l[14], 3);
    EXPECT_EQ(l[12], 5) << "two item keys and three effect keys";
    // The rows run in order on one blade. Slot 2 holds the blade's own effect 12, which the ledger
    // did not place, so removing it is refused and the byte stays. The last row repeats a removal
    // that worked and now finds nothing placed.
    struct Case {
        const char *name;
        bool armor;
        uint32_t position;
        int status;
        uint8_t slot_after;
    } cases[] = {
        {"not removable", false, 1, 2, 10},  {"nothing placed there", false, 2, 12, 12},
        {"position 3 of 3", false, 3, 7, 0}, {"removable", false, 0, 0, 0},
        {"again", false, 0, 12, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(effects()->remove(c.armor ? it.armor : it.gun, c.position), c.status) << c.name;
        // Position 3 would be byte 24, past the three slots of the blade.
        if (c.position < 3) {
            EXPECT_EQ(w.record(0)[21 + c.position], c.slot_after) << c.name;
        }
    }
    EXPECT_EQ(l[14], 2);
    // The placed byte was 1, and it becomes 1 | 64 = 65. Remove compares the slot with what was
    // placed and refuses to clear a value it did not write; the ledger keeps its entry too.
    w.record(1)[23] = 1 | 2 << 5; // the game changed the slot
    EXPECT_EQ(effects()->remove(it.armor, 2), 2);
    EXPECT_EQ(w.record(1)[23], 1 | 2 << 5);
    EXPECT_EQ(l[14], 2);
    VqItemReport r;
    ASSERT_EQ(actions()->inspect(it.gun, &r), 0);
    EXPECT_EQ(r.state, 1) << "mod slots are not identity";
}

VQ_PROCESS_TEST(GearEffects, TheEffectTableHoldsSixteen)
{
    ItemWorld &w = start_item_world();
    uint32_t serials[6];
    for (uint32_t &s : serials)
        ASSERT_EQ(actions()->grant("test/blade", &s), 0);
    int placed = 0;
    // Six blades with two effects each make 12 entries, and the two blades below add four to reach
    // 16. The refused apply between them must not use up an entry.
    for (uint32_t s : serials)
        for (uint32_t pos = 0; pos < 2 && placed < 12; pos++, placed++)
            ASSERT_EQ(effects()->apply(s, pos ? "test/rof2" : "test/heat", pos), 0);
    ASSERT_EQ(effects()->apply(serials[0], "test/frost", 0), 12) << "slot 0 filled";
    uint32_t more[2];
    for (uint32_t &s : more)
        ASSERT_EQ(actions()->grant("test/blade", &s), 0);
    ASSERT_EQ(effects()->apply(more[0], "test/heat", 0), 0);
    ASSERT_EQ(effects()->apply(more[0], "test/rof2", 1), 0);
    ASSERT_EQ(effects()->apply(more[1], "test/heat", 0), 0);
    ASSERT_EQ(effects()->apply(more[1], "test/rof2", 1), 0);
    EXPECT_EQ(vq_inventory_ledger()[14], 16);
    uint32_t last = 0;
    ASSERT_EQ(actions()->grant("test/blade", &last), 0);
    EXPECT_EQ(effects()->apply(last, "test/heat", 0), 9);
    // The ninth blade is record 8. Its slot is free, so status 9 comes from the full table, and
    // the slot stays empty.
    EXPECT_EQ(w.record(8)[21], 0);
}

} // namespace

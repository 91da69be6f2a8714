// The saved-inventory validation: which runtime-state images may be loaded.
#include "support/item_pack.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_check.h"
#include "game/gameplay/saves/save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{

// A valid image: 20 bag slots holding weapon record 0, armor record 1 and
// base item 63, the weapon and armor equipped.
std::vector<uint8_t> ValidImage()
{
    // The image starts as zeroes, which leaves the other records free and the other list entries
    // empty. Only what is written below counts as content.
    std::vector<uint8_t> image(SAVE_RUNTIME_STATE_BYTES, 0);
    uint8_t *s = image.data();
    s[INV_RS_SLOT_COUNT] = 20;
    // Base data is looked up by the item id less one, so index 67 gives the weapon with base id 68
    // and index 149 the armor with base id 150.
    std::memcpy(s + INV_RS_RECORDS, Item_LookupBaseData(67), 32);
    std::memcpy(s + INV_RS_RECORDS + 32, Item_LookupBaseData(149), 32);
    // List values from 256 up name records: 256 is record 0 and 257 is record 1, matching the two
    // copies above. The value 63 is a base item and needs no record.
    Inv_ListSet(s + INV_RS_BAG, 0, 256);
    Inv_ListSet(s + INV_RS_BAG, 1, 257);
    Inv_ListSet(s + INV_RS_BAG, 2, 63);
    s[INV_RS_WEAPON_SLOT] = 0;
    s[INV_RS_ARMOR_SLOT] = 1;
    return image;
}

// Records are 32 bytes each and follow one another, so record 5 starts 160 bytes after the first.
uint8_t *Record(uint8_t *s, int r)
{
    return s + INV_RS_RECORDS + 32 * r;
}

TEST(InventoryCheck, JudgesSavedInventories)
{
    ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems()));
    struct Case {
        const char *name;
        std::function<void(uint8_t *)> change;
        int expected;
    };
    // Most refused rows break a single rule in a valid image, so a failure points at that rule.
    // The limits are tested from both sides, such as capacity 50 and 51. The equipment slots are
    // signed bytes: 0xFF is -1, nothing equipped, and passes, while 0xFE is -2 and is refused.
    const Case cases[] = {
        {"valid", [](uint8_t *) {}, 1},
        {"capacity 50", [](uint8_t *s) { s[INV_RS_SLOT_COUNT] = 50; }, 1},
        {"capacity 51", [](uint8_t *s) { s[INV_RS_SLOT_COUNT] = 51; }, 0},
        {"capacity 51 is refused before the records are read",
         [](uint8_t *s) {
             s[INV_RS_SLOT_COUNT] = 51;
             s[INV_RS_WEAPON_SLOT] = 0xFF;
             Record(s, 0)[ITEM_KIND] = 24;
         },
         0},
        {"record of kind 24", [](uint8_t *s) { Record(s, 0)[ITEM_KIND] = 24; }, 0},
        {"record of kind 23",
         [](uint8_t *s) {
             // A free record is not judged by its kind, so this one needs an icon and a base id to
             // count as used. Without them the row would pass whatever the kind, and would not
             // show that 23 is accepted where 24 is not.
             Record(s, 5)[ITEM_ICON] = 1, Record(s, 5)[ITEM_BASE_ID] = 9,
                       Record(s, 5)[ITEM_KIND] = 23;
         },
         1},
        {"record without a base id", [](uint8_t *s) { Record(s, 0)[ITEM_BASE_ID] = 0; }, 0},
        {"11 mod slots", [](uint8_t *s) { Record(s, 0)[ITEM_TAIL_COUNT] = 11; }, 0},
        {"capacity of 11 mods", [](uint8_t *s) { Record(s, 0)[ITEM_TAIL_CAPACITY] = 11; }, 0},
        {"a free record may hold anything",
         [](uint8_t *s) { std::memset(Record(s, 9) + 1, 0xFF, 31); }, 1},
        {"a record twice in the bag", [](uint8_t *s) { Inv_ListSet(s + INV_RS_BAG, 5, 256); }, 0},
        {"a record in the bag and the storage",
         [](uint8_t *s) { Inv_ListSet(s + INV_RS_STORAGE, 99, 257); }, 0},
        {"the special storage names a free record",
         [](uint8_t *s) { Inv_ListSet(s + INV_RS_SPECIAL, 81, 300); }, 0},
        {"value 384", [](uint8_t *s) { Inv_ListSet(s + INV_RS_BAG, 7, 384); }, 0},
        {"value 511", [](uint8_t *s) { Inv_ListSet(s + INV_RS_STORAGE, 0, 511); }, 0},
        {"value 521", [](uint8_t *s) { Inv_ListSet(s + INV_RS_SPECIAL, 0, 521); }, 0},
        {"base ids and category items pass",
         [](uint8_t *s) {
             // 255 is the top of the base ids, just below the first record value. In the special
             // storage 520 still passes, where the row above has 521 refused.
             Inv_ListSet(s + INV_RS_BAG, 7, 255);
             Inv_ListSet(s + INV_RS_SPECIAL, 0, 515);
             Inv_ListSet(s + INV_RS_SPECIAL, 1, 520);
         },
         1},
        {"both slots -1", [](uint8_t *s) { s[INV_RS_WEAPON_SLOT] = s[INV_RS_ARMOR_SLOT] = 0xFF; },
         1},
        {"weapon slot -2", [](uint8_t *s) { s[INV_RS_WEAPON_SLOT] = 0xFE; }, 0},
        {"weapon slot 50", [](uint8_t *s) { s[INV_RS_WEAPON_SLOT] = 50; }, 0},
        {"weapon slot on an empty slot", [](uint8_t *s) { s[INV_RS_WEAPON_SLOT] = 9; }, 0},
        {"weapon slot on a plain item", [](uint8_t *s) { s[INV_RS_WEAPON_SLOT] = 2; }, 0},
        {"weapon slot on a base weapon",
         [](uint8_t *s) {
             // An equipped item need not be a record. A plain base id will do if the item is a
             // weapon, unlike item 63 in the row that points at slot 2.
             Inv_ListSet(s + INV_RS_BAG, 3, 71);
             s[INV_RS_WEAPON_SLOT] = 3;
         },
         1},
        {"weapon slot on a pool item",
         [](uint8_t *s) {
             Inv_ListSet(s + INV_RS_BAG, 3, 512);
             s[INV_RS_WEAPON_SLOT] = 3;
         },
         0},
        {"armor slot on a weapon", [](uint8_t *s) { s[INV_RS_ARMOR_SLOT] = 0; }, 0},
        {"armor slot on a base armor",
         [](uint8_t *s) {
             Inv_ListSet(s + INV_RS_BAG, 3, 151);
             s[INV_RS_ARMOR_SLOT] = 3;
         },
         1},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> image = ValidImage();
        c.change(image.data());
        // The copy is taken after the row's change, so the later comparison shows only what the
        // validation itself wrote.
        const std::vector<uint8_t> before = image;
        EXPECT_EQ(Inv_ValidateSavedInventory(image.data()), c.expected) << c.name;
        // This holds for refused images too: the check judges an image and must not repair it.
        EXPECT_EQ(image, before) << c.name << ": nothing changed";
    }
    EXPECT_EQ(Inv_ValidateSavedInventory(nullptr), 0);
}

} // namespace

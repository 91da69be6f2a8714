// The edit rules over the slot model: value limits, the order of cheats and
// values, the equipment cheats and repair, stack targets, and how a failing
// edit reports and stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/edits.h"
#include "editor/core/save_slot.h"
#include "support/editor_fixtures.h"

using namespace editor;
using editor::edits::Edit;

namespace
{

// Applies edits to a blank save slot and checks the changed fields, the reported lines and the
// errors. Each test starts from BlankSlot, which flags a failure and returns an empty slot if the
// blank save can't be read, then goes through Apply, which collects the report lines, or calls one
// edit function directly. Tests that depend on the built-in item, spell or effect tables first
// require that no definition pack is installed, since a pack takes precedence over those tables.
VqSaveSlot BlankSlot()
{
    Result<VqSaveSlot> s =
        VqSaveSlot::from_bytes(editor_test::BlankSave(), "VEDEZO-049130000000A", 0);
    EXPECT_TRUE(s.ok()) << s.error().full();
    return s ? *s : VqSaveSlot{};
}

// The order is icon, item, kind. All three are bytes, so the compiler won't notice a swap.
EquipmentRecord Record(uint8_t icon, uint8_t item, uint8_t kind)
{
    EquipmentRecord r;
    r.icon_id = icon;
    r.item_id = item;
    r.kind = kind;
    return r;
}

// Applies an edit to a blank slot; the lines it reported go to `lines`.
Status Apply(const Edit &edit, VqSaveSlot &slot, std::vector<std::string> &lines)
{
    // Lines are appended, so a caller that applies two edits has to clear the vector in between.
    return edits::apply(edit, slot, [&](const std::string &line) { lines.push_back(line); });
}

} // namespace

// Unset members of an Edit leave the slot alone, so each case names just the values it tests.
// Those that combine max_ezu with a value show that the cheat runs first and the explicit value
// replaces its result.
TEST(Edits, ValuesKeepTheirLimitsAndWinOverTheCheats)
{
    VQ_REQUIRE_NO_PACK();
    struct Case {
        const char *name;
        Edit edit;
        // A plain function pointer is enough because the lambdas below capture nothing; adding a
        // capture would stop them converting.
        int64_t (*field)(const VqSaveSlot &);
        int64_t expected;
    };
    // The level is stored counting from 0: 150 is cut to 99 and stored as 98, and 0 is raised to 1
    // and stored as 0.
    auto storedLevel = [](const VqSaveSlot &s) -> int64_t { return s.level; };
    auto currentHp = [](const VqSaveSlot &s) -> int64_t { return s.current_hp; };
    auto maxHp = [](const VqSaveSlot &s) -> int64_t { return s.max_hp; };
    auto bp = [](const VqSaveSlot &s) -> int64_t { return s.bonus_points; };
    // One day value feeds two fields with different upper limits, 6 here and 8 for the chapter.
    // Day 7 therefore gives 6 in the header but 7 as chapter, while day 0 becomes 1 in both.
    auto headerDay = [](const VqSaveSlot &s) -> int64_t { return s.play_time_class; };
    auto chapter = [](const VqSaveSlot &s) -> int64_t { return s.current_story_day; };
    auto map = [](const VqSaveSlot &s) -> int64_t { return s.current_map_number; };
    auto rockets = [](const VqSaveSlot &s) -> int64_t { return s.category_counts[1]; };
    auto spells = [](const VqSaveSlot &s) -> int64_t { return s.vantor_spell_flags; };
    // The spell mask leaves out the cut bits: bits 0 to 12 give 0x1FFF, and bits 18 and 19 give
    // 0xC0000.
    const Case cases[] = {
        {"level 0 shows as 1", Edit{.level = 0}, storedLevel, 0},
        {"level 50 shows as 50", Edit{.level = 50}, storedLevel, 49},
        {"level 150 shows as 99", Edit{.level = 150}, storedLevel, 98},
        {"hp 0 gives 1", Edit{.hp = 0}, currentHp, 1},
        {"hp 5000 gives 999", Edit{.hp = 5000}, currentHp, 999},
        {"max hp 0 gives 1", Edit{.max_hp = 0}, maxHp, 1},
        {"max hp 1200 gives 999", Edit{.max_hp = 1200}, maxHp, 999},
        {"bp 200000 gives 99999", Edit{.bp = 200000}, bp, 99999},
        {"day 0: header day 1", Edit{.day = 0}, headerDay, 1},
        {"day 0: chapter 1", Edit{.day = 0}, chapter, 1},
        {"day 7: header day 6", Edit{.day = 7}, headerDay, 6},
        {"day 7: chapter 7", Edit{.day = 7}, chapter, 7},
        {"day 20: chapter 8", Edit{.day = 20}, chapter, 8},
        {"map is stored as given", Edit{.map = -2}, map, -2},
        {"second ammo pool is rockets", Edit{.ammo = {std::nullopt, 77, std::nullopt}}, rockets,
         77},
        {"max ezu: level 99", Edit{.max_ezu = true}, storedLevel, 98},
        {"max ezu without HP Max Up: 869", Edit{.max_ezu = true}, maxHp, 869},
        {"max ezu then level 50", Edit{.max_ezu = true, .level = 50}, storedLevel, 49},
        {"max ezu then hp 100", Edit{.max_ezu = true, .hp = 100}, currentHp, 100},
        // Twenty spells on bits 0..19; the five cut ones sit on bits 13..17.
        {"all playable spells", Edit{.unlock_all_spells = true}, spells, 0x000C1FFF},
    };
    for (const Case &c : cases) {
        VqSaveSlot slot = BlankSlot();
        std::vector<std::string> lines;
        ASSERT_TRUE(Apply(c.edit, slot, lines).ok()) << c.name;
        EXPECT_EQ(c.field(slot), c.expected) << c.name;
        // None of these edits reports anything; the lines seen in this file come from the repair
        // and from adding items.
        EXPECT_TRUE(lines.empty()) << c.name;
    }
}

TEST(Edits, UnlockingSpellsLeavesTheCutOnesAsTheyWere)
{
    VQ_REQUIRE_NO_PACK();
    VqSaveSlot slot = BlankSlot();
    // Bit 15 belongs to a cut spell and bit 31 lies outside the twenty. Unlocking may add bits but
    // not clear them, so the result is 0x000C1FFF with 0x8000 and 0x80000000 still set.
    slot.vantor_spell_flags = 1u << 15 | 1u << 31;
    edits::unlock_all_spells(slot);
    EXPECT_EQ(slot.vantor_spell_flags, 0x800C9FFFu);
}

// The top is 999 only if the armor has effect 11 and is also equipped; failing either condition
// gives 869. Current HP must end at the same value as the maximum.
TEST(Edits, MaxEzuReachesTheHigherTopOnlyWithHpMaxUpArmorEquipped)
{
    VQ_REQUIRE_NO_PACK();
    struct Case {
        const char *name;
        uint8_t effect;
        int8_t equipped;
        uint16_t expected;
    } cases[] = {
        {"HP Max Up armor equipped", 11, 0, 999},
        {"other effect equipped", 12, 0, 869},
        {"HP Max Up armor in the bag only", 11, -1, 869},
    };
    for (const Case &c : cases) {
        VqSaveSlot slot = BlankSlot();
        slot.equipment[0] = Record(18, 150, 9);
        slot.equipment[0].tail_count = 1;
        slot.equipment[0].tail_data[0] = c.effect;
        // Inventory values from 256 up refer to equipment records, as 256 plus the record index,
        // and don't name an item.
        slot.inventory_items[0] = 256; // record 0
        // -1 means that no armor is equipped, though the record is still in the inventory.
        slot.equipped_armor_slot = c.equipped;
        edits::max_ezu(slot);
        EXPECT_EQ(slot.max_hp, c.expected) << c.name;
        EXPECT_EQ(slot.current_hp, c.expected) << c.name;
    }
}

TEST(Edits, AmmoAndGearCheatsTouchRecordsInUse)
{
    VQ_REQUIRE_NO_PACK();
    struct Case {
        const char *name;
        EquipmentRecord record;
        uint16_t ammoAfterMaxAmmo;
        uint16_t ammoAfterMaxGear;
        bool upgraded;
    };
    // Index 2 of the stats is the capacity, and a weapon holds base plus bonus: 30 + 5 = 35. The
    // sum is limited to 1 to 999, so 0 - 10 loads 1 and 200 + 900 loads 999. Starting with 3
    // rounds makes an untouched record easy to tell apart.
    auto weapon = [](uint8_t base, int16_t bonus) {
        EquipmentRecord r = Record(4, 98, 3); // a machine gun
        r.base_stats[2] = base;
        r.bonus_stats[2] = bonus;
        r.ammo = 3;
        return r;
    };
    EquipmentRecord armor = Record(18, 150, 9);
    armor.ammo = 7;
    EquipmentRecord unused = weapon(30, 5);
    // Icon 0 alone marks a record as unused, whatever else it contains, and both cheats must then
    // leave it as it is.
    unused.icon_id = 0;
    const Case cases[] = {
        {"capacity is base plus bonus", weapon(30, 5), 35, 999, true},
        {"capacity below 1 loads 1", weapon(0, -10), 1, 999, true},
        {"capacity above 999 loads 999", weapon(200, 900), 999, 999, true},
        {"armor keeps its ammo word", armor, 7, 7, true},
        {"record not in use", unused, 3, 3, false},
    };
    VqSaveSlot ammo = BlankSlot();
    ammo.category_counts[3] = 5;
    for (size_t i = 0; i < std::size(cases); ++i)
        ammo.equipment[i] = cases[i].record;
    // Copied before either cheat runs, so both start from the same records and neither result
    // affects the other.
    VqSaveSlot gear = ammo;
    edits::max_ammo(ammo);
    edits::max_gear(gear);
    // Only the first three ammo pools are filled; the fourth keeps its 5 and the last two stay 0.
    EXPECT_EQ(ammo.category_counts, (std::array<uint16_t, 6>{999, 999, 999, 5, 0, 0}));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(ammo.equipment[i].ammo, c.ammoAfterMaxAmmo) << c.name;
        const EquipmentRecord &g = gear.equipment[i];
        EXPECT_EQ(g.ammo, c.ammoAfterMaxGear) << c.name;
        if (c.upgraded) {
            // Armor gets the same upgrade as weapons, except that its ammo stays at 7, because
            // max_gear sets ammo to 999 for weapons only.
            EXPECT_EQ(g.bonus_stats, (std::array<int16_t, 3>{999, 999, 999})) << c.name;
            EXPECT_EQ(g.tail_capacity, 10) << c.name;
            EXPECT_EQ(g.tail_count, 10) << c.name;
            EXPECT_EQ(g.flags, 0x10) << c.name;
        } else {
            EXPECT_EQ(g, c.record) << c.name;
        }
    }
}

TEST(Edits, RepairSetsClassAndKindOfGearRecordsAndReportsTheCount)
{
    VQ_REQUIRE_NO_PACK();
    VqSaveSlot slot = BlankSlot();
    // Machine guns carry icon class 4 and model kind 3, rocket launchers 5 and 6.
    slot.equipment[0] = Record(1, 98, 1);
    slot.equipment[0].bonus_stats = {12, 34, 56};
    slot.equipment[1] = Record(5, 144, 6);
    slot.equipment[2] = Record(2, 200, 2); // a key item id: not gear
    slot.equipment[3] = Record(0, 98, 1);  // not in use
    const VqSaveSlot before = slot;

    std::vector<std::string> lines;
    ASSERT_TRUE(Apply(Edit{.repair_equipment_types = true}, slot, lines).ok());
    EXPECT_EQ(lines, std::vector<std::string>{"Repaired 1 equipment icon/model classes\n"});
    // The expected record is the old one with two fields changed, so the comparison also proves
    // that the bonus stats and everything else survive.
    EquipmentRecord fixed = before.equipment[0];
    fixed.icon_id = 4;
    fixed.kind = 3;
    EXPECT_EQ(slot.equipment[0], fixed);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(slot.equipment[i], before.equipment[i]) << "record " << i;

    lines.clear();
    // Running the repair again finds nothing to do, which shows that its own output counts as
    // correct.
    ASSERT_TRUE(Apply(Edit{.repair_equipment_types = true}, slot, lines).ok());
    EXPECT_EQ(lines, std::vector<std::string>{"Repaired 0 equipment icon/model classes\n"});
}

// The text must have exactly three parts. The list name becomes 0, 1 or 2 for bag, storage and
// vault, and the slot stays as typed, counting from 1. Numbers may have a plus sign but no spaces,
// and copies must fit in a byte: 0 is accepted and 256 is too large.
TEST(Edits, StackTargets)
{
    struct Case {
        const char *text;
        const char *error; // null: accepted
        edits::StackTarget expected;
    } cases[] = {
        {"bag:1:20", nullptr, {0, 1, 20}},
        {"storage:+3:+0", nullptr, {1, 3, 0}},
        {"vault:2:5", nullptr, {2, 2, 5}},
        {"bag:1", "Use --stack-quantity bag:1:20 (or storage/vault)", {}},
        {"bag:1:2:3", "Use --stack-quantity bag:1:20 (or storage/vault)", {}},
        {"Bag:1:2", "Unknown inventory list", {}},
        {"bag:0:5", "Stack slot starts at 1", {}},
        {"bag::5", "cannot parse integer from empty string", {}},
        {"bag: 1:5", "invalid digit found in string", {}},
        {"bag:1:256", "number too large to fit in target type", {}},
    };
    for (const Case &c : cases) {
        Result<edits::StackTarget> r = edits::parse_stack_target(c.text);
        if (!c.error) {
            ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().full();
            EXPECT_EQ(r->list, c.expected.list) << c.text;
            EXPECT_EQ(r->slot, c.expected.slot) << c.text;
            EXPECT_EQ(r->copies, c.expected.copies) << c.text;
        } else {
            ASSERT_FALSE(r.ok()) << c.text;
            // Compares the full text, so an extra layer of context around a number error would
            // fail here.
            EXPECT_EQ(r.error().full(), c.error) << c.text;
        }
    }
}

// An edit is not undone when it fails. The steps run as repair, values, items, stack quantities,
// and whatever finished before the failing step stays in the slot, together with its report lines.
TEST(Edits, FirstFailureStopsTheEditAfterWhatCameBefore)
{
    VQ_REQUIRE_NO_PACK();
    struct Case {
        const char *name;
        Edit edit;
        std::vector<std::string> lines;
        std::string error;
    };
    // In the first case 0x36 is added before 0x1G is read, so IDs are parsed one at a time and not
    // all checked in advance. In the second, " 54 " is decimal with spaces around it and means the
    // same item, since 0x36 is 3 * 16 + 6 = 54.
    const Case cases[] = {
        {"bad second item id",
         Edit{.level = 50, .add_items = {"0x36", "0x1G"}},
         {"Added item 0x36 to inventory slot #0\n"},
         "Invalid item ID '0x1G': invalid digit found in string"},
        {"bad stack target after the items",
         Edit{.repair_equipment_types = true,
              .level = 50,
              .add_items = {" 54 "},
              .stack_quantities = {"bag:0:5"}},
         {"Repaired 0 equipment icon/model classes\n", "Added item 0x36 to inventory slot #0\n"},
         "Stack slot starts at 1"},
    };
    for (const Case &c : cases) {
        VqSaveSlot slot = BlankSlot();
        std::vector<std::string> lines;
        Status s = Apply(c.edit, slot, lines);
        ASSERT_FALSE(s.ok()) << c.name;
        EXPECT_EQ(s.error().full(), c.error) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(slot.level, 49) << c.name << ": values come before items";
        // The item added before the error must still be in the first slot.
        EXPECT_EQ(slot.inventory_items[0], 0x36) << c.name;
    }
}

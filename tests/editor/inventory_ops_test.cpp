// Bag, storage and vault operations: stack arithmetic, moves, sorting,
// validation and the texts shown for entries.
#include <gtest/gtest.h>

#include <functional>

#include "editor/core/save_slot.h"
#include "editor/core/stacks.h"
#include "editor/core/tables.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

using namespace editor;
using namespace editor_test;

namespace
{

// Exercises the inventory operations of VqSaveSlot on slots built from a blank save or from one
// with a stack record. Tests set the slot's fields directly, call an operation and compare fields
// or message texts. A list entry of 0 is empty, small values are item ids, 256 + n refers to
// equipment record n, and values from 512 up are ammo pools. Stack counts live apart from the
// lists, so SetExtra and Extra reach them through stacks::read and stacks::write, and operations
// that move or replace items must keep both in step.
VqSaveSlot Slot(const std::vector<uint8_t> &save)
{
    Result<VqSaveSlot> s = VqSaveSlot::from_bytes(save, "VEDEZO-049130000000A", 0);
    EXPECT_TRUE(s.ok());
    return *s;
}

// A slot whose tail holds an empty stack record, so stacks are present.
VqSaveSlot StackSlot()
{
    // The bytes are built on the first call and kept, so the builder runs once. Each call still
    // makes a slot of its own from them, and changes in one test don't reach another.
    static std::vector<uint8_t> s_save;
    if (s_save.empty()) {
        vqtest::TempDir tmp("editor");
        const fs::path dir = tmp.path();
        s_save = BuildModSave(
            dir, R"({"container": true, "records": [{"name": "vq_stacks.counts", "size": 204}]})");
    }
    return Slot(s_save);
}

// Sets the copies beyond the one the list position itself stands for, so an extra of 9 means a
// quantity of 10. stacks::write takes complete tables, hence the read first: the other counts have
// to go back with the changed one.
void SetExtra(VqSaveSlot &slot, uint8_t kind, uint8_t item, uint8_t extra)
{
    stacks::Tables t = stacks::read(slot)->tables;
    t[kind][item] = extra;
    ASSERT_TRUE(stacks::write(slot, t).ok());
}

uint8_t Extra(const VqSaveSlot &slot, uint8_t kind, uint8_t item)
{
    return stacks::read(slot)->tables[kind][item];
}

// Gives the three base stats one value, so their sum is 3 * stat, which the sort test relies on.
// The index must equal the position in the equipment array, or validate_inventory rejects the
// record.
EquipmentRecord Gun(uint32_t index, uint8_t item, uint8_t stat)
{
    EquipmentRecord r;
    r.index = index;
    r.icon_id = 1;
    r.item_id = item;
    r.kind = 1;
    r.base_stats = {stat, stat, stat};
    return r;
}

// Turns success into the text "ok", so one table column can hold both outcomes.
std::string Message(const Status &s)
{
    return s.ok() ? "ok" : s.error().message();
}

} // namespace

TEST(InventoryOps, StackQuantities)
{
    VqSaveSlot s = StackSlot();
    s.inventory_items[0] = 6;
    s.inventory_items[1] = 6;
    s.inventory_items[2] = 6;
    s.inventory_items[3] = 256;
    // Item 6 now fills three positions, and the extra copies are counted at the first of them: 1 +
    // 9 = 10 there and 1 at the second.
    SetExtra(s, 0, 6, 9);
    EXPECT_EQ(*s.stack_quantity(0, 0), 10);
    EXPECT_EQ(*s.stack_quantity(0, 1), 1);
    EXPECT_EQ(*s.stack_quantity(0, 3), 1);
    EXPECT_EQ(*s.stack_quantity(0, 4), 0);
    EXPECT_EQ(s.stack_quantity(3, 0).error().message(), "Invalid inventory slot");
    EXPECT_EQ(s.stack_quantity(0, 50).error().message(), "Invalid inventory slot");

    // The cases share one slot, and the one that succeeds comes last, so the refusals before it
    // are tested against the same state. The limit covers the other positions too: 98 + 2 = 100 is
    // refused, 97 + 2 = 99 is accepted.
    struct Case {
        const char *name;
        uint8_t kind;
        size_t position;
        uint8_t quantity;
        std::string result;
    } cases[] = {
        {"zero", 0, 0, 0, "Quantity must be 1 through 99"},
        {"hundred", 0, 0, 100, "Quantity must be 1 through 99"},
        {"bad kind", 3, 0, 5, "Invalid inventory slot"},
        {"second position", 0, 1, 5, "Choose the first slot containing this item"},
        {"empty position", 0, 4, 5, "Choose the first slot containing this item"},
        {"record", 0, 3, 5, "Choose the first slot containing this item"},
        {"three positions, 98", 0, 0, 98, "Total copies of this item would exceed 99"},
        {"three positions, 97", 0, 0, 97, "ok"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Message(s.set_stack_quantity(c.kind, c.position, c.quantity)), c.result)
            << c.name;
    // 96 is the quantity of 97 less the copy held by the position itself.
    EXPECT_EQ(Extra(s, 0, 6), 96);

    s.inventory_items[5] = 63; // a weapon item does not stack
    EXPECT_EQ(Message(s.set_stack_quantity(0, 5, 2)), "This item cannot stack");
    // Without stack data an item still counts as one copy, but a larger quantity has nowhere to be
    // stored.
    VqSaveSlot plain = Slot(BlankSave());
    plain.inventory_items[0] = 6;
    EXPECT_EQ(*plain.stack_quantity(0, 0), 1);
    EXPECT_EQ(Message(plain.set_stack_quantity(0, 0, 2)),
              "This save has no stack data; enable Stacks and save in the game first");
}

TEST(InventoryOps, MovesCarryStacks)
{
    // The sums count each side's extra copies plus the one in its position. After the accepted
    // move storage has 39 + 1 + 58 = 98 extra copies: the moved item joined the existing stack and
    // its own copy became an extra.
    struct Case {
        const char *name;
        uint8_t storageExtra;
        std::string result;
        uint8_t storageAfter;
    } cases[] = {
        {"39 + 1 + 59 + 1 = 100", 59, "Destination stack would exceed 99 copies", 59},
        {"39 + 1 + 58 + 1 = 99", 58, "ok", 98},
    };
    for (const Case &c : cases) {
        VqSaveSlot s = StackSlot();
        s.inventory_items[4] = 6;
        s.storage[10] = 6;
        SetExtra(s, 0, 6, 39);
        SetExtra(s, 1, 6, c.storageExtra);
        // Kept to show that a refused move leaves the bag and both counts as they were.
        std::vector<int16_t> bag = s.inventory_items;
        EXPECT_EQ(Message(s.move_inventory_slot(0, 4, 1)), c.result) << c.name;
        EXPECT_EQ(Extra(s, 1, 6), c.storageAfter) << c.name;
        if (c.result == "ok") {
            EXPECT_EQ(s.inventory_items[4], 0);
            EXPECT_EQ(Extra(s, 0, 6), 0);
            EXPECT_EQ(*s.stack_quantity(1, 10), 99);
        } else {
            EXPECT_EQ(s.inventory_items, bag) << c.name;
            EXPECT_EQ(Extra(s, 0, 6), 39) << c.name;
        }
    }

    VqSaveSlot s = StackSlot();
    s.equipment[0] = Gun(0, 63, 5);
    s.inventory_items[2] = 256;
    s.equipped_weapon_slot = 2;
    s.storage.assign(100, 0);
    // Occupies the first storage position, so the record has to land in position 1.
    s.storage[0] = 6;
    ASSERT_TRUE(s.move_inventory_slot(0, 2, 1).ok());
    EXPECT_EQ(s.storage[1], 256);
    // The equipped slot is a bag position, so it is cleared when its item leaves the bag;
    // otherwise it would point at an empty place.
    EXPECT_EQ(s.equipped_weapon_slot, -1);
    EXPECT_EQ(Message(s.move_inventory_slot(1, 1, 1)), "Invalid inventory move");
    EXPECT_EQ(Message(s.move_inventory_slot(1, 5, 2)), "Empty slot");
    // Fills special storage with another item, so record 256 finds neither a free position nor
    // anything to merge with.
    s.special_storage.assign(82, 7);
    EXPECT_EQ(Message(s.move_inventory_slot(1, 1, 2)), "Destination is full");
}

TEST(InventoryOps, ReplaceAndAdd)
{
    VqSaveSlot s = StackSlot();
    s.inventory_items[0] = 6;
    s.equipped_armor_slot = 0;
    SetExtra(s, 0, 6, 4);
    // Replacing the last copy of item 6 must drop its extra count, which would otherwise be an
    // orphan, and unequip the position.
    ASSERT_TRUE(s.replace_inventory_slot(0, 0, 7).ok());
    EXPECT_EQ(Extra(s, 0, 6), 0);
    EXPECT_EQ(s.equipped_armor_slot, -1);

    Result<size_t> pos = s.add_item_to_inventory(7);
    ASSERT_TRUE(pos.ok());
    EXPECT_EQ(*pos, 0u) << "merged into the stack";
    EXPECT_EQ(*s.stack_quantity(0, 0), 2);
    // 98 extra copies and the one in the position make 99, so one more is refused.
    SetExtra(s, 0, 7, 98);
    EXPECT_EQ(s.add_item_to_inventory(7).error().message(), "Stack is full (99 copies)");

    VQ_REQUIRE_NO_PACK();
    VqSaveSlot full = Slot(BlankSave());
    // The bag still has room here, so the refusal comes from the equipment records alone. Passing
    // r.index keeps each record's index equal to its position.
    for (auto &r : full.equipment)
        r = Gun(r.index, 63, 1);
    EXPECT_EQ(full.add_item_to_inventory(63).error().message(),
              "All 128 equipment records are occupied");
    // Item 1 in each position leaves item 6 no free place.
    full.inventory_items.assign(50, 1);
    EXPECT_EQ(full.add_item_to_inventory(6).error().message(),
              "Ezu's inventory is full (all 50 slots occupied)");

    VqSaveSlot fresh = Slot(BlankSave());
    // Record 0 is in use although no list refers to it, so the new weapon takes record 1 and its
    // bag entry is 256 + 1 = 257.
    fresh.equipment[0] = Gun(0, 63, 1);
    Result<size_t> gun = fresh.add_item_to_inventory(64);
    ASSERT_TRUE(gun.ok());
    EXPECT_EQ(fresh.inventory_items[*gun], 257);
    EXPECT_EQ(fresh.equipment[1].item_id, 64);
}

TEST(InventoryOps, SortKeepsEquipmentEquippedAndEmptiesLast)
{
    // The entries are spread out with gaps, so the sort has to close these as well as order the
    // items.
    VQ_REQUIRE_NO_PACK();
    VqSaveSlot s = Slot(BlankSave());
    s.equipment[0] = Gun(0, 63, 10);
    s.equipment[1] = Gun(1, 63, 30);
    s.equipment[2] = Gun(2, 150, 0);
    // Gun sets kind 1, so the armor record needs its kind changed.
    s.equipment[2].kind = 9;
    s.inventory_items[1] = 6;
    s.inventory_items[3] = 256;
    s.inventory_items[5] = 257;
    s.inventory_items[7] = 258;
    s.inventory_items[9] = 512;
    s.equipped_armor_slot = 7;
    s.equipped_weapon_slot = 3;
    s.sort_ezu_bag();
    std::vector<int16_t> expected(50, 0);
    // Handgun records, stronger first; then the armor; ammo pool; medicine.
    ItemCategory gunCategory = tables::item_metadata(63).category;
    ASSERT_TRUE(category::is_equipment(gunCategory));
    expected[0] = 257;
    expected[1] = 256;
    expected[2] = 258;
    expected[3] = 512;
    expected[4] = 6;
    EXPECT_EQ(s.inventory_items, expected);
    // Equipped slots follow their items. Record 256 moves from position 3 to 1 and record 258 from
    // 7 to 2, and the slot numbers change with them.
    EXPECT_EQ(s.equipped_weapon_slot, 1);
    EXPECT_EQ(s.equipped_armor_slot, 2);
    // The last part of the key is the negated sum of the stats, -(30 + 30 + 30) = -90, so an
    // ascending order puts the stronger weapon first.
    EXPECT_EQ(s.sort_key(257), (InventorySortKey{s.sort_key(256).rank, 63, -90}));
    // 300 - 256 = 44, a record that was not filled in.
    EXPECT_EQ(s.sort_key(300).rank, 16) << "inactive record";
}

TEST(InventoryOps, Validation)
{
    VQ_REQUIRE_NO_PACK();
    // Each change breaks one rule. A record in use must be referenced exactly once across the
    // lists, and an unused one not at all: 290 refers to record 34, which is inactive. 400 lies
    // past the last record reference, 256 + 127 = 383. Messages show references as 16 bits, so -2
    // appears as 0xFFFE.
    struct Case {
        const char *name;
        std::function<void(VqSaveSlot &)> change;
        std::string result;
    } cases[] = {
        {"clean", [](VqSaveSlot &) {}, "ok"},
        {"bag size", [](VqSaveSlot &s) { s.inventory_slot_count = 51; },
         "Invalid inventory dimensions"},
        {"record index", [](VqSaveSlot &s) { s.equipment[4].index = 5; },
         "Equipment record 4 has an invalid index"},
        {"record kind", [](VqSaveSlot &s) { s.equipment[0].kind = 24; },
         "Equipment record 0 has invalid type or modification slots"},
        {"twice referenced", [](VqSaveSlot &s) { s.special_storage[3] = 256; },
         "Equipment record 0 is missing or referenced more than once"},
        {"inactive referenced", [](VqSaveSlot &s) { s.storage[0] = 290; },
         "Equipment record 34 is missing or referenced more than once"},
        {"bad reference", [](VqSaveSlot &s) { s.storage[0] = 400; },
         "Invalid inventory reference 0x0190"},
        {"negative reference", [](VqSaveSlot &s) { s.storage[0] = -2; },
         "Invalid inventory reference 0xFFFE"},
        {"equipped out of range", [](VqSaveSlot &s) { s.equipped_weapon_slot = 50; },
         "Invalid equipped inventory slot 50"},
        {"equipped medicine", [](VqSaveSlot &s) { s.equipped_weapon_slot = 1; },
         "Equipped slot 1 does not contain compatible equipment"},
        {"gun as armor", [](VqSaveSlot &s) { s.equipped_armor_slot = 0; },
         "Equipped slot 0 does not contain compatible equipment"},
    };
    for (const Case &c : cases) {
        // A new slot for each case, with a gun in position 0 and medicine in position 1, is valid
        // until the change is applied.
        VqSaveSlot s = Slot(BlankSave());
        s.inventory_slot_count = 20;
        s.equipment[0] = Gun(0, 63, 1);
        s.inventory_items[0] = 256;
        s.inventory_items[1] = 6;
        s.equipped_weapon_slot = 0;
        s.equipped_armor_slot = -1;
        c.change(s);
        EXPECT_EQ(Message(s.validate_inventory()), c.result) << c.name;
    }

    VqSaveSlot s = StackSlot();
    s.special_storage[0] = 30;
    SetExtra(s, 2, 30, 3);
    EXPECT_TRUE(s.validate_mod_inventory().ok());
    // Emptying the position directly bypasses the operations that would clear the count, which
    // leaves three copies of item 30 (0x1E) without an entry.
    s.special_storage[0] = 0;
    EXPECT_EQ(Message(s.validate_mod_inventory()), "Orphan stack count for item 0x1E in list 2");
}

TEST(InventoryOps, Texts)
{
    VQ_REQUIRE_NO_PACK();
    VqSaveSlot s = Slot(BlankSave());
    s.category_counts[0] = 200;
    s.equipment[0] = Gun(0, 63, 3);
    // Added to the base of 3, these give the 4 / 3 / 2 in the expected text.
    s.equipment[0].bonus_stats = {1, 0, -1};
    s.equipment[0].ammo = 12;
    s.equipment[0].tail_count = 2;
    s.equipment[0].tail_capacity = 4;
    s.equipment[0].flags = 0x10;
    const std::string gun = tables::item_metadata(63).name;
    // The value alone selects the form: 256 names record 0 with its stats, 257 an unused record,
    // 512 + n ammo pool n with its count where the pool has a name, and 400 falls in no range.
    struct Case {
        int16_t value;
        std::string text;
    } cases[] = {
        {0, "--- Empty ---"},
        {-1, "--- Empty ---"},
        {6, tables::item_metadata(6).name + " (0x06)"},
        {256, "[E#00] " + gun + " [Diraz] (Atk 4 / Rng 3 / Bul 2, Ammo 12, Slots 2/4)"},
        {257, "[E#01] (Inactive Equipment Record)"},
        {512, "[0x200] 9mm / Standard Bullets Pool (200)"},
        {513, "[0x201] Rockets Pool (0)"},
        {516, "[0x204] Special Pool #4"},
        {400, "Unknown (0x0190)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s.describe_slot_value(c.value), c.text) << c.value;

    EquipmentRecord r = Gun(0, 63, 1);
    // The count says two mods, but both bytes are still zero, and zero bytes are not listed.
    r.tail_count = 2;
    EXPECT_EQ(s.format_equipment_mods(r), "None");
    // 0x19 and 0x39 share the low five bits, 25, and differ in the group above them. The raw byte
    // in the text keeps the two apart.
    r.tail_data[0] = 0x19;
    r.tail_data[1] = 0x39;
    EXPECT_EQ(s.format_equipment_mods(r),
              "Unknown effect 25 (raw 0x19), Unknown effect 25 (raw 0x39)");
    r.tail_data[1] = 3;
    EXPECT_EQ(s.format_equipment_mods(r),
              "Unknown effect 25 (raw 0x19), " + mod_metadata(3, false).name);
}

TEST(InventoryOps, IconDecode)
{
    std::vector<uint8_t> save = BlankSave();
    // The palette takes two bytes per colour, low byte first, so colour 1 begins two bytes after
    // colour 0.
    save[0x62] = 0x1F; // colour 1: pure red (31 -> 255)
    save[0x80] = 0x10; // pixel 0 colour 0, pixel 1 colour 1
    VqSaveSlot s = Slot(save);
    std::vector<uint8_t> rgba = s.decode_icon_rgba();
    // 16 x 16 pixels with four bytes each.
    ASSERT_EQ(rgba.size(), 1024u);
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 8),
              (std::vector<uint8_t>{0, 0, 0, 0, 255, 0, 0, 255}));
    // A colour of exactly 0 is transparent. Setting the top bit keeps it black but makes it
    // opaque, while the red above is opaque without that bit.
    save[0x61] = 0x80; // colour 0 = 0x8000: opaque black
    rgba = Slot(save).decode_icon_rgba();
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4),
              (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST(InventoryOps, UltimateLoadout)
{
    VQ_REQUIRE_NO_PACK();
    VqSaveSlot s = Slot(BlankSave());
    s.equipment[0] = Gun(0, 63, 5);
    // Only the third stat has a bonus, and the refilled ammo of 7 below is that stat's total, 5 +
    // 2.
    s.equipment[0].bonus_stats = {0, 0, 2};
    s.inventory_items[0] = 256;
    s.apply_cheat_give_ultimate_loadout();
    EXPECT_EQ(s.inventory_slot_count, 46);
    EXPECT_EQ(s.stats_levels[6], 980);
    EXPECT_EQ(s.category_counts[0], 999);
    EXPECT_EQ(s.equipment[0].ammo, 7);
    EXPECT_EQ(s.equipment[1].item_id, 120);
    EXPECT_EQ(s.equipment[1].ammo, 950);
    // The mask removes the group bits and leaves the effect code.
    EXPECT_EQ(s.equipment[1].tail_data[0] & 0x1F, 3);
    EXPECT_EQ(s.equipment[2].item_id, 199);
    // Record 0 was taken, so the new gear uses records 1 and 2, entered as 257 and 258. The
    // equipped slots hold the bag positions 1 and 2, not these references.
    EXPECT_EQ(s.inventory_items[1], 257);
    EXPECT_EQ(s.inventory_items[2], 258);
    EXPECT_EQ(s.equipped_weapon_slot, 1);
    EXPECT_EQ(s.equipped_armor_slot, 2);
    EXPECT_EQ(std::vector<int16_t>(s.inventory_items.begin() + 3, s.inventory_items.begin() + 8),
              (std::vector<int16_t>{54, 53, 10, 18, 17}));
    // The streamed error text is evaluated only when the check fails, so error() is not called on
    // a good status.
    EXPECT_TRUE(s.validate_inventory().ok()) << s.validate_inventory().error().full();
}

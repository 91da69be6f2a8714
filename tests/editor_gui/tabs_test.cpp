// The workspace tabs driven through the window: Vantor Energy, Story &
// Teleport and All Equipment with the record editor.
#include <gtest/gtest.h>

#include "editor/core/tables.h"
#include "editor/front/gui/tabs.h"
#include "editor_fixtures.h"
#include "support/gui_driver.h"
#include "support/tab_fixture.h"
#include "temp_dir.h"

namespace
{

using editor::EquipmentRecord;
using editor::VqSaveSlot;

using Fixture = guitest::TabFixture;

// [SECTION] Vantor Energy

TEST(GuiVantorEnergy, ListsPlayableSpellsAndUnlocksThem)
{
    Fixture f(gui::EditorTab::VantorEnergy);
    f.slot().vantor_spell_flags = 0;
    f.gui.Frame();
    // Cards are expected for bits 0 to 12 and for 18 and 19. Bits 13 to 17 must have none while
    // the cut spells are hidden.
    for (int bit = 0; bit < 20; ++bit)
        EXPECT_EQ(f.gui.Find("spell#" + std::to_string(bit)) != nullptr, bit < 13 || bit > 17)
            << "bit " << bit;
    ASSERT_TRUE(f.gui.Click("✨ Unlock All Playable Spells"));
    // 0xC1FFF is 0x1FFF (bits 0 to 12) plus 0xC0000 (bits 18 and 19).
    EXPECT_EQ(f.slot().vantor_spell_flags, 0xC1FFFu);
}

TEST(GuiVantorEnergy, CutSpellsAndClearAll)
{
    Fixture f(gui::EditorTab::VantorEnergy);
    f.slot().vantor_spell_flags = 0x3E000; // bits 13..17, the cut spells
    ASSERT_TRUE(f.gui.Click("Show Cut / Dummy Slots (Rozi14..Rozi18)"));
    EXPECT_TRUE(f.gui.app().show_dummy_spells);
    for (int bit = 13; bit <= 17; ++bit)
        EXPECT_TRUE(f.gui.Find("spell#" + std::to_string(bit))) << "bit " << bit;
    ASSERT_TRUE(f.gui.Click("✨ Unlock All Playable Spells"));
    // Unlocking adds to the flags and does not replace them: the cut bits set beforehand stay, and
    // the result is 0xFFFFF.
    EXPECT_EQ(f.slot().vantor_spell_flags, 0xC1FFFu | 0x3E000u);
    // All 32 bits are set, so Clear All must also wipe those above bit 19.
    f.slot().vantor_spell_flags = 0xFFFFFFFFu;
    ASSERT_TRUE(f.gui.Click("Clear All"));
    EXPECT_EQ(f.slot().vantor_spell_flags, 0u);
}

TEST(GuiVantorEnergy, CardClickFlipsOnlyItsBit)
{
    Fixture f(gui::EditorTab::VantorEnergy);
    // Bits 0, 2 and 31 are set. Flipping bit 1 gives ...7, flipping bit 2 gives ...3 and flipping
    // it again gives ...7, while bit 31 stays throughout.
    f.slot().vantor_spell_flags = 0x80000005u;
    ASSERT_TRUE(f.gui.Click("spell#1"));
    EXPECT_EQ(f.slot().vantor_spell_flags, 0x80000007u);
    ASSERT_TRUE(f.gui.Click("spell#2"));
    EXPECT_EQ(f.slot().vantor_spell_flags, 0x80000003u);
    ASSERT_TRUE(f.gui.Click("spell#2"));
    EXPECT_EQ(f.slot().vantor_spell_flags, 0x80000007u);
}

TEST(GuiVantorEnergy, ColumnsByWidth)
{
    const struct {
        float width;
        // The third column appears at a width of exactly 760. Narrow widths do not go below two,
        // as the 300 case shows.
        int columns;
    } cases[] = {{759.0f, 2}, {760.0f, 3}, {300.0f, 2}, {1200.0f, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(gui::vantor_energy::SpellColumns(c.width), c.columns) << c.width;
}

// [SECTION] Story & Teleport

TEST(GuiStory, PresetSetsMapDayAndChapter)
{
    Fixture f(gui::EditorTab::Story);
    f.slot().current_map_number = 3;
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Find("preset#126"));
    // A click lands on the middle of the item's rectangle, so the list is scrolled first to bring
    // preset 291 within reach of the pointer.
    ASSERT_TRUE(f.gui.ScrollOver("preset#126", -20.0f));
    ASSERT_TRUE(f.gui.Click("preset#291"));
    EXPECT_EQ(f.slot().current_map_number, 291);
    EXPECT_EQ(f.slot().play_time_class, 2);
    EXPECT_EQ(f.slot().current_story_day, 2);
    // The second preset must overwrite all three values, leaving none of the 2s from the first.
    ASSERT_TRUE(f.gui.Click("preset#126"));
    EXPECT_EQ(f.slot().current_map_number, 126);
    EXPECT_EQ(f.slot().play_time_class, 4);
    EXPECT_EQ(f.slot().current_story_day, 4);
}

TEST(GuiStory, HexInspectorRowsStayInsideTheBank)
{
    const struct {
        const char *name;
        size_t offset;
        // Eight rows of eight bytes are shown, so offset 0 ends with row 0x038. An offset inside a
        // row is rounded down: 0x013 starts at 0x010 and ends at 0x048. The bank is 0x800 bytes
        // long, so its last row is 0x7F8, and offsets past the end are pulled back to 0x7F0, where
        // only two rows are left.
        unsigned first, last; // row addresses shown
    } cases[] = {
        {"start", 0x000, 0x000, 0x038},
        {"unaligned", 0x013, 0x010, 0x048},
        {"last rows", 0x7F0, 0x7F0, 0x7F8},
        {"set past the bank", 0x900, 0x7F0, 0x7F8},
        {"far past the bank", 100000, 0x7F0, 0x7F8},
    };
    Fixture f(gui::EditorTab::Story);
    ASSERT_TRUE(f.gui.Click("Show Hex Inspector"));
    ASSERT_TRUE(f.gui.app().show_hex_inspector);
    for (const auto &c : cases) {
        f.gui.app().script_bank_offset = c.offset;
        f.gui.Frame();
        char name[32];
        // The loop runs on to 0x900 so that rows past the end of the bank are also checked to be
        // missing.
        for (unsigned a = 0; a < 0x900; a += 8) {
            std::snprintf(name, sizeof name, "bank row 0x%03X", a);
            EXPECT_EQ(f.gui.Find(name) != nullptr, a >= c.first && a <= c.last)
                << c.name << ": " << name;
        }
        // 0x800 is the first address past the bank.
        std::snprintf(name, sizeof name, "bank byte 0x%03X", 0x800);
        EXPECT_FALSE(f.gui.Find(name)) << c.name;
    }
}

TEST(GuiStory, BankByteEditKeepsCrcLineUntilSaved)
{
    Fixture f(gui::EditorTab::Story);
    f.gui.app().show_hex_inspector = true;
    f.gui.app().script_bank_offset = 0x10;
    const uint16_t stored = f.slot().stored_crc;
    const std::vector<uint8_t> before = f.slot().raw_bytes;
    f.gui.Frames(3); // the grid's columns settle
    // The toolkit takes typed values in decimal: 171 is shown as ab.
    ASSERT_TRUE(f.gui.TypeInto("bank byte 0x012", "171"));
    std::vector<uint8_t> expected = before;
    // The bank starts at 0x13E4 in the raw bytes, so bank byte 0x012 is raw byte 0x13F6. Comparing
    // the whole buffer also catches an edit that touches a neighbour.
    expected[0x13E4 + 0x12] = 0xAB;
    EXPECT_EQ(f.slot().raw_bytes, expected);
    EXPECT_EQ(f.slot().stored_crc, stored);
    // Until here the stored checksum is the old one. Saving brings it in line with the calculated
    // one and must keep the edited byte.
    f.gui.PressCtrlS();
    EXPECT_EQ(f.slot().stored_crc, f.slot().calculated_crc);
    EXPECT_EQ(f.slot().raw_bytes[0x13E4 + 0x12], 0xAB);
}

// [SECTION] All Equipment and the record editor

EquipmentRecord Weapon(uint32_t index)
{
    return EquipmentRecord::from_item_template(index, 148); // M92F, a handgun
}

TEST(GuiArmory, MaximumActionOnTheSelectedRecord)
{
    Fixture f(gui::EditorTab::AllEquipment);
    f.slot().equipment[0] = Weapon(0);
    f.slot().equipment[1] = Weapon(1);
    // A slot that is already filled, to show that raising the slot count to 10 does not wipe it.
    f.slot().equipment[0].tail_data[0] = 0x21;
    // A copy of the neighbouring record, which the action on record 0 must leave alone.
    const EquipmentRecord other = f.slot().equipment[1];
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Click("✨ Max +999 & 10 Slots")) << f.gui.Labels();
    const EquipmentRecord &r = f.slot().equipment[0];
    EXPECT_EQ(r.bonus_stats, (std::array<int16_t, 3>{999, 999, 999}));
    EXPECT_EQ(r.tail_count, 10);
    EXPECT_EQ(r.tail_capacity, 10);
    // Only bit 0x10, the one the engraving checkbox flips, is checked. The template may have set
    // others.
    EXPECT_EQ(r.flags & 0x10, 0x10);
    EXPECT_EQ(r.ammo, 999);
    EXPECT_EQ(r.tail_data[0], 0x21);
    EXPECT_EQ(f.slot().equipment[1], other);
}

TEST(GuiArmory, EngravingCheckboxFlipsOnlyItsBit)
{
    Fixture f(gui::EditorTab::AllEquipment);
    f.slot().equipment[0] = Weapon(0);
    // Bits 0 and 2 are set and must survive both clicks: 0x05 becomes 0x15 and then 0x05 again.
    f.slot().equipment[0].flags = 0x05;
    f.gui.Frame();
    const char *box = "★ Engraved with Diraz's Name (Carries over into EX Game)";
    ASSERT_TRUE(f.gui.Click(box));
    EXPECT_EQ(f.slot().equipment[0].flags, 0x15);
    ASSERT_TRUE(f.gui.Click(box));
    EXPECT_EQ(f.slot().equipment[0].flags, 0x05);
}

TEST(GuiArmory, ActiveFilterHidesFreeRecordsButTheSelected)
{
    Fixture f(gui::EditorTab::AllEquipment);
    f.slot().equipment[4] = Weapon(4);
    // Record 9 is free but selected, so the filter must keep it in the list, while the equally
    // free record 0 is hidden.
    f.gui.app().selected_record = 9;
    f.gui.Frame();
    EXPECT_TRUE(f.gui.Find("record#4"));
    EXPECT_TRUE(f.gui.Find("record#9"));
    EXPECT_FALSE(f.gui.Find("record#0"));
    // The filter is on at the start, so this click turns it off and free records appear.
    ASSERT_TRUE(f.gui.Click("Show Only Active Records"));
    // A sample of eight records across the 128: 0, 17, 34 and so on up to 119.
    for (int n = 0; n < 128; n += 17)
        EXPECT_TRUE(f.gui.Find("record#" + std::to_string(n))) << n;
    ASSERT_TRUE(f.gui.Click("record#4"));
    EXPECT_EQ(f.gui.app().selected_record, 4u);
}

TEST(GuiArmory, LocationTags)
{
    const struct {
        const char *name;
        // A list refers to an equipment record by 256 plus its index, so 256 + 7 is record 7, the
        // one asked about in each case.
        std::vector<std::pair<size_t, int16_t>> bag, vault, storage;
        int8_t weapon_slot;
        std::string_view tag;
    } cases[] = {
        {"equipped weapon", {{3, 256 + 7}}, {}, {}, 3, "EQUIPPED"},
        {"bag elsewhere", {{5, 256 + 7}}, {}, {}, 3, "EZU BAG"},
        {"bag and vault", {{5, 256 + 7}}, {{0, 256 + 7}}, {}, 3, "EZU BAG"},
        {"vault only", {}, {{10, 256 + 7}}, {}, -1, "DIRAZ VAULT"},
        {"regular storage only", {}, {}, {{2, 256 + 7}}, -1, ""},
        {"nowhere", {{3, 256 + 8}}, {}, {}, 3, ""},
    };
    for (const auto &c : cases) {
        // A new fixture for each case, so that no list entry is left over from the case before.
        Fixture f(gui::EditorTab::AllEquipment);
        VqSaveSlot &s = f.slot();
        for (auto [p, v] : c.bag)
            s.inventory_items[p] = v;
        for (auto [p, v] : c.vault)
            s.special_storage[p] = v;
        for (auto [p, v] : c.storage)
            s.storage[p] = v;
        s.equipped_weapon_slot = c.weapon_slot;
        EXPECT_EQ(gui::equipment::RecordLocationTag(s, 7), c.tag) << c.name;
    }
}

TEST(GuiArmory, PutInBagUsesTheFirstEmptyPosition)
{
    Fixture f(gui::EditorTab::AllEquipment);
    f.slot().equipment[5] = Weapon(5);
    // Position 0 is taken by an ordinary item, a value below 256, so the record has to go to
    // position 1.
    f.slot().inventory_items[0] = 0x36;
    f.gui.app().selected_record = 5;
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Click("🎒 Put in Ezu's Bag"));
    EXPECT_EQ(f.slot().inventory_items[0], 0x36);
    EXPECT_EQ(f.slot().inventory_items[1], 256 + 5);
    f.gui.Frame();
    // Once the record is in the bag the button is no longer offered, so the same record cannot be
    // put in twice from here.
    EXPECT_FALSE(f.gui.Find("🎒 Put in Ezu's Bag"));
}

TEST(GuiArmory, BaseModelTurnsAHandgunIntoArmor)
{
    Fixture f(gui::EditorTab::AllEquipment);
    f.slot().equipment[0] = Weapon(0);
    f.gui.Frame();
    EXPECT_TRUE(f.gui.Find("##ammo_1000000"));
    // The first click opens the model list and the second picks from it. The entry's label exists
    // only while the list is open.
    ASSERT_TRUE(f.gui.Click("##model_1000000"));
    ASSERT_TRUE(f.gui.Click("N Vest [Armor]")) << f.gui.Labels();
    EXPECT_EQ(f.slot().equipment[0].item_id, 150);
    EXPECT_EQ(f.slot().equipment[0].kind, 9);
    f.gui.Frame();
    EXPECT_FALSE(f.gui.Find("##ammo_1000000")); // no "Loaded Ammo:" row for armor
}

TEST(GuiArmory, ModSlotsShowUnknownCodesAndRemove)
{
    Fixture f(gui::EditorTab::AllEquipment);
    EquipmentRecord armor = EquipmentRecord::from_item_template(0, 150);
    // Three active slots, 0 to 2. Slot 1 gets code 25, which has no name in the editor and must be
    // shown by its number, not hidden or reset.
    armor.tail_count = 3;
    armor.tail_data = {};
    armor.tail_data[1] = 25;
    f.slot().equipment[0] = armor;
    f.gui.Frame();
    EXPECT_TRUE(f.gui.Find("mod 1: Unknown Effect #25 (kept as it is)")) << f.gui.Labels();
    EXPECT_TRUE(f.gui.Find("mod 0: — Empty Slot —"));
    ASSERT_TRUE(f.gui.ScrollOver("mod 0: — Empty Slot —", -20.0f));
    ASSERT_TRUE(f.gui.Click("✖ 1"));
    // Removing writes 0 into that one slot. The count stays at 3, so the slot remains as an empty
    // one.
    EXPECT_EQ(f.slot().equipment[0].tail_data[1], 0);
    EXPECT_EQ(f.slot().equipment[0].tail_count, 3);
}

TEST(GuiArmory, ModPastTheActiveSlotsRaisesTheCount)
{
    const EquipmentRecord base = [] {
        EquipmentRecord r = Weapon(0);
        r.tail_count = 2;
        r.tail_capacity = 2;
        r.tail_data = {};
        return r;
    }();
    const struct {
        const char *name;
        size_t slot;
        uint8_t code;
        // The stored byte is not the plain code: on this handgun code 1 is written as 0x21. Slots
        // count from 0, so filling slot 6 needs a count of 7, and the capacity rises with it.
        // Writing the empty code past the active slots raises neither.
        uint8_t byte, count, capacity;
    } cases[] = {
        {"rate of fire x2 in slot 6", 6, 1, 0x21, 7, 7},
        {"empty row leaves the count", 6, 0, 0x00, 2, 2},
        {"inside the active slots", 1, 1, 0x21, 2, 2},
    };
    for (const auto &c : cases) {
        EquipmentRecord r = base;
        gui::equipment::SetModSlot(r, c.slot, c.code);
        EXPECT_EQ(r.tail_data[c.slot], c.byte) << c.name;
        EXPECT_EQ(r.tail_count, c.count) << c.name;
        EXPECT_EQ(r.tail_capacity, c.capacity) << c.name;
    }
}

TEST(GuiArmory, FillMagazineBounds)
{
    const struct {
        uint8_t base;
        int16_t bonus;
        int expected;
    } cases[] = {{0, 0, 1}, {10, -40, 1}, {15, 15, 30}, {200, 900, 999}, {255, 999, 999}};
    // The result is base plus bonus at index 2, held between 1 and 999: 10 - 40 = -30 gives 1, 15
    // + 15 gives 30, and 200 + 900 = 1100 gives 999. Even a sum of 0 gives 1.
    for (const auto &c : cases) {
        EquipmentRecord r;
        r.base_stats[2] = c.base;
        r.bonus_stats[2] = c.bonus;
        EXPECT_EQ(gui::equipment::FillMagazineValue(r), c.expected) << int(c.base) << c.bonus;
    }
}

TEST(GuiCatalog, FilterCategories)
{
    using C = editor::ItemCategory;
    const struct {
        uint8_t filter;
        // Category 0 is in none of the lists, not even under filter 0, which shows all the others.
        // Filter 9 shows the same as filter 6.
        std::vector<int> shown;
    } cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {1, {2}},
        {2, {1, 5}},
        {3, {3, 4}},
        {4, {6, 7, 8, 9, 10, 11, 12}},
        {5, {13}},
        {6, {14, 15, 16}},
        {9, {14, 15, 16}},
    };
    for (const auto &c : cases)
        for (int cat = 0; cat < editor::kItemCategoryCount; ++cat)
            EXPECT_EQ(gui::equipment::CatalogShows(c.filter, static_cast<C>(cat)),
                      std::find(c.shown.begin(), c.shown.end(), cat) != c.shown.end())
                << "filter " << int(c.filter) << " category " << cat;
}

} // namespace

// [SECTION] Character & Stats

namespace
{

TEST(GuiCharacter, ValueRules)
{
    const struct {
        uint8_t stored;
        int shown;
    } levels[] = {{0, 1}, {49, 50}, {97, 98}, {98, 99}, {120, 99}};
    for (const auto &c : levels)
        EXPECT_EQ(gui::character::DisplayLevel(c.stored), c.shown) << int(c.stored);

    const struct {
        int32_t seconds;
        int h, m, s;
    } times[] = {{3725, 1, 2, 5}, {4000000, 1111, 6, 40}, {-5, 0, 0, 0}, {59, 0, 0, 59}};
    for (const auto &c : times) {
        const gui::character::PlayTime t = gui::character::SplitPlayTime(c.seconds);
        EXPECT_EQ(t.hours, c.h) << c.seconds;
        EXPECT_EQ(t.minutes, c.m) << c.seconds;
        EXPECT_EQ(t.seconds, c.s) << c.seconds;
    }
    EXPECT_EQ(gui::character::JoinPlayTime({1, 2, 5}), 3725);
    EXPECT_EQ(gui::character::JoinPlayTime({999, 6, 40}), 999 * 3600 + 400);

    // The first channel ends up in the lowest byte and the third in the highest of the three:
    // 0x30, 0x20, 0x10 becomes 0x102030. The top byte comes out as 0.
    const float rgb[3] = {0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f};
    EXPECT_EQ(gui::character::TintWord(rgb), 0x102030u);
}

TEST(GuiCharacter, DrawingKeepsOutOfRangeValuesAndMaxAllSetsGrowth)
{
    Fixture f(gui::EditorTab::Character);
    VqSaveSlot &s = f.slot();
    // These values lie outside what the widgets show, for example level 120 against a display
    // limit of 99. Drawing alone must not write the limited value back into the save.
    s.level = 120;
    s.max_hp = 1200;
    s.current_hp = 0;
    s.new_game_count = 120;
    s.play_time_seconds = 4000000;
    // The top byte 0x80 is not part of the three colour channels, so rebuilding the word from them
    // on every frame would lose it.
    s.draw_blend_color = 0x80102030u;
    s.stats_levels[3] = 1500;
    f.gui.Frames(3);
    EXPECT_TRUE(f.gui.Find("##level"));
    EXPECT_EQ(s.level, 120);
    EXPECT_EQ(s.max_hp, 1200);
    EXPECT_EQ(s.current_hp, 0);
    EXPECT_EQ(s.new_game_count, 120);
    EXPECT_EQ(s.play_time_seconds, 4000000);
    EXPECT_EQ(s.draw_blend_color, 0x80102030u);
    EXPECT_EQ(s.stats_levels[3], 1500);
    ASSERT_TRUE(f.gui.Click("Max All to 1000"));
    // The button sets the value and does not only raise it: the 1500 stored above comes down to
    // 1000.
    for (uint16_t level : s.stats_levels)
        EXPECT_EQ(level, 1000);
    ASSERT_TRUE(f.gui.TypeInto("##level", "50"));
    // Typing goes through the same shift as display: level 50 is stored as 49.
    EXPECT_EQ(s.level, 49);
}

} // namespace

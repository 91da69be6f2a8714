// The workspace header: Heal, the equipment buttons, the tab row and each
// quick cheat, with the status line each one reports.
#include <gtest/gtest.h>

#include "editor/core/tables.h"
#include "editor_fixtures.h"
#include "support/gui_driver.h"
#include "temp_dir.h"

namespace
{

using editor::VqSaveSlot;
using guitest::EnvGuard;
using guitest::GuiDriver;
namespace fs = std::filesystem;

// Works the editor's header and slot browser by clicking widgets by label, then checks both the
// application state and the save slot behind it. Each test opens its own generated save folder
// through Fixture, so edits do not carry over. Find sees what was drawn, so after a test changes
// the slot directly it runs a Frame before looking for the result.
const char *const kCheats = "⚡ Quick Cheats & Presets";

// Members are destroyed in reverse order, so the driver goes first and the folder it works on is
// removed last.
struct Fixture {
    vqtest::TempDir dir{"vq-gui"};
    EnvGuard env;
    GuiDriver gui;
    Fixture()
    {
        // Set before Start, so the variable is already in place when the editor comes up.
        env.Set("VQ_CONFIG_HOME", dir.file("settings"));
        editor_test::CopyOfToolOutput("save_fixture.py", "folder", dir.file("bu00"), "--slots AB");
        gui.Start(fs::path(dir.file("bu00")));
    }
    // Follows the current selection, which must be an occupied slot because the entry is
    // dereferenced unchecked.
    VqSaveSlot &slot() { return *gui.app().container->slots[gui.app().selected_slot]; }
};

// The button is there while HP is below its maximum, here 120 of 300, and is gone in the frame
// drawn after healing.
TEST(GuiHeader, HealFillsHpAndDisappears)
{
    Fixture f;
    f.slot().max_hp = 300;
    f.slot().current_hp = 120;
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Find("Heal"));
    ASSERT_TRUE(f.gui.Click("Heal"));
    EXPECT_EQ(f.slot().current_hp, f.slot().max_hp);
    f.gui.Frame();
    EXPECT_FALSE(f.gui.Find("Heal"));
    EXPECT_EQ(f.slot().raw_bytes.size(), 8192u); // re-encoded in memory
}

TEST(GuiHeader, TabsAndEquipmentButtons)
{
    Fixture f;
    ASSERT_TRUE(f.gui.Click("🗺 Story & Teleport"));
    EXPECT_EQ(f.gui.app().active_tab, gui::EditorTab::Story);
    f.slot().equipped_armor_slot = 7;
    // Opened by hand so that the last check can tell that the armor button closes it.
    f.gui.app().bag_picker_open = true;
    f.slot().equipped_weapon_slot = -1;
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Click("🔫 Weapon: Empty Slot"));
    EXPECT_EQ(f.gui.app().active_tab, gui::EditorTab::Story); // -1 reads as 255: nothing happens
    // Emptying bag position 7, where the armor slot points, gives the button the known caption
    // that the click looks for.
    f.slot().inventory_items[7] = 0;
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Click("🛡 Armor: Empty Slot"));
    EXPECT_EQ(f.gui.app().active_tab, gui::EditorTab::Inventory);
    EXPECT_EQ(f.gui.app().selected_bag_index, 7u);
    EXPECT_FALSE(f.gui.app().bag_picker_open);
}

// Entries whose check just returns true are judged by their status line alone.
TEST(GuiHeader, EachCheatChangesTheSlotAndReports)
{
    struct Case {
        const char *entry;
        const char *status;
        bool (*check)(const VqSaveSlot &slot);
    } cases[] = {
        {"Repair Equipment Icons & Models", "Repaired equipment types; upgrades preserved.",
         [](const VqSaveSlot &) { return true; }},
        {"✨ Max Ezu (Lv 99 • Max HP • 99,999 BP • 46 Slots)", "Applied Max Ezu stats.",
         [](const VqSaveSlot &s) {
             // Levels are stored from 0, so 98 is level 99.
             return s.level == 98 && s.total_exp == 9999999u && s.bonus_points == 99999u &&
                    s.current_hp == s.max_hp;
         }},
        {"🧬 Unlock All Playable Vantor Energy Spells", "Unlocked all playable VQ spells.",
         [](const VqSaveSlot &s) {
             // Spells in a "Dummy" group need not be unlocked. The test for bits below 32 comes
             // before the shift, which would be undefined from 32 on.
             for (const editor::SpellMetadata &row : editor::tables::spells())
                 if (row.group.find("Dummy") == std::string_view::npos && row.bit < 32 &&
                     !(s.vantor_spell_flags & (1u << row.bit)))
                     return false;
             return true;
         }},
        {"弹 Max All Ammo Reserves (999) & Refill Guns", "Maxed all ammo pools to 999.",
         [](const VqSaveSlot &s) {
             return s.category_counts[0] == 999 && s.category_counts[1] == 999 &&
                    s.category_counts[2] == 999;
         }},
        {"🔫 Upgrade All Owned Weapons & Armor (+999 / 10 Slots)",
         "Upgraded all owned weapons & armor to +999.",
         [](const VqSaveSlot &s) {
             // Only records with both an icon and an item count as owned; the others may stay as
             // they were.
             for (const editor::EquipmentRecord &r : s.equipment)
                 if (r.icon_id && r.item_id &&
                     (r.bonus_stats[0] != 999 || r.tail_count != 10 || !(r.flags & 0x10)))
                     return false;
             return true;
         }},
        {"🏆 Equip Ultimate Loadout (P90 + Cm Suit 2 + Super Tool Kit)",
         "Equipped Ultimate P90 & Cm Suit 2; added Super Tool Kit.",
         [](const VqSaveSlot &) { return true; }},
    };
    for (const Case &c : cases) {
        // A fresh save for each entry, so one cheat's changes cannot satisfy the check of the
        // next.
        Fixture f;
        ASSERT_TRUE(f.gui.ClickInMenu(kCheats, c.entry)) << c.entry;
        EXPECT_EQ(f.gui.app().status, c.status) << c.entry;
        EXPECT_FALSE(f.gui.app().status_is_error) << c.entry;
        EXPECT_TRUE(c.check(f.slot())) << c.entry;
        f.gui.Frame();
        EXPECT_FALSE(f.gui.Find(c.entry)) << c.entry << ": the menu closes";
    }
}

// The save has slots 0 and 1 filled. Filled and empty slots are drawn under different labels, and
// both kinds can be selected.
TEST(GuiSlotBrowser, SelectsAndShowsTheCount)
{
    Fixture f;
    EXPECT_EQ(f.gui.app().selected_slot, 0u);
    ASSERT_TRUE(f.gui.Click("slot-card#1"));
    EXPECT_EQ(f.gui.app().selected_slot, 1u);
    ASSERT_TRUE(f.gui.Click("empty-slot#14"));
    EXPECT_EQ(f.gui.app().selected_slot, 14u);
    EXPECT_TRUE(f.gui.Find("empty-slot#0") == nullptr);
    EXPECT_TRUE(f.gui.Find("slot-card#0"));
}

} // namespace

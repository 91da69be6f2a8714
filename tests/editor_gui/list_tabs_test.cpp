// The Inventory & Loadout and Diraz's Storage tabs driven through the
// window: the grids, the inspector's actions, the catalogue picker, and
// refusals of the core reported in the status line with nothing changed.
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

// Pins the exact width at which the lists change: 460 is the first with two columns.
TEST(GuiLists, ColumnsByWidth)
{
    EXPECT_EQ(gui::ListColumns(459.0f), 1);
    EXPECT_EQ(gui::ListColumns(460.0f), 2);
}

// Checks the count rule alone, then the drawn grid. The bag size is held between 10 and 50, so 4
// shows 10 and 60 shows 50, and showing locked places gives 50 whatever the size.
TEST(GuiInventory, BagGridShowsTheBagSizeOrAllFifty)
{
    const struct {
        const char *name;
        uint8_t size;
        bool locked;
        size_t shown;
    } cases[] = {
        {"bag of 12", 12, false, 12},
        {"locked shown", 12, true, 50},
        {"below 10", 4, false, 10},
        {"above 50", 60, false, 50},
    };
    for (const auto &c : cases) {
        VqSaveSlot s;
        s.inventory_slot_count = c.size;
        EXPECT_EQ(gui::BagPositionsShown(s, c.locked), c.shown) << c.name;
    }
    Fixture f(gui::EditorTab::Inventory);
    // The slot is changed directly, so a frame must be drawn before the items can reflect it.
    // Positions count from 0: a bag of 12 ends at bag#11.
    f.slot().inventory_slot_count = 12;
    f.gui.Frame();
    EXPECT_TRUE(f.gui.Find("bag#11"));
    EXPECT_FALSE(f.gui.Find("bag#12"));
    ASSERT_TRUE(f.gui.Click("Show Locked (..50)"));
    EXPECT_TRUE(f.gui.Find("bag#49"));
}

// The button sets the three pools to 999 and fills each weapon to its own limit, which is base
// plus bonus of stat 2 held between 1 and 999. Records that are not weapons keep their ammo.
TEST(GuiInventory, MaxAmmoFillsPoolsAndWeapons)
{
    Fixture f(gui::EditorTab::Inventory);
    VqSaveSlot &s = f.slot();
    s.equipment[0] = EquipmentRecord::from_item_template(0, 148); // handgun
    // Base 0 and bonus 0 give a sum of 0, which is raised to 1.
    s.equipment[0].base_stats[2] = 0;
    s.equipment[0].bonus_stats[2] = 0;
    s.equipment[1] = EquipmentRecord::from_item_template(1, 148);
    // 200 + 900 = 1100, which is over the limit and is cut to 999.
    s.equipment[1].base_stats[2] = 200;
    s.equipment[1].bonus_stats[2] = 900;
    s.equipment[2] = EquipmentRecord::from_item_template(2, 150); // armor
    s.equipment[2].ammo = 7;
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Click("Max 999"));
    EXPECT_EQ(s.category_counts[0], 999);
    EXPECT_EQ(s.category_counts[1], 999);
    EXPECT_EQ(s.category_counts[2], 999);
    EXPECT_EQ(s.equipment[0].ammo, 1);
    EXPECT_EQ(s.equipment[1].ammo, 999);
    EXPECT_EQ(s.equipment[2].ammo, 7);
}

// Follows one weapon through selecting, equipping and opening and closing the picker. The record
// number (3) and the bag position (2) differ on purpose, so that mixing them up would fail.
TEST(GuiInventory, EquipToggleAndRecordEditor)
{
    Fixture f(gui::EditorTab::Inventory);
    VqSaveSlot &s = f.slot();
    s.equipment[3] = EquipmentRecord::from_item_template(3, 148);
    // A bag value of 256 or more points at an equipment record: 256 + 3 is record 3. Lower values
    // are plain item ids.
    s.inventory_items[2] = 256 + 3;
    s.equipped_weapon_slot = -1;
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Click("bag#2"));
    EXPECT_EQ(f.gui.app().selected_bag_index, 2u);
    // The widget id is salt * 1000 + record, so position 2 with record 3 gives 2003.
    EXPECT_TRUE(f.gui.Find("##model_2003")) << f.gui.Labels(); // the record editor, salt 2
    ASSERT_TRUE(f.gui.Click("🔫 Equip Weapon"));
    // The equipped weapon is stored as its bag position, not as its record number.
    EXPECT_EQ(s.equipped_weapon_slot, 2);
    // The button's enabled state is decided while drawing, so it takes another frame to show the
    // new weapon as equipped.
    f.gui.Frame();
    EXPECT_FALSE(f.gui.Find("🔫 Equip Weapon")->enabled);
    ASSERT_TRUE(f.gui.Click("⇄ Replace Item in Slot"));
    EXPECT_TRUE(f.gui.app().bag_picker_open);
    EXPECT_TRUE(f.gui.Find("🔧 Edit Gear Stats & Mods"));
    EXPECT_TRUE(f.gui.Find("CLICK ANY ITEM BELOW TO PLACE IN THIS SLOT") || f.gui.Find("All"));
    // Clicking a bag position leaves the picker, even when it is the position already selected.
    ASSERT_TRUE(f.gui.Click("bag#2"));
    EXPECT_FALSE(f.gui.app().bag_picker_open);
}

// With every vault position taken the move has nowhere to go. It must fail before touching either
// list, otherwise the weapon could vanish from the bag or exist twice.
TEST(GuiInventory, MoveToDirazRefusedWhenTheVaultIsFull)
{
    Fixture f(gui::EditorTab::Inventory);
    VqSaveSlot &s = f.slot();
    s.equipment[3] = EquipmentRecord::from_item_template(3, 148);
    s.inventory_items[0] = 256 + 3;
    for (int16_t &v : s.special_storage)
        v = 0x36;
    // A full copy of the slot, taken after the setup, so that the lists can be compared as wholes.
    const VqSaveSlot before = s;
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Click("🏛 Move to Diraz"));
    EXPECT_EQ(f.gui.app().status, "Destination is full");
    EXPECT_TRUE(f.gui.app().status_is_error);
    EXPECT_EQ(s.inventory_items, before.inventory_items);
    EXPECT_EQ(s.special_storage, before.special_storage);
}

// The picker's filter and search narrow the catalogue, and a click places the item in the selected
// bag position, here 4.
TEST(GuiCatalog, PickerFilterSearchAndPlacement)
{
    Fixture f(gui::EditorTab::Inventory);
    f.gui.app().selected_bag_index = 4;
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Click("弹 Ammo"));
    EXPECT_EQ(f.gui.app().catalog_filter, 2);
    // Checks one direction only: whatever is drawn under the Ammo filter has category 1 or 5. It
    // does not demand that every such item is drawn.
    for (int id = 0; id < 256; ++id) {
        const int c = static_cast<int>(editor::tables::item_metadata(id).category);
        if (f.gui.Find("catalog0#" + std::to_string(id))) {
            EXPECT_TRUE(c == 1 || c == 5) << "item " << id;
        }
    }
    ASSERT_TRUE(f.gui.Click("All"));
    // Typed in capitals to show that the search ignores case: the item is named "Saeki's Gun
    // (Loaded)". The filter was set back to All first, as it would hide a weapon.
    ASSERT_TRUE(f.gui.TypeInto("##catalog_search", "SAEKI", false));
    EXPECT_EQ(f.gui.app().catalog_search, "SAEKI");
    EXPECT_TRUE(f.gui.Find("catalog0#147")) << f.gui.Labels(); // "Saeki's Gun (Loaded)"
    EXPECT_FALSE(f.gui.Find("catalog0#148"));
    ASSERT_TRUE(f.gui.Click("catalog0#147"));
    // A weapon takes the first free record.
    EXPECT_EQ(f.slot().inventory_items[4], 256 + 0);
    EXPECT_EQ(f.slot().equipment[0].item_id, 147);
}

// Placing a weapon takes two writes, a new equipment record and the bag entry that points at it.
// When the core refuses, both must be undone, or an unused record would stay behind.
TEST(GuiCatalog, RefusedPlacementChangesNothing)
{
    Fixture f(gui::EditorTab::Inventory);
    f.UnreadableStacks();
    f.gui.app().selected_bag_index = 4;
    f.gui.app().catalog_search = "saeki";
    const VqSaveSlot before = f.slot();
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Click("catalog0#147"));
    EXPECT_TRUE(f.gui.app().status_is_error);
    EXPECT_EQ(f.gui.app().status, "Unsupported legacy stack record");
    EXPECT_EQ(f.slot().inventory_items, before.inventory_items);
    EXPECT_EQ(f.slot().equipment, before.equipment); // the record made for it goes too
}

// Record 0 is taken, so the new club goes into record 1 and the first vault position stores 256 +
// 1 = 257.
TEST(GuiDiraz, VaultStoresNewEquipmentInTheFirstFreeRecord)
{
    Fixture f(gui::EditorTab::Diraz);
    f.slot().equipment[0] = EquipmentRecord::from_item_template(0, 148);
    f.gui.Frame();
    EXPECT_EQ(f.gui.app().diraz_sub_tab, gui::DirazSubTab::EquipmentVault);
    EXPECT_FALSE(f.gui.Find("🗑 Clear"));       // empty position
    EXPECT_FALSE(f.gui.Find("new_equipment#1"));  // not equipment
    ASSERT_TRUE(f.gui.Click("new_equipment#63")); // Club 1
    EXPECT_EQ(f.slot().special_storage[0], 256 + 1);
    EXPECT_EQ(f.slot().equipment[1].item_id, 63);
    f.gui.Frame();
    // The vault's salts start at 2000, which keeps its widget ids apart from the bag's: 2000 *
    // 1000 + 1 = 2000001.
    EXPECT_TRUE(f.gui.Find("##model_2000001")); // salt 2000 + 0, record 1
    EXPECT_TRUE(f.gui.Find("🗑 Clear"));
}

// Two separate windows, one for each refusal: storing new equipment beside unreadable stacks, and
// moving an item into a full bag.
TEST(GuiDiraz, RefusedStoreAndMoveChangeNothing)
{
    Fixture f(gui::EditorTab::Diraz);
    f.UnreadableStacks();
    const VqSaveSlot before = f.slot();
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Click("new_equipment#63"));
    EXPECT_TRUE(f.gui.app().status_is_error);
    EXPECT_EQ(f.slot().special_storage, before.special_storage);
    EXPECT_EQ(f.slot().equipment, before.equipment);

    Fixture g(gui::EditorTab::Diraz);
    for (int16_t &v : g.slot().inventory_items)
        v = 0x36;
    // A different item from the one filling the bag, so there is no stack of its own kind for it
    // to join.
    g.slot().storage[0] = 0x37;
    g.gui.app().diraz_sub_tab = gui::DirazSubTab::RegularStorage;
    g.gui.Frame();
    const VqSaveSlot full = g.slot();
    ASSERT_TRUE(g.gui.Click("🎒 Move to Ezu's Bag"));
    EXPECT_TRUE(g.gui.app().status_is_error) << g.gui.app().status;
    EXPECT_EQ(g.slot().storage, full.storage);
    EXPECT_EQ(g.slot().inventory_items, full.inventory_items);
}

// The sort covers both of Diraz's lists whichever one is on view. The item in vault position 5
// moves to the front, and its old place becomes 0, which means empty.
TEST(GuiDiraz, SortFromTheRegularListSortsTheVaultToo)
{
    Fixture f(gui::EditorTab::Diraz);
    f.slot().special_storage[5] = 0x36;
    f.gui.app().diraz_sub_tab = gui::DirazSubTab::RegularStorage;
    f.gui.Frame();
    ASSERT_TRUE(f.gui.Click("⇅ Sort Diraz's Storage"));
    EXPECT_EQ(f.slot().special_storage[0], 0x36);
    EXPECT_EQ(f.slot().special_storage[5], 0);
}

} // namespace

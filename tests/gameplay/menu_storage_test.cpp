// The storage screen: its command rows and bag views by mode, transfers and
// their refusals, the storage-access item's visit, and the sort menus,
// driven through the menu frame with pad words.
#include "support/inventory_fixture.h"
#include "support/menu_support.h"

#include "game/gameplay/inventory/inventory_tab.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_picker.h"
#include "game/gameplay/menus/menu_screens.h"
#include "game/gameplay/menus/menu_storage.h"
#include "game/gameplay/menus/menu_widget.h"

#include <gtest/gtest.h>

#include <vector>

using namespace menutest;

namespace
{

constexpr int kAccessItem = 1, kTool = 63, kWeapon = 68, kArmor = 150, kPool = 19;

MenuWidgetNode *List(int id)
{
    return MenuWidget_FindList(id);
}

// Tests with several cases call SetUp and TearDown themselves around every case, and the framework
// calls both once more around the test. So SetUp may run twice without a TearDown between, and
// TearDown twice in a row; whatever is added to them must bear that.
class StorageScreen : public invtest::InventoryTest
{
  protected:
    void SetUp() override
    {
        invtest::InventoryTest::SetUp();
        ResetMenus();
        Menu_ResetStateFlags();
        SetWindow(MENU_MAIN_WINDOW_ID, {8, 8, 40, 160});
        SetGrid(MENU_MAIN_WINDOW_ID, {4, 4, 1, 9, 9, 24, 16, 0});
        SetWindow(MENU_BAG_ID, {20, 20, 200, 160});
        SetGrid(MENU_BAG_ID, {4, 4, 2, 10, 20, 90, 16, 0});
        SetWindow(2, {60, 60, 80, 50});
        SetGrid(2, {4, 4, 1, 3, 3, 70, 14, 0});
        SetWindow(MENU_STORAGE_COMMANDS_ID, {8, 8, 40, 100});
        SetGrid(MENU_STORAGE_COMMANDS_ID, {4, 4, 1, 5, 5, 24, 16, 0});
        for (int id : {int(MENU_STORAGE_BAG_ID), int(MENU_STORAGE_LIST_ID)}) {
            SetWindow(id, {56, 8, 120, 180});
            SetGrid(id, {4, 4, 1, 10, 20, 110, 16, 0});
        }
        for (int id : {int(MENU_SORT_BAG_ID), int(MENU_SORT_ORDER_ID), int(MENU_SORT_STAT_ID),
                       int(MENU_STORAGE_CHOICE_ID)}) {
            SetWindow(id, {60, 40, 100, 60});
            SetGrid(id, {4, 4, 1, 3, 3, 90, 16, 0});
        }
        // Replaces the three-row grid that the loop has just given this id, because the choice has
        // two rows.
        SetGrid(MENU_STORAGE_CHOICE_ID, {4, 4, 1, 2, 2, 90, 16, 0});
        Menu_ClampRange(511);
        // A field item of use code 2: the storage choice.
        Inv_LookupData(kAccessItem)[ITEM_FLAGS] |= ITEM_FLAG_FIELD;
        Inv_LookupData(kAccessItem)[14] = 2;
        for (int i = 0; i < 20; ++i)
            SetBag(i, 0);
        g_MenuEquipSwapSource = g_MenuEquipSwapSkipRestore = 0;
        g_MenuEquipSwapItem = 0;
    }
    void TearDown() override
    {
        ResetMenus();
        Menu_ResetStateFlags();
        g_MenuEquipSwapSource = g_MenuEquipSwapSkipRestore = 0;
        invtest::InventoryTest::TearDown();
    }
    /// The storage screen as a field script opens it.
    static void OpenByScript(int special)
    {
        // The screen gets its argument by pointer, as a script word: 0 opens the ordinary storage,
        // 1 the special one.
        const uint32_t arg = uint32_t(special);
        Menu_OpenEquipScreen(&arg);
        Frame(0);
    }
    /// The bag slots of the bag view's rows.
    static std::vector<int> BagView()
    {
        // The view leaves out items that its storage doesn't take, so a row number is not a bag
        // slot. This lists the slot behind every row. The bag view must be open, as its list node
        // is read.
        std::vector<int> slots;
        for (int r = 0; r < List(MENU_STORAGE_BAG_ID)->list.total_rows; ++r)
            slots.push_back(Inv_GetDirazListItemByIndex(r));
        return slots;
    }
    static int LiveWindows(int id)
    {
        int n = 0;
        // Counts the nodes instead of finding one, because a reopened screen that left its old
        // window behind would still be found.
        for (const MenuWidgetNode *w = g_MenuWidgetActiveListHead; w; w = w->next)
            n += w->kind == MENU_WIDGET_WINDOW && w->id == id;
        return n;
    }
    static int Stored(int special, int entry)
    {
        return Inv_ListGet(special ? Inv_SpecialStorage() : Inv_Storage(), entry);
    }
    static void Mark(MenuWidgetNode *list)
    {
        // Sets the mark in the node instead of pressing a button for it. A marked column of -1
        // means that there is no mark.
        list->list.marked_column = list->list.cursor_column;
        list->list.marked_row = list->list.cursor_row;
    }
    // `head` is taken by value and extended: Range(4, 19, {1, 2}) gives 1, 2 and then 4 to 19, 18
    // slots in all.
    static std::vector<int> Range(int from, int to, std::vector<int> head)
    {
        for (int i = from; i <= to; ++i)
            head.push_back(i);
        return head;
    }
    /// The bag screen over the main menu, the cursor on `cell`.
    static void OpenBag(int cell)
    {
        Menu_CreateInventoryTabView();
        Menu_CloseBonusPointAllocationView();
        Menu_CreateEquipScreen(List(MENU_MAIN_WINDOW_ID));
        // The bag grid has two columns, so the lowest bit of the cell is its column and the rest
        // its row: cell 2 is column 0, row 1.
        MenuWidget_ClampCursor(List(MENU_BAG_ID), cell & 1, cell >> 1);
        Frame(0);
    }
    Buffers buffers_;
};

TEST_F(StorageScreen, CommandRowsAndBagViewsFollowTheMode)
{
    struct Case {
        const char *name;
        int special;
        int rows;
        // Slots in row order. The ordinary storage shows the tool and the usable item, the special
        // one the weapon and the armor. The empty slots appear in both views, behind the items
        // here because they come later in the bag.
        std::vector<int> view; // bag slots of the bag view
        int storage_rows;
    };
    // Bag: 0 the equipped weapon, 1 a tool, 2 a usable item, 3 an armor;
    // 4-19 empty.
    const Case cases[] = {
        {"storage: kinds 10 and 12-15", 0, 3, Range(4, 19, {1, 2}), 100},
        {"special storage: kinds 1-9 and 19-21", 1, 5, Range(4, 19, {0, 3}), 80},
    };
    for (const Case &c : cases) {
        SetUp();
        for (int id : {kWeapon, kTool, kAccessItem, kArmor})
            ASSERT_EQ(Inv_AddItem(id), 0) << c.name;
        Inv_SetWeaponSlot(0);
        OpenByScript(c.special);
        // The mode is the storage's number plus one, 1 or 2, which leaves 0 to mean that no
        // storage screen is open.
        EXPECT_EQ(g_MenuEquipMode, c.special + 1) << c.name;
        ASSERT_NE(List(MENU_STORAGE_COMMANDS_ID), nullptr) << c.name;
        EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_STORAGE_COMMANDS_ID)) << c.name;
        EXPECT_EQ(List(MENU_STORAGE_COMMANDS_ID)->list.total_rows, c.rows) << c.name;
        EXPECT_EQ(BagView(), c.view) << c.name;
        EXPECT_EQ(List(MENU_STORAGE_LIST_ID)->list.total_rows, c.storage_rows) << c.name;
        EXPECT_EQ(List(MENU_STORAGE_BAG_ID)->list.cursor_column, -1) << c.name << ": no cursor";
        Menu_ReopenEquipScreen(); // as the stat-item picker does
        EXPECT_EQ(LiveWindows(MENU_STORAGE_BAG_ID), 1) << c.name << ": reopened";
        EXPECT_EQ(LiveWindows(MENU_STORAGE_LIST_ID), 1) << c.name << ": reopened";
        EXPECT_EQ(BagView(), c.view) << c.name << ": reopened";
        Frame(0);

        // The last row leaves: the script's menu ends as cancelled.
        for (int i = 0; i < c.rows - 1; ++i)
            Press({kPadDown});
        EXPECT_EQ(Press({kPadConfirm}), -1) << c.name;
        EXPECT_EQ(g_MenuEquipMode, 0) << c.name;
        EXPECT_FALSE(Inv_IsActiveListOverrideSelected()) << c.name;
        TearDown();
    }
}

TEST_F(StorageScreen, TransfersRefuseWhatMayNotMove)
{
    struct Case {
        const char *name;
        int special;
        // A view row, not a slot. With the special storage the view is slots 0, 2, 3 and on: row 1
        // is the armor in slot 2, and row 2 the empty slot 3, against which the stored ammunition
        // is tried. With the ordinary storage row 0 is the tool in slot 1.
        int view_row; // the bag view's row, marked first
        int stored;   // what storage entry 0 holds
        bool moved;
    };
    // Bag: 0 the equipped weapon, 1 a tool, 2 an armor; the rest empty.
    const Case cases[] = {
        {"a tool goes into the storage", 0, 0, 0, true},
        {"the equipped weapon stays in the bag", 1, 0, 0, false},
        {"a spare armor goes into the special storage", 1, 1, 0, true},
        {"stored ammunition stays stored", 1, 2, kPool, false},
    };
    for (const Case &c : cases) {
        SetUp();
        for (int id : {kWeapon, kTool, kArmor})
            ASSERT_EQ(Inv_AddItem(id), 0) << c.name;
        Inv_SetWeaponSlot(0);
        Inv_ListSet(c.special ? Inv_SpecialStorage() : Inv_Storage(), 0, c.stored);
        OpenByScript(c.special);
        Press({kPadConfirm}); // the transfer row
        MenuWidgetNode *bag = List(MENU_STORAGE_BAG_ID);
        ASSERT_EQ(MenuWidget_GetCurrentNode(), bag) << c.name;
        EXPECT_EQ(bag->list.cursor_column, 0) << c.name;
        for (int i = 0; i < c.view_row; ++i)
            Press({kPadDown});
        const int slot = Inv_GetDirazListItemByIndex(c.view_row);
        // Read before the transfer, because a transfer swaps the two places: the item goes to
        // entry 0 and the entry's old content into the slot. In the cases that move, that content
        // is 0 and empties the slot.
        const int item = Bag(slot);
        // The mark stays on its row while the cursor goes back up to row 0, so that Right leads to
        // storage entry 0, the one the case has set.
        Mark(bag);
        for (int i = 0; i < c.view_row; ++i)
            Press({kPadUp});
        Press({kPadRight, kPadConfirm});
        EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_STORAGE_LIST_ID)) << c.name;
        EXPECT_EQ(Stored(c.special, 0), c.moved ? item : c.stored) << c.name;
        EXPECT_EQ(Bag(slot), c.moved ? c.stored : item) << c.name;
        EXPECT_EQ(bag->list.marked_column, c.moved ? -1 : 0)
            << c.name << ": a refusal keeps the mark";
        EXPECT_EQ(g_MenuEquipMode, c.special + 1) << c.name << ": a script's visit goes on";
        TearDown();
    }
}

TEST_F(StorageScreen, TheAccessItemIsUsedUpOnlyByATransfer)
{
    struct Case {
        const char *name;
        int leave;       // 0: a transfer; 1: the leave row; 2: cancel
        bool bag_move;   // a tool moved into the access item's slot first
        // In the last case the tool moves from slot 1 into slot 2, where the access item was. Slot
        // 0 holds the weapon, so the freed slot 1 is then the first free one.
        int access_slot; // where the access item ends, -1 gone
    };
    // Bag: 0 the weapon, 1 a tool, 2 the access item (cell 2: row 1, column 0).
    const Case cases[] = {
        {"a transfer ends the visit and uses the item up", 0, false, -1},
        {"the leave row puts it back", 1, false, 2},
        {"cancel puts it back", 2, false, 2},
        {"its slot filled meanwhile: the first free slot", 1, true, 1},
    };
    for (const Case &c : cases) {
        SetUp();
        for (int id : {kWeapon, kTool, kAccessItem})
            ASSERT_EQ(Inv_AddItem(id), 0) << c.name;
        OpenBag(2);
        Press({kPadConfirm, kPadConfirm}); // the submenu, then its use row
        ASSERT_NE(List(MENU_STORAGE_CHOICE_ID), nullptr) << c.name;
        Press({kPadConfirm}); // the storage
        Frame(0);             // the new screen waits for the buttons' release
        EXPECT_EQ(g_MenuEquipMode, 1) << c.name;
        // The source is kept as the cell plus one, 2 + 1 = 3, so that 0 can say that no item is
        // out, as the checks at the end expect.
        EXPECT_EQ(g_MenuEquipSwapSource, 3) << c.name << ": cell 2, scroll row 0";
        EXPECT_EQ(Bag(2), 0) << c.name << ": out of the bag during the visit";
        EXPECT_EQ(List(MENU_BAG_ID), nullptr) << c.name;

        Press({kPadConfirm}); // the transfer row; bag view: slot 1, then the empty slots
        // The cursor is on row 0 of the bag view, which is slot 1 with the tool. Once it is
        // marked, the next confirm moves it, into the storage or into another bag slot.
        if (c.leave == 0 || c.bag_move) Mark(List(MENU_STORAGE_BAG_ID));
        if (c.bag_move) {
            Press({kPadDown, kPadConfirm}); // the tool into slot 2
            ASSERT_EQ(Bag(2), kTool) << c.name;
            EXPECT_EQ(g_MenuEquipMode, 1) << c.name << ": a move inside the bag goes on";
        }
        if (c.leave == 0) {
            Press({kPadRight, kPadConfirm});
            EXPECT_EQ(Stored(0, 0), kTool) << c.name;
        } else {
            // This cancel only leaves the bag view for the command list. The visit itself ends
            // with the leave row, the third of three, or with a second cancel.
            Press({kPadCancel}); // back to the command list
            ASSERT_EQ(MenuWidget_GetCurrentNode(), List(MENU_STORAGE_COMMANDS_ID)) << c.name;
            if (c.leave == 1)
                Press({kPadDown, kPadDown, kPadConfirm});
            else
                Press({kPadCancel});
        }
        EXPECT_EQ(g_MenuEquipMode, 0) << c.name;
        EXPECT_EQ(List(MENU_STORAGE_COMMANDS_ID), nullptr) << c.name;
        ASSERT_NE(List(MENU_BAG_ID), nullptr) << c.name << ": back on the bag";
        EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_BAG_ID)) << c.name;
        // The cursor returns to cell 2 whether or not the item is there again: it may be used up,
        // or have gone to slot 1.
        EXPECT_EQ(MenuWidget_GridCellIndex(List(MENU_BAG_ID)), 2) << c.name << ": cursor back";
        EXPECT_EQ(Inv_CountByValue(kAccessItem), c.access_slot >= 0 ? 1 : 0) << c.name;
        if (c.access_slot >= 0) {
            EXPECT_EQ(Bag(c.access_slot), kAccessItem) << c.name;
        }
        EXPECT_EQ(g_MenuEquipSwapSource, 0) << c.name;
        EXPECT_EQ(g_MenuEquipSwapSkipRestore, 0) << c.name;
        TearDown();
    }
}

TEST_F(StorageScreen, SortingFromTheMainMenuEndsOnTheBag)
{
    struct Case {
        const char *name;
        // The first confirm picks a row of the sort menu: row 0 the weapons, row 1 the armor, row
        // 2 the groups. The second one picks in the list that opens, so the weapon case takes the
        // second stat and the other two sorts the first row.
        std::vector<uint32_t> pads; // after the sort row's confirm
        bool sorted;
    };
    const Case cases[] = {
        {"group order", {kPadDown, kPadDown, kPadConfirm, kPadConfirm}, true},
        {"weapon stat", {kPadConfirm, kPadDown, kPadConfirm}, true},
        {"armor stat", {kPadDown, kPadConfirm, kPadConfirm}, true},
        {"cancel", {kPadCancel}, false},
    };
    for (const Case &c : cases) {
        SetUp();
        // An empty slot first: every sort packs the items to the front.
        SetBag(1, kTool);
        // Slots 1 and 3 are now filled, 0 and 2 empty. A sort must leave 0 and 1 filled and 2
        // empty; after a cancel slot 0 must still be empty.
        SetBag(3, kAccessItem);
        Menu_CreateInventoryTabView();
        Frame(0);
        for (int i = 0; i < 5; ++i) // row function 6 is cell 5 in the field
            Press({kPadDown});
        Press({kPadConfirm});
        ASSERT_EQ(MenuWidget_GetCurrentNode(), List(MENU_SORT_BAG_ID)) << c.name;
        for (uint32_t pad : c.pads)
            Press({pad});
        for (int id : {int(MENU_SORT_BAG_ID), int(MENU_SORT_ORDER_ID), int(MENU_SORT_STAT_ID)})
            EXPECT_EQ(List(id), nullptr) << c.name << ": sort list " << id;
        if (c.sorted) {
            ASSERT_NE(List(MENU_BAG_ID), nullptr) << c.name;
            EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_BAG_ID)) << c.name;
            // Checks the packing and not the order, so one line serves all three sorts.
            EXPECT_EQ(Bag(0) != 0 && Bag(1) != 0 && Bag(2) == 0, true) << c.name;
        } else {
            EXPECT_EQ(List(MENU_BAG_ID), nullptr) << c.name;
            EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_MAIN_WINDOW_ID)) << c.name;
            EXPECT_NE(MenuWidget_FindWindow(MENU_STATUS_PANEL_ID), nullptr) << c.name;
            EXPECT_EQ(Bag(0), 0) << c.name << ": nothing sorted";
        }
        TearDown();
    }
}

TEST_F(StorageScreen, TheStorageSortReturnsToTheCommandList)
{
    struct Case {
        const char *name;
        int special;
        // In the ordinary storage one confirm on an order is enough. In the special storage it
        // opens the list of stats, which needs a second confirm.
        std::vector<uint32_t> pads; // after the sort row's confirm
    };
    const Case cases[] = {
        {"storage: items first", 0, {kPadConfirm}},
        {"special storage: by a weapon stat", 1, {kPadConfirm, kPadConfirm}},
    };
    for (const Case &c : cases) {
        SetUp();
        uint8_t *storage = c.special ? Inv_SpecialStorage() : Inv_Storage();
        // Entry 2 is filled with nothing put before it, so the sort has to bring the item to entry
        // 0 for the last check to pass.
        Inv_ListSet(storage, 2, c.special ? kArmor : kTool);
        OpenByScript(c.special);
        Press({kPadDown, kPadConfirm});
        ASSERT_EQ(MenuWidget_GetCurrentNode(), List(MENU_SORT_ORDER_ID)) << c.name;
        EXPECT_EQ(g_MenuInventoryViewMode, c.special + 1) << c.name;
        // The bag window is hidden, not closed, while the sort menu is up, so the same window can
        // be shown again afterwards. Both checks read through the found node and need it to exist.
        EXPECT_EQ(MenuWidget_FindWindow(MENU_STORAGE_BAG_ID)->window.hidden, 1) << c.name;
        for (uint32_t pad : c.pads)
            Press({pad});
        EXPECT_EQ(List(MENU_SORT_ORDER_ID), nullptr) << c.name;
        EXPECT_EQ(List(MENU_SORT_STAT_ID), nullptr) << c.name;
        EXPECT_EQ(MenuWidget_FindWindow(MENU_STORAGE_BAG_ID)->window.hidden, 0) << c.name;
        EXPECT_EQ(MenuWidget_GetCurrentNode(), List(MENU_STORAGE_COMMANDS_ID)) << c.name;
        EXPECT_NE(Inv_ListGet(storage, 0), 0) << c.name << ": packed to the front";
        TearDown();
    }
}

} // namespace

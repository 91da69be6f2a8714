// The tool workshop, driven through the menu frame with pad words: the
// source picked in the picker, the target in the candidate list, the mod in
// the mod view, then the tool and the question.
#include "support/inventory_fixture.h"
#include "support/menu_support.h"

#include "game/gameplay/inventory/equipment_mods.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_picker.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/menu_workshop.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using namespace menutest;

namespace
{

using Bytes = std::vector<uint8_t>;
// Item ids as they stand in a bag slot. The plain item serves to fill up the bag.
constexpr int kToolA = 63, kToolB = 64, kPlain = 1;

// Drives the workshop the way a player does, on top of the inventory fixture. A test fills records
// and bag slots with Put and SetBag, calls Open with the tool counts, and then presses pads. It
// judges the result by which windows exist and by the bag, the records and the counts.
class Workshop : public invtest::InventoryTest
{
  protected:
    void SetUp() override
    {
        invtest::InventoryTest::SetUp();
        ResetMenus();
        // These are windows that the flow can open. A node is built from its descriptor, so a new
        // step in the workshop needs its window and list set up here as well.
        const int windows[] = {
            MENU_PICKER_ID,           MENU_PICKER_SLOTS_ID,         MENU_PICKER_PANEL_ID,
            MENU_TOOL_COUNTS_ID,      MENU_EQUIP_CURRENT_ID,        MENU_EQUIP_MODS_ID,
            MENU_EQUIP_CANDIDATES_ID, MENU_EQUIP_CANDIDATE_MODS_ID, MENU_TOOL_TARGET_ID,
            MENU_TOOL_CHOICE_ID,      MENU_TOOL_QUESTION_ID,        MENU_TOOL_NOTICE_ID};
        for (int id : windows)
            SetWindow(id, {10, 10, 120, 100});
        SetGrid(MENU_PICKER_ID, {4, 4, 1, 8, 8, 100, 16, 0});
        // Mod lists hand on Up at their top row, and the one-row item lists below hand on Down.
        // Together they let the cursor pass between an item and its mods.
        for (int id : {int(MENU_PICKER_SLOTS_ID), int(MENU_EQUIP_MODS_ID),
                       int(MENU_EQUIP_CANDIDATE_MODS_ID)})
            SetGrid(id, {4, 4, 1, 4, 4, 20, 16, MENU_LIST_PASS_UP});
        SetGrid(MENU_EQUIP_CURRENT_ID, {4, 4, 1, 1, 1, 100, 16, MENU_LIST_PASS_DOWN});
        SetGrid(MENU_EQUIP_NEIGHBOUR_ID, {4, 4, 1, 1, 1, 100, 16, MENU_LIST_PASS_DOWN});
        SetGrid(MENU_TOOL_TARGET_ROW_ID, {4, 4, 1, 1, 1, 100, 16, MENU_LIST_PASS_DOWN});
        SetGrid(MENU_EQUIP_CANDIDATES_ID, {4, 4, 1, 8, 8, 100, 16, 0});
        SetGrid(MENU_TOOL_TARGET_MODS_ID, {4, 4, 1, 4, 4, 20, 16, MENU_LIST_PASS_UP});
        SetGrid(MENU_TOOL_CHOICE_ID, {4, 20, 1, 2, 2, 100, 16, 0});
        // Two columns, so yes and no stand side by side and Right moves to no. The tool choice
        // above has one column, where Down moves from type A to type B.
        SetGrid(MENU_TOOL_QUESTION_ID, {4, 60, 2, 1, 2, 40, 16, 0});
        SetGrid(MENU_TOOL_NOTICE_ID, {4, 40, 1, 1, 1, 40, 16, 0});
        g_MenuEquipMode = 0;
        Menu_SetBattleEquipMode(0);
    }
    void TearDown() override
    {
        // Open sets this lock, so it is released here before the next test runs.
        g_MenuLayoutLocked = 0;
        ResetMenus();
        invtest::InventoryTest::TearDown();
    }
    /// Record r := an item of `kind` with the mod slots `mods`, in bag slot
    /// `slot`.
    static void Put(int slot, int r, uint8_t kind, const Bytes &mods)
    {
        uint8_t *d = Inv_RecordData(r);
        // Cleared first, so that no mods or stats of an earlier case remain in the record.
        std::memset(d, 0, INV_RECORD_BYTES);
        d[ITEM_ICON] = 1;
        d[ITEM_TAIL_CAPACITY] = 11;
        d[ITEM_BASE_ID] = kind == 9 ? 150 : 68;
        d[ITEM_KIND] = kind;
        d[ITEM_BONUS_STATS] = 5;
        d[ITEM_TAIL_COUNT] = uint8_t(mods.size());
        // The length is not checked, so callers must keep the mods within the record's tail. The
        // tests here pass one or two bytes.
        std::memcpy(d + ITEM_TAIL_DATA, mods.data(), mods.size());
        // The slot holds the record number on top of ITEM_ID_RECORD. A bag slot equal to
        // ITEM_ID_RECORD therefore means record 0.
        SetBag(slot, ITEM_ID_RECORD + r);
    }
    static Bytes Mods(int r)
    {
        const uint8_t *d = Inv_RecordData(r);
        return {d + ITEM_TAIL_DATA, d + ITEM_TAIL_DATA + d[ITEM_TAIL_COUNT]};
    }
    static Bytes Record(int r) { return {Inv_RecordData(r), Inv_RecordData(r) + INV_RECORD_BYTES}; }
    /// Opens the workshop as main-menu row 7 does, with these tool counts.
    static void Open(std::array<int32_t, 4> counts)
    {
        g_MenuLayoutLocked = 1;
        Inv_SelectBag();
        // The four counts go to the start of g_StatBaseTable. Entry 0 counts the type A tools in
        // the bag and entry 1 the type B tools, and the tests read them back there.
        std::copy(counts.begin(), counts.end(), g_StatBaseTable);
        Menu_StepInventoryRoot(830, MENU_PICK_NONE, -1);
        Frame(0);
    }
    /// Picker row 0 (the source), target row 0, then the source's mod 0:
    /// the mod view asks.
    static void ChooseSourceMod()
    {
        Press({kPadConfirm});
        // A failed ASSERT leaves this helper but not the test that called it, so callers check
        // Asking or the windows again afterwards.
        ASSERT_NE(MenuWidget_FindList(MENU_EQUIP_CANDIDATES_ID), nullptr);
        Press({kPadConfirm});
        ASSERT_NE(MenuWidget_FindWindow(MENU_TOOL_TARGET_ID), nullptr);
        // Down leaves the source's single item row for its mod list, and Confirm takes the first
        // mod.
        Press({kPadDown, kPadConfirm});
    }
    static bool Asking() { return MenuWidget_FindWindow(MENU_TOOL_QUESTION_ID) != nullptr; }
    Buffers buffers_;
};

TEST_F(Workshop, AMoveUsesItsToolAndTypeADestroysTheSource)
{
    struct Case {
        const char *name;
        std::array<int32_t, 4> counts;
        int choice;             // the tool choice's row, -1 when it is skipped
        bool source_kept;       // type B
        int32_t count_after[2]; // bag type A, bag type B
        int tool_a_left, tool_b_left;
    };
    // The choice appears when both types have a count. A count of 1 drops to 0 and its tool leaves
    // the bag, while 999 stays and keeps its tool. With {1, 1} and type B chosen, the counts end
    // as {1, 0}, tool B is gone, and the source stays with its mod removed.
    const Case cases[] = {
        {"one type A tool: no choice", {1, 0, 0, 0}, -1, false, {0, 0}, 0, kToolB},
        {"one type B tool: no choice", {0, 1, 0, 0}, -1, true, {0, 0}, kToolA, 0},
        {"unlimited type A stays 999", {999, 0, 0, 0}, -1, false, {999, 0}, kToolA, kToolB},
        {"both types: type B chosen", {1, 1, 0, 0}, 1, true, {1, 0}, kToolA, 0},
        {"both types: type A chosen", {1, 1, 0, 0}, 0, false, {0, 1}, 0, kToolB},
    };
    for (const Case &c : cases) {
        ResetMenus();
        // Earlier cases leave items and used-up slots behind, so the bag is emptied before it is
        // filled.
        for (int i = 0; i < 20; ++i)
            SetBag(i, 0);
        Put(0, 0, 1, {0x21, 0x00});
        Put(1, 1, 1, {0x00, 0x00});
        // Both tools lie in the bag in every case, whatever the counts. This shows that the tool
        // not used stays where it is.
        SetBag(2, kToolA);
        SetBag(3, kToolB);
        Open(c.counts);
        ChooseSourceMod();
        if (c.choice >= 0) {
            ASSERT_NE(MenuWidget_FindList(MENU_TOOL_CHOICE_ID), nullptr) << c.name;
            EXPECT_FALSE(Asking()) << c.name;
            if (c.choice) Press({kPadDown});
            Press({kPadConfirm});
        } else {
            EXPECT_EQ(MenuWidget_FindWindow(MENU_TOOL_CHOICE_ID), nullptr) << c.name;
        }
        ASSERT_TRUE(Asking()) << c.name;
        // The question opens with the cursor on yes, so a plain Confirm carries out the move.
        Press({kPadConfirm});
        EXPECT_FALSE(Asking()) << c.name;
        EXPECT_EQ(Mods(1), (Bytes{0x21, 0x00})) << c.name;
        if (c.source_kept) {
            EXPECT_EQ(Bag(0), ITEM_ID_RECORD) << c.name;
            EXPECT_EQ(Mods(0), (Bytes{0x00, 0x00})) << c.name;
        } else {
            EXPECT_EQ(Bag(0), 0) << c.name << ": the source is used up";
        }
        EXPECT_EQ(g_StatBaseTable[0], c.count_after[0]) << c.name;
        EXPECT_EQ(g_StatBaseTable[1], c.count_after[1]) << c.name;
        EXPECT_EQ(Bag(2), c.tool_a_left) << c.name;
        EXPECT_EQ(Bag(3), c.tool_b_left) << c.name;
        // Back in the picker with the target under the cursor.
        EXPECT_NE(MenuWidget_FindWindow(MENU_PICKER_ID), nullptr) << c.name;
        EXPECT_EQ(MenuWidget_FindWindow(MENU_EQUIP_CURRENT_ID), nullptr) << c.name;
    }
}

TEST_F(Workshop, NoAnswerOrACancelChangesNothing)
{
    struct Case {
        const char *name;
        std::vector<uint32_t> pads; // after the question opened
    };
    // After no, the question closes but the mod view stays open, so one more Cancel is needed to
    // get back to the picker. The second case closes the two with a Cancel each.
    const Case cases[] = {
        {"no", {kPadRight, kPadConfirm, kPadCancel}},
        {"cancel the question, then the mod view", {kPadCancel, kPadCancel}},
    };
    for (const Case &c : cases) {
        ResetMenus();
        Put(0, 0, 1, {0x21, 0x00});
        Put(1, 1, 1, {0x00, 0x00});
        SetBag(2, kToolA);
        // Whole copies taken before the workshop opens, so a change to any byte of either record
        // shows up.
        const Bytes source = Record(0), target = Record(1);
        Open({1, 0, 0, 0});
        ChooseSourceMod();
        ASSERT_TRUE(Asking()) << c.name;
        // Whatever the preview touched goes back on leaving the mod view.
        Inv_RecordData(1)[ITEM_BONUS_STATS] = 77;
        for (uint32_t pad : c.pads)
            Press({pad});
        EXPECT_EQ(MenuWidget_FindWindow(MENU_TOOL_TARGET_ID), nullptr) << c.name;
        EXPECT_NE(MenuWidget_FindWindow(MENU_PICKER_ID), nullptr) << c.name;
        EXPECT_EQ(Record(0), source) << c.name;
        EXPECT_EQ(Record(1), target) << c.name;
        EXPECT_EQ(g_StatBaseTable[0], 1) << c.name;
        EXPECT_EQ(Bag(2), kToolA) << c.name;
    }
}

TEST_F(Workshop, TheEquippedArmorsBagSlotModIsRefusedWithAFullBag)
{
    // With the group in the upper three bits and the code in the lower five, 5 * 32 + 9 is 169, or
    // 0xA9.
    Put(0, 0, 9, {0xA9, 0x00}); // group 5, code 9: two bag slots
    Put(1, 1, 9, {0x00, 0x00});
    // Slots 0 and 1 hold the two armors and the loop fills 2 to 19, so no slot is free. Taking the
    // mod from the worn armor would cost bag slots that are in use.
    for (int i = 2; i < 20; ++i)
        SetBag(i, kPlain);
    Inv_SetArmorSlot(0);
    const Bytes source = Record(0), target = Record(1);
    Open({1, 1, 0, 0});
    ChooseSourceMod();
    // Both tool types are available, yet neither the choice nor the question opens. The refusal
    // comes first and shows the notice instead.
    EXPECT_FALSE(Asking());
    EXPECT_EQ(MenuWidget_FindWindow(MENU_TOOL_CHOICE_ID), nullptr);
    ASSERT_NE(MenuWidget_FindWindow(MENU_TOOL_NOTICE_ID), nullptr);
    EXPECT_EQ(g_MenuItemListHeaderGlyph, 55 + 9 - 1);
    Press({kPadConfirm});
    EXPECT_EQ(MenuWidget_FindWindow(MENU_TOOL_NOTICE_ID), nullptr);
    EXPECT_EQ(Record(0), source);
    EXPECT_EQ(Record(1), target);
    EXPECT_EQ(Inv_GetArmorSlot(), 0);
}

TEST_F(Workshop, ASourceWithoutTargetOrToolsIsRefused)
{
    struct Case {
        const char *name;
        std::array<int32_t, 4> counts;
        bool second_item;
    };
    // Each case lacks one thing: the first has a possible target but no tool, the second a tool
    // but no target. In both, Confirm on the source leaves the picker open.
    const Case cases[] = {
        {"no tools", {0, 0, 0, 0}, true},
        {"no second item of the group", {1, 0, 0, 0}, false},
    };
    for (const Case &c : cases) {
        ResetMenus();
        for (int i = 0; i < 20; ++i)
            SetBag(i, 0);
        Put(0, 0, 1, {0x21, 0x00});
        if (c.second_item) Put(1, 1, 1, {0x00});
        Open(c.counts);
        Press({kPadConfirm});
        EXPECT_NE(MenuWidget_FindWindow(MENU_PICKER_ID), nullptr) << c.name;
        EXPECT_EQ(MenuWidget_FindList(MENU_EQUIP_CANDIDATES_ID), nullptr) << c.name;
    }
}

} // namespace

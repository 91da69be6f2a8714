// Using an item from the item menu, and the marking of what shares a pool.
#include "support/inventory_fixture.h"

#include "game/gameplay/inventory/ammo.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_picker.h"
#include "game/gameplay/menus/menu_storage.h"
#include "game/gameplay/menus/menu_widget.h"
#include "call_log.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The battle mode is a global of the menu that one test switches on. Resetting it in TearDown
// works even if that test stops at a failed assertion.
class ItemUse : public invtest::InventoryTest
{
  protected:
    void TearDown() override
    {
        Menu_SetBattleEquipMode(0);
        invtest::InventoryTest::TearDown();
    }
};

TEST_F(ItemUse, MarkingWhatSharesAPool)
{
    struct Case {
        const char *name;
        bool special_view;
        int slot, marked;
        std::vector<int> bag_bits;
    };
    // Bag: 0 pool item 512, 1 pool item 513, 2 a kind-1 weapon, 3 a kind-6
    // weapon, 4 a kind-8 weapon. The special storage view shows 516 at 0.
    const Case cases[] = {
        {"kind 6: pool item 513", false, 3, 1, {1}},
        {"kind 6 with the special view: 513 and 516", true, 3, 2, {1}},
        {"pool item 512: the kind-1 weapon", false, 0, 1, {2}},
        {"pool item 513 with the special view: 516 and the kind-6 weapon", true, 1, 2, {3}},
        {"kind 8: nothing", false, 4, 0, {}},
    };
    for (const Case &c : cases) {
        // Each case rebuilds the bag, because the slot numbers in the table depend on it: the pool
        // items are put in slots 0 and 1, and the three weapons added next take the first free
        // slots, 2 to 4.
        Inv_ResetActiveList();
        for (int i = 0; i < 20; ++i)
            SetBag(i, 0);
        SetBag(0, 512);
        SetBag(1, 513);
        ASSERT_EQ(Inv_AddItem(68), 0);
        ASSERT_EQ(Inv_AddItem(70), 0);
        ASSERT_EQ(Inv_AddItem(71), 0);
        if (c.special_view) Inv_StepScrollDisplay2(1);
        Inv_SelectBag();
        // The result counts marks in the bag and in the special storage view together, while the
        // bits read below are the bag's. Kind 6 with the special view thus gives 2 marks but a
        // single bag bit.
        EXPECT_EQ(Inv_BuildCompatibleWeaponBitset(c.slot), c.marked) << c.name;
        // Looking through storage must not leave it selected in place of the bag, whose bits are
        // read next.
        EXPECT_FALSE(Inv_IsActiveListOverrideSelected()) << c.name;
        std::vector<int> bits;
        for (int i = 0; i < 20; ++i)
            if (Inv_TestSelectionBit(i)) bits.push_back(i);
        EXPECT_EQ(bits, c.bag_bits) << c.name;
    }
}

TEST_F(ItemUse, UseOutsideBattleFollowsTheUseCode)
{
    struct Case {
        const char *name;
        int use;
        std::string call;
        bool removed;
        int picker_side; // the picker opened for the item: 1 weapons, 0 armor; -1 none
    };
    const Case cases[] = {
        {"1 takes effect", 1, "", true, -1},   {"2 opens the storage choice", 2, "", false, -1},
        {"5 picks a weapon", 5, "", false, 1}, {"13 picks an armor", 13, "", false, 0},
        {"3 does nothing", 3, "", false, -1},
    };
    for (const Case &c : cases) {
        MenuWidget_InitPool();
        // Slot and actor get values that no case expects as a result, so a slot of 3 or an active
        // player record can only come from the call under test.
        g_MenuSourceItemSlot = -1;
        // Byte 14 of the item data is the use code. It is changed in the base item, so the one
        // item 2 serves for every case.
        Inv_LookupData(2)[14] = uint8_t(c.use);
        SetBag(3, 2);
        CallLog_Reset();
        g_ActiveActor = nullptr;
        Inv_BuildEquipSlotDisplay(3);
        // An item used outside battle makes the player's record the active one.
        EXPECT_EQ(g_ActiveActor == &g_EzuBattleState, c.use == 1) << c.name;
        const std::string calls = CallLog_Take();
        if (c.call.empty())
            EXPECT_EQ(calls, "") << c.name;
        else
            EXPECT_NE(calls.find(c.call), std::string::npos) << c.name << ": " << calls;
        // Only an item that takes effect at once leaves the bag here. With the storage choice or a
        // picker open the player has yet to decide, so the item stays.
        EXPECT_EQ(Bag(3), c.removed ? 0 : 2) << c.name;
        const bool picker =
            MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, MENU_PICKER_ID) != nullptr;
        EXPECT_EQ(picker, c.picker_side >= 0) << c.name;
        if (picker) {
            EXPECT_EQ(g_MenuSourceItemSlot, 3) << c.name;
            EXPECT_EQ(g_InvItemUsableFlag, c.picker_side) << c.name;
        }
        EXPECT_EQ(MenuWidget_FindWindow(MENU_STORAGE_CHOICE_ID) != nullptr, c.use == 2) << c.name;
    }
    // Drops the windows that the last cases may have left in the pool.
    MenuWidget_InitPool();
}

TEST_F(ItemUse, UseInBattleQueuesTheItem)
{
    Menu_SetBattleEquipMode(1);
    // Empties the command stack, so the queued item must be its first and only entry.
    BattleCmd_InitTableCursor();
    SetBag(4, 2);
    Inv_BuildEquipSlotDisplay(4);
    ASSERT_EQ(g_BattleCmdStackTop - g_BattleCmdStack, 1);
    EXPECT_EQ(g_BattleCmdStack[0].kind, BATTLE_CMD_ITEM);
    // The command keeps the item id and then the bag slot it came from.
    EXPECT_EQ(g_BattleCmdStack[0].values[0], 2);
    EXPECT_EQ(g_BattleCmdStack[0].values[1], 4);
    EXPECT_EQ(g_MenuCommandResult, 5) << "item 2 + 3";
    // In battle the item leaves the bag as soon as it is queued.
    EXPECT_EQ(Bag(4), 0);
}

} // namespace

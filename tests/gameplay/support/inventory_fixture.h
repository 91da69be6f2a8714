// The inventory tests' starting point: the item pack of item_pack.h, the
// item lists built, an empty bag of 20 slots with nothing equipped.
#pragma once

#include "support/item_pack.h"

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/game_state.h"
#include "call_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace invtest
{

class InventoryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
        std::memset(g_ScriptVariableBank, 0, sizeof g_ScriptVariableBank);
        ASSERT_TRUE(LoadItems(DefaultItems()));
        Inv_SetBonusSlotCount(0);
        Inv_BuildItemGridFromCategory();
        Inv_SetEzuSlotCount(20);
        Inv_SetWeaponSlot(-1);
        Inv_SetArmorSlot(-1);
        Inv_SelectBag();
        // The menu frame clears the result each frame; tests that call the
        // actions directly start from no result, in the field.
        g_MenuCommandResult = 0;
        Menu_SetBattleEquipMode(0);
    }
    void TearDown() override
    {
        Inv_ResetActiveList();
        std::memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
        CallLog_Reset();
    }
    static int Bag(int i) { return Inv_ListGet(Inv_Bag(), i); }
    static void SetBag(int i, int id) { Inv_ListSet(Inv_Bag(), i, id); }
    /// Whether a field menu took the weapon (407) or armor (408) change in
    /// place: the change is applied at once and the menu stays open instead
    /// of ending with the change's code.
    static bool AppliedInField(int) { return g_MenuCommandResult == 0; }
};

} // namespace invtest

// The bonus point screen, driven through the menu frame with pad words:
// steps bought and refunded in the spend panel, the item's stat rows, the
// own stat words and what reaches the runtime state.
#include "support/menu_support.h"
#include "support/player_state.h"
#include "support/resident_pack.h"

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_bonus.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_picker.h"
#include "game/gameplay/menus/menu_widget.h"

#include <gtest/gtest.h>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include <memory>
#include <vector>

using namespace menutest;

namespace
{

namespace sf = vq::save;

// Every stat table 10 i (a stat word of 50 is level 5); level row n holds a
// bag of 20 + n slots; 255 plain base records.
vqtest::ResidentPackContents Pack()
{
    vqtest::ResidentPackContents c;
    for (auto &table : c.growth)
        for (int i = 0; i < 128; ++i)
            table.push_back(10 * i);
    c.level_rows.resize(99 * 24);
    for (int n = 0; n < 99; ++n) {
        vq::WriteU16(c.level_rows.data() + 24 * n, uint16_t(100 + n));
        c.level_rows[24 * size_t(n) + 7] = uint8_t(std::min(20 + n, 40));
    }
    c.item_records = vqtest::PlainItemRecords(255);
    return c;
}

class BonusPoints : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(vqtest::LoadResidentPack(Pack()));
        player_ = std::make_unique<vqtest::Player>();
        ResetMenus();
        for (int id :
             {int(MENU_PICKER_ID), int(MENU_PICKER_SLOTS_ID), int(MENU_PICKER_PANEL_ID),
              int(MENU_BONUS_POINT_ID), int(MENU_BONUS_STATS_ID), int(MENU_BONUS_SPEND_ID)})
            SetWindow(id, {10, 10, 120, 100});
        SetGrid(MENU_PICKER_BONUS_LIST_ID, {4, 4, 1, 8, 8, 100, 16, MENU_LIST_PASS_UP});
        SetGrid(MENU_PICKER_SLOTS_ID, {4, 4, 4, 1, 4, 20, 16, 0});
        SetGrid(MENU_BONUS_STATS_ID, {4, 4, 1, 2, 2, 100, 14, MENU_LIST_PASS_DOWN});
        SetGrid(MENU_BONUS_ITEM_ROWS_ID, {4, 28, 1, 3, 3, 100, 14, 0});
        g_MenuEquipMode = 0;
        Menu_SetBattleEquipMode(0);
        for (size_t i = 0; i < sf::kStatCount; ++i)
            vq::WriteU16(vqtest::RuntimeAt(sf::kStatLevels) + 2 * i, 50);
    }
    void TearDown() override
    {
        Menu_SetBattleEquipMode(0);
        g_MenuItemUseMode = 0;
        ResetMenus();
        player_.reset();
    }
    /// Bag slot i holds equipment record i: an item of `kind` with bonus
    /// stats of 10.
    static void AddItem(int slot, uint8_t kind, uint16_t bonus = 10)
    {
        vqtest::Item it{};
        it.kind = kind;
        it.base[0] = it.base[1] = it.base[2] = 20;
        it.bonus[0] = it.bonus[1] = it.bonus[2] = bonus;
        vqtest::WriteItem(vqtest::Record(slot), it, uint8_t(60 + slot));
        vqtest::SetBagSlot(slot, 256 + slot);
    }
    static int Bonus(int slot, int i) { return vq::ReadS16(vqtest::Record(slot) + 14 + 2 * i); }
    static uint32_t StoredPoints() { return vq::ReadU32(vqtest::RuntimeAt(sf::kBonusPoints)); }
    static int StatWord(int i) { return vq::ReadU16(vqtest::RuntimeAt(sf::kStatLevels) + 2 * i); }
    /// Opens the screen as main-menu row 8 does, with `points` BP, and lets
    /// the input settle.
    static void Open(uint32_t points)
    {
        vq::WriteU32(vqtest::RuntimeAt(sf::kBonusPoints), points);
        g_MenuItemUseMode = 1;
        Menu_StepInventoryRoot(894, MENU_PICK_NONE, -1);
        Frame(0);
    }
    /// From the own stats (two rows) down to the picker, then confirm on picker row
    /// `row` and on the item's stat row `stat`: the spend panel is open.
    static void OpenItemPanel(int row, int stat)
    {
        Press({kPadDown, kPadDown});
        for (int i = 0; i < row; ++i)
            Press({kPadDown});
        Press({kPadConfirm});
        for (int i = 0; i < stat; ++i)
            Press({kPadDown});
        Press({kPadConfirm});
    }
    std::unique_ptr<vqtest::Player> player_;
    Buffers buffers_;
};

TEST_F(BonusPoints, StepsAreBoughtRefundedAndKeptOnlyWhenConfirmed)
{
    struct Case {
        const char *name;
        uint32_t points;
        uint16_t bonus;
        std::vector<uint32_t> pads; // in the open spend panel
        int bonus_after;
        uint32_t points_after;
    };
    const Case cases[] = {
        {"100 BP buy one step", 100, 10, {kPadDown, kPadConfirm}, 11, 0},
        {"a second step needs 100 more", 100, 10, {kPadDown, kPadDown, kPadConfirm}, 11, 0},
        {"Up refunds it", 100, 10, {kPadDown, kPadUp, kPadConfirm}, 10, 100},
        {"Up never goes below the stored bonus", 300, 10, {kPadUp, kPadConfirm}, 10, 300},
        {"below 100 BP nothing is bought", 99, 10, {kPadDown, kPadConfirm}, 10, 99},
        {"bonus stats stop at 999", 300, 999, {kPadDown, kPadConfirm}, 999, 300},
        {"cancel returns all steps", 500, 10, {kPadDown, kPadDown, kPadDown, kPadCancel}, 10, 500},
    };
    for (const Case &c : cases) {
        ResetMenus();
        AddItem(0, 1, c.bonus);
        Open(c.points);
        OpenItemPanel(0, 1);
        ASSERT_NE(MenuWidget_FindWindow(MENU_BONUS_SPEND_ID), nullptr) << c.name;
        for (uint32_t pad : c.pads)
            EXPECT_EQ(Press({pad}), 0) << c.name;
        EXPECT_EQ(MenuWidget_FindWindow(MENU_BONUS_SPEND_ID), nullptr) << c.name;
        EXPECT_EQ(Bonus(0, 1), c.bonus_after) << c.name;
        EXPECT_EQ(Bonus(0, 0), c.bonus) << c.name << ": other stats untouched";
        EXPECT_EQ(g_BonusPointDisplayValue, int32_t(c.points_after)) << c.name;
        // Leaving the item and then the screen stores the points.
        Press({kPadCancel, kPadCancel});
        EXPECT_EQ(g_MenuItemUseMode, 0) << c.name;
        EXPECT_EQ(StoredPoints(), c.points_after) << c.name;
    }
}

TEST_F(BonusPoints, TheItemKindDecidesHowManyStatRows)
{
    struct Case {
        uint8_t kind;
        int rows;
    };
    const Case cases[] = {{8, 1}, {6, 2}, {1, 3}, {9, 3}};
    for (const Case &c : cases) {
        ResetMenus();
        AddItem(0, c.kind);
        Open(1000);
        Press({kPadDown, kPadDown, kPadConfirm});
        MenuWidgetNode *rows = MenuWidget_FindList(MENU_BONUS_ITEM_ROWS_ID);
        ASSERT_NE(rows, nullptr) << int(c.kind);
        EXPECT_EQ(rows->list.total_rows, c.rows) << int(c.kind);
        EXPECT_EQ(MenuWidget_GetCurrentNode(), rows) << int(c.kind);
        EXPECT_EQ(MenuWidget_FindWindow(MENU_PICKER_ID), nullptr) << int(c.kind);
        // The panel still shows the picked item.
        EXPECT_EQ(Inv_RestoreSelection(0), 0) << int(c.kind);
    }
}

TEST_F(BonusPoints, OwnStatWordsRiseByLevelsAndReachTheStateOnLeaving)
{
    AddItem(0, 1);
    Inv_RecalcSlotStats();
    ASSERT_EQ(g_EzuBattleState.bag_capacity, 25);
    Open(500);
    ASSERT_EQ(MenuWidget_GetCurrentNode(), MenuWidget_FindList(MENU_BONUS_STATS_ID));
    // Row 1 is stat word 6: two levels bought, one refunded, then confirmed.
    for (uint32_t pad : {kPadDown, kPadConfirm, kPadDown, kPadDown, kPadUp, kPadConfirm})
        EXPECT_EQ(Press({pad}), 0);
    EXPECT_EQ(g_MenuStatWorkspace[6], 60);
    EXPECT_EQ(g_BonusPointDisplayValue, 400);
    EXPECT_EQ(StatWord(6), 50) << "stored only on leaving";
    EXPECT_EQ(g_EzuBattleState.bag_capacity, 25);
    Press({kPadCancel});
    EXPECT_EQ(MenuWidget_FindWindow(MENU_PICKER_ID), nullptr);
    EXPECT_EQ(StatWord(6), 60);
    EXPECT_EQ(StatWord(5), 50);
    EXPECT_EQ(StoredPoints(), 400u);
    EXPECT_EQ(g_EzuBattleState.bag_capacity, 26);
}

TEST_F(BonusPoints, AStepOnTheEquippedItemRebuildsItsBlockAtOnce)
{
    struct Case {
        const char *name;
        int row;
        int32_t result;
    };
    // Weapon in slot 0, armor in slot 1, a spare weapon in slot 2; in the
    // battle's menu the rebuild shows as the menu's result.
    const Case cases[] = {
        {"equipped weapon", 0, 407}, {"equipped armor", 1, 408}, {"spare weapon", 2, 0}};
    for (const Case &c : cases) {
        ResetMenus();
        AddItem(0, 1);
        AddItem(1, 9);
        AddItem(2, 1);
        vqtest::SetEquipped(0, 1);
        Menu_SetBattleEquipMode(1);
        Open(300);
        OpenItemPanel(c.row, 0);
        EXPECT_EQ(Press({kPadDown}), 0) << c.name;
        EXPECT_EQ(Press({kPadConfirm}), c.result) << c.name;
        EXPECT_EQ(Bonus(c.row, 0), 11) << c.name;
        Menu_SetBattleEquipMode(0);
    }
}

} // namespace

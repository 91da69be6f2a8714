// The experience review, the level-up panel and the reward pickup, driven
// through the menu frame with pad words: windows, counters, results and the
// stored character.
#include "support/menu_support.h"
#include "support/player_state.h"
#include "support/resident_pack.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_review.h"
#include "game/gameplay/menus/menu_rows.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/render/text_encoding.h"
#include "game/runtime/game_state.h"
#include "lumo/libgpu.h"
#include "call_log.h"

#include <gtest/gtest.h>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include <functional>
#include <memory>
#include <vector>

using namespace menutest;

namespace
{

namespace sf = vq::save;

constexpr int kSpellAtLevel2 = 3; // the spell the pack ties to level index 2
// Must not be 0, since a reward slot or bag slot holding 0 counts as empty here.
constexpr int kRewardItem = 6;

// Experience table 1000 i; every stat table 10 i (a stat word of 50 is level
// 5); level row n: maximum HP 100 + n, bag of 20; spell 3 learned at level
// index 2, the others never; 255 plain base records (kind 15).
vqtest::ResidentPackContents Pack()
{
    vqtest::ResidentPackContents c;
    // With 1000 points a level, the level index is the total divided by 1000, rounded down: 2500
    // points are index 2. The expected levels in the tests all follow from this.
    for (int i = 0; i < 128; ++i)
        c.exp_table.push_back(1000 * i);
    for (auto &table : c.growth)
        for (int i = 0; i < 128; ++i)
            table.push_back(10 * i);
    // There are 99 rows of 24 bytes, for level indexes 0 to 98. Only the maximum HP at byte 0 and
    // the bag size at byte 7 are filled; the rest stays 0.
    c.level_rows.resize(99 * 24);
    for (int n = 0; n < 99; ++n) {
        vq::WriteU16(c.level_rows.data() + 24 * n, uint16_t(100 + n));
        c.level_rows[24 * size_t(n) + 7] = 20;
    }
    // Each spell takes two words, the level index that teaches it first. For the others that index
    // is 1000 or more, far above 98, so no test can reach it by accident.
    for (int k = 0; k < 20; ++k) {
        c.spell_unlock.push_back(uint16_t(k == kSpellAtLevel2 ? 2 : 1000 + k));
        c.spell_unlock.push_back(5);
    }
    c.item_records = vqtest::PlainItemRecords(255);
    c.menu_metrics.assign(VQ_TEXT_MENU_CELLS, 0x70); // every menu letter 7 wide
    return c;
}

// The stored state a test starts from. Set writes the level as given and does not work it out from
// exp, so the two must agree with the table of 1000 a level, as 4000 and 4 do.
struct Character {
    uint32_t exp;
    int level;
    uint32_t bonus;
    uint16_t pool;
};

// Runs the review, the panel and the pickup against a small made-up pack and a real stored
// character. Set writes the character, Start opens the review, Press and RunUntil drive the
// frames, and the tests compare the work words (W) and widgets with what has been stored.
class Review : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The pack is loaded first, because the player and the menus that follow draw on its
        // tables.
        ASSERT_TRUE(vqtest::LoadResidentPack(Pack()));
        player_ = std::make_unique<vqtest::Player>();
        ResetMenus();
        // All windows share one rectangle with its corner at (10, 10). The test of the level-up
        // figures measures its cells from that corner.
        for (int id : std::initializer_list<int>{
                 MENU_REVIEW_ID, MENU_LEVEL_PANEL_ID, MENU_LEVEL_BANNER_ID, MENU_PICKUP_ID,
                 MENU_PICKUP_FOUND_ID, MENU_PICKUP_BAG_ID, int(MENU_HELP_PANEL_ID),
                 int(MENU_SPELL_PANEL_ID), int(MENU_SPELL_PANEL_SECOND_ID)})
            SetWindow(id, {10, 10, 200, 100});
        SetGrid(MENU_LEVEL_LIST_ID, {0, 0, 1, 6, 6, 100, 16, 0});
        SetGrid(MENU_PICKUP_ID, {0, 0, 1, 3, 3, 40, 16, 0});
        SetGrid(MENU_PICKUP_FOUND_ID, {0, 0, 1, 5, 10, 100, 16, 0});
        SetGrid(MENU_PICKUP_BAG_ID, {0, 0, 1, 5, 20, 100, 16, 0});
        Menu_SetBattleEquipMode(0);
        BattleCmd_InitTableCursor();
        // The progress is a global that a finished count leaves at its end value, so each test
        // starts it from 0.
        g_BonusPointBarAnimProgress = 0;
        // Item 0 marks an empty slot, so by default a review has no rewards and ends without the
        // pickup.
        for (BattleRewardSlot &s : rewards_)
            s = {0, -1};
    }
    void TearDown() override
    {
        // The menus are taken down while the player they work on still exists.
        ResetMenus();
        player_.reset();
    }

    static void Set(const Character &c)
    {
        vq::WriteU32(vqtest::RuntimeAt(sf::kTotalExp), c.exp);
        *vqtest::RuntimeAt(sf::kLevel) = uint8_t(c.level);
        // 105 goes with the stat words written below: a word of 50 is level 5, and row 5 of the
        // pack gives 100 + 5. Changing one without the other would make the HP move without a
        // level gained.
        vq::WriteU16(vqtest::RuntimeAt(sf::kMaxHp), uint16_t(105));
        vq::WriteU32(vqtest::RuntimeAt(sf::kBonusPoints), c.bonus);
        vq::WriteU16(vqtest::RuntimeAt(sf::kEnergyBonusPool), c.pool);
        for (size_t i = 0; i < sf::kStatCount; ++i)
            vq::WriteU16(vqtest::RuntimeAt(sf::kStatLevels) + 2 * i, 50);
    }
    // Returns a reference into the menu's own work area. These are the values being shown and
    // counted, not the stored character, which RuntimeAt reads.
    static int32_t &W(int n) { return g_MenuStatWorkspace[n]; }
    static MenuWidgetNode *Find(int kind, int id)
    {
        return static_cast<MenuWidgetNode *>(MenuWidget_FindByModeAndSelectedBase(kind, id));
    }
    static MenuWidgetNode *Win(int id) { return Find(MENU_WIDGET_WINDOW, id); }
    static MenuWidgetNode *List(int id) { return Find(MENU_WIDGET_LIST, id); }
    /// Starts the review and lets the input settle (no button held).
    void Start(int32_t exp, int32_t bonus)
    {
        // Despite its name the call is given the experience gained, not the new total: 500 stored
        // and 2000 here make a target of 2500.
        Ezu_SetTotalExp(exp, bonus, rewards_);
        ASSERT_EQ(Frame(0), 0);
    }
    /// Frames without input until `done` holds (at most `limit`): their count.
    static int RunUntil(const std::function<bool()> &done, int limit = 10000)
    {
        // The condition is tested before each frame, so one that already holds gives 0. Reaching
        // the limit is not reported as such; the caller sees it only in the count or in its next
        // check. Every frame must also return 0, so the menu may not end while waiting.
        int n = 0;
        while (!done() && n < limit) {
            EXPECT_EQ(Frame(0), 0);
            ++n;
        }
        return n;
    }

    Buffers buffers_;
    std::unique_ptr<vqtest::Player> player_;
    BattleRewardSlot rewards_[BATTLE_REWARD_SLOTS];
};

TEST_F(Review, OneConfirmClosesAReviewWithNothingToCount)
{
    struct Case {
        const char *name;
        int rewards;
        int32_t result;
        int focused_list; // -1 none
    } cases[] = {
        {"no experience, no rewards: 1000 at once", 0, 1000, -1},
        {"no experience, two rewards: the pickup", 2, 0, MENU_PICKUP_ID},
    };
    for (const Case &c : cases) {
        ResetMenus();
        // 700 is below the 1000 that the first level needs, and nothing is gained, so there is
        // neither a count to run nor a level-up panel to show.
        Set({700, 0, 0, 0});
        for (int i = 0; i < BATTLE_REWARD_SLOTS; ++i)
            rewards_[i] = {uint16_t(i < c.rewards ? kRewardItem : 0), -1};
        Start(0, 0);
        ASSERT_NE(Win(MENU_REVIEW_ID), nullptr) << c.name;
        EXPECT_EQ(g_MenuSelectionLocked, 1) << c.name;
        EXPECT_EQ(Press({kPadConfirm}), c.result) << c.name;
        EXPECT_EQ(Win(MENU_REVIEW_ID), nullptr) << c.name;
        EXPECT_EQ(Win(MENU_LEVEL_PANEL_ID), nullptr) << c.name << ": no level passed";
        // The focus may be null once the menu has ended, which is written as -1 to compare it with
        // the list id in the table.
        const MenuWidgetNode *focus = MenuWidget_GetCurrentNode();
        EXPECT_EQ(focus ? focus->id : -1, c.focused_list) << c.name;
        EXPECT_EQ(vq::ReadU32(vqtest::RuntimeAt(sf::kTotalExp)), 700u) << c.name;
    }
}

TEST_F(Review, TwoLevelsShowTwoBannersAndCountOneLevelEvery31Frames)
{
    Set({500, 0, 0, 0});
    // 500 + 2000 = 2500 is level index 2. Every stat table rises by 10 a level, so two levels add
    // 20 to each stat word.
    Start(2000, 0);
    EXPECT_EQ(W(MENU_W_EXP_TARGET), 2500);
    EXPECT_EQ(W(MENU_W_LEVEL_TARGET), 2);
    for (int i = 0; i < MENU_STAT_WORDS; ++i)
        EXPECT_EQ(W(MENU_W_GAINS + i), 20) << "stat word " << i;

    int banner_frames = 0, openings = 0;
    bool shown = false;
    // 2200 frames are enough for the experience count and both banners. An opening is counted only
    // when the banner is there and was not on the frame before, so the two banners must be apart
    // by at least one frame to count as two.
    for (int f = 0; f < 2200; ++f) {
        ASSERT_EQ(Frame(0), 0);
        const bool now = Win(MENU_LEVEL_BANNER_ID) != nullptr;
        banner_frames += now;
        openings += now && !shown;
        shown = now;
    }
    EXPECT_EQ(W(MENU_W_EXP_SHOWN), 2500);
    EXPECT_EQ(openings, 2);
    EXPECT_EQ(banner_frames, 120) << "60 frames a level passed";

    EXPECT_EQ(Win(MENU_REVIEW_ID)->window.outline, g_MenuExpReviewPanelPoints);
    // This confirm closes the review, which stores the new total and opens the panel. The level,
    // the stats and the HP are checked in storage only after the next confirm.
    ASSERT_EQ(Press({kPadConfirm}), 0);
    ASSERT_NE(Win(MENU_LEVEL_PANEL_ID), nullptr);
    EXPECT_EQ(Win(MENU_LEVEL_PANEL_ID)->window.outline, g_MenuLevelUpPanelPoints);
    EXPECT_EQ(MenuWidget_GetCurrentNode(), Win(MENU_LEVEL_PANEL_ID));
    EXPECT_EQ(vq::ReadU32(vqtest::RuntimeAt(sf::kTotalExp)), 2500u)
        << "stored as the review closes";
    // The panel drew once on the frame it opened: one level every 31 frames.
    const int first = 1 + RunUntil([] { return W(MENU_W_LEVEL_SHOWN) == 1; });
    // Starts from the frame on which the first level appeared, so it needs no extra frame added,
    // unlike the first count.
    const int second = RunUntil([] { return W(MENU_W_LEVEL_SHOWN) == 2; });
    EXPECT_EQ(first, 31);
    EXPECT_EQ(second, 31);
    RunUntil([] { return g_MenuBonusPointBarAnimActive == 0; });
    EXPECT_EQ(g_BonusPointBarAnimProgress, 128);
    EXPECT_EQ(W(MENU_W_HP_SHOWN), W(MENU_W_HP_TARGET));
    // The word of 50 gained 20, 70 is level 7 in a table of 10 a level, and row 7 holds 100 + 7.
    EXPECT_EQ(W(MENU_W_HP_TARGET), 107) << "stat word 0 at 70 is level 7";

    EXPECT_EQ(Press({kPadConfirm}), 1000) << "no rewards: the commit ends the menu";
    for (size_t i = 0; i < sf::kStatCount; ++i)
        EXPECT_EQ(vq::ReadU16(vqtest::RuntimeAt(sf::kStatLevels) + 2 * i), 70) << "word " << i;
    EXPECT_EQ(*vqtest::RuntimeAt(sf::kLevel), 2);
    EXPECT_EQ(vq::ReadU16(vqtest::RuntimeAt(sf::kMaxHp)), 107);
}

// The panel's outline splits off a left column of three 72 x 36 cells: the
// level, the maximum HP and the bonus points each print their number in
// their own cell, clear of the stat rows and bars right of the column.
TEST_F(Review, LevelUpFiguresPrintInTheOutlinesLeftCells)
{
    // The panel's corner is where SetUp placed every window. Cell n spans y from 10 + 36 n to 10 +
    // 36 (n + 1), and the column ends at x = 82.
    constexpr int kPanelX = 10, kPanelY = 10, kColumn = 72, kCell = 36;
    Set({500, 0, 0, 0});
    // 500 + 600 = 1100 passes one level, which is enough to bring up the panel.
    Start(600, 0);
    ASSERT_EQ(Press({kPadConfirm, kPadConfirm}), 0) << "count skipped, then the panel";
    ASSERT_NE(Win(MENU_LEVEL_PANEL_ID), nullptr);
    // Only this frame's packets in the table.
    for (PrimTag *table : g_GameState.work_areas.ordering_tables)
        ClearOTagR(table, WORK_OT_ENTRIES);
    ASSERT_EQ(Frame(0), 0);
    int per_cell[3] = {0, 0, 0};
    for (const LetterAt &l : LetterPositions()) {
        if (l.x >= kPanelX + kColumn) continue; // the stat rows' levels and bars
        EXPECT_GE(l.x, kPanelX) << "letter at " << l.x << ", " << l.y;
        // Letters are 7 wide because the pack's menu metrics say so. A letter may therefore start
        // no further right than x = 75.
        EXPECT_LE(l.x + 7, kPanelX + kColumn) << "letter at " << l.x << ", " << l.y;
        // A letter at y = 50 gives 40 / 36 = 1, the second cell, and must then end by y = 82. The
        // range is asserted next because the number indexes per_cell.
        const int cell = (l.y - kPanelY) / kCell;
        ASSERT_TRUE(cell >= 0 && cell < 3) << "letter at " << l.x << ", " << l.y;
        EXPECT_LE(l.y + 12, kPanelY + kCell * (cell + 1)) << "letter at " << l.x << ", " << l.y;
        ++per_cell[cell];
    }
    // The position checks alone would also pass if nothing were printed, so each cell has to hold
    // at least one letter.
    for (int cell = 0; cell < 3; ++cell)
        EXPECT_GT(per_cell[cell], 0) << "cell " << cell << " holds its figure";
}

TEST_F(Review, BonusPointsWaitInThePoolUntilALevelUp)
{
    struct Case {
        const char *name;
        Character before;
        int32_t exp, bonus;
        int32_t target;
        uint16_t pool;
    } cases[] = {
        {"no level: the bonus waits", {0, 0, 10, 5}, 0, 7, 10, 12},
        {"a level adds the whole pool", {0, 0, 10, 5}, 1000, 7, 22, 0},
        {"capped at 99999", {0, 0, 99990, 50}, 1000, 0, 99999, 0},
    };
    // Without a level the gain only joins the pool: 5 + 7 = 12, and the total stays at 10. With
    // one, 10 + 5 + 7 = 22 and the pool is emptied. In the last case 99990 + 50 is above the cap,
    // so the total stops at 99999 and the pool is still emptied.
    for (const Case &c : cases) {
        ResetMenus();
        Set(c.before);
        Start(c.exp, c.bonus);
        EXPECT_EQ(g_MenuBonusPointDisplayTarget, c.target) << c.name;
        // The shown value starts at the old total and has yet to count up to the target.
        EXPECT_EQ(g_BonusPointDisplayValue, int32_t(c.before.bonus)) << c.name;
        EXPECT_EQ(vq::ReadU16(vqtest::RuntimeAt(sf::kEnergyBonusPool)), c.pool) << c.name;
    }
}

TEST_F(Review, LevelIndex98Stays)
{
    Set({98000, 98, 0, 0});
    // 98000 + 5000 = 103000 would be index 103 by the table, but the level rows end at 98, so the
    // level and the stats stay as they are. The experience itself is still stored in full.
    Start(5000, 0);
    EXPECT_EQ(W(MENU_W_LEVEL_TARGET), 98);
    EXPECT_EQ(W(MENU_W_GAINS), 0);
    ASSERT_EQ(Press({kPadConfirm}), 0) << "the first confirm skips the count";
    EXPECT_EQ(Press({kPadConfirm}), 1000) << "no level-up panel";
    EXPECT_EQ(*vqtest::RuntimeAt(sf::kLevel), 98);
    EXPECT_EQ(vq::ReadU32(vqtest::RuntimeAt(sf::kTotalExp)), 103000u);
}

TEST_F(Review, ASkipStopsAtALevelThatTeachesASpell)
{
    Set({0, 0, 0, 0});
    // 3000 points lead to level index 3 and so pass index 2, where the spell is learned. That
    // leaves one more level to count after the stop.
    Start(3000, 0);
    // The first confirm skips the experience count, the second closes the review and opens the
    // panel.
    ASSERT_EQ(Press({kPadConfirm, kPadConfirm}), 0);
    ASSERT_NE(Win(MENU_LEVEL_PANEL_ID), nullptr);
    const uint8_t *spells = vqtest::RuntimeAt(sf::kSpellFlags);

    ASSERT_EQ(Press({kPadConfirm}), 0);
    EXPECT_EQ(W(MENU_W_LEVEL_SHOWN), 2) << "the spell's level";
    // The flags are read as one 32-bit word with a bit for each spell, so spell 3 alone gives 8.
    // Comparing the whole word also shows that no other spell was learned.
    EXPECT_EQ(vq::ReadU32(spells), 1u << kSpellAtLevel2);
    EXPECT_NE(Win(MENU_SPELL_PANEL_ID), nullptr);
    EXPECT_EQ(g_MenuBonusPointBarAnimActive, 1) << "the count goes on";

    // A second confirm takes the count from the spell's level to the target. Only when the bar has
    // stopped as well does a further confirm end the menu.
    ASSERT_EQ(Press({kPadConfirm}), 0);
    EXPECT_EQ(W(MENU_W_LEVEL_SHOWN), 3);
    RunUntil([] { return g_MenuBonusPointBarAnimActive == 0; });
    EXPECT_EQ(Press({kPadConfirm}), 1000);
    EXPECT_EQ(*vqtest::RuntimeAt(sf::kLevel), 3);
    EXPECT_EQ(Win(MENU_SPELL_PANEL_ID), nullptr);
}

TEST_F(Review, PickupTakesOrDiscardsTheRewards)
{
    struct Case {
        const char *name;
        std::initializer_list<uint32_t> pads;
        int in_bag;
    } cases[] = {
        {"row 0 takes them, then row 2 closes", {kPadConfirm, kPadConfirm}, 2},
        {"row 2 discards them", {kPadDown, kPadDown, kPadConfirm}, 0},
    };
    for (const Case &c : cases) {
        ResetMenus();
        // The first case leaves two items in the bag, which would spoil both the free run and the
        // count of the second, so all slots are emptied.
        for (int i = 0; i < INV_BAG_SLOTS; ++i)
            vqtest::SetBagSlot(i, 0);
        Set({0, 0, 0, 0});
        rewards_[0] = rewards_[1] = {kRewardItem, -1};
        Start(0, 0);
        ASSERT_EQ(Press({kPadConfirm}), 0) << c.name;
        MenuWidgetNode *rows = List(MENU_PICKUP_ID);
        ASSERT_EQ(MenuWidget_GetCurrentNode(), rows) << c.name;
        EXPECT_EQ(List(MENU_PICKUP_FOUND_ID)->list.total_rows, 2) << c.name;
        const MenuWidgetNode *bag = List(MENU_PICKUP_BAG_ID);
        // 20 is the bag size from byte 7 of the level row, not the number of items held; the bag
        // is empty here.
        EXPECT_EQ(bag->list.total_rows, 20) << c.name;
        EXPECT_EQ(bag->list.cursor_row, 1) << c.name << ": the end of the first run of 2 free";
        EXPECT_EQ(bag->list.cursor_column, -1) << c.name;
        // The call returns the number of rewards listed, 2 here, and -1 once the list no longer
        // exists.
        int32_t left[MENU_REWARD_DESCRIBE_WORDS];
        ASSERT_EQ(Menu_DescribeRewardList(left), 2) << c.name;
        EXPECT_EQ(left[0], kRewardItem);
        EXPECT_EQ(left[2], kRewardItem) << "the item's id";

        EXPECT_EQ(Press(c.pads), 1000) << c.name;
        // Each comparison adds 0 or 1, so this counts the slots that hold the reward: 2 after
        // taking, 0 after discarding.
        int in_bag = 0;
        for (int i = 0; i < 20; ++i)
            in_bag += Inv_ListGet(Inv_Bag(), i) == kRewardItem;
        EXPECT_EQ(in_bag, c.in_bag) << c.name;
        EXPECT_EQ(Menu_DescribeRewardList(left), -1) << c.name << ": the reward list is gone";
    }
}

TEST_F(Review, BonusPointsWithoutExperience)
{
    Set({4000, 4, 30, 0});
    // Opens the panel directly, with no review before it. The 5 points are added to the stored 30
    // at once, with no level needed, unlike points that come with experience and wait in the pool.
    Menu_InitBonusPointAllocState(5);
    ASSERT_NE(Win(MENU_LEVEL_PANEL_ID), nullptr);
    EXPECT_EQ(g_MenuBonusPointDisplayTarget, 35);
    RunUntil([] { return g_MenuBonusPointBarAnimActive == 0; });
    EXPECT_EQ(g_BonusPointDisplayValue, 35);
    EXPECT_EQ(Press({kPadConfirm}), 1000);
    // The stored total is read after the confirm that ends the menu; until then the test looks
    // only at the shown value and its target.
    EXPECT_EQ(vq::ReadU32(vqtest::RuntimeAt(sf::kBonusPoints)), 35u);
    EXPECT_EQ(*vqtest::RuntimeAt(sf::kLevel), 4) << "no level gained";
}

} // namespace

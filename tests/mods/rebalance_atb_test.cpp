// Half-bar turns driven through the battle update hook: when Triangle opens
// a quick turn, what the command menu offers, what a cancelled, an allowed
// and a full-cost action leave in the gauge, a full-bar turn with an allowed
// item, and the gold gauge.
#include <string.h>

#include <string>

#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/runtime/pad.h"
#include "mods/builtin/rebalance/rebalance.h"
#include "support/battle_game.h"

namespace
{

constexpr uint32_t kTriangle = 0x80;

class HalfBar : public BattleGame
{
  protected:
    void SetUp() override
    {
        BattleGame::SetUp();
        saved_rows_ = g_MenuItemContextFlag;
        memcpy(saved_allow_, g_vq_half_allow, sizeof saved_allow_);
        g_MenuItemContextFlag = 0x1FF;
        ezu().gauge_speed = 20;
        in_battle(true);
        mark_play();
    }
    void TearDown() override
    {
        g_BattleActionQueueCount = 0;
        g_FieldPadPressed = 0;
        memcpy(g_vq_half_allow, saved_allow_, sizeof saved_allow_);
        BattleGame::TearDown(); // the battle's end puts the rows back
        EXPECT_EQ(g_MenuItemContextFlag, 0x1FFu);
        g_MenuItemContextFlag = saved_rows_;
    }
    // One battle frame in mode `mode`, with the buttons pressed this frame.
    static void update(int mode, uint32_t pressed = 0)
    {
        g_BattleModeState = mode;
        g_FieldPadPressed = pressed;
        vq_hook_dispatch(VQ_HOOK_BATTLE_UPDATE, nullptr);
        g_FieldPadPressed = 0;
    }
    static void queue(uint16_t code)
    {
        g_BattleActionQueue[0].code = code;
        g_BattleActionQueueCount = 1;
    }

  private:
    uint32_t saved_rows_ = 0;
    int saved_allow_[5] = {};
};

TEST_F(HalfBar, TriangleOpensAQuickTurnOnlyFromHalfToBelowFull)
{
    struct Case {
        uint16_t gauge;
        bool opens;
    };
    const Case cases[] = {{4499, false}, {9000, false}, {4500, true}, {8999, true}};
    for (const Case &c : cases) {
        ezu().gauge = c.gauge;
        update(0, kTriangle);
        EXPECT_EQ(ezu().gauge, c.opens ? 9000 : c.gauge) << c.gauge;
        // Cancelled before the command phase: the gauge comes back.
        update(0);
        EXPECT_EQ(ezu().gauge, c.gauge) << c.gauge << ": cancelled";
        EXPECT_EQ(g_MenuItemContextFlag, 0x1FFu);
    }
}

TEST_F(HalfBar, TheCommandMenuOffersOnlyTheAllowedRows)
{
    const int only_escape[5] = {0, 0, 0, 0, 1};
    memcpy(g_vq_half_allow, only_escape, sizeof only_escape);
    ezu().gauge = 6000;
    update(0, kTriangle);
    EXPECT_EQ(g_MenuItemContextFlag & 0x1F, 0x10u) << "only the escape row";
    update(0);

    const int none[5] = {};
    memcpy(g_vq_half_allow, none, sizeof none);
    update(0, kTriangle);
    EXPECT_EQ(ezu().gauge, 6000) << "no row allowed: no quick turn";
}

TEST_F(HalfBar, WhatAnActionInAQuickTurnCosts)
{
    struct Case {
        const char *name;
        uint16_t code;
        uint16_t after;
        const char *line; // play log, or ""
    };
    const Case cases[] = {
        {"an item: half a bar", 3 + 6, 1500, ""},
        {"a quick power (Heal 1): half a bar", 387 + 0, 1500,
         "power=Heal1 cost=half gauge=6000->1500"},
        {"a power that is not quick (Heal 3)", 387 + 2, 0,
         "power=Heal3 cost=full_debt gauge=6000->0"},
    };
    for (const Case &c : cases) {
        ezu().gauge = 6000;
        update(0, kTriangle);
        update(1);
        queue(c.code);
        update(1);
        update(0);
        g_BattleActionQueueCount = 0;
        EXPECT_EQ(ezu().gauge, c.after) << c.name;
        if (*c.line) {
            EXPECT_NE(play_since().find(c.line), std::string::npos) << c.name;
        }
    }
    // The full-cost power owes 9000 - 6000 from the next gains.
    ezu().gauge = 2000;
    update(0);
    EXPECT_EQ(ezu().gauge, 0) << "2000 of the 3000 taken back";
    ezu().gauge = 1500;
    update(0);
    EXPECT_EQ(ezu().gauge, 500) << "the last 1000";
    ezu().gauge = 900;
    update(0);
    EXPECT_EQ(ezu().gauge, 900) << "paid off";
}

TEST_F(HalfBar, AFullBarTurnWithAnAllowedItemLeavesHalf)
{
    ezu().gauge = 9000;
    update(1);
    queue(3 + 6);
    update(1);
    ezu().gauge = 0; // the game spends the bar
    update(0);
    EXPECT_EQ(ezu().gauge, 4500);

    ezu().gauge = 9000;
    update(1);
    queue(1); // a shot
    update(1);
    ezu().gauge = 0;
    update(0);
    EXPECT_EQ(ezu().gauge, 0) << "an attack costs the full bar";
}

TEST_F(HalfBar, TheGaugeIsGoldFromHalfFullAndGetsItsColoursBack)
{
    uint8_t own[2][3];
    memcpy(own, g_BattleAtbColours, sizeof own);
    ezu().gauge = 4000;
    update(0);
    ezu().gauge = 4600;
    update(0);
    EXPECT_EQ(g_BattleAtbColours[0][0], 0x60);
    EXPECT_EQ(g_BattleAtbColours[1][1], 0xD8);
    ezu().gauge = 9000;
    update(0);
    EXPECT_EQ(g_BattleAtbColours[1][1], 0xD8) << "gold stays until the gauge is spent";
    ezu().gauge = 100;
    update(0);
    EXPECT_EQ(memcmp(g_BattleAtbColours, own, sizeof own), 0);
}

} // namespace

// The battle's end sequences: revive or game over when the player is down,
// the values each end leaves for the scripts, and the field restored after.
// Nothing draws here, so each frame finishes the fades the steps start.
#include "support/battle_fixture.h"
#include "support/menu_support.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_end.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_review.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/render_object.h"
#include "game/runtime/boot.h"
#include "game/runtime/pad.h"
#include "game/runtime/scene_token.h"
#include "game/sound/orvo_queue.h"

#include <gtest/gtest.h>

namespace
{

constexpr int kReviveItem = 18;
// A status bit that must survive a revive, while haste and regeneration are dropped.
constexpr uint32_t kKeptOnRevive = 0x400000;
constexpr uint16_t kFades = RENDER_FLAG_FADE_OUT | RENDER_FLAG_FADE_IN;

class BattleEnd : public battletest::BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        // Maximum and current HP are set together, before the encounter starts, so the enemy
        // counts as unhurt from its first frame.
        E().hp = E().max_hp = 30; // alive: an enemy at 0 would start its death
        Battle_StartEncounter(0);
        Script_SignalExit();
        // These values follow the encounter start so that nothing it writes can replace them. 200
        // HP and 40 energy give the round results 100 and 10 after a revive.
        P().max_hp = 200;
        P().hp = 0;
        P().energy = 40 * battletest::kF;
        // A game over overwrites the dispatch token, so it is kept here and put back in TearDown.
        saved_token_ = g_SceneDispatchToken;
        g_GameState.flags &= ~uint32_t(GAME_FLAG_RESTART);
    }
    void TearDown() override
    {
        // The framework runs this even after a failed ASSERT, so a test that stops halfway leaves
        // no game over, battle state or open menu to the next one.
        g_SceneDispatchToken = saved_token_;
        g_GameState.flags &= ~uint32_t(GAME_FLAG_RESTART);
        g_BattleModeState = 0;
        g_BattleStepIndex = 0;
        g_GameStateBlock &= ~uint32_t(BATTLE_MENU_OPEN);
        BattleTest::TearDown();
    }
    // Also drains the sound queue, which nothing plays here.
    static void FinishFades()
    {
        g_OrvoMessageQueueCount = 0;
        g_PlayerEntity->render.flags &= uint16_t(~kFades);
        g_GameState.player_overlay.flags &= uint16_t(~kFades);
        // Enemies fade too, so the whole live list is cleared along with the player and the
        // overlay.
        for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
            a->render.flags &= uint16_t(~kFades);
    }
    // Runs battle frames while the state stays `state`; the frames taken.
    static int RunWhile(int32_t state, int limit = 1000)
    {
        int n = 0;
        // The limit stops a sequence that never leaves its state. A result equal to the limit
        // means it hung, which is why callers expect less than 1000.
        while (g_BattleModeState == state && n < limit) {
            Battle_Update();
            // The fades are finished after the update, so one started in this frame is over when
            // the next frame looks at it.
            FinishFades();
            ++n;
        }
        return n;
    }
    uint32_t saved_token_ = 0;
};

TEST_F(BattleEnd, PlayerDownRevivesOrEndsTheGame)
{
    // The automatic revive goes before the item: with both present the flag is spent and the bag
    // still holds 1.
    const struct Case {
        const char *name;
        bool flag;
        int items;
        int32_t end_state;
        bool flag_after;
        int items_after;
    } cases[] = {
        {"automatic revive and the item: the flag is used", true, 1, BATTLE_ACTIVE_TIME, false, 1},
        {"the item alone is used", false, 1, BATTLE_ACTIVE_TIME, false, 0},
        {"neither: game over", false, 0, BATTLE_GAME_OVER, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The game over case clears this bit, so every case sets it again and does not depend on
        // the table's order.
        g_GameStateBlock |= STATE_BATTLE;
        g_BattleModeState = BATTLE_PLAYER_DOWN;
        g_BattleStepIndex = 0;
        P().hp = 0;
        P().status = c.flag ? uint32_t(STATUS_AUTO_REVIVE) : 0u;
        // Item 0 leaves the bag slot empty.
        SetBag(0, c.items ? kReviveItem : 0);
        g_GameState.flags &= ~uint32_t(GAME_FLAG_RESTART);
        g_SceneDispatchToken = saved_token_;

        EXPECT_LT(RunWhile(BATTLE_PLAYER_DOWN), 1000);
        EXPECT_EQ(g_BattleModeState, c.end_state);
        EXPECT_EQ((P().status & STATUS_AUTO_REVIVE) != 0, c.flag_after);
        EXPECT_EQ(Inv_CountByValue(kReviveItem), c.items_after);
        // The checks below compare both ways, so a revive that also restarts the game or closes
        // the battle fails as well.
        const bool over = c.end_state == BATTLE_GAME_OVER;
        EXPECT_EQ((g_GameState.flags & GAME_FLAG_RESTART) != 0, over) << "soft reset";
        EXPECT_EQ(g_SceneDispatchToken == TOKEN_TITLE, over);
        EXPECT_EQ((g_GameStateBlock & STATE_BATTLE) == 0, over) << "the battle closes";
    }
}

// A room without an overlay model never draws the overlay, so its fade never
// ends: the game over must not wait for it.
TEST_F(BattleEnd, AGameOverWithoutAnOverlayModelEnds)
{
    g_GameStateBlock |= STATE_BATTLE;
    g_BattleModeState = BATTLE_PLAYER_DOWN;
    g_BattleStepIndex = 0;
    P().status = 0;
    SetBag(0, 0);
    // A cleared render object has no model.
    g_GameState.player_overlay = RenderObject{};
    int n = 0;
    for (; g_BattleModeState == BATTLE_PLAYER_DOWN && n < 1000; ++n) {
        Battle_Update();
        g_OrvoMessageQueueCount = 0;
        // The player's fade alone is finished here. FinishFades would clear the overlay's flags
        // too and hide an endless wait.
        g_PlayerEntity->render.flags &= uint16_t(~kFades);
    }
    EXPECT_EQ(g_BattleModeState, BATTLE_GAME_OVER) << "after " << n << " frames";
}

TEST_F(BattleEnd, ARevivedPlayerHasHalfHpAQuarterOfTheEnergyAndGrace)
{
    // One status that is used up, two that are lost and one that stays, so a single comparison
    // after the revive covers them all.
    P().status = STATUS_AUTO_REVIVE | STATUS_HASTE | STATUS_REGENERATION | kKeptOnRevive;
    g_BattleModeState = BATTLE_PLAYER_DOWN;
    RunWhile(BATTLE_PLAYER_DOWN);
    // The values below mean nothing if the revive did not happen, so the test stops here in that
    // case.
    ASSERT_EQ(g_BattleModeState, BATTLE_ACTIVE_TIME);
    // Half of 200, and the shown HP is already equal. The energy is a quarter of the 40 set in
    // SetUp.
    EXPECT_EQ(P().hp, 100);
    EXPECT_EQ(P().shown_hp, 100);
    EXPECT_EQ(P().energy, 10 * battletest::kF);
    EXPECT_EQ(g_BattleEnemyHoldTimer, 90);
    EXPECT_EQ(P().status, STATUS_GRACE | kKeptOnRevive) << "haste and regeneration are lost";
    EXPECT_EQ(g_BattleEnemyEscapeFlag, 1) << "active time runs again";
    EXPECT_EQ(g_BattleStepIndex, 0);
    // The popup shows the HP regained, 100 from 0, and its frame count is still full when the
    // state changes.
    EXPECT_EQ(Battle_Popup(&P(), POPUP_HEALING)->value, 100);
    EXPECT_EQ(Battle_Popup(&P(), POPUP_HEALING)->frames, BATTLE_POPUP_FRAMES);
}

TEST_F(BattleEnd, AReviveWithNoEnemyLeftGoesToTheRewards)
{
    P().status = STATUS_AUTO_REVIVE;
    // The last enemy is already gone when the player goes down, so going back to active time would
    // leave nobody to fight.
    g_BattleLiveEnemyCount = 0;
    g_BattleModeState = BATTLE_PLAYER_DOWN;
    RunWhile(BATTLE_PLAYER_DOWN);
    EXPECT_EQ(g_BattleModeState, BATTLE_VICTORY);
    // The step index has to start at 0, or the reward sequence would skip its first steps.
    EXPECT_EQ(g_BattleStepIndex, 0);
}

TEST_F(BattleEnd, EachEndLeavesItsValueAndRestoresTheField)
{
    // Each row pairs the state that starts a sequence with the value found in the same variable
    // once it is over.
    const struct Case {
        const char *name;
        int32_t state;
        int32_t end;
    } cases[] = {
        {"rewards", BATTLE_VICTORY, BATTLE_ENDED_REWARDS},
        {"escape", BATTLE_ESCAPE, BATTLE_ENDED_ESCAPE},
        {"script-ordered end", BATTLE_SCRIPT_END, BATTLE_ENDED_SCRIPT},
        {"end of the enemy turn", BATTLE_END_ENEMY_TURN, BATTLE_ENDED_ENEMY_TURN},
        {"game over", BATTLE_PLAYER_DOWN, BATTLE_GAME_OVER},
    };
    FieldActor *p = g_PlayerEntity;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_GameStateBlock |= STATE_BATTLE;
        // The lock, day flags, enemy count and callback start at values that differ from the
        // expected ones, so each check proves that the end sequence wrote them.
        g_FieldMoveLock = 0x10;
        g_GameState.story_day_flags = 0;
        g_BattleLiveEnemyCount = 1;
        g_BattleModeState = c.state;
        g_BattleStepIndex = 0;
        // HP is 0 in the game over case alone. In the other rows a dead player could turn the
        // battle towards the down sequence.
        P().hp = c.state == BATTLE_PLAYER_DOWN ? 0 : 150;
        P().status = 0;
        p->contact_callback = nullptr;
        // The victory pose has reached its frame 10 and the reward screen closed.
        p->frame = 10 * battletest::kF;
        p->last_frame = 10;
        int n = 0;
        for (; g_BattleModeState == c.state && n < 1000; ++n) {
            if (c.state == BATTLE_VICTORY) {
                // The reward step is called directly, and the command is written again after each
                // call as no reward screen is there to send it.
                Battle_StepLevelUp();
                g_MenuFrameCommand = 1000;
                g_OrvoMessageQueueCount = 0;
            } else {
                Battle_Update();
            }
            FinishFades();
        }
        EXPECT_EQ(g_BattleModeState, c.end);
        EXPECT_FALSE(g_GameStateBlock & STATE_BATTLE);
        EXPECT_EQ(g_BattleLiveEnemyCount, 0);
        EXPECT_EQ(g_FieldMoveLock & 0x10, 0u);
        EXPECT_TRUE(g_GameState.story_day_flags & 0x2) << "field data reloads";
        // The player takes back the contact callback of actor type 0, which the test had set to
        // null.
        EXPECT_EQ(p->contact_callback, g_FieldActorTypeCallbacks[0].contact_callback);
    }
    g_MenuFrameCommand = 0;
}

TEST_F(BattleEnd, TheRewardStepWaitsForTheRewardScreen)
{
    g_PlayerEntity->frame = 10 * battletest::kF;
    Battle_StartDeathAnim(0);
    EXPECT_EQ(g_BattleModeState, BATTLE_VICTORY);
    EXPECT_TRUE(g_GameState.flags & GAME_FLAG_DIALOGUE_HOLD);
    // The frame is set again after the start call, so the step sees a pose at frame 10 whatever
    // the call did to it.
    g_PlayerEntity->frame = 10 * battletest::kF;
    // The first call moves on to step 1, the waiting step. 999 and 1001 lie on either side of the
    // closing command 1000 and must not end the wait.
    for (int command : {0, 0, 999, 1001}) {
        g_MenuFrameCommand = int16_t(command);
        Battle_StepLevelUp();
        g_MenuFrameCommand = int16_t(command);
    }
    EXPECT_EQ(g_BattleModeState, BATTLE_VICTORY);
    EXPECT_EQ(g_BattleStepIndex, 1);
    g_MenuFrameCommand = 0;
}

TEST_F(BattleEnd, AWonBattleEndsOnceTheReviewCloses)
{
    menutest::Buffers buffers;
    menutest::ResetMenus();
    menutest::SetWindow(MENU_REVIEW_ID, {10, 10, 200, 100});
    g_BattleExpReward = 30;
    // The saved total starts at 0, so 30 at the end is exactly this reward, added once.
    vq::WriteU32(vqtest::RuntimeAt(vq::save::kTotalExp), 0);
    g_PlayerEntity->frame = 10 * battletest::kF;
    Battle_StartDeathAnim(0);
    g_PlayerEntity->frame = 10 * battletest::kF;
    Battle_Update();
    // The first update must have opened the review window, or the presses below would reach
    // nothing.
    ASSERT_NE(MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, MENU_REVIEW_ID), nullptr);
    // Confirm skips the count, the next confirm closes the review.
    const uint32_t pads[] = {0, menutest::kPadConfirm, 0, menutest::kPadConfirm, 0};
    for (uint32_t pad : pads) {
        g_FieldPadBits = pad;
        Battle_Update();
        FinishFades();
    }
    g_FieldPadBits = 0;
    // The experience is already in the saved total here, before the rest of the victory sequence
    // runs.
    EXPECT_EQ(vq::ReadU32(vqtest::RuntimeAt(vq::save::kTotalExp)), 30u);
    EXPECT_LT(RunWhile(BATTLE_VICTORY), 1000) << "the battle goes on past its rewards";
    EXPECT_EQ(g_BattleModeState, BATTLE_ENDED_REWARDS);
    menutest::ResetMenus();
}

TEST_F(BattleEnd, AfterAnEndByTheEnemyTurnNoTwoActorsShareARecord)
{
    // Slot records are taken back from the actors of the pool.
    FieldActor *old = &g_EntityPool[1], *newcomer = &g_EntityPool[2];
    *old = FieldActor{};
    *newcomer = FieldActor{};
    old->type = newcomer->type = 3;
    // The record belongs to a slot and the actor merely points to it. Both the slot and this
    // pointer have to be released when the battle ends.
    Entity_AllocSlot(old);
    ASSERT_NE(old->combat_record, nullptr);
    // Linking it behind the fixture's enemy puts it among the live actors.
    enemy_.next = old;

    g_BattleModeState = BATTLE_END_ENEMY_TURN;
    RunWhile(BATTLE_END_ENEMY_TURN);
    ASSERT_EQ(g_BattleModeState, BATTLE_ENDED_ENEMY_TURN);
    EXPECT_EQ(old->combat_record, nullptr) << "the slot's record left its actor";

    // The second battle: the newcomer takes the first free slot, then the old one.
    Entity_AllocSlot(newcomer);
    Entity_AllocSlot(old);
    ASSERT_NE(newcomer->combat_record, nullptr);
    ASSERT_NE(old->combat_record, nullptr);
    EXPECT_NE(newcomer->combat_record, old->combat_record);
    // The link is removed before the pool entries are wiped, so the live list does not run into a
    // cleared actor.
    enemy_.next = nullptr;
    *old = FieldActor{};
    *newcomer = FieldActor{};
}

} // namespace

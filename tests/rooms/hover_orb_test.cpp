// Room 430's hover orb run through the effect runner on a live monster:
// how the configure hook leaves its slots pending, when the orb takes a
// command, and how its impacts hit the player.
#include "support/boss_room_test.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_record.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/m430/room_m430.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/kernel.h"

#include <gtest/gtest.h>

namespace
{

constexpr int kProgram = 188;

class HoverOrb : public roomtest::BossRoomTest
{
  protected:
    void ResetModule() override { SceneE20_ResetHoverOrb(); }
    void SetUp() override
    {
        BossRoomTest::SetUp();
        fxtest::MakeEnemy(&owner_, 1000000, 1);
        Install(kProgram, &g_SceneE20HoverOrbProgram);
        Lumo_Srand(3);
    }
    int Start()
    {
        slot_ = Create(kProgram, &owner_.actor);
        EXPECT_GE(slot_, 0);
        return slot_;
    }
    void Command(int type, int index, int value, int val)
    {
        Pm_SendCmd(slot_, 0, type, index, value, val);
    }
    // The controller's state, or null before it starts.
    SceneE20HoverOrb *Orb()
    {
        FieldFxTaskContext *ctx = FieldFx_TaskContextOf(Pm_Slot(slot_));
        const FieldFxTaskSlot &t = ctx->slots[0];
        return t.handler == 0 ? static_cast<SceneE20HoverOrb *>(t.state) : nullptr;
    }
    // Frames until the orb's state reads `state` after a frame (-1 past `limit`).
    int Until(int state, int limit)
    {
        for (int n = 1; n <= limit; ++n) {
            RunFrames(1);
            if (Orb() && Orb()->state == state) return n;
        }
        return -1;
    }
    // Commands slot 0 to fly to (500, -, 0) for 10 frames and shoot at the
    // player's spot; pending.
    void CommandShot()
    {
        Command(2, 0, 0, 0);
        Command(4, 0, 10, 0);
        Command(3, 0, 500, 0);
    }
    FieldFxRecord Owner()
    {
        FieldFxRecord r;
        FieldFx_ReadRecord(&owner_.actor, &r);
        return r;
    }
};

TEST_F(HoverOrb, EveryCommandLeavesItsSlotPendingButAFlightToAPoint)
{
    const struct {
        const char *name;
        int type, pending;
    } cases[] = {
        {"fly to", 1, 0},   {"target", 2, 1}, {"fly to, pending", 3, 1},
        {"duration", 4, 1}, {"other", 9, 1},
    };
    for (const auto &c : cases) {
        SceneE20_ResetHoverOrb();
        void *r = SceneE20_CommandEffectSlot(c.type, 2, 700, -300);
        EXPECT_EQ(r, &g_SceneE20EffectSlots[2]) << c.name;
        const SceneE20EffectSlot &s = g_SceneE20EffectSlots[2];
        EXPECT_EQ(s.pending, c.pending) << c.name;
        if (c.type == 1 || c.type == 3) {
            EXPECT_EQ(s.orb[0], 700) << c.name;
            EXPECT_EQ(s.orb[2], -300) << c.name;
            EXPECT_LE(s.orb[1], -600) << c.name;
            EXPECT_GE(s.orb[1], -600 - 511) << c.name;
        }
        if (c.type == 2) {
            EXPECT_EQ(s.target[0], 700);
            EXPECT_EQ(s.target[1], 0) << "the floor";
            EXPECT_EQ(s.target[2], -300);
        }
        if (c.type == 4) {
            EXPECT_EQ(s.duration, 700);
        }
    }
    // Past the fourth slot: nothing changes and the context becomes null.
    SceneE20_ResetHoverOrb();
    for (int index : {4, -1, 1000}) {
        EXPECT_EQ(SceneE20_CommandEffectSlot(3, index, 1, 1), nullptr) << index;
        for (const SceneE20EffectSlot &s : g_SceneE20EffectSlots)
            EXPECT_EQ(s.pending, 0) << index;
    }
}

TEST_F(HoverOrb, APendingSlotIsTakenAtTheEndOfAPauseButNotJustBeforeAChoice)
{
    Start();
    // During a flight: taken when the following pause ends.
    ASSERT_GT(Until(SCENE_E20_HOVER, 10), 0);
    CommandShot();
    ASSERT_GT(Until(SCENE_E20_PAUSE, 40), 0);
    EXPECT_EQ(g_SceneE20EffectSlots[0].pending, 1);
    ASSERT_GT(Until(SCENE_E20_COMMANDED, 4), 0) << "taken at the end of the pause";
    EXPECT_EQ(g_SceneE20EffectSlots[0].pending, 0);
    EXPECT_EQ(Orb()->dest[0], 500);
    EXPECT_EQ(Orb()->duration, 10);

    // Arriving when the orb is about to choose a hover point: dropped.
    ASSERT_GT(Until(SCENE_E20_CHOOSE, 40), 0);
    CommandShot();
    RunFrames(1);
    EXPECT_EQ(Orb()->state, SCENE_E20_HOVER);
    EXPECT_EQ(g_SceneE20EffectSlots[0].pending, 0) << "the choice clears the flag";
    ASSERT_GT(Until(SCENE_E20_PAUSE, 40), 0);
    ASSERT_GT(Until(SCENE_E20_CHOOSE, 4), 0);
    RunFrames(1);
    EXPECT_EQ(Orb()->state, SCENE_E20_HOVER) << "the dropped command is not taken";
}

TEST_F(HoverOrb, WithoutACommandOrPastTheLastSlotTheOrbOnlyHovers)
{
    for (bool past : {false, true}) {
        SCOPED_TRACE(past ? "index past the last slot" : "no command");
        Start();
        ASSERT_GT(Until(SCENE_E20_HOVER, 10), 0);
        g_SceneE20EffectSlots[1] = {{0, 0, 0}, {0, -900, 0}, 5, 1}; // pending, never shared
        if (past) Command(3, 4, 100, 100);
        EXPECT_EQ(FieldFx_TaskContextOf(Pm_Slot(slot_))->shared, nullptr);
        for (int n = 0; n < 300; ++n) {
            RunFrames(1);
            ASSERT_NE(Orb(), nullptr);
            ASSERT_LE(Orb()->state, SCENE_E20_PAUSE) << "frame " << n;
        }
        EXPECT_EQ(g_SceneE20EffectSlots[1].pending, 1);
        Pm_StopAllBoth();
        RunFrames(2);
    }
}

TEST_F(HoverOrb, ImpactsWithin116FramesHitOnce)
{
    Start();
    ASSERT_GT(Until(SCENE_E20_HOVER, 10), 0); // a command before the orb starts is cleared
    CommandShot();
    ASSERT_GT(Until(SCENE_E20_IMPACT, 80), 0);
    RunFrames(1);
    FieldFxRecord o = Owner();
    EXPECT_TRUE(player_.player.status & kPlayerHit);
    EXPECT_EQ(*o.flags >> 24 & 0x3F, 47u) << "hold count";
    EXPECT_TRUE(*o.flags & 0x80000000u);
    EXPECT_EQ(*FieldFx_SelectedTrigger(&o), 2);
    EXPECT_EQ(g_SceneE20HoverOrbHitCooldown, 116 - 1) << "116, less the same update's step";

    // Put the owner back to a fresh hold and command a second shot.
    const auto rearm = [&] {
        player_.player.status &= ~kPlayerHit;
        FieldFxRecord r = Owner();
        FieldFx_SetHoldCount(&r, 1);
        *r.flags &= ~0x80000000u;
        *FieldFx_SelectedTrigger(&r) = 1;
    };
    rearm();
    int frames = Until(SCENE_E20_CHOOSE, 10);
    CommandShot();
    frames += Until(SCENE_E20_IMPACT, 80);
    for (int n = 0; n < 8; ++n)
        RunFrames(1);
    ASSERT_LT(frames, 116);
    EXPECT_FALSE(player_.player.status & kPlayerHit) << "second impact " << frames;
    EXPECT_EQ(*FieldFx_SelectedTrigger(&(o = Owner())), 1);

    // Once the cooldown has run out, a third shot hits again.
    while (g_SceneE20HoverOrbHitCooldown > 0)
        RunFrames(1);
    rearm();
    CommandShot();
    ASSERT_GT(Until(SCENE_E20_IMPACT, 80), 0);
    RunFrames(1);
    EXPECT_TRUE(player_.player.status & kPlayerHit);
}

TEST_F(HoverOrb, ALowLifeFadesTheOrbFor32FramesThenTheProgramEnds)
{
    Start();
    RunFrames(10);
    owner_.enemy.hp = 100;
    ASSERT_GT(Until(SCENE_E20_FADING, 2), 0);
    int frames = 0;
    while (Pm_Slot(slot_)->state != PM_STOP_REQUESTED && frames < 60) {
        RunFrames(1);
        ++frames;
    }
    EXPECT_GE(frames, 32);
    EXPECT_LE(frames, 34);
    EXPECT_EQ(*Owner().flags >> 24 & 0x3F, 0u) << "the owner is released";
}

} // namespace

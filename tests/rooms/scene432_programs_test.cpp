// Room 432's programs run through the effect runner on a live monster: the
// ring burst's player gate and pool, the held-owner hit of the ember
// programs, the ember drift's phases, and the swirl bolt's blast target
// and quake hit.
#include "support/boss_room_test.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_record.h"
#include "game/gameplay/battle/battle.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/m432/room_m432.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/kernel.h"

#include <gtest/gtest.h>

namespace
{

// All six programs are installed under their own numbers in SetUp, so a test only calls Start and
// then steps with Frame. Ctx and Task read whatever slot_ holds, which is the program started
// last.
class Scene432 : public roomtest::BossRoomTest
{
  protected:
    void ResetModule() override { SceneE22_ResetModule(); }
    void SetUp() override
    {
        BossRoomTest::SetUp();
        fxtest::MakeEnemy(&owner_, 1000, 1);
        Install(149, &g_SceneE22LinkBeamProgramA);
        Install(150, &g_SceneE22EmberDriftProgram);
        Install(151, &g_SceneE22EmberColumnProgram);
        Install(162, &g_SceneE22SwirlBoltProgram);
        Install(163, &g_SceneE22LinkBeamProgramB);
        Install(165, &g_SceneE22RingBurstProgram);
        Lumo_Srand(9);
    }
    int Start(int program)
    {
        slot_ = Create(program, &owner_.actor);
        EXPECT_GE(slot_, 0);
        return slot_;
    }
    FieldFxTaskContext *Ctx() { return FieldFx_TaskContextOf(Pm_Slot(slot_)); }
    // The live task running handler `h`, or null.
    FieldFxTaskSlot *Task(int h)
    {
        // Tasks are found by handler number, not position. Callers look again after every frame,
        // because a task may appear or be freed during it.
        for (FieldFxTaskSlot &t : Ctx()->slots)
            if (t.handler == h) return &t;
        return nullptr;
    }
    static int LiveRecords(const FieldFxCallbackList *pool)
    {
        int n = 0;
        const auto *at = reinterpret_cast<const uint8_t *>(pool + 1);
        // The records follow the pool header directly and lie `stride` bytes apart, so record 2
        // starts at 2 * stride. The stride comes from the pool because each effect's record may be
        // longer than the common head read here.
        for (int i = 0; i < pool->count; ++i)
            n += reinterpret_cast<const FieldFxPoolRecord *>(at + i * pool->stride)->live != 0;
        return n;
    }
    // Emptying the table and rewinding the packet offset first means that a dump taken afterwards
    // shows this frame's drawing alone.
    void Frame()
    {
        fxtest::g_Frame.Clear();
        g_DrawPacketOffset = 0;
        RunFrames(1);
    }
};

TEST_F(Scene432, ARingBurstWithoutThePlayersBitDrawsNothing)
{
    // Recognisable values are planted in the anchor; finding them unchanged at the end shows that
    // no burst ran and wrote its own position.
    g_SceneE22BurstAnchor = {11, 22, 33, 0};
    Start(165);
    bool drew = false;
    int frames = 0;
    while (!Ended() && frames < 200) {
        Frame();
        drew |= fxtest::DumpOrderingTable(g_ActiveDrawSlot) != "";
        ++frames;
    }
    EXPECT_FALSE(drew);
    EXPECT_GE(frames, 100) << "the gate waits 100 frames";
    EXPECT_LE(frames, 104);
    EXPECT_EQ(g_SceneE22BurstAnchor.vx, 11);
    EXPECT_EQ(g_SceneE22BurstAnchor.vz, 33);
}

TEST_F(Scene432, ARingBurstFillsItsPoolInItsSecondFrame)
{
    Start(165);
    Frame(); // the gate starts and clears the bit
    // The bit has to be set after the first frame, since the gate clears it on starting and an
    // earlier setting would be lost.
    player_.player.status |= SCENE_E22_PLAYER_GATE_BIT;
    // Each update adds 12 records until the pool's 24 are in use: 12, then 24, and the third
    // update finds no free record and stays at 24.
    const int want[] = {12, 24, 24};
    int seen = 0;
    for (int n = 0; n < 10 && seen < 3; ++n) {
        Frame();
        FieldFxTaskSlot *burst = Task(0);
        // Frames before the burst task exists are skipped without advancing `seen`, so the
        // expected counts line up with burst updates, not with frames since the start.
        if (!burst) continue;
        EXPECT_EQ(LiveRecords(burst->pool), want[seen]) << "burst update " << seen + 1;
        ++seen;
    }
    EXPECT_EQ(seen, 3);
    Frame();
    EXPECT_TRUE(fxtest::DumpOrderingTable(g_ActiveDrawSlot) != "");
    EXPECT_EQ(g_SceneE22BurstAnchor.vx, 0) << "the anchor follows the burst";
}

TEST_F(Scene432, EmberProgramsHitTheHeldOwnerOnlyAtHoldCountOne)
{
    const struct {
        const char *name;
        int program, hold;
        bool hits;
    } cases[] = {
        {"drift, hold 1", 150, 1, true},
        {"drift, hold 2", 150, 2, false},
        {"column, hold 1", 151, 1, true},
        {"column, hold 2", 151, 2, false},
    };
    for (const auto &c : cases) {
        fxtest::MakeEnemy(&owner_, 1000, 1);
        player_.player.status = 0;
        Start(c.program);
        bool hit = false;
        uint32_t hold = 0;
        // The loop stops on the frame of the hit, so the hold count compared below is the one the
        // hit wrote, before the runner can lower it.
        for (int n = 0; n < 120 && !Ended() && !hit; ++n) {
            FieldFxRecord r;
            FieldFx_ReadRecord(&owner_.actor, &r);
            // The runner takes one off a hold count above 1 each frame.
            if (c.hold == 2) FieldFx_SetHoldCount(&r, 3);
            Frame();
            hit = player_.player.status & kPlayerHit;
            hold = FieldFx_HoldCount(&r);
        }
        EXPECT_EQ(hit, c.hits) << c.name;
        if (c.hits) {
            EXPECT_EQ(hold, 25u) << c.name;
            EXPECT_TRUE(owner_.enemy.flags & 0x80000000u) << c.name;
        }
        Pm_StopAllBoth();
        RunFrames(2);
    }
}

TEST_F(Scene432, EmberDriftHoldsTheBattleThenRunsItsThreePhases)
{
    Start(150);
    int updates = 0, halted = 0;
    bool started = false;
    for (int n = 0; n < 200; ++n) {
        player_.player.status &= ~uint32_t(STATUS_HALT);
        Frame();
        halted += (player_.player.status & STATUS_HALT) != 0;
        // `started` tells the wait before the task appears from its end. Of the 16 + 32 + 24 = 72
        // updates only 71 are counted, because the task is already gone when the frame of the last
        // one returns.
        if (Task(0))
            started = true, ++updates;
        else if (started)
            break;
    }
    EXPECT_EQ(updates, 16 + 32 + 24 - 1) << "its last update frees the task";
    // Halted frames are counted from the first frame of the loop, including any before the task
    // shows up, and the bit is cleared each time so that one halt is not counted twice.
    EXPECT_EQ(halted, 16 + 23);
}

TEST_F(Scene432, TheBlastRadiusIsAtLeastOne)
{
    const struct {
        int b, radius;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {-5, 1}, {700, 700}};
    // With a first argument of 0 the second becomes the radius, raised to 1 when it is smaller: -5
    // gives 1 and 700 stays 700. The last row matters beyond the loop, as the check on the radius
    // below expects its 700.
    for (const auto &c : cases) {
        EXPECT_EQ(SceneE22_ConfigureBlastTarget(0, c.b, 0, 0), &g_SceneE22BlastTarget);
        EXPECT_EQ(g_SceneE22BlastTarget.radius, c.radius) << c.b;
    }
    player_.actor.position = {300 << 16, 0, -200 << 16, 0};
    // With a first argument of 1 the player's x and z are taken in whole units, so 300 << 16
    // arrives as 300. The 5 passed here does not touch the radius.
    EXPECT_EQ(SceneE22_ConfigureBlastTarget(1, 5, 0, 0), &g_SceneE22BlastTarget);
    EXPECT_EQ(g_SceneE22BlastTarget.x, 300);
    EXPECT_EQ(g_SceneE22BlastTarget.z, -200);
    EXPECT_EQ(g_SceneE22BlastTarget.radius, 700) << "the target leaves the radius";
}

TEST_F(Scene432, TheQuakeBlastDecidesItsHitAtItsSixthUpdate)
{
    // The player stands inside the blast radius at the listed quake
    // updates and far away at the others.
    const struct {
        const char *name;
        std::initializer_list<int> inside;
        bool hits;
    } cases[] = {
        {"inside throughout", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true},
        {"inside at the sixth only", {6}, true},
        {"inside around the sixth", {1, 2, 3, 4, 5, 7, 8, 9}, false},
        {"never inside", {}, false},
    };
    for (const auto &c : cases) {
        fxtest::MakeEnemy(&owner_, 1000, 1);
        player_.player.status = 0;
        player_.actor.position = {0, 0, 0, 0};
        Start(162);
        Pm_SendCmd(slot_, 0, 1, 0, 0, 0);
        Pm_SendCmd(slot_, 0, 0, 400, 0, 0);
        bool hit = false;
        for (int n = 0; n < 300 && !Ended(); ++n) {
            FieldFxTaskSlot *q = Task(3);
            // The counter holds the updates already done, so one more is the number of the update
            // about to run. Without a task the next one is the first.
            const int next = q ? static_cast<SceneE22QuakeBlastState *>(q->state)->counter + 1 : 1;
            bool in = false;
            for (int k : c.inside)
                in |= k == next;
            // The player is moved before the frame so that the coming update sees it. In the third
            // case it is inside for updates 1 to 5 and steps out for the sixth alone, which is
            // enough to lose the hit.
            player_.actor.position = {0, 0, (in ? 0 : 5000) << 16, 0};
            Frame();
            hit |= (player_.player.status & kPlayerHit) != 0;
        }
        EXPECT_EQ(hit, c.hits) << c.name;
        // The loop also stops after 300 frames, so the end of the program is checked separately,
        // for misses as well as hits.
        EXPECT_TRUE(Ended()) << c.name;
        Pm_StopAllBoth();
        RunFrames(2);
    }
}

} // namespace

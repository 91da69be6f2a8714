// Rooms 256 and 318's programs through the effect-module runner: each runs
// its command list to the end, every task finds room in the instance's
// arena (the most tasks live at once), the frames draw within the packet
// buffer, and the instance ends by itself.
#include "fx_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_prim.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/m256/room_m256_programs.h"
#include "game/rooms/m318/room_m318.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"

#include <algorithm>

namespace fxtest
{
namespace
{

// Fixture that runs each effect program against a live player and enemy. SetUp stores the globals
// it changes, puts the floor at height 0 and the player at z 1500, and resets both room modules.
// TearDown resets the modules again before it restores the globals, so neither module carries
// state into another test.
class FightPrograms : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        saved_floor_ = g_RoomFloorY;
        saved_arg_ = g_RoomScriptArg;
        g_RoomFloorY = 0;
        MakePlayer(&player_, 100);
        player_.actor.action = 5;
        player_.actor.position = {0, 0, 1500 << 16, 0};
        RoomM256_ResetModule();
        RoomM318_ResetModule();
    }
    void TearDown() override
    {
        RoomM256_ResetModule();
        RoomM318_ResetModule();
        g_RoomScriptArg = saved_arg_;
        g_RoomFloorY = saved_floor_;
        EffectsTest::TearDown();
    }
    FakeActor player_, enemy_;
    int32_t saved_floor_ = 0, saved_arg_ = 0;
};

TEST_F(FightPrograms, EachRunsToItsEndWithinTheArenaAndPacketBuffer)
{
    // tasks must be matched exactly, while frames is only an upper limit: the first program must
    // reach two live tasks and end by frame 130.
    const struct {
        int type;
        const FieldFxTaskProgram *program;
        int tasks, frames; // most tasks live; frames until the instance ends
    } cases[] = {
        {131, &g_RoomM256ScatterEffects, 2, 130},
        {132, &g_RoomM256TrailEffects, 2, 200},
        {168, &g_RoomM318FanSweepEffects, 2, 80},
        {169, &g_RoomM318ShakeSweepEffects, 2, 80},
        {170, &g_RoomM318ShakeBurstEffects, 3, 70},
        {171, &g_RoomM318EmberBurstEffects, 1, 90},
        {172, &g_RoomM318RisingColumnEffects, 1, 90},
        {173, &g_RoomM318EmberFountainEffects, 1, 200},
        {174, &g_RoomM318FlashEffects, 2, 60},
        {175, &g_RoomM318TwinRibbonEffects, 1, 45},
    };
    for (const auto &c : cases) {
        const int32_t at[3] = {0, -300, 0};
        MakeEnemy(&enemy_, 50, 1, 4, at);
        enemy_.actor.action = 2;
        enemy_.enemy.flags = 1u << 24;
        // The hooks run before Create, so the values are in place when the program starts its
        // first command.
        RoomM318_SetRisingColumnParams(0, 60, 400, 20);
        RoomLib_SetArg1(0, 20, 0, 0);
        // Takes back the 1 that frame 30 of the previous case stored; left set, it would stop the
        // ribbons from the start.
        RoomM318_SetScriptArg2(0, 0, 0, 0);
        Install(c.type, c.program);
        const int slot = Create(c.type, &enemy_.actor);
        ASSERT_GE(slot, 0) << c.type;
        PmInstance *p = Pm_Slot(slot);
        int most = 0, drawn = 0, ended = 0;
        // The cap of 400 keeps a program that does not end from hanging the test; ended then stays
        // 0 and the check below fails.
        for (int f = 1; f <= 400 && !ended; ++f) {
            if (f == 3) player_.player.status |= 0x10000000; // opens the flash gate
            if (f == 30) RoomM318_SetScriptArg2(0, 1, 0, 0); // stops the ribbons
            g_Frame.Clear();
            // With the offset back at 0, its value after the frame is what that one frame drew.
            g_DrawPacketOffset = 0;
            RunFrames(1);
            ASSERT_LE(g_DrawPacketOffset, uint32_t(FIELDFX_PACKET_BYTES)) << c.type;
            drawn = std::max<int>(drawn, int(g_DrawPacketOffset));
            // The task context is read only while the instance still runs, so the peak leaves out
            // the frame it ends on.
            if (p->state == PM_FREE || p->state == PM_STOP_REQUESTED)
                ended = f;
            else
                most = std::max<int>(most, FieldFx_TaskContextOf(p)->live);
        }
        EXPECT_EQ(most, c.tasks) << "type " << c.type;
        EXPECT_GT(drawn, 0) << "type " << c.type;
        EXPECT_GT(ended, 0) << "type " << c.type;
        EXPECT_LE(ended, c.frames) << "type " << c.type;
        // Also stops a program that reached the cap; the two frames let the runner handle the
        // request before the next case creates its instance.
        p->state = PM_STOP_REQUESTED;
        RunFrames(2);
    }
}

} // namespace
} // namespace fxtest

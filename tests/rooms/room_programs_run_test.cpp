// The later rooms' attack programs through the effect-module runner: every
// task of each program finds room in the instance's arena (the most tasks
// live at once), the program draws within the packet buffer and comes to
// its end, and program 117 waits for its script's signal.
#include "fx_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_prim.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/m005/room_m005.h"
#include "game/rooms/m023/room_m023.h"
#include "game/rooms/m086/room_m086.h"
#include "game/rooms/m089/room_m089.h"
#include "game/rooms/m123/room_m123.h"
#include "game/rooms/m349/room_m349.h"
#include "game/rooms/m350/room_m350.h"
#include "game/rooms/m404/room_m404.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"

#include <algorithm>

namespace fxtest
{
namespace
{

class RoomPrograms : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        saved_floor_ = g_RoomFloorY;
        g_RoomFloorY = 0;
        MakePlayer(&player_, 100);
        player_.actor.action = 5;
        player_.actor.position = {0, 0, 1500 << 16, 0};
        RoomM350_ResetModule();
        RoomM349_ResetFlareParams();
    }
    void TearDown() override
    {
        RoomM350_ResetModule();
        RoomM349_ResetFlareParams();
        RoomM404_ResetModule();
        RoomM005_ResetModule();
        RoomM023_ResetModule();
        RoomM086_ResetModule();
        RoomM089_ResetModule();
        RoomM123_ResetModule();
        g_RoomFloorY = saved_floor_;
        EffectsTest::TearDown();
    }
    // Creates `type` for an enemy at (0, -300, 0) with hold count 1.
    int Start(int type, const FieldFxTaskProgram *program, uint8_t action = 2)
    {
        const int32_t at[3] = {0, -300, 0};
        MakeEnemy(&enemy_, 50, 1, 4, at);
        enemy_.actor.action = action;
        enemy_.actor.last_frame = 60;
        enemy_.enemy.flags = 1u << 24;
        Install(type, program);
        return Create(type, &enemy_.actor);
    }
    // One frame within the packet buffer: the live tasks, -1 once ended.
    int Frame(PmInstance *p)
    {
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        RunFrames(1);
        EXPECT_LE(g_DrawPacketOffset, uint32_t(FIELDFX_PACKET_BYTES));
        if (p->state == PM_FREE || p->state == PM_STOP_REQUESTED) return -1;
        return FieldFx_TaskContextOf(p)->live;
    }
    FakeActor player_, enemy_;
    int32_t saved_floor_ = 0;
};

TEST_F(RoomPrograms, EveryTaskFindsRoomAndTheFramesStayInTheBuffer)
{
    const struct {
        int type;
        const FieldFxTaskProgram *program;
        uint8_t action;
        int tasks, frames;
    } cases[] = {
        {155, &g_RoomM350HandEffects, 11, 7, 10},
        {156, &g_RoomM350OrbEffects, 13, 7, 30},
        {158, &g_RoomM350AreaEffects, 9, 5, 40},
        {159, &g_RoomM350DropEffects, 2, 7, 15},
        {160, &g_RoomM350RushEffects, 9, 3, 30},
        {161, &g_RoomM350BodyEffects, 2, 2, 75},
        {133, &g_RoomM404SinkingDropEffects, 2, 1, 30},
        {134, &g_RoomM404DebrisBurstEffects, 2, 1, 5},
        {181, &g_RoomM349FlareEffects, 2, 1, 70},
    };
    for (const auto &c : cases) {
        const int slot = Start(c.type, c.program, c.action);
        ASSERT_GE(slot, 0) << c.type;
        PmInstance *p = Pm_Slot(slot);
        int most = 0;
        for (int f = 1; f <= c.frames; ++f) {
            // The owner's animation walks one frame per update.
            enemy_.actor.previous_frame = enemy_.actor.frame;
            enemy_.actor.frame = (f % 20) << 16;
            const int live = Frame(p);
            if (live < 0) break;
            most = std::max(most, live);
        }
        EXPECT_EQ(most, c.tasks) << "type " << c.type;
        p->state = PM_STOP_REQUESTED;
        RunFrames(2);
    }
}

// Configured as the rooms' scripts do (program 117 gets its signal once it
// waits for it). Room 23's scatter emitters end as its beacons start, room
// 123's glow burst just before its beacon and swirl.
TEST_F(RoomPrograms, TheJointBeaconAndSeekerRoomsProgramsFitAndEnd)
{
    const struct {
        int type;
        const FieldFxTaskProgram *program;
        intptr_t selector, a, b, c;
        int tasks, frames;
    } cases[] = {
        {117, &g_RoomM005Effects, 1, 0, 0, 0, 2, 140},
        {118, &g_RoomM023Effects, 0, 0, 0, 0, 4, 200},
        {119, &g_RoomM089Program, 1, 0, -200, 0, 3, 140},
        {120, &g_RoomM086SeekerProgram, 1, 4096, 60, 128, 1, 200},
        {121, &g_RoomM086GlintProgram, 1, 0, 0, 0, 1, 100},
        {128, &g_RoomM123JointEffects, 0, 0, 0, 0, 3, 160},
        {143, &g_RoomM123PulseRingEffects, 0, 0, 0, 0, 1, 100},
        {144, &g_RoomM123WaveBurstEffects, 0, 1, 0, 0, 1, 80},
    };
    for (const auto &c : cases) {
        const int slot = Start(c.type, c.program);
        ASSERT_GE(slot, 0) << c.type;
        if (c.type == 120) Pm_SendCmd(slot, 0, 2, 5, 0, 0); // five seekers
        const int configure_at = c.type == 117 ? 5 : 0;
        PmInstance *p = Pm_Slot(slot);
        int most = 0, f = 0;
        for (; f <= c.frames; ++f) {
            if (f == configure_at) Pm_SendCmd(slot, 0, c.selector, c.a, c.b, c.c);
            const int live = Frame(p);
            if (live < 0) break;
            most = std::max(most, live);
        }
        EXPECT_EQ(most, c.tasks) << "type " << c.type;
        EXPECT_LE(f, c.frames) << "type " << c.type << " never ended";
        p->state = PM_STOP_REQUESTED;
        RunFrames(2);
    }
}

// Program 117 keeps its orbiter alone until the script's configure command
// with value 0 = 1; the cross flare follows 11 frames after it.
TEST_F(RoomPrograms, Program117WaitsForItsSignal)
{
    const int slot = Start(117, &g_RoomM005Effects);
    ASSERT_GE(slot, 0);
    PmInstance *p = Pm_Slot(slot);
    for (int f = 1; f <= 80; ++f)
        ASSERT_EQ(Frame(p), 1) << "frame " << f;
    Pm_SendCmd(slot, 0, 0, 1, 0, 0);
    EXPECT_EQ(Frame(p), 1) << "value 1 = 1 is no signal";
    Pm_SendCmd(slot, 0, 1, 0, 0, 0);
    int flare = 0;
    for (int f = 1; f <= 20 && !flare; ++f)
        if (Frame(p) == 2) flare = f;
    EXPECT_GE(flare, 11);
    EXPECT_LE(flare, 13);
    p->state = PM_STOP_REQUESTED;
    RunFrames(2);
}

} // namespace
} // namespace fxtest

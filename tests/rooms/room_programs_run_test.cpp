// The later rooms' attack programs through the effect-module runner: every
// task of each program finds room in the instance's arena (the most tasks
// live at once), and the program draws within the packet buffer.
#include "fx_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_prim.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/room_m349.h"
#include "game/rooms/room_m350.h"
#include "game/rooms/room_m404.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pm_runner.h"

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
        g_RoomFloorY = saved_floor_;
        EffectsTest::TearDown();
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
        const int32_t at[3] = {0, -300, 0};
        MakeEnemy(&enemy_, 50, 1, 4, at);
        enemy_.actor.action = c.action;
        enemy_.actor.last_frame = 60;
        enemy_.enemy.flags = 1u << 24;
        Install(c.type, c.program);
        const int slot = Create(c.type, &enemy_.actor);
        ASSERT_GE(slot, 0) << c.type;
        PmInstance *p = Pm_Slot(slot);
        int most = 0;
        for (int f = 1; f <= c.frames; ++f) {
            // The owner's animation walks one frame per update.
            enemy_.actor.previous_frame = enemy_.actor.frame;
            enemy_.actor.frame = (f % 20) << 16;
            g_Frame.Clear();
            g_DrawPacketOffset = 0;
            RunFrames(1);
            ASSERT_LE(g_DrawPacketOffset, uint32_t(FIELDFX_PACKET_BYTES)) << c.type;
            if (p->state == PM_FREE || p->state == PM_STOP_REQUESTED) break;
            most = std::max<int>(most, FieldFx_TaskContextOf(p)->live);
        }
        EXPECT_EQ(most, c.tasks) << "type " << c.type;
        p->state = PM_STOP_REQUESTED;
        RunFrames(2);
    }
}

} // namespace
} // namespace fxtest

// The room task programs run through the effect runner on a live monster
// with joints and a battle record, a square floor polygon and the player
// placed where the program strikes: the hold handshake of each program,
// and the edges of single programs.
#include "fx_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_record.h"
#include "game/gameplay/combat_record.h"
#include "game/gameplay/enemy_record.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/room_grab_programs.h"
#include "game/rooms/room_hooks.h"
#include "game/rooms/room_programs.h"
#include "game/runtime/collision.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pm_runner.h"
#include "lumo/kernel.h"
#include "support/task_program_statics.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{

using fxtest::FakeActor;

constexpr int32_t U(int32_t units)
{
    return int32_t(uint32_t(units) << 16);
}

constexpr uint32_t kPlayerHit = 0x4000;
constexpr int kType = 160; // any program type; the tests install into it

using Configure = std::array<intptr_t, 4>;

class TaskPrograms : public fxtest::EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        floor_y_ = g_RoomFloorY;
        poly_ = g_FloorPolygonVertices;
        poly_count_ = g_FloorPolygonVertexCount;
        saved_program_ = g_FieldFxTaskPrograms[kType - PM_TASK_CLASS];
        g_RoomFloorY = 0;
        floor_ = {U(-5000), U(-5000), U(5000), U(-5000), U(5000), U(5000), U(-5000), U(5000)};
        g_FloorPolygonVertices = floor_.data();
        g_FloorPolygonVertexCount = 4;
        fxtest::MakePlayer(&player_, 30);
        fxtest::MakeEnemy(&owner_, 10, 1);
        owner_.actor.render.model = model_;
        Lumo_Srand(11);
    }
    void TearDown() override
    {
        Pm_StopAllBoth();
        g_RoomFloorY = floor_y_;
        g_FloorPolygonVertices = poly_;
        g_FloorPolygonVertexCount = poly_count_;
        g_FieldFxTaskPrograms[kType - PM_TASK_CLASS] = saved_program_;
        roomtest::ResetTaskProgramStatics();
        EffectsTest::TearDown();
    }
    int Start(const FieldFxTaskProgram *program, const std::vector<Configure> &configure = {})
    {
        Install(kType, program);
        const int s = Create(kType, &owner_.actor);
        EXPECT_GE(s, 0);
        for (const Configure &c : configure)
            Pm_SendCmd(s, 0, int(c[0]), c[1], c[2], c[3]);
        return s;
    }
    void Frame()
    {
        fxtest::g_Frame.Clear();
        g_DrawPacketOffset = 0;
        RunFrames(1);
    }
    uint32_t Hold() const { return (owner_.enemy.flags & ENEMY_HOLD_MASK) >> ENEMY_HOLD_SHIFT; }
    bool PlayerStruck() const { return (player_.player.status & kPlayerHit) != 0; }
    void PlacePlayer(int x, int z) { player_.actor.position = Vector{U(x), 0, U(z), 0}; }
    // Frames until the owner's hold count first rises above 1, or -1.
    int FramesToHit(int limit)
    {
        for (int n = 1; n <= limit; ++n) {
            Frame();
            if (Hold() > 1) return n;
        }
        return -1;
    }

    FakeActor player_, owner_;
    uint8_t model_[4] = {0, 0, 32, 0};
    std::vector<int32_t> floor_;
    int32_t floor_y_ = 0;
    const int32_t *poly_ = nullptr;
    int32_t poly_count_ = 0;
    const void *saved_program_ = nullptr;
};

struct HitCase {
    const char *name;
    const FieldFxTaskProgram *program;
    std::vector<Configure> configure;
    int player_x, player_z;
    int hold;
};

// Each program's strike with the player where it lands, at a speed of 0
// where the program has one, so that the strike point stays put.
std::vector<HitCase> HitCases(void)
{
    return {
        {"timed rings", &g_RoomTimedSpawnProgram, {}, 3000, 3000, 33},
        {"spark ring", &g_RoomSparkRingProgram, {}, 0, 0, 33},
        {"burst spark", &g_RoomBurstSparkProgram, {{0, 0, 0, 0}}, 0, 50, 25},
        {"sound burst", &g_RoomSoundBurstProgram, {{0, 0, 0, 0}}, 0, -60, 33},
        {"orbit flares", &g_RoomOrbitFlareEffects, {{0, 0, 0, 1}}, 0, -60, 17},
        {"dropped flare", &g_RoomDroppedFlareProgram, {{0, 0, 16384, 0}}, 0, -16, 17},
        {"burst orb", &g_RoomBurstOrbProgram, {{0, 0, 0, 0}}, 0, -100, 25},
        {"beam spark", &g_RoomBeamSparkProgram, {{0, 2, 0, 0}, {1, 2, 40, 0}}, 0, 0, 25},
        {"line burst", &g_RoomLineBurstProgram, {{0, 2, 0, 0}, {1, 2, 40, 0}}, 100, 0, 25},
        {"homing flash", &g_RoomHomingFlashProgram, {{0, 40, 4096, 0}}, 0, 0, 17},
        {"seeking trail", &g_RoomSeekingTrailProgram, {}, 0, -1500, 63},
        {"scatter trail", &g_RoomScatterTrailProgram, {}, 0, -1500, 63},
        {"rising spray", &g_RoomRisingSprayProgram, {{0, 0, 1, 0}}, 0, -150, 25},
    };
}

TEST_F(TaskPrograms, EachStrikeWritesItsHoldCountAndNoneLandsUntilItHasCountedDown)
{
    for (const HitCase &c : HitCases()) {
        SCOPED_TRACE(c.name);
        fxtest::MakeEnemy(&owner_, 10, 1);
        owner_.actor.render.model = model_;
        player_.player.status = 0;
        PlacePlayer(c.player_x, c.player_z);
        const int s = Start(c.program, c.configure);
        ASSERT_GT(FramesToHit(200), 0);
        EXPECT_EQ(Hold(), uint32_t(c.hold));
        EXPECT_TRUE(PlayerStruck());
        EXPECT_NE(owner_.enemy.flags & ENEMY_TOUCHED_PLAYER, 0u);
        player_.player.status = 0;
        for (int k = 1; k <= c.hold - 2; ++k) {
            Frame();
            ASSERT_FALSE(PlayerStruck()) << "frame " << k << " after the strike";
        }
        // A trail that ends meanwhile releases the hold instead.
        if (Pm_Slot(s)->state == PM_RUNNING) {
            EXPECT_EQ(Hold(), 2u);
        }
        Pm_StopAllBoth();
        RunFrames(2);
        roomtest::ResetTaskProgramStatics();
    }
}

TEST_F(TaskPrograms, NoStrikeLandsWithoutTheHoldOrWithACountOtherThanOne)
{
    for (const HitCase &c : HitCases()) {
        for (bool release : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (release ? " not held" : " count 3"));
            fxtest::MakeEnemy(&owner_, 10, 1);
            owner_.actor.render.model = model_;
            player_.player.status = 0;
            PlacePlayer(c.player_x, c.player_z);
            const int s = Start(c.program, c.configure);
            for (int n = 0; n < 120 && Pm_Slot(s)->state != PM_FREE; ++n) {
                Frame();
                FieldFxTaskContext *ctx = FieldFx_TaskContextOf(Pm_Slot(s));
                // The runner counts 3 down to 2 before the tasks run.
                if (release)
                    ctx->held = 0;
                else
                    owner_.enemy.flags = (owner_.enemy.flags & ~ENEMY_HOLD_MASK) |
                                         (3u << ENEMY_HOLD_SHIFT);
                ASSERT_FALSE(PlayerStruck()) << "frame " << n;
            }
            Pm_StopAllBoth();
            RunFrames(2);
            roomtest::ResetTaskProgramStatics();
        }
    }
}

} // namespace

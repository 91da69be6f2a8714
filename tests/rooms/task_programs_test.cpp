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
    // Created or running.
    static bool Live(int s) { return Pm_Slot(s)->state == 1 || Pm_Slot(s)->state == PM_RUNNING; }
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
                    owner_.enemy.flags =
                        (owner_.enemy.flags & ~ENEMY_HOLD_MASK) | (3u << ENEMY_HOLD_SHIFT);
                ASSERT_FALSE(PlayerStruck()) << "frame " << n;
            }
            Pm_StopAllBoth();
            RunFrames(2);
            roomtest::ResetTaskProgramStatics();
        }
    }
}

// --- the homing bomb ---

// A stand-in for the ground eruption that keeps the variables it is sent.
struct Eruption {
    static inline int created = 0;
    static inline intptr_t vars[8] = {};
    static void Create(PmInstance *) { ++created; }
    static int Command(PmInstance *, int command, int sub, intptr_t a, intptr_t, intptr_t)
    {
        if (command == 0 && sub >= 0 && sub < 8) vars[sub] = a;
        return 0;
    }
    static void Reset()
    {
        created = 0;
        for (intptr_t &v : vars)
            v = 0;
    }
};

class HomingBomb : public TaskPrograms
{
  protected:
    void SetUp() override
    {
        TaskPrograms::SetUp();
        saved_class_ = g_PmCmdHandlerArray[kEruption];
        eruption_.create = [](PmInstance *p) -> int {
            Eruption::Create(p);
            return 0;
        };
        eruption_.command = Eruption::Command;
        Eruption::Reset();
        // The owner is throwing, past the release frame.
        owner_.actor.action = 9;
        owner_.actor.frame = 2 << 16;
        owner_.actor.frame_step = 1 << 16;
        owner_.actor.last_frame = 40;
        PlacePlayer(0, 3000);
    }
    void TearDown() override
    {
        g_PmCmdHandlerArray[kEruption] = saved_class_;
        Eruption::Reset();
        TaskPrograms::TearDown();
    }
    // Speed 1 unit a frame slowing by a quarter, no bouncing, blast 300
    // every 12 frames.
    int Throw(bool eruption_installed)
    {
        g_PmCmdHandlerArray[kEruption] = eruption_installed ? &eruption_ : nullptr;
        return Start(&g_RoomHomingProgram,
                     {{0, 0x10000, 0x4000, 0}, {1, 0, 0, 0}, {2, 300, 12, 0}});
    }
    static constexpr int kEruption = 37;
    PmClass eruption_{};
    const PmClass *saved_class_ = nullptr;
};

TEST_F(HomingBomb, GoingOffCreatesTheEruptionWithThePlaceRadiusAndInterval)
{
    Throw(true);
    for (int n = 0; n < 20 && Eruption::created == 0; ++n)
        Frame();
    ASSERT_EQ(Eruption::created, 1);
    // Joint 9's hand point (-16, 0, -64), rolled along -z at 1, 0.75,
    // 0.5 and 0.25 units a frame before the speed runs out.
    EXPECT_EQ(Eruption::vars[1], -16);
    EXPECT_EQ(Eruption::vars[2], 32) << "the bomb's height + 32";
    EXPECT_LE(Eruption::vars[3], -64);
    EXPECT_GE(Eruption::vars[3], -68);
    EXPECT_EQ(Eruption::vars[4], 300);
    EXPECT_EQ(Eruption::vars[5], 12);
}

TEST_F(HomingBomb, WithoutTheEruptionClassNothingIsSentAndTheBombStillEnds)
{
    const int s = Throw(false);
    for (int n = 0; n < 20; ++n)
        Frame();
    EXPECT_EQ(Eruption::created, 0);
    for (intptr_t v : Eruption::vars)
        EXPECT_EQ(v, 0);
    // The bomb has gone off; the throw waits for its animation to play out.
    EXPECT_EQ(FieldFx_TaskContextOf(Pm_Slot(s))->live, 1);
    owner_.actor.frame = 39 << 16;
    for (int n = 0; n < 40 && Live(s); ++n)
        Frame();
    EXPECT_FALSE(Live(s)) << "the follow-through ends 24 frames after the blast";
}

TEST_F(HomingBomb, AnOwnerLostBeforeTheReleaseOrWithoutARecordEndsBothTasks)
{
    const struct {
        const char *name;
        bool record;
    } cases[] = {{"dead before the release", true}, {"no battle record", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.record) {
            fxtest::MakeEnemy(&owner_, 0, 1); // dead
        } else {
            fxtest::MakeBare(&owner_);
        }
        owner_.actor.render.model = model_;
        owner_.actor.action = 8; // carrying: the bomb is still in the hand
        const int s = Throw(true);
        int n = 0;
        while (n < 10 && FieldFx_TaskContextOf(Pm_Slot(s))->live != 0) {
            Frame();
            ++n;
        }
        EXPECT_LE(n, 2);
        for (int k = 0; k < 10; ++k)
            Frame();
        EXPECT_EQ(Eruption::created, 0) << "the bomb never flew";
        Pm_StopAllBoth();
        RunFrames(2);
        Eruption::Reset();
    }
}

// --- the beam spark ---

struct BeamView {
    SVector start, tip, target;
    int16_t phase, counter, line, scale, intensity, cooldown;
};

TEST_F(TaskPrograms, ABeamOfPulseLengthZeroShowsFullIntensityOnceAndFades)
{
    PlacePlayer(0, 0);
    const int s = Start(&g_RoomBeamSparkProgram, {{0, 1, 0, 0}, {1, 1, 0, 0}});
    const BeamView *b = nullptr;
    std::vector<int> phases, intensities, lines;
    for (int n = 0; n < 120 && Live(s); ++n) {
        Frame();
        FieldFxTaskContext *ctx = FieldFx_TaskContextOf(Pm_Slot(s));
        if (ctx->live == 0) continue;
        b = static_cast<const BeamView *>(ctx->slots[0].state);
        phases.push_back(b->phase);
        intensities.push_back(b->intensity);
        lines.push_back(b->line);
    }
    // Reach 6, rise 6, one pulse update, then 32 of fade.
    ASSERT_GE(phases.size(), 13u);
    EXPECT_EQ(phases[5], 1);
    EXPECT_EQ(phases[11], 2);
    EXPECT_EQ(intensities[11], 128) << "sin(0) with a pulse length of 0";
    EXPECT_EQ(phases[12], 3) << "the first pulse update starts the fade";
    for (size_t i = 11; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], 0) << "no line after the rise, update " << i;
    EXPECT_TRUE(PlayerStruck()) << "strike interval 0 strikes at once";
}

// --- the ground sweep ---

TEST_F(TaskPrograms, AGroundSweepLivesItsScheduleAndSweepsStartOnAlternateSides)
{
    // Without a room pack (no sound to stop).
    uint8_t *const pack = g_GameState.work_areas.room_pack;
    g_GameState.work_areas.room_pack = nullptr;
    for (int sweep = 0; sweep < 2; ++sweep) {
        SCOPED_TRACE(sweep);
        fxtest::MakeEnemy(&owner_, 10, 1);
        owner_.actor.render.model = model_;
        EXPECT_EQ(g_RoomGrabSweepSide, sweep == 0 ? 0 : 2);
        const int s = Start(&g_RoomGroundSweepProgram, {{0, 40, 0, 0}});
        int ran = 0;
        for (int n = 0; n < 300 && Live(s); ++n) {
            const bool before = FieldFx_TaskContextOf(Pm_Slot(s))->live != 0;
            Frame();
            const FieldFxTaskContext *ctx = FieldFx_TaskContextOf(Pm_Slot(s));
            ran += before || ctx->live != 0;
            if (ctx->live != 0) {
                // No room pack: the sound handle (the state's last word)
                // stays -1: a stop of 0 could end another effect's sound.
                const auto *words = static_cast<const int16_t *>(ctx->slots[0].state);
                EXPECT_EQ(words[83], -1);
            }
        }
        EXPECT_EQ(ran, 133);
        Pm_StopAllBoth();
        RunFrames(2);
    }
    g_GameState.work_areas.room_pack = pack;
    EXPECT_EQ(g_RoomGrabSweepSide, 0);
}

// --- divisors a room script sets to 0 ---

TEST_F(TaskPrograms, ZeroSpreadsAndSizesPlayOutWithoutADivisionByZero)
{
    const struct {
        const char *name;
        const FieldFxTaskProgram *program;
        std::vector<Configure> configure;
    } cases[] = {
        {"joint spray, spread 0", &g_RoomJointSprayProgram, {{0, 20, 0, 0}}},
        {"dropped flare, size 0", &g_RoomDroppedFlareProgram, {{0, 30, 0, 0}}},
        {"rising spray, spread 0", &g_RoomRisingSprayProgram, {{0, 20, 0, 0}}},
        {"rising spray, spread -5", &g_RoomRisingSprayProgram, {{0, 20, -5, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fxtest::MakeEnemy(&owner_, 10, 1);
        owner_.actor.render.model = model_;
        const int s = Start(c.program, c.configure);
        int n = 0;
        while (n < 400 && Live(s)) {
            Frame();
            ++n;
        }
        EXPECT_LT(n, 400) << "played out";
        Pm_StopAllBoth();
        RunFrames(2);
    }
}

} // namespace

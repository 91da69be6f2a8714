// The stock task programs 85 to 107 run through the effect-module runner on
// a fake player: when each ends, how many tasks live, how many random
// numbers they draw, their sounds, and the edge cases of their particles.
#include "fx_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/kernel.h"
#include "lumo/libgte.h"

#include <vector>

int FieldFx_FallingSprite(int phase, void *data, void *shared);
int FieldFx_FanSweepGlow(int phase, void *state, void *shared);
int FieldFx_GlowFountain(int phase, void *state, void *shared);
int FieldFx_FadeEmitter(int phase, void *state, void *shared);

namespace fxtest
{
namespace
{

class StockPrograms : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        StockFx_Install();
        MakePlayer(&player_, 100);
        player_.actor.position = {0, 0, 0, 0};
        player_.player.weapon_block = &weapon_;
        const int32_t at[3] = {100, -300, 200};
        MakeEnemy(&enemy_, 40, 1, 4, at);
        enemy_.actor.render.top_point[0] = 100;
        enemy_.actor.render.top_point[1] = -500;
        enemy_.actor.render.top_point[2] = 200;
        g_RoomFloorY = 0;
        Lumo_Srand(7);
    }
    void TearDown() override
    {
        g_RoomFloorY = 0;
        StockFx_Install(); // the shared statics back to their start values
        EffectsTest::TearDown();
    }
    PmInstance *Start(int type, FieldActor *owner)
    {
        const int slot = Create(type, owner);
        EXPECT_GE(slot, 0) << "type " << type;
        return slot >= 0 ? Pm_Slot(slot) : nullptr;
    }
    // One frame as the game runs it: a cleared table and packet buffer.
    void Frame()
    {
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        RunFrames(1);
    }
    FakeActor player_, enemy_;
    WeaponCombatBlock weapon_{};
};

FieldFxTaskContext *Ctx(PmInstance *p)
{
    return FieldFx_TaskContextOf(p);
}

// Every packet of the frame lies inside the packet buffer and every link
// inside the ordering table (the dump walks the table's 4096 entries).
void ExpectFrameInBounds(int type, int update)
{
    EXPECT_LE(g_DrawPacketOffset, uint32_t(FIELDFX_PACKET_BYTES))
        << "type " << type << " update " << update;
}

TEST_F(StockPrograms, EachProgramEndsOnTheUpdateWorkedOutFromItsCommandsAndLifetimes)
{
    // Worked out by hand: the last task's spawn update plus its lifetime,
    // then one more update for the end command to see no task live.
    const struct {
        int type, update;
    } cases[] = {{85, 45},  {86, 42},  {87, 42},   {88, 26},   {89, 40},  {90, 47},
                 {91, 47},  {92, 72},  {93, 72},   {94, 79},   {95, 82},  {96, 66},
                 {97, 98},  {98, 76},  {99, 76},   {100, 83},  {101, 88}, {102, 65},
                 {103, 75}, {104, 92}, {105, 142}, {106, 143}, {107, 115}};
    for (const auto &c : cases) {
        PmInstance *p = Start(
            c.type, c.type == 88 || c.type == 89 || c.type == 90 ? &enemy_.actor : &player_.actor);
        ASSERT_NE(p, nullptr);
        int ended = 0;
        bool drew = false;
        for (int u = 1; u <= 200 && !ended; ++u) {
            Frame();
            ExpectFrameInBounds(c.type, u);
            drew |= DumpOrderingTable(g_ActiveDrawSlot) != "";
            if (p->state == PM_STOP_REQUESTED || p->state == PM_FREE) ended = u;
        }
        EXPECT_EQ(ended, c.update) << "type " << c.type;
        EXPECT_TRUE(drew) << "type " << c.type << " never drew";
        RunFrames(2); // the runner frees the stopped slot
    }
}

TEST_F(StockPrograms, LiveTasksAndRandomNumbersPerUpdateFollowTheHandCount)
{
    // Program 85: emitter updates 1-40, rings 9-32 and 20-43. Random
    // numbers: the heading at the emitter's init, four per falling sprite
    // spawned at ages 0-7.
    // Program 88: the heading, then two spawns of four numbers at ages 0-5.
    const struct {
        int type;
        int live_until[3], live_from[3];
        int rand_first, rand_per_update, rand_updates;
    } cases[] = {
        {85, {40, 32, 43}, {1, 9, 20}, 5, 4, 8},
        {88, {24, -1, -1}, {1, 99, 99}, 9, 8, 6},
    };
    for (const auto &c : cases) {
        PmInstance *p = Start(c.type, &enemy_.actor);
        ASSERT_NE(p, nullptr);
        for (int u = 1; u <= 30; ++u) {
            const uint64_t before = g_RandCalls;
            Frame();
            int live = 0;
            for (int t = 0; t < 3; ++t)
                live += u >= c.live_from[t] && u <= c.live_until[t];
            EXPECT_EQ(Ctx(p)->live, live) << "type " << c.type << " update " << u;
            const int rands = u == 1 ? c.rand_first : u <= c.rand_updates ? c.rand_per_update : 0;
            EXPECT_EQ(g_RandCalls - before, uint64_t(rands))
                << "type " << c.type << " update " << u;
        }
        RunFrames(60);
    }
}

TEST_F(StockPrograms, RisingSpritesPlayTheCommonHitSoundAtTheAimPoint)
{
    Start(89, &enemy_.actor);
    for (int u = 0; u < 10; ++u)
        Frame();
    const std::vector<SoundCall> want = {{1159, 4, 100, -500, 200}};
    EXPECT_EQ(CommonSoundCalls(), want);
}

// The first falling sprite of each program, spawned in the first update.
int FirstSpriteY(PmInstance *p)
{
    const FieldFxCallbackList *pool = Ctx(p)->slots[0].pool;
    const auto *r = reinterpret_cast<const uint8_t *>(pool + 1);
    return reinterpret_cast<const int16_t *>(r + sizeof(FieldFxPoolRecord))[1];
}

TEST_F(StockPrograms, HitFlashSpritesStartTwoHundredUnitsAboveTheItemFlashes)
{
    // The same random numbers for each: the sprite has taken its first
    // step in the update that spawned it, by the same speed.
    player_.actor.position.vy = -50 << 16;
    int y[3];
    for (int i = 0; i < 3; ++i) {
        Lumo_Srand(7);
        PmInstance *p = Start(85 + i, &player_.actor);
        Frame();
        y[i] = FirstSpriteY(p);
        RunFrames(80);
    }
    EXPECT_EQ(y[1] - y[0], 200);
    EXPECT_EQ(y[2], y[1]);
    EXPECT_LT(y[1], -450 + 1) << "above the player, rising";
}

TEST_F(StockPrograms, BouncingParticlesReverseOnlyBelowThePlane)
{
    // {x, y, z, vx, vy, vz, life, spin}: y 0 after the step keeps its speed
    // (plus gravity 3); y 1 reverses it.
    const struct {
        int16_t y, vy, want_y, want_vy;
    } cases[] = {{-5, 5, 0, 8}, {-4, 5, 1, -2}, {10, 4, 14, -1}, {-20, -4, -24, -1}};
    for (const auto &c : cases) {
        int16_t r[8] = {0, c.y, 0, 0, c.vy, 0, 30, 0};
        g_FieldFxCurrentAge = 0;
        EXPECT_EQ(FieldFx_FallingSprite(FIELDFX_UPDATE, r, nullptr), 0);
        EXPECT_EQ(r[1], c.want_y);
        EXPECT_EQ(r[4], c.want_vy) << "from y " << c.y;
    }
}

TEST_F(StockPrograms, FanSweepGlowRingBlendFollowsTheVariant)
{
    // Variant 8 (program 93) blends the ring at rate 3, variant 10 (95) at
    // rate 1, variant 11 (96) draws no ring: the ring's quads and its
    // draw-mode packet are what differ from the glow sprite alone.
    FieldFxTaskContext ctx{};
    std::vector<std::string> dumps;
    for (int variant : {8, 10, 11}) {
        ctx.counters[6] = uint16_t(variant);
        g_FieldFxTaskContext = &ctx;
        int16_t state[4] = {0, -300, 0, 0};
        g_FieldFxCurrentAge = 15;
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        FieldFx_FanSweepGlow(FIELDFX_DRAW, state, nullptr);
        dumps.push_back(DumpOrderingTable(g_ActiveDrawSlot));
    }
    g_FieldFxTaskContext = nullptr;
    EXPECT_NE(dumps[0], dumps[1]) << "the two ring blends";
    EXPECT_LT(dumps[2].size(), dumps[1].size()) << "variant 11 has no ring";
    EXPECT_EQ(dumps[0].size(), dumps[1].size()) << "same packets, other rate";
}

TEST_F(StockPrograms, RingFlashesTurnAThirdEachAndCarryOnIntoTheNextRun)
{
    for (int run = 1; run <= 2; ++run) {
        Start(102, &player_.actor);
        for (int u = 0; u < 70; ++u)
            Frame();
        EXPECT_EQ(g_SparkEmitterPhaseSeed, run * 3 * 1365) << "run " << run;
    }
}

TEST_F(StockPrograms, SpecialActionGlowFadesFromAgeThirtyTwo)
{
    // The emitter starts two updates after the program; its draw at
    // program update u sees the emitter after its update at age u - 4.
    PmInstance *p = Start(107, &player_.actor);
    ASSERT_NE(p, nullptr);
    for (int u = 1; u <= 120 && p->state != PM_FREE; ++u) {
        Frame();
        // This frame's draw published the intensity after the emitter's
        // update at this age.
        const int age = u - 4;
        if (age >= 32 && age <= 100) {
            EXPECT_EQ(g_FadeEmitterIntensity, 160 - 2 * (age - 31)) << "update " << u;
        }
    }
}

TEST_F(StockPrograms, GlowFountainFillsItsThirtyTwoRecordsExactly)
{
    PmInstance *p = Start(106, &enemy_.actor);
    FieldFxTaskSlot *fountain = nullptr;
    for (int u = 1; u <= 120 && !fountain; ++u) {
        Frame();
        for (FieldFxTaskSlot &s : Ctx(p)->slots)
            if (s.handler == 2 && s.age == 16) fountain = &s;
    }
    ASSERT_NE(fountain, nullptr);
    int live = 0;
    const auto *base = reinterpret_cast<const uint8_t *>(fountain->pool + 1);
    for (int i = 0; i < fountain->pool->count; ++i)
        live +=
            reinterpret_cast<const FieldFxPoolRecord *>(base + i * fountain->pool->stride)->live !=
            0;
    EXPECT_EQ(fountain->pool->count, 32);
    EXPECT_EQ(live, 32);
}

TEST_F(StockPrograms, ProgramNinetyFourNeverSpawnsItsSecondTask)
{
    PmInstance *p = Start(94, &player_.actor);
    for (int u = 0; u < 90; ++u) {
        Frame();
        for (const FieldFxTaskSlot &s : Ctx(p)->slots)
            EXPECT_NE(s.handler, 1) << "update " << u + 1;
    }
}

TEST_F(StockPrograms, ProgramsWithoutTheSharedModelsRunOnWithoutTheirModelDraws)
{
    ASSERT_EQ(g_FieldFxModel6DEAE684, nullptr);
    ASSERT_EQ(g_FieldFxSpinModel, nullptr);
    for (int type : {91, 98, 103, 106}) {
        PmInstance *p = Start(type, &player_.actor);
        int u = 0;
        while (p->state != PM_STOP_REQUESTED && p->state != PM_FREE && u < 200) {
            Frame();
            ++u;
        }
        EXPECT_LT(u, 200) << "type " << type;
        RunFrames(2);
    }
}

} // namespace
} // namespace fxtest

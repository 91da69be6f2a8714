// Rooms 404 and 349: the sinking drop's kinds and hits, the debris burst's
// spawns, and the flare ring's configure rules, periods and duration.
#include "fx_bench.h"
#include "support/task_bench.h"

#include "game/effects/fx_pool.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/m349/room_m349.h"
#include "game/rooms/m404/room_m404.h"
#include "game/runtime/actors/collision.h"

#include <string>

namespace fxtest
{
namespace
{

// Runs the effects of two rooms on a task bench and checks their records, return values and marks
// on the actors. Several drop tests build a Particle by hand and pass it straight to the update
// callback, over a square floor at height 100 that the fixture swaps in. The other tests step an
// effect by age and look at what its pool holds. Particle is also laid over the drop's pool
// records, so its field order and sizes must match what the effect writes. The fixtures save the
// floor polygon and the flare parameters, which are globals, and put them back on teardown.
struct Particle {
    int16_t x, y, z, vx, vy, vz;
    uint16_t kind;
    int16_t counter;
};

// These numbers are stored in kind and read back from it, so they must equal the ones the drop's
// callback uses.
enum { kFalling = 0, kSliding = 1, kDroplet = 2, kSpark = 3, kPuddle = 4 };

class M404 : public TaskBench
{
  protected:
    void SetUp() override
    {
        TaskBench::SetUp();
        saved_vertices_ = g_FloorPolygonVertices;
        saved_count_ = g_FloorPolygonVertexCount;
        // The polygon is a list of x, z pairs in 16.16 fixed point, so its eight numbers make the
        // four corners counted on the next line.
        g_FloorPolygonVertices = kFloor;
        g_FloorPolygonVertexCount = 4;
        g_RoomFloorY = 100;
    }
    void TearDown() override
    {
        // Without this the globals would keep pointing at this fixture's square, and later tests
        // would run on it.
        g_FloorPolygonVertices = saved_vertices_;
        g_FloorPolygonVertexCount = saved_count_;
        TaskBench::TearDown();
    }
    // Updates one record until it is freed: the update that freed it.
    int RunUntilFreed(Particle *p, int limit = 200)
    {
        Init(RoomM404_SinkingDrop);
        for (int u = 1; u <= limit; ++u) {
            // The callback takes no age argument, so the current age is handed over through this
            // global before each call.
            g_FieldFxCurrentAge = u;
            if (RoomM404_SinkingDropCallback(FIELDFX_UPDATE, p, nullptr)) return u;
        }
        // Updates count from 1, so 0 can't be mistaken for a real result: the record outlived the
        // limit.
        return 0;
    }
    // The floor: x and z within -1000..1000.
    static constexpr int32_t kFloor[8] = {-1000 << 16, -1000 << 16, 1000 << 16,  -1000 << 16,
                                          1000 << 16,  1000 << 16,  -1000 << 16, 1000 << 16};
    const int32_t *saved_vertices_ = nullptr;
    int32_t saved_count_ = 0;
};

TEST_F(M404, ASlidingDropIsFreedOffTheFloorAtOnceOrAfter32Frames)
{
    // The first drop has no speed and lasts its full 32 updates. The second starts 10 units inside
    // the edge at x 1000, and its speed must carry it over in the first update, which frees it at
    // once.
    const struct {
        const char *name;
        int x, vx, freed_at;
    } cases[] = {
        {"stays on the floor", 0, 0, 32},
        {"slides off the edge", 990, 400, 1},
    };
    for (const auto &c : cases) {
        Particle p = {int16_t(c.x), 84, 0, int16_t(c.vx), 0, 0, kSliding, 0};
        EXPECT_EQ(RunUntilFreed(&p), c.freed_at) << c.name;
    }
}

TEST_F(M404, ADropletBecomesAPuddleOnTheFloorAfterExactly16Frames)
{
    // The heights lie on both sides of the floor height 100 and on it. All three change at the
    // same update, so it is the number of updates that decides, not reaching the floor.
    for (int y : {-600, 100, 300}) {
        Particle p = {0, int16_t(y), 0, 3, -20, 2, kDroplet, 0};
        for (int u = 1; u <= 15; ++u) {
            g_FieldFxCurrentAge = u;
            ASSERT_EQ(RoomM404_SinkingDropCallback(FIELDFX_UPDATE, &p, nullptr), 0);
            ASSERT_EQ(p.kind, kDroplet) << "y " << y << " update " << u;
        }
        // This is the sixteenth update. It changes the kind, sets y to the floor height from
        // wherever the droplet was, and restarts the counter for the puddle.
        RoomM404_SinkingDropCallback(FIELDFX_UPDATE, &p, nullptr);
        EXPECT_EQ(p.kind, kPuddle) << "y " << y;
        EXPECT_EQ(p.y, 100) << "y " << y;
        EXPECT_EQ(p.counter, 0) << "y " << y;
    }
}

TEST_F(M404, DropHitsRegisterOnlyWhileTheHoldCountIsOne)
{
    // The hold count sits in the top byte of the enemy flags, below bit 31. A hit at count 1 sets
    // bit 31 and loads a new count: 25 (0x19) for a puddle gives 0x99, and 61 (0x3D) for a falling
    // drop gives 0xBD. The lower bits, such as 0x40, stay. The rows that start at 25 or 61 show
    // that the reloaded count blocks another hit.
    const struct {
        const char *name;
        uint16_t kind;
        uint32_t flags, after;
        bool hit;
    } cases[] = {
        {"puddle, count 1", kPuddle, 1u << 24, 0x99000000, true},
        {"puddle keeps other bits", kPuddle, (1u << 24) | 0x40, 0x99000040, true},
        {"puddle, count 25", kPuddle, 25u << 24, 25u << 24, false},
        {"falling, count 1", kFalling, 1u << 24, 0xBD000000, true},
        {"falling, count 61", kFalling, 61u << 24 | 0x80000000, 61u << 24 | 0x80000000, false},
    };
    PlaceActor(player_, 0, 100, 0);
    for (const auto &c : cases) {
        enemy_.enemy.flags = c.flags;
        // The hit shows up as bit 0x4000 of the player's status, so it is cleared first or an
        // earlier row's hit would count for this one.
        player_.player.status = 0;
        Particle p = {0, 90, 0, 0, 0, 0, c.kind, 2};
        g_FieldFxCurrentAge = 3;
        Init(RoomM404_SinkingDrop);
        RoomM404_SinkingDropCallback(FIELDFX_UPDATE, &p, nullptr);
        EXPECT_EQ(enemy_.enemy.flags, c.after) << c.name;
        EXPECT_EQ((player_.player.status & 0x4000) != 0, c.hit) << c.name;
    }
    // Not held: no hit.
    context_.held = 0;
    // The last row left the count at 61, which would refuse the hit by itself. Back at 1, only the
    // cleared held value can be the reason that nothing happens.
    enemy_.enemy.flags = 1u << 24;
    Particle p = {0, 90, 0, 0, 0, 0, kPuddle, 2};
    RoomM404_SinkingDropCallback(FIELDFX_UPDATE, &p, nullptr);
    EXPECT_EQ(enemy_.enemy.flags, 1u << 24);
}

TEST_F(M404, TheDropStartsAtAge1WithTheConfiguredSpeed)
{
    g_RoomScriptArg = 64;
    EXPECT_GT(Init(RoomM404_SinkingDrop, &g_RoomScriptArg), 0);
    EXPECT_EQ(Update(RoomM404_SinkingDrop, 0, &g_RoomScriptArg), 0);
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(Update(RoomM404_SinkingDrop, 1, &g_RoomScriptArg), 0);
    ASSERT_EQ(Live(), 1);
    const Particle *p = Record<Particle>(0);
    EXPECT_EQ(p->kind, kFalling);
    // The squares must add up to 4096, which three whole numbers can only do as 64, 0 and 0. The
    // check therefore also demands that the drop starts along a single axis.
    EXPECT_EQ(p->vx * p->vx + p->vy * p->vy + p->vz * p->vz, 64 * 64);
    EXPECT_EQ(Update(RoomM404_SinkingDrop, 2, &g_RoomScriptArg), 2);
    RoomM404_ResetModule();
    EXPECT_EQ(g_RoomScriptArg, 0);
}

TEST_F(M404, TheDebrisBurstTakesEightAFrameUntilItsPoolIsFull)
{
    Init(RoomM404_DebrisBurst);
    // Four frames of 8 fill the pool's 32 records at age 3; later ages add none. The return value
    // turns to 2 at age 2 already, one frame before the last eight appear.
    const int live[] = {8, 16, 24, 32, 32, 32};
    for (int age = 0; age <= 5; ++age) {
        EXPECT_EQ(Update(RoomM404_DebrisBurst, age), age >= 2 ? 2 : 0) << age;
        EXPECT_EQ(Live(), live[age]) << age;
    }
}

class M349 : public TaskBench
{
  protected:
    void SetUp() override
    {
        TaskBench::SetUp();
        // The whole parameter struct is copied, then reset, so each test starts from the same
        // values whatever ran before.
        saved_ = g_RoomM349FlareParams;
        RoomM349_ResetFlareParams();
    }
    void TearDown() override
    {
        g_RoomM349FlareParams = saved_;
        TaskBench::TearDown();
    }
    // Ages 0..n: which ages spawned a rising flare (kind 0) and a small
    // one (kind 1), by the ring's pool.
    std::string Emitted(int n)
    {
        Init(RoomM349_FlareRing);
        std::string out;
        for (int age = 0; age <= n; ++age) {
            int before[2] = {0, 0}, after[2] = {0, 0};
            // Spawns are found by comparing live counts around one update, so only a net rise in a
            // kind is reported. R is tested before S, which fixes their order in the string when
            // both come at one age.
            Count(before);
            Update(RoomM349_FlareRing, age);
            Count(after);
            if (after[0] > before[0]) out += "R" + std::to_string(age) + " ";
            if (after[1] > before[1]) out += "S" + std::to_string(age) + " ";
        }
        return out;
    }
    void Count(int n[2])
    {
        for (int i = 0; i < Pool()->count; ++i)
            if (Header(i)->live) {
                // The kind is the ninth 16-bit word of a flare record. Kinds from 2 up are not
                // counted.
                const int kind = Record<int16_t>(i)[8];
                if (kind < 2) ++n[kind];
            }
    }
    RoomM349FlareParams saved_{};
};

TEST_F(M349, ConfigureSelectorsSetTheCentreRadiusDurationAndPeriod)
{
    // The period comes from the first value: 5 and 7 are taken as they are, while 0, 1 and -4 all
    // end up as 2.
    const struct {
        const char *name;
        int selector, a, b, c, period;
    } cases[] = {
        {"selector 1 with x 0", 1, 0, -50, 300, 2}, {"selector 1 with x 1", 1, 1, 0, 0, 2},
        {"selector 1 with x 7", 1, 7, 0, 0, 7},     {"selector 0 with a 5", 0, 5, 0, 0, 5},
        {"selector 3 with a -4", 3, -4, 0, 0, 2},
    };
    for (const auto &c : cases) {
        // A reset before each row keeps the 7 or 5 of an earlier row from passing as this row's
        // result.
        RoomM349_ResetFlareParams();
        EXPECT_EQ(RoomM349_SetFlareParams(c.selector, c.a, c.b, c.c), &g_RoomM349FlareParams);
        EXPECT_EQ(g_RoomM349FlareParams.period, c.period) << c.name;
    }
    // A period of 9 is stored first so that the selector 2 call, which sets radius and duration,
    // would be caught if it touched the period.
    RoomM349_SetFlareParams(0, 9, 0, 0);
    RoomM349_SetFlareParams(2, 900, 40, 0);
    EXPECT_EQ(g_RoomM349FlareParams.radius, 900);
    EXPECT_EQ(g_RoomM349FlareParams.duration, 40);
    EXPECT_EQ(g_RoomM349FlareParams.period, 9); // not changed by selector 2
}

TEST_F(M349, RingFlaresFollowThePeriodWhileTheAgeIsWithinTheDuration)
{
    // Rising flares come at multiples of the period and small ones half a period later, rounded
    // down: period 5 gives R at 0, 5, 10 and S at 2, 7, 12. The duration is inclusive, so age 12
    // still spawns. With period and duration both 0, age 0 spawns both kinds, and a duration of -1
    // shuts out even age 0.
    const struct {
        const char *name;
        int period, duration;
        const char *emitted;
    } cases[] = {
        {"period 2", 2, 6, "R0 S1 R2 S3 R4 S5 R6 "},
        {"period 5", 5, 12, "R0 S2 R5 S7 R10 S12 "},
        {"never configured", 0, 0, "R0 S0 "},
        {"duration below 0", 2, -1, ""},
    };
    for (const auto &c : cases) {
        // The fields are written directly because the configure call turns a period of 0 into 2,
        // and the third row needs the 0.
        g_RoomM349FlareParams.period = c.period;
        g_RoomM349FlareParams.duration = c.duration;
        g_RoomM349FlareParams.radius = 500;
        EXPECT_EQ(Emitted(14), c.emitted) << c.name;
    }
}

} // namespace
} // namespace fxtest

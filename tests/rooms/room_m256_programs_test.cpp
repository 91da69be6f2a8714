// Room 256's scatter and trail programs: the turn-scale floor, which drops
// may hit, drops leaving the floor, the trail heads' start and the module
// reset of the room's slot 75.
#include "fx_bench.h"
#include "support/task_bench.h"

#include "game/effects/fx_geometry.h"
#include "game/rooms/m256/room_m256_programs.h"
#include "game/rooms/room_registry.h"
#include "game/runtime/scripts/pm_runner.h"

namespace fxtest
{
namespace
{

// The test's own view of a scatter drop, ten 16-bit values. It is handed to the callback as a raw
// pointer, so order and sizes must match the record used there.
struct Drop {
    int16_t x, y, z, can_hit, vx, vy, vz, spin, kind, frames;
};

// The same kind of view for a trail head, read straight out of the pool; a field moved here would
// make the checks read another value.
struct Trail {
    int16_t x, y, z, index, pitch, yaw, roll, landed, speed, turn, kind, frames;
};

// Fixture with a square floor at height 100. The module is reset on both sides of a test because
// the turn scale, trail history and pulse brightness are globals.
class RoomM256Programs : public TaskBench
{
  protected:
    void SetUp() override
    {
        TaskBench::SetUp();
        SquareFloor();
        g_RoomFloorY = 100;
        RoomM256_ResetModule();
    }
    void TearDown() override
    {
        RoomM256_ResetModule();
        TaskBench::TearDown();
    }
};

TEST_F(RoomM256Programs, TurnScaleIsAtLeast512)
{
    // The result is the larger of x and 512: -5 and 300 are raised to 512, while 513 is the first
    // value that passes through unchanged.
    const struct {
        int x, scale;
    } cases[] = {{300, 512}, {-5, 512}, {512, 512}, {513, 513}, {600, 600}};
    for (const auto &c : cases) {
        EXPECT_EQ(RoomM256_SetTrailTurnScale(0, c.x, 0, 0), &g_RoomM256TrailConfig);
        EXPECT_EQ(g_RoomM256TrailTurnScale, c.scale) << c.x;
    }
}

TEST_F(RoomM256Programs, OnlyEveryOtherDropCanHitThePlayer)
{
    Init(RoomM256_ScatterDropEmitter);
    // Ages 0 to 7 produce four drops, and the low bit of a drop's index becomes can_hit, so drops
    // 1 and 3 can hit.
    for (int age = 0; age <= 7; ++age)
        Update(RoomM256_ScatterDropEmitter, age);
    ASSERT_EQ(Live(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Record<Drop>(i)->can_hit, i & 1) << i;

    // The player stands on the floor at y 100 and the drop at y 84, 16 units above it, so both
    // drops touch and only can_hit differs.
    PlaceActor(player_, 0, 100, 0);
    for (int can_hit : {0, 1}) {
        enemy_.enemy.flags = 1u << 24;
        player_.player.status = 0;
        Drop d = {0, 84, 0, int16_t(can_hit), 0, 0, 0, 0, 1, 0};
        // The callback is called directly instead of through a pool pass, so the age it reads must
        // be set by hand.
        g_FieldFxCurrentAge = 1;
        RoomM256_ScatterDropCallback(FIELDFX_UPDATE, &d, nullptr);
        EXPECT_EQ((player_.player.status & 0x4000) != 0, can_hit == 1) << can_hit;
        // Bits 24 to 29 of the enemy's flags hold a number that starts at 1; a hit raises it by 24
        // to 25, and a miss leaves it.
        EXPECT_EQ(enemy_.enemy.flags >> 24 & 63, can_hit ? 25u : 1u) << can_hit;
    }
}

TEST_F(RoomM256Programs, ADropRollingOffTheFloorVanishesAtOnce)
{
    // freed_at is the number of the update that frees the drop. From x 990 a speed of 400 carries
    // it over the edge in update 1, while the resting drop lasts until update 32.
    const struct {
        const char *name;
        int x, vx, freed_at;
    } cases[] = {{"stays on the floor", 0, 0, 32}, {"rolls off the edge", 990, 400, 1}};
    Init(RoomM256_ScatterDropEmitter);
    for (const auto &c : cases) {
        Drop d = {int16_t(c.x), 84, 0, 0, int16_t(c.vx), 0, 0, 0, 1, 0};
        int freed = 0;
        // A non-zero return means the record is to be freed; the loop keeps the first such update
        // and gives up after 100.
        for (int u = 1; u <= 100 && !freed; ++u) {
            g_FieldFxCurrentAge = u;
            if (RoomM256_ScatterDropCallback(FIELDFX_UPDATE, &d, nullptr)) freed = u;
        }
        EXPECT_EQ(freed, c.freed_at) << c.name;
    }
}

TEST_F(RoomM256Programs, EachTrailHeadStartsFromItsIndexWithAFullHistory)
{
    // The joint the trail starts from. Its x and z come back in the history below, with z 10 less:
    // 70 becomes 60.
    enemy_.joints[2].t[0] = 50, enemy_.joints[2].t[1] = -300, enemy_.joints[2].t[2] = 70;
    for (int index : {0, 2}) {
        // The task's first counter tells the emitter which trail to start.
        context_.counters[0] = uint16_t(index);
        Init(RoomM256_TrailEmitter);
        EXPECT_EQ(Update(RoomM256_TrailEmitter, 1), 0);
        ASSERT_EQ(Live(), 1);
        Trail *t = Record<Trail>(0);
        EXPECT_EQ(t->index, index);
        g_FieldFxCurrentAge = 1;
        RoomM256_TrailCallback(FIELDFX_UPDATE, t, nullptr);
        EXPECT_EQ(t->kind, 1);
        int16_t look[3];
        FieldFx_GetTransformLookAngles(&enemy_.actor, 0, look);
        // Heads are spread 512 apart: index 0 adds 1536 to the look yaw and index 2 adds 2560. The
        // cast wraps the sum as the 16-bit field does.
        EXPECT_EQ(t->yaw, int16_t(look[1] + 512 * index + 1536));
        EXPECT_GE(t->speed, 8);
        EXPECT_LE(t->speed, 15);
        // The history is filled with the start point in one go, so no entry still holds a position
        // from an earlier trail.
        for (int i = 0; i < ROOMM256_HISTORY; ++i) {
            const SVector &h = g_RoomM256TrailHistory[index][i];
            EXPECT_EQ(h.vx, 50) << i;
            EXPECT_EQ(h.vz, 70 - 10) << i;
        }
        EXPECT_EQ(Live(), 2) << "a head flash";
        EXPECT_EQ(Update(RoomM256_TrailEmitter, 8), 2);
    }
}

TEST_F(RoomM256Programs, InstallingSlot75OfRoom256ClearsTheModule)
{
    // Installing replaces this global handler, so the old one is kept and put back at the end.
    const PmClass *kept = g_PmCmdHandlerArray[75];
    // Both cases install this same table, which leaves the room number as the only difference
    // between them.
    const void *table = SceneRoom_ResolveScriptDescriptor(256, 75, 0x80195D38);
    ASSERT_NE(table, nullptr);
    struct Case {
        const char *name;
        int room;
        bool clears;
    };
    for (const Case &c : {Case{"room 14", 14, false}, Case{"room 256", 256, true}}) {
        // The values are dirtied anew for each case, since a clearing install would leave nothing
        // for the next one to show.
        RoomM256_SetTrailTurnScale(0, 900, 0, 0);
        g_RoomM256TrailHistory[2][16].vx = 9;
        g_RoomM256PulseBrightness = 64;
        SceneRoom_InstallAndResetScriptDescriptor(c.room, 75, table);
        // Comparing with clears tests both ways: room 256 must zero the value and room 14 must
        // keep it.
        EXPECT_EQ(g_RoomM256TrailTurnScale == 0, c.clears) << c.name;
        EXPECT_EQ(g_RoomM256TrailHistory[2][16].vx == 0, c.clears) << c.name;
        EXPECT_EQ(g_RoomM256PulseBrightness == 0, c.clears) << c.name;
    }
    g_PmCmdHandlerArray[75] = kept;
}

} // namespace
} // namespace fxtest

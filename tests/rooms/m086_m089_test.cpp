// Rooms 86 and 89: the seeker fan on landing, seekers that touch the
// player, the glints' variants and the spiral trails' growing lines.
#include "fx_bench.h"
#include "support/task_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_prim.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/m086/room_m086.h"
#include "game/rooms/m089/room_m089.h"
#include "game/runtime/game_state.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace fxtest
{
namespace
{

enum : uint32_t { kPlayerHit = 0x4000, kHoldOne = 1u << 24 };
enum { kSeeker = 0, kSpark = 1, kSplash = 2 };

struct Controller {
    int16_t p[3], v[3];
    int16_t pitch, yaw, roll, mode, counter;
};
struct Particle {
    int16_t p[3], v[3];
    int16_t counter, kind;
};
struct Glint {
    int16_t p[3], variant, v[3], counter, kind;
};

class Room86 : public TaskBench
{
  protected:
    void TearDown() override
    {
        RoomM086_ResetModule();
        RoomM089_ResetModule();
        TaskBench::TearDown();
    }
    std::vector<Particle> Records(int kind)
    {
        std::vector<Particle> out;
        for (int i = 0; i < Pool()->count; ++i)
            if (Header(i)->live && Record<Particle>(i)->kind == kind)
                out.push_back(*Record<Particle>(i));
        return out;
    }
};

// The ball reaches the floor zone on this update: six splashes and a fan
// of n seekers from yaw - n·d/2 in steps of d.
TEST_F(Room86, TheBallBurstsIntoSplashesAndAFanOfNSeekers)
{
    const struct {
        int count, step;
    } cases[] = {{0, 100}, {1, 100}, {5, 100}, {4, 64}};
    for (const auto &c : cases) {
        RoomM086_SetControllerParams(1, 4096, 40, c.step);
        RoomM086_SetControllerParams(2, c.count, 0, 0);
        Init(RoomM086_SeekerController);
        auto *s = reinterpret_cast<Controller *>(state_);
        s->p[1] = int16_t(g_RoomFloorY - 600);
        s->v[1] = 100;
        s->yaw = 1000, s->pitch = 300, s->roll = 7;
        Update(RoomM086_SeekerController, 3);
        EXPECT_EQ(s->mode, 1) << c.count;
        EXPECT_EQ(Records(kSplash).size(), 6u) << c.count;
        const std::vector<Particle> seekers = Records(kSeeker);
        ASSERT_EQ(int(seekers.size()), c.count);
        std::vector<int> yaws;
        for (const Particle &q : seekers) {
            EXPECT_EQ(q.v[0], 100) << "pitch - 200";
            EXPECT_EQ(q.v[2], 7);
            yaws.push_back(q.v[1]);
        }
        std::sort(yaws.begin(), yaws.end());
        for (int k = 0; k < c.count; ++k)
            EXPECT_EQ(yaws[k], 1000 - c.count * c.step / 2 + k * c.step) << c.count << " #" << k;
    }
}

// A seeker touching the player turns into a spark; it hurts only from a
// held owner's hold count of 1.
TEST_F(Room86, ASeekerTouchingThePlayerBecomesASparkAndHurtsOnlyFromHoldCount1)
{
    const struct {
        const char *name;
        uint32_t flags, after;
        uint8_t held;
    } cases[] = {
        {"count 1", kHoldOne, 0x91000000, 1},
        {"count 17", 17u << 24 | 0x80000000, 17u << 24 | 0x80000000, 1},
        {"not held", kHoldOne, kHoldOne, 0},
    };
    RoomM086_SetControllerParams(1, 800, 0, 0); // b = 100: reach 8
    PlaceActor(player_, 0, -100, 0);
    for (const auto &c : cases) {
        context_.held = c.held;
        enemy_.enemy.flags = c.flags;
        player_.player.status = 0;
        Particle q = {{0, -100, 4}, {0, 0, 0}, 0, kSeeker};
        RoomM086_SeekerCallback(FIELDFX_UPDATE, &q, &g_RoomM086ControllerParams);
        EXPECT_EQ(q.kind, kSpark) << c.name;
        EXPECT_EQ(enemy_.enemy.flags, c.after) << c.name;
        EXPECT_EQ((player_.player.status & kPlayerHit) != 0, c.after != c.flags) << c.name;
    }
    context_.held = 1;
    // Out of reach it flies on.
    Particle far = {{0, -100, 500}, {0, 0, 0}, 0, kSeeker};
    RoomM086_SeekerCallback(FIELDFX_UPDATE, &far, &g_RoomM086ControllerParams);
    EXPECT_EQ(far.kind, kSeeker);
}

// The six falling glints of age 1 are the large sprites of variant 0;
// later glints draw theirs.
TEST_F(Room86, TheFirstSixGlintsTakeVariant0)
{
    RoomM086_SetBounceGlintParams(1, 0, 0, 0);
    Init(RoomM086_BounceGlint);
    for (int i = 0; i < Pool()->count; ++i)
        Record<Glint>(i)->variant = 9; // what a previous instance left
    Update(RoomM086_BounceGlint, 1);
    ASSERT_EQ(Live(), 6);
    for (int i = 0; i < Pool()->count; ++i) {
        if (!Header(i)->live) continue;
        EXPECT_EQ(Record<Glint>(i)->variant, 0) << i;
        EXPECT_EQ(Record<Glint>(i)->kind, 0) << i;
    }
    for (int age = 2; age <= 6; ++age)
        Update(RoomM086_BounceGlint, age);
    for (int i = 0; i < Pool()->count; ++i) {
        if (Header(i)->live) {
            EXPECT_LE(Record<Glint>(i)->variant, 1) << i;
        }
    }
}

struct Trail {
    SVector points[6];
    int16_t counter, mode, yaw, height;
};

int GouraudLines(const std::string &dump)
{
    std::istringstream in(dump);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find(" code 50") != std::string::npos ||
             line.find(" code 52") != std::string::npos;
    return n;
}

// A new trail's older points are (0, 0, 0): its line grows one segment per
// update for its first five updates.
TEST_F(Room86, SpiralTrailLinesSkipPointsStillAtTheOrigin)
{
    RoomM089_SetAnchor(1, 0, -200, -400);
    Trail t{};
    t.points[0].pad = 1024;
    t.points[1].pad = 428;
    t.height = 1500;
    std::vector<int> lines;
    for (int u = 1; u <= 7; ++u) {
        g_FieldFxCurrentAge = u;
        RoomM089_SpiralTrailCallback(FIELDFX_UPDATE, &t, &g_RoomM089Anchor);
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        RoomM089_SpiralTrailCallback(FIELDFX_DRAW, &t, &g_RoomM089Anchor);
        lines.push_back(GouraudLines(DumpOrderingTable(g_ActiveDrawSlot)));
    }
    EXPECT_EQ(lines[0], 0);
    EXPECT_GT(lines[1], 0);
    for (int u = 2; u <= 5; ++u)
        EXPECT_EQ(lines[u], u * lines[1]) << "update " << u + 1;
    EXPECT_EQ(lines[6], lines[5]) << "five segments at most";
    EXPECT_EQ(t.points[0].pad, 1024) << "the radius stays with the head";
    EXPECT_EQ(t.points[1].pad, 428) << "the spin stays with point 1";
}

} // namespace
} // namespace fxtest

// Effect geometry and owner helpers, against values worked by hand.
#include "fx_bench.h"

#include "game/render/render_object.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/kernel.h"

#include <vector>

namespace fxtest
{
namespace
{

// Angles are 12-bit, 4096 to a full turn, and results are wrapped into 0..4095. Going up, the call
// adds the step without stopping at the target: 4090 + 16 = 4106 wraps to 10, five past target 5.
// Fed back in, 10 lands on 5 exactly, so a caller waiting for arrival may need one call more than
// the distance suggests.
TEST(FxGeometry, TurnToward)
{
    struct Case {
        const char *name;
        int current, target, step, expected;
    };
    // The half-turn rows fix the tie: a gap of 2048 goes up, 0 to 16, while 2049 goes down, 0 - 16
    // = 4080 after wrapping. In the last row 5000 & 4095 = 904 is already the target.
    const Case cases[] = {
        {"across 0, passing the target", 4090, 5, 16, 10},
        {"then onto the target", 10, 5, 16, 5},
        {"step 0 on the target", 100, 100, 0, 100},
        {"half a turn away goes up", 0, 2048, 16, 16},
        {"past half a turn goes down", 0, 2049, 16, 4080},
        {"only the low 12 bits count", 5000, 904, 10, 904},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FieldFx_TurnToward(c.current, c.target, c.step), c.expected) << c.name;
}

// The rate is a fraction of 4096, applied to the signed difference the short way round. From 100
// to 4000 that is 3900 - 4096 = -196, so the full rate gives -96 and half of it 100 - 98 = 2. The
// result is not wrapped: -96 stands for 4000, so comparing it with the target needs both masked to
// 12 bits.
TEST(FxGeometry, EaseAngles)
{
    struct Case {
        const char *name;
        int16_t target[2], current[2];
        int rate;
        int16_t expected[2];
    };
    const Case cases[] = {
        {"full rate the short way down through 0", {4000, 200}, {100, 0}, 4096, {-96, 200}},
        {"half rate", {4000, 200}, {100, 0}, 2048, {2, 100}},
        {"target a turn away is reached", {4196, 0}, {100, 0}, 4096, {100, 0}},
    };
    for (const Case &c : cases) {
        // The angles are eased in place, so the const row is copied first.
        int16_t cur[2] = {c.current[0], c.current[1]};
        FieldFx_EaseAngles(c.target, cur, c.rate);
        EXPECT_EQ(cur[0], c.expected[0]) << c.name;
        EXPECT_EQ(cur[1], c.expected[1]) << c.name;
    }
}

// Roots round down, so 15 gives 3. The large values pin the top of the int32_t range: 46340
// squared is 2147395600 and one less drops to 46339. 46341 squared already exceeds 0x7FFFFFFF, so
// squaring that candidate in signed 32 bits would overflow.
TEST(FxGeometry, IntSqrtAndDistances)
{
    struct Case {
        int32_t v, expected;
    };
    const Case roots[] = {{0, 0},
                          {1, 1},
                          {15, 3},
                          {16, 4},
                          {0x7FFFFFFF, 46340},
                          {2147395600, 46340},
                          {2147395599, 46339}};
    for (const Case &c : roots)
        EXPECT_EQ(FieldFx_IntSqrt(c.v), c.expected) << c.v;

    // The points differ by (3, 4, 0), hence 5. Equal points give 1 instead of 0, so the result can
    // serve as a divisor.
    const int16_t p[3] = {7, -3, 12}, q[3] = {10, 1, 12};
    EXPECT_EQ(FieldFx_GetDistanceNonZero(p, p), 1) << "equal points";
    EXPECT_EQ(FieldFx_GetDistanceNonZero(p, q), 5);
    // These vectors are 16.16 fixed point, but the distances come back in whole units. The XZ call
    // leaves out y = 12 and sees a 3-4-5 triangle; the 3D call includes it: 9 + 144 + 16 = 169,
    // whose root is 13.
    const Vector a = {3 << 16, 12 << 16, 4 << 16, 0}, o = {};
    EXPECT_EQ(FieldFx_GetDistanceXZ(&a, &o), 5);
    EXPECT_EQ(FieldFx_GetFixedDistance3D(&a, &o), 13);
    const Vector east = {1 << 16, 0, 0, 0};
    EXPECT_EQ(FieldFx_VecToAngle(&o, &east), 1024);
}

TEST(FxGeometry, LookAngles)
{
    struct Case {
        const char *name;
        int16_t to[3];
        int16_t expected[3]; // pitch, yaw, roll
    };
    // A vertical direction has no horizontal part to take a yaw from; the expected answer is a yaw
    // of 1024, not 0.
    const Case cases[] = {
        {"along +z", {0, 0, 100}, {0, 0, 0}},
        {"along +x", {100, 0, 0}, {0, 1024, 0}},
        {"straight up (y down)", {0, -100, 0}, {1024, 1024, 0}},
    };
    const int16_t origin[3] = {};
    for (const Case &c : cases) {
        // The nines make a skipped output visible, roll included, since no row expects 9.
        int16_t out[3] = {9, 9, 9};
        FieldFx_CalculateLookAngles(origin, c.to, out);
        EXPECT_EQ(out[0], c.expected[0]) << c.name;
        EXPECT_EQ(out[1], c.expected[1]) << c.name;
        EXPECT_EQ(out[2], c.expected[2]) << c.name;
    }
}

// Unturned, forward is +z and the side offset goes to +x: 1 + 50 = 51 and 3 + 100 = 103. A quarter
// turn of yaw carries forward to +x and the side to -z: 1 + 100 = 101 and 3 - 50 = -47.
TEST(FxGeometry, PointsAlongAngles)
{
    struct Case {
        const char *name;
        SVector angles;
        int16_t expected[3];
    };
    // origin (1, 2, 3), 100 forward, 50 to the side.
    const Case cases[] = {
        {"no turn", {0, 0, 0, 0}, {51, 2, 103}},
        {"a quarter turn of yaw faces +x", {0, 1024, 0, 0}, {101, 2, -47}},
    };
    const int16_t origin[3] = {1, 2, 3};
    for (const Case &c : cases) {
        int16_t out[3];
        FieldFx_OffsetPointByAngles(origin, out, 100, &c.angles, 50, 0);
        EXPECT_EQ(out[0], c.expected[0]) << c.name;
        EXPECT_EQ(out[1], c.expected[1]) << c.name;
        EXPECT_EQ(out[2], c.expected[2]) << c.name;
    }
    // The call writes to its angle argument: the 999 in vz comes back as 0, so a caller that still
    // needs its roll must keep a copy.
    SVector angles = {0, 1024, 999, 0};
    int16_t v[3];
    FieldFx_AnglesToVector(&angles, 100, v);
    EXPECT_EQ(angles.vz, 0);
    EXPECT_EQ(v[0], 100);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 0);
}

// Each side is an edge product divided by 4096, and the signs decide. For (5000, 5000) the slanted
// side is 4096 - 10000 = -5904, so the point is outside. A single side at 0 still counts as
// inside, but three zeros do not.
TEST(FxGeometry, TriangleOnTheGround)
{
    struct Case {
        const char *name;
        SVector tri[3];
        int16_t point[3];
        int expected;
    };
    const SVector big[3] = {{0, 0, 0, 0}, {0, 0, 4096, 0}, {4096, 0, 0, 0}};
    // In the last row the legs are 1 long, so no product exceeds 1 and the division makes each
    // side 0. The point is a corner of the triangle, yet the answer is the same as for the
    // degenerate one: very small triangles contain nothing.
    const Case cases[] = {
        {"inside (sides 1000, 2096, 1000)", {big[0], big[1], big[2]}, {1000, 0, 1000}, 1},
        {"outside", {big[0], big[1], big[2]}, {5000, 0, 5000}, 0},
        {"on an edge counts as inside", {big[0], big[1], big[2]}, {0, 0, 2000}, 1},
        {"degenerate", {{10, 0, 10, 0}, {10, 0, 10, 0}, {10, 0, 10, 0}}, {10, 0, 10}, 0},
        {"products truncate to 0", {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}}, {0, 0, 0}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FieldFx_IsPointInTriangleXZ(c.point, c.tri), c.expected) << c.name;
}

// An intensity of 128 leaves a colour as it is. A channel becomes channel * intensity / 128,
// rounded down and capped at 255: at 255, 10 gives 2550 / 128 = 19, while 200 would give 398 and
// is held at 255.
TEST(FxGeometry, ScaleColor)
{
    struct Case {
        int intensity;
        uint8_t expected[3];
    };
    const uint8_t in[3] = {10, 200, 255};
    const Case cases[] = {{128, {10, 200, 255}}, {255, {19, 255, 255}}, {64, {5, 100, 127}}};
    for (const Case &c : cases) {
        uint8_t out[3];
        FieldFx_ScaleColor(c.intensity, in, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[i], c.expected[i]) << c.intensity;
    }
}

TEST(FxGeometry, ScatterWalksTheQuarterTurns)
{
    // The console generator by hand: seed * 1103515245 + 12345.
    uint32_t seed = 99;
    // The seed is captured by reference so that each call advances it. Unsigned arithmetic lets
    // the product wrap at 32 bits, and bits 16 to 30 are returned.
    auto rand = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) & 0x7FFF);
    };
    // Both pieces of global state have to match the model here: the generator starts from the same
    // 99 as the local seed, and a counter of 0 makes the first call use phase 1.
    Lumo_Srand(99);
    g_FieldFxRandomPhaseCounter = 0;
    for (int call = 1; call <= 8; ++call) {
        const int phase = call & 7;
        // x must be drawn before y, as both come from one random stream. The upper bits of the
        // phase choose the quarter turn and the low bit the sign of y. Call 3 has phase 3, so x
        // lies in 1280..1791 and y in 256..767; call 8 wraps to phase 0, with x in 256..767 and y
        // in -767..-256.
        const int x = (phase >> 1) * 1024 + (rand() & 0x1FF) + 256;
        const int r = rand() & 0x1FF;
        const int y = (phase & 1) ? r + 256 : -256 - r;
        int16_t out[3];
        FieldFx_RandomScatterOffsetXY(out);
        EXPECT_EQ(out[0], x) << call;
        EXPECT_EQ(out[1], y) << call;
        EXPECT_EQ(out[2], 0) << call;
    }
}

class FxOwner : public EffectsTest
{
  protected:
    // GoogleTest builds a new fixture for each test, so this starts zeroed. Loops inside a test
    // reuse it, though, and its owner points at an actor local to one pass, so each pass must set
    // the owner again before a call.
    PmInstance instance_{};
};

TEST_F(FxOwner, JointPointsAndPositions)
{
    FakeActor a;
    MakeEnemy(&a, 5);
    // A quarter turn about y, at (100, 200, 300).
    a.joints[2] = Matrix{{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}, {100, 200, 300}};
    const SVector p = {10, 20, 30, 0};
    int16_t out[3];
    // With 4096 as 1, the rotation takes (10, 20, 30) to (30, 20, -10); adding the translation
    // gives (130, 220, 290).
    FieldFx_TransformMatrixPoint(&a.actor, 2, &p, out);
    EXPECT_EQ(out[0], 130);
    EXPECT_EQ(out[1], 220);
    EXPECT_EQ(out[2], 290);

    // The 0x8000 is half a unit in 16.16 and is dropped, so x reads 5.
    a.actor.position = {5 << 16 | 0x8000, -(7 << 16), 9 << 16, 0};
    // Joint translations are whole units, unlike actor positions, and the low 16 bits are kept:
    // 0x10001 reads as 1.
    a.joints[0].t[0] = 0x10001;
    struct Case {
        int mode;
        int16_t expected[3];
    };
    const Case cases[] = {{1, {5, -7, 9}}, {0, {1, 0, 0}}, {2, {-1, -1, -1}}};
    for (const Case &c : cases) {
        // The -1 marks an untouched output. Mode 2 writes nothing, so a caller passing it keeps
        // whatever the array held before.
        int16_t pos[3] = {-1, -1, -1};
        FieldFx_GetActorPosition(&a.actor, c.mode, pos);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pos[i], c.expected[i]) << "mode " << c.mode;
    }
    // Mode 0 of an actor without joint matrices reads its position.
    a.actor.render.bones = nullptr;
    int16_t pos[3] = {-1, -1, -1};
    FieldFx_GetActorPosition(&a.actor, 0, pos);
    EXPECT_EQ(pos[0], 5);
    EXPECT_EQ(pos[1], -7);
    EXPECT_EQ(pos[2], 9);
}

// Joint reads: past the model's last joint the first is read; an actor
// without joint matrices reads its own position, unturned.
TEST_F(FxOwner, JointsPastTheModelAndActorsWithoutJoints)
{
    FakeActor a;
    MakeEnemy(&a, 5);
    a.joints[0] = Matrix{{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}, {100, 200, 300}};
    // A decoy: the array has a joint 3 but a three-joint model does not. Reading it would give
    // (17, 27, 37) instead of joint 0's (130, 220, 290).
    a.joints[3] = Matrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, {7, 7, 7}};
    uint8_t model[MODEL_HEADER_BYTES] = {};
    model[MODEL_GROUP_COUNT] = 3; // joints 0..2
    a.actor.render.model = model;
    a.actor.position = {40 << 16, -(50 << 16), 60 << 16, 0};
    const SVector p = {10, 20, 30, 0};
    struct Case {
        const char *name;
        bool bones;
        int joint;
        int16_t point[3], look[3];
    } cases[] = {
        {"joint 3 of a 3-joint model", true, 3, {130, 220, 290}, {0, 0, 0}},
        {"joint 2 of a 3-joint model", true, 2, {10, 20, 30}, {0, 2048, 0}},
        {"no joint matrices", false, 5, {50, -30, 90}, {0, 2048, 0}},
    };
    // The -z axis turned a quarter about y points along -x.
    int16_t quarter[3];
    const int16_t origin[3] = {0, 0, 0}, minus_x[3] = {-16384, 0, 0};
    FieldFx_CalculateLookAngles(origin, minus_x, quarter);
    // Pitch and yaw of the first row come from the routine that the LookAngles test checks, which
    // is why the table is not const. Roll stays at the 0 written there.
    cases[0].look[0] = quarter[0], cases[0].look[1] = quarter[1];
    // An identity joint at the origin returns the point unchanged, and its -z axis looks along yaw
    // 2048, half a turn from +z.
    a.joints[2] = Matrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, {0, 0, 0}};
    for (const Case &c : cases) {
        a.actor.render.bones = c.bones ? a.joints : nullptr;
        int16_t out[3], look[3];
        FieldFx_TransformMatrixPoint(&a.actor, c.joint, &p, out);
        FieldFx_GetTransformLookAngles(&a.actor, c.joint, look);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(out[i], c.point[i]) << c.name << " axis " << i;
            EXPECT_EQ(look[i], c.look[i]) << c.name << " angle " << i;
        }
    }
}

TEST_F(FxOwner, Status)
{
    struct Case {
        const char *name;
        int kind; // 0 none, 1 bare, 2 enemy, 3 player, 4 player without record
        int32_t hp;
        uint8_t type;
        bool player_set;
        int expected;
    };
    // The rows fix which answer wins when several apply. A null owner with a null player counts as
    // the player, the two pointers being equal; type 14 wins over 0 hp; and the player stays
    // FXOWNER_PLAYER without a record.
    const Case cases[] = {
        {"no owner", 0, 0, 30, true, FXOWNER_NONE},
        {"no owner and no player", 0, 0, 30, false, FXOWNER_PLAYER},
        {"no record", 1, 0, 30, true, FXOWNER_NO_RECORD},
        {"dead", 2, 0, 30, true, FXOWNER_DEAD},
        {"alive", 2, 1, 30, true, FXOWNER_ALIVE},
        {"type 14", 2, 0, 14, true, FXOWNER_STOCK},
        {"the player", 3, 10, 7, true, FXOWNER_PLAYER},
        {"the player without a record", 4, 0, 30, true, FXOWNER_PLAYER},
    };
    for (const Case &c : cases) {
        FakeActor owner, player;
        MakePlayer(&player, 10);
        if (c.kind == 1) MakeBare(&owner);
        if (c.kind == 2) MakeEnemy(&owner, c.hp);
        if (c.kind == 3) MakePlayer(&owner, int16_t(c.hp));
        if (c.kind == 4) {
            MakeBare(&owner);
            g_PlayerEntity = &owner.actor;
        }
        // This has to follow the set-up of the actors, which would otherwise leave a player in
        // place.
        if (!c.player_set) g_PlayerEntity = nullptr;
        instance_.owner = c.kind ? &owner.actor : nullptr;
        instance_.type = c.type;
        EXPECT_EQ(FieldFx_GetStatus(&instance_), c.expected) << c.name;
    }
}

// A return of 1 does not mean a hit was recorded. A living enemy's entry in state 2 returns 1 and
// marks both actors; a dead owner, type 7 and the player's own effect return 1 and leave both
// words alone. State 1 or a missing entry returns 0.
TEST_F(FxOwner, HitProtocol)
{
    struct Case {
        const char *name;
        int32_t hp;
        int trigger; // -1: no current entry
        uint8_t type;
        bool player_owned;
        int expected;
        bool marks;
    };
    const Case cases[] = {
        {"trigger fired, not yet running", 5, 1, 30, false, 0, false},
        {"trigger running", 5, 2, 30, false, 1, true},
        {"no current trigger", 5, -1, 30, false, 0, false},
        {"dead owner", 0, 2, 30, false, 1, false},
        {"type 7", 5, 2, 7, false, 1, false},
        {"the player's own effect", 5, 2, 30, true, 1, false},
    };
    for (const Case &c : cases) {
        FakeActor owner, player;
        MakePlayer(&player, 10);
        // The -1 is a table marker that would become 255 as a uint8_t, so the enemy is built with
        // 0 and its entry pointer is cleared afterwards.
        MakeEnemy(&owner, c.hp, uint8_t(c.trigger < 0 ? 0 : c.trigger));
        if (c.trigger < 0) owner.enemy.current = nullptr;
        instance_.owner = c.player_owned ? &player.actor : &owner.actor;
        instance_.type = c.type;
        EXPECT_EQ(FieldFx_TriggerActorHit(&instance_), c.expected) << c.name;
        EXPECT_EQ(player.player.status, c.marks ? 0x4000u : 0u) << c.name;
        EXPECT_EQ(owner.enemy.flags, c.marks ? 0x80000000u : 0u) << c.name;
    }
}

TEST_F(FxOwner, BusyGate)
{
    FakeActor owner;
    MakeEnemy(&owner, 5);
    instance_.owner = &owner.actor;
    // Each interrupt gate clears its own bit when it reports busy: B takes 0x80000 and leaves
    // 0x40000 for A. Asking is therefore not repeatable, and a caller needing the answer twice
    // must store it.
    owner.actor.flags = 0x80000 | 0x40000;
    EXPECT_EQ(FieldFx_IsOwnerBusy(&instance_, FXGATE_INTERRUPT_B), 1);
    EXPECT_EQ(FieldFx_IsOwnerBusy(&instance_, FXGATE_INTERRUPT_B), 0) << "one busy call per event";
    EXPECT_EQ(owner.actor.flags, 0x40000u);
    EXPECT_EQ(FieldFx_IsOwnerBusy(&instance_, FXGATE_INTERRUPT_A), 1);
    EXPECT_EQ(owner.actor.flags, 0u);
    owner.actor.action = 1;
    EXPECT_EQ(FieldFx_IsOwnerBusy(&instance_, FXGATE_ACTING), 1);
    // The action is still 1 here, but it holds the effect up only when FXGATE_ACTING is asked for.
    // The 0x1000 flag below does so even with a gate of 0.
    EXPECT_EQ(FieldFx_IsOwnerBusy(&instance_, 0), 0);
    owner.enemy.flags = 0x1000;
    EXPECT_EQ(FieldFx_IsOwnerBusy(&instance_, 0), 1) << "a reaction timer runs";
}

TEST_F(FxOwner, PositionalSounds)
{
    struct Case {
        const char *name;
        int32_t hp;
        uint8_t type;
        bool player_owned;
        bool plays;
    };
    const Case cases[] = {
        {"alive", 5, 30, false, true},
        {"dead", 0, 30, false, false},
        {"dead, type 7", 0, 7, false, true},
        {"the player's", 5, 30, true, false},
    };
    for (const Case &c : cases) {
        FakeActor owner, player;
        MakePlayer(&player, 10);
        MakeEnemy(&owner, c.hp, 1, 8);
        instance_.owner = c.player_owned ? &player.actor : &owner.actor;
        instance_.type = c.type;
        SoundCalls().clear();
        g_SoundResult = 3;
        // The translation is cut to 16 bits, so 0x10005 reaches the sound call as 5. The 8
        // expected there is the last argument of MakeEnemy.
        const Matrix m = {{}, {0x10005, -2, 40}};
        EXPECT_EQ(FieldFx_PlaySoundAtMatrixPosition(&instance_, 12, &m), c.plays ? 3 : 0) << c.name;
        const std::vector<SoundCall> expected = {{12, 8, 5, -2, 40}};
        EXPECT_EQ(SoundCalls(), c.plays ? expected : std::vector<SoundCall>{}) << c.name;
    }
}

TEST_F(FxOwner, PlayerAreas)
{
    FakeActor player;
    MakePlayer(&player, 10);
    // The player's own radius widens the query, and the comparison is strict: at distance 100, 80
    // + 20 = 100 fails and 81 + 20 = 101 passes.
    player.actor.render.radius = 20;
    const int16_t origin[3] = {0, 0, 0}, far_end[3] = {0, 0, 1000};
    struct Case {
        const char *name;
        int32_t x, z; // player position, whole units
        int within80, within81, in_band;
    };
    // Within: 100² < (r + 20)²; band: half width 100 around z 0..1000.
    const Case cases[] = {
        {"100 along x", 100, 0, 0, 1, 1},
        {"in the band's middle", 50, 500, 0, 0, 1},
        {"beside the band", 150, 500, 0, 0, 0},
    };
    for (const Case &c : cases) {
        player.actor.position = {c.x << 16, 0, c.z << 16, 0};
        EXPECT_EQ(FieldFx_IsPlayerWithinRadius(origin, 80), c.within80) << c.name;
        EXPECT_EQ(FieldFx_IsPlayerWithinRadius(origin, 81), c.within81) << c.name;
        EXPECT_EQ(FieldFx_IsPlayerInSegmentBand(origin, far_end, 100), c.in_band) << c.name;
    }
}

TEST_F(FxOwner, LinkedAnimationLoops)
{
    struct Case {
        const char *name;
        int previous; // whole frames
        uint16_t loops;
        int32_t expected_frame;
        uint16_t expected_loops;
    };
    const Case cases[] = {
        {"last frame reached", 10, 2, 3 << 16, 1},
        {"for ever", 10, 0xFFFF, 3 << 16, 0xFFFF},
        {"no loops left", 10, 0, 77, 0},
        {"before the last frame", 9, 2, 77, 2},
    };
    for (const Case &c : cases) {
        FakeActor a;
        MakeBare(&a);
        a.actor.last_frame = 10;
        a.actor.previous_frame = c.previous << 16;
        // The 77 shows whether frame was written. The restart depends on previous_frame having
        // reached last_frame, not on frame itself, and the loop's start of 3 whole frames is
        // stored as 3 << 16.
        a.actor.frame = 77;
        FieldFxLinkedLoop loop = {&a.actor, c.loops, 3};
        FieldFx_LoopLinkedAnimation(&loop);
        EXPECT_EQ(a.actor.frame, c.expected_frame) << c.name;
        EXPECT_EQ(loop.loops, c.expected_loops) << c.name;
    }
}

} // namespace
} // namespace fxtest

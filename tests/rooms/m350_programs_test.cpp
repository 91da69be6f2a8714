// Room 350's hand and orb programs and the attack conventions the later
// rooms' programs share: animation crossings, the trap-quad inside test,
// the trigger handshake, pulse intensities, spawn counts, the sweep beam,
// the trap and orb hits, and the module reset on a second load.
#include "fx_bench.h"
#include "support/task_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/rooms/m350/room_m350.h"
#include "game/rooms/room_registry.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace fxtest
{
namespace
{

// Runs room 350's handlers one call at a time and compares what each leaves in its records, the
// module's statics, the player's status and the owner's flags. A test normally calls Init for a
// handler, sets the owner's action and frame, calls Update with an age, then reads the state or
// pool records through a local view struct; some record callbacks are called directly on a
// hand-built record. The handlers talk to each other through module statics, so a test can raise
// an event or preset a counter itself and run one emitter alone. The M350 fixture brackets this
// with a save, a module reset and a restore, and the area, drop and rush fixtures override its
// action for their own attack. The AttackConventions tests check pure helpers and need no fixture.
enum : uint32_t { kPlayerHit = 0x4000 };

// The module's statics as a test found them.
struct M350Saved {
    // A static listed here is carried across a test only if Take and Put both copy it, so a new
    // field needs a line in each.
    FieldActor *hand;
    SVector points[2], corners[4];
    uint8_t done, hit;
    int16_t repeats;
    RoomM350OrbData orb;
    void Take()
    {
        hand = g_RoomM350HandActor;
        std::memcpy(points, g_RoomM350HandPoints, sizeof points);
        std::memcpy(corners, g_RoomM350HandSweepTrapCorners, sizeof corners);
        done = g_RoomM350HandSweepDone, hit = g_RoomM350HandSweepHit;
        repeats = g_RoomM350HandSweepRepeats;
        orb = g_RoomM350OrbData;
    }
    void Put() const
    {
        g_RoomM350HandActor = hand;
        std::memcpy(g_RoomM350HandPoints, points, sizeof points);
        std::memcpy(g_RoomM350HandSweepTrapCorners, corners, sizeof corners);
        g_RoomM350HandSweepDone = done, g_RoomM350HandSweepHit = hit;
        g_RoomM350HandSweepRepeats = repeats;
        g_RoomM350OrbData = orb;
    }
};

// The base of the three attack fixtures further down. They call its SetUp first and then replace
// action 11 with their own, so values set here are defaults that a derived SetUp may overwrite.
class M350 : public TaskBench
{
  protected:
    void SetUp() override
    {
        TaskBench::SetUp();
        // The save has to come before RoomM350_ResetModule. In the other order it would record the
        // reset values, and TearDown would put those back instead of what the test found.
        saved_.Take();
        enemy_.actor.action = 11;
        enemy_.actor.last_frame = 50;
        RoomM350_ResetModule();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the statics go back while the bench still stands, then the
        // bench itself is torn down.
        saved_.Put();
        TaskBench::TearDown();
    }
    M350Saved saved_{};
};

// Counts the packets in an ordering table dump whose code lies in first..last, both ends included.
// The marker " code " is six characters long, so the two hex digits start at at + 6: "2e" reads as
// 0x2E and counts for 0x2C..0x2F. Callers pass spans of four codes, so packets that differ just in
// the two low bits count alike. The digits must be valid hex, since std::stoi throws otherwise.
int CountCodes(const std::string &dump, int first, int last)
{
    int n = 0;
    for (size_t at = dump.find(" code "); at != std::string::npos;
         at = dump.find(" code ", at + 1)) {
        const int code = std::stoi(dump.substr(at + 6, 2), nullptr, 16);
        n += code >= first && code <= last;
    }
    return n;
}

// Frames are 16.16 fixed point, and the table asks for previous < k <= frame. (7 << 16) + 0xC000
// is 7.75 and (8 << 16) + 0x8000 is 8.5, so 8 is crossed, although no update ever stood exactly on
// it. Standing on 8 for a second update is no new crossing, which keeps a one-time event from
// firing twice.
TEST(AttackConventions, CrossingFrameK)
{
    const struct {
        const char *name;
        int32_t frame, previous;
        int k;
        bool crossing;
    } cases[] = {
        {"just reached", 8 << 16, 7 << 16, 8, true},
        {"reached mid-frame", (8 << 16) + 0x8000, (7 << 16) + 0xC000, 8, true},
        {"jumped past it", 10 << 16, 6 << 16, 8, true},
        {"stays on k", 8 << 16, 8 << 16, 8, false},
        {"not there yet", (7 << 16) + 0xFFFF, 7 << 16, 8, false},
        {"previous one short", 9 << 16, (8 << 16) - 1, 8, true},
        {"frame 0 from a negative value", 0, -1, 0, true},
    };
    for (const auto &c : cases) {
        FieldActor a{};
        a.frame = c.frame, a.previous_frame = c.previous;
        EXPECT_EQ(attackfx::Crossing(&a, c.k), c.crossing) << c.name;
    }
}

TEST(AttackConventions, APointOnAnyEdgeOfTheTrapQuadIsInside)
{
    // The trap quad at yaw 0 with length 1000: x -128..128, z -1000..0.
    const SVector quad[4] = {
        {-128, 0, 0, 0}, {128, 0, 0, 0}, {128, 0, -1000, 0}, {-128, 0, -1000, 0}};
    // Each side is tested on the edge and one unit past it: x = 128 is in and 129 is out, z = 0 is
    // in and 1 is out. The closed edges matter to the trap test below, whose quad has length 0 and
    // would contain no point at all if edges were excluded.
    const struct {
        const char *name;
        int x, z;
        bool inside;
    } cases[] = {
        {"centre", 0, -500, true},          {"near edge", 0, 0, true},
        {"right edge", 128, -500, true},    {"far edge", 0, -1000, true},
        {"left edge", -128, -500, true},    {"corner", 128, -1000, true},
        {"just past near", 0, 1, false},    {"just right", 129, -500, false},
        {"just past far", 0, -1001, false}, {"just left", -129, -500, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(attackfx::InsideQuad(c.x, c.z, quad), c.inside) << c.name;
}

// The angle counts from age 1, so age 8 is seven steps on: 7 x 11.25° = 78.75° for P128, 7 x 22.5°
// = 157.5° for P256 and 7 x 5.625° = 39.375° for C64. The sign of the last P256 value shows the
// rounding: -1567 / 32 is -48.97, which a right shift takes to -49 while a C++ division would give
// -48.
TEST(AttackConventions, PulseIntensitiesAtAges1_8_16)
{
    // 4096·sin/cos of the angles, shifted right by 5 (rounding toward -inf):
    // P128: sin(0), sin(78.75°) = 4017, sin(168.75°) = 799;
    // P256: sin(0), sin(157.5°) = 1567, sin(337.5°) = -1567;
    // C64: cos(0), cos(39.375°) = 3167, cos(84.375°) = 401.
    const struct {
        const char *name;
        int (*f)(int);
        int at1, at8, at16;
    } cases[] = {
        {"P128", attackfx::P128, 0, 125, 24},
        {"P256", attackfx::P256, 0, 48, -49},
        {"C64", attackfx::C64, 128, 98, 12},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.f(1), c.at1) << c.name;
        EXPECT_EQ(c.f(8), c.at8) << c.name;
        EXPECT_EQ(c.f(16), c.at16) << c.name;
    }
}

TEST_F(M350, StatusHandshakeAndAttackMark)
{
    // Acknowledge moves state 1 to 2 and leaves the other values alone, so calling it again on
    // later updates cannot disturb an attack that has already been taken or finished.
    const struct {
        uint8_t before, after;
    } cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 3}, {4, 4}};
    for (const auto &c : cases) {
        enemy_.enemy.attacks[0].state = c.before;
        roomtask::Acknowledge(&enemy_.actor);
        EXPECT_EQ(enemy_.enemy.attacks[0].state, c.after) << int(c.before);
    }
    attackfx::FinishStatus(&enemy_.actor);
    EXPECT_EQ(enemy_.enemy.attacks[0].state, 4);

    // The hand controller marks the attack and hands the status over.
    enemy_.enemy.attacks[0].state = 1;
    enemy_.enemy.flags = 0;
    Init(RoomM350_HandSweepController);
    // Init alone sets the hold mark, before any update. The flag word was cleared first, so the
    // equality also shows that Init sets no other bit. The status moves from 1 to 2 in the update
    // that follows.
    EXPECT_EQ(enemy_.enemy.flags, uint32_t(ENEMY_HOLD));
    At(10);
    Update(RoomM350_HandSweepController, 0);
    EXPECT_EQ(enemy_.enemy.attacks[0].state, 2);

    // An owner without a battle record is neither marked nor handed over.
    FakeActor bare;
    MakeBare(&bare);
    bare.actor.action = 11;
    // Swaps the owner under the same instance. The bare actor is given action 11 like the earlier
    // owner, and a result of 0 means the controller keeps running without a battle record to write
    // to.
    instance_.owner = &bare.actor;
    Init(RoomM350_HandSweepController);
    EXPECT_EQ(Update(RoomM350_HandSweepController, 0), 0);
}

// The counts fit 6 - 4·cos(age x 360° / 32): 6 - 4 = 2 at age 0, 6 at age 8, 6 + 4 = 10 at age 16
// and back to 2 at age 32. From age 33 nothing is spawned and the result changes from 0 to 2. The
// Init in each pass makes Live() count the sparks of that one update.
TEST_F(M350, HandSparksFollowTheCosine)
{
    const struct {
        int age, sparks;
    } cases[] = {{0, 2}, {8, 6}, {16, 10}, {24, 6}, {32, 2}, {33, 0}};
    for (const auto &c : cases) {
        ASSERT_GT(Init(RoomM350_HandSparkEmitter), 0);
        const int r = Update(RoomM350_HandSparkEmitter, c.age);
        EXPECT_EQ(Live(), c.sparks) << "age " << c.age;
        EXPECT_EQ(r, c.age > 32 ? 2 : 0) << "age " << c.age;
    }
}

TEST_F(M350, SweepBeamIsNotDrawnAtOrBelowTheFloor)
{
    // The beam's quads go down from the hand point until the floor; the
    // floor mark (a textured quad), the two triangles and the ring band
    // are drawn in every case.
    const struct {
        const char *name;
        int hand_y, beam_quads_at_least;
    } cases[] = {
        {"above the floor", -600, 2},
        {"on the floor", 0, 0},
        {"below the floor", 40, 0},
    };
    for (const auto &c : cases) {
        g_RoomM350HandPoints[0] = {0, int16_t(c.hand_y), 0, 0};
        Init(RoomM350_HandSweepTrapEmitter);
        RoomM350_HandSweepTrapEmitter(FIELDFX_DRAW, state_, nullptr);
        // Laid out like the callback's record, a pointer to the hand point followed by the hit
        // mark. The mark is preset to 1 because a record that has already hit does not hit again,
        // which leaves this test with drawing alone.
        struct {
            const SVector *hand;
            int16_t hit;
        } record = {&g_RoomM350HandPoints[0], 1};
        // Emptied after the emitter's own draw call, so the dump holds nothing but the packets of
        // the callback below.
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        g_FieldFxCurrentAge = 1;
        RoomM350_HandSweepTrapCallback(FIELDFX_DRAW, &record, nullptr);
        const std::string dump = DumpOrderingTable(g_ActiveDrawSlot);
        const int textured = CountCodes(dump, 0x2C, 0x2F);
        // At or below the floor the count must be exactly 1, the floor mark itself. Above it a
        // lower bound is enough, as the number of beam quads depends on the height. y grows
        // downward, so -600 is above the floor and 40 is below it.
        if (c.beam_quads_at_least == 0)
            EXPECT_EQ(textured, 1) << c.name << "\n" << dump;
        else
            EXPECT_GE(textured, 1 + c.beam_quads_at_least) << c.name;
        EXPECT_EQ(CountCodes(dump, 0x30, 0x33), 2) << c.name;  // the triangles
        EXPECT_EQ(CountCodes(dump, 0x38, 0x3B), 16) << c.name; // the ring band
    }
}

TEST_F(M350, ATrapRecordHitsThePlayerOnce)
{
    // Hand point on the floor: the trap quad starts there and has length
    // 0, so only a player standing on the line of its near edge is in it.
    g_RoomM350HandPoints[0] = {300, 0, 200, 0};
    struct {
        const SVector *hand;
        int16_t hit;
    } record = {&g_RoomM350HandPoints[0], 0};
    // With length 0 the quad shrinks to the segment x 172..428 at z = 200, that is 300 ± 128. One
    // unit off in z misses on either side, and 428 is its last x. Player action 3 at a point that
    // would otherwise hit shows that the action is tested too.
    const struct {
        const char *name;
        int x, z, acting;
        bool hit;
    } cases[] = {
        {"on the near edge", 300, 200, 5, true},     {"at the corner", 428, 200, 5, true},
        {"just in front of it", 300, 201, 5, false}, {"just behind it", 300, 199, 5, false},
        {"not acting", 300, 200, 3, false},
    };
    for (const auto &c : cases) {
        record.hit = 0;
        g_RoomM350HandSweepHit = 0;
        player_.player.status = 0;
        player_.actor.action = uint8_t(c.acting);
        PlaceActor(player_, c.x, 0, c.z);
        g_FieldFxCurrentAge = 3;
        // The hit test runs in the record's draw call, not in its update, so FIELDFX_DRAW is what
        // has to be sent here.
        RoomM350_HandSweepTrapCallback(FIELDFX_DRAW, &record, nullptr);
        EXPECT_EQ(record.hit, c.hit ? 1 : 0) << c.name;
        EXPECT_EQ(g_RoomM350HandSweepHit, c.hit ? 1 : 0) << c.name;
        EXPECT_EQ(PlayerFlags() & kPlayerHit, c.hit ? kPlayerHit : 0u) << c.name;
        // The same record never hits again.
        player_.player.status = 0;
        // Status and shared flag are cleared while record.hit stays set, so a second hit would
        // show up and the record's own mark is what prevents it.
        g_RoomM350HandSweepHit = 0;
        RoomM350_HandSweepTrapCallback(FIELDFX_DRAW, &record, nullptr);
        if (c.hit) {
            EXPECT_EQ(PlayerFlags() & kPlayerHit, 0u) << c.name;
        }
    }
    // The hit emitter turns the flag into one flash and clears it.
    Init(RoomM350_HandSweepHitEmitter);
    // The flag is raised once and two updates follow. The first one uses it up, so the second adds
    // no flash and Live() stays at 1.
    g_RoomM350HandSweepHit = 1;
    Update(RoomM350_HandSweepHitEmitter, 5);
    Update(RoomM350_HandSweepHitEmitter, 6);
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(g_RoomM350HandSweepHit, 0);
}

TEST_F(M350, HandControllerAimsToAlternateSidesByRepeatsLeft)
{
    // The player straight along +z of the owner; the owner faces the
    // bearing, so the first turn step shows the side it aims at.
    PlaceActor(player_, 0, 0, 2000);
    PlaceActor(enemy_, 0, 0, 0);
    const int bearing = FieldFx_VecToAngle(&player_.actor.position, &enemy_.actor.position);
    // The side follows the repeats left after any decrement: odd aims to +1, even to -1. At frame
    // 40 the count drops first, so {3, 40} becomes 2 and turns to -1, while {3, 32} still has 3
    // and turns to +1. At frame 20 the aiming has not begun and the owner does not turn.
    const struct {
        int repeats, frame, repeats_after, side;
    } cases[] = {
        {3, 32, 3, +1}, {3, 40, 2, -1}, {2, 32, 2, -1}, {2, 40, 1, +1},
        {1, 32, 1, +1}, {1, 40, 0, -1}, {3, 20, 3, 0},
    };
    for (const auto &c : cases) {
        Init(RoomM350_HandSweepController);
        // Written after Init because Init sets the count itself: the whole attack below gets its
        // three repeats from there.
        g_RoomM350HandSweepRepeats = int16_t(c.repeats);
        enemy_.actor.rotation.vy = int16_t(bearing);
        At(c.frame);
        EXPECT_EQ(Update(RoomM350_HandSweepController, 1), 0);
        EXPECT_EQ(g_RoomM350HandSweepRepeats, c.repeats_after) << c.repeats << "@" << c.frame;
        // Just the sign of the turn is compared, so the test does not depend on the size of a turn
        // step.
        const int turned = enemy_.actor.rotation.vy - bearing;
        EXPECT_EQ((turned > 0) - (turned < 0), c.side) << c.repeats << "@" << c.frame;
    }

    // A whole attack: three repeats from frame 40 back to 3, then the run
    // to the last frame finishes it.
    Init(RoomM350_HandSweepController);
    enemy_.enemy.attacks[0].state = 1;
    int resets = 0, f = 0, result = 0;
    // The frame goes up by one per update, and a frame that differs after Update means the
    // controller moved it. Frames 0 to 40 take 41 updates, two more passes from 4 to 40 take 37
    // each, and the last run to frame 50 takes at most 47, 162 in all. The limit of 400 merely
    // stops an attack that never finishes.
    for (int u = 0; u < 400 && result == 0; ++u) {
        At(f);
        result = Update(RoomM350_HandSweepController, u);
        const int now = enemy_.actor.frame >> 16;
        if (now != f) ++resets;
        f = now + 1;
    }
    EXPECT_EQ(resets, 3);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_RoomM350HandSweepDone, 1);
    EXPECT_EQ(enemy_.enemy.attacks[0].state, 4);
}

TEST_F(M350, OrbsStartAt100_80_60AndAFourthFindsNoRecord)
{
    enemy_.actor.action = 13;
    g_RoomM350OrbData.spawn = {10, -400, 20, 0};
    Init(RoomM350_OrbEmitter);
    // Each pass through frames 14 and 15 asks for one orb. The first three speeds fit 100 - 20 x
    // the orbs already thrown; the fourth pass gets no record and must leave live_orbs at 3, or
    // the count would never return to 0 when the orbs are freed.
    for (int n = 0; n < 4; ++n) {
        At(14);
        Update(RoomM350_OrbEmitter, n * 2);
        At(15);
        Update(RoomM350_OrbEmitter, n * 2 + 1);
    }
    EXPECT_EQ(Live(), 3);
    EXPECT_EQ(g_RoomM350OrbData.live_orbs, 3);
    struct OrbView {
        int16_t x, y, z, pitch, yaw, roll;
        uint16_t speed;
    };
    const int speeds[3] = {100, 80, 60};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Record<OrbView>(i)->speed, speeds[i]) << i;
        EXPECT_EQ(Record<OrbView>(i)->pitch, 512) << i;
        EXPECT_EQ(Record<OrbView>(i)->y, -400) << i;
    }
    // Not in the throw mode: no orb.
    Init(RoomM350_OrbEmitter);
    enemy_.actor.action = 11;
    Update(RoomM350_OrbEmitter, 0);
    EXPECT_EQ(Live(), 0);
}

// Passed straight to RoomM350_OrbCallback, so the order and width of the fields must match the
// record the callback reads.
struct Orb {
    int16_t x, y, z, pitch, yaw, roll;
    uint16_t speed;
    int16_t intensity, n, landed;
};

TEST_F(M350, AFlyingOrbAsksForImpactsAt36_40_44)
{
    Orb orb = {0, -400, 5000, 512, 0, 0, 100, 0, 0, 0};
    PlaceActor(player_, 0, 0, -5000);
    std::string asked;
    for (int age = 1; age <= 48; ++age) {
        // Both request counts are cleared before the update, so a nonzero impact_count afterwards
        // was asked for by this update. The number logged is the counter as it stood before the
        // call. The player is 10000 away along z, which keeps a hit from adding requests of its
        // own.
        g_RoomM350OrbData.impact_count = 0;
        g_RoomM350OrbData.trail_count = 0;
        const int n = orb.n;
        g_FieldFxCurrentAge = age;
        RoomM350_OrbCallback(FIELDFX_UPDATE, &orb, nullptr);
        if (g_RoomM350OrbData.impact_count) asked += std::to_string(n) + " ";
    }
    EXPECT_EQ(asked, "36 40 44 ");
    EXPECT_EQ(PlayerFlags() & kPlayerHit, 0u);
}

TEST_F(M350, AnOrbThatHitsJumpsToCounter40AndStops)
{
    PlaceActor(player_, 0, 0, 0);
    Orb orb = {0, -400, 50, 0, 0, 0, 60, 0, 10, 0};
    g_RoomM350OrbData.live_orbs = 1;
    g_FieldFxCurrentAge = 11;
    RoomM350_OrbCallback(FIELDFX_UPDATE, &orb, nullptr);
    EXPECT_EQ(orb.landed, 1);
    EXPECT_EQ(orb.speed, 0);
    // The hit moves the counter from 10 to 40, and the same update then handles 40 and steps to
    // 41. That is why two impacts are asked for in one call.
    EXPECT_EQ(orb.n, 41);
    EXPECT_EQ(g_RoomM350OrbData.impact_count, 2); // the hit and counter 40
    EXPECT_EQ(PlayerFlags() & kPlayerHit, kPlayerHit);
    EXPECT_NE(enemy_.enemy.flags & ENEMY_TOUCHED_PLAYER, 0u);

    // It stays where it stopped, flickers until its counter passes 47 and
    // is freed at age 48.
    const int16_t x = orb.x, y = orb.y, z = orb.z;
    player_.player.status = 0;
    int freed_at = 0;
    for (int age = 12; age <= 60 && !freed_at; ++age) {
        g_FieldFxCurrentAge = age;
        if (RoomM350_OrbCallback(FIELDFX_UPDATE, &orb, nullptr)) freed_at = age;
    }
    // The release goes by age and not by the counter. Counting on from 41 over the 37 updates from
    // age 12 to 48 would give 78, but it stops at 48 while the orb waits. Freeing the orb also
    // takes live_orbs from 1 back to 0.
    EXPECT_EQ(freed_at, 48);
    EXPECT_EQ(orb.n, 48);
    EXPECT_EQ(orb.x, x);
    EXPECT_EQ(orb.y, y);
    EXPECT_EQ(orb.z, z);
    EXPECT_EQ(PlayerFlags() & kPlayerHit, 0u);
    EXPECT_EQ(g_RoomM350OrbData.live_orbs, 0);
}

TEST_F(M350, ConfigureTakesTheFirstLiveActorOfTypeAndSub)
{
    FakeActor a, b, c;
    MakeBare(&a), MakeBare(&b), MakeBare(&c);
    // The dead actor stands first and matches in type and sub, and two live matches follow.
    // Picking b therefore shows both that dead actors are skipped and that the search stops at the
    // first match.
    a.actor.type = 4, a.actor.sub = 1, a.actor.flags = ACTOR_DEAD;
    b.actor.type = 4, b.actor.sub = 1;
    c.actor.type = 4, c.actor.sub = 1;
    a.actor.next = &b.actor, b.actor.next = &c.actor;
    FieldActor *const head = g_FieldActorListHead;
    g_FieldActorListHead = &a.actor;
    EXPECT_EQ(RoomM350_HandConfigure(0, 4, 1, 0), &g_RoomM350HandActor);
    EXPECT_EQ(g_RoomM350HandActor, &b.actor);
    EXPECT_EQ(RoomM350_OrbConfigure(0, 4, 1, 0), &g_RoomM350OrbData);
    EXPECT_EQ(g_RoomM350OrbData.hand_actor, &b.actor);
    // No actor has sub 2. The search must store null over the pointer found before, or the
    // handlers would go on using an actor that no longer matches.
    EXPECT_EQ(RoomM350_HandConfigure(0, 4, 2, 0), &g_RoomM350HandActor);
    EXPECT_EQ(g_RoomM350HandActor, nullptr);
    // The three actors live on this test's stack, so the real list head has to be back before they
    // go out of scope.
    g_FieldActorListHead = head;
}

TEST_F(M350, ASecondLoadOfRoom350PutsTheTrapCornersBack)
{
    const SVector expected[4] = {
        {-128, 0, 0, 0}, {128, 0, 0, 0}, {128, 0, -4096, 0}, {-128, 0, -4096, 0}};
    const void *classes[PM_CLASSES];
    // The descriptors are installed into tables shared with the other tests, so the command
    // handlers are copied here and written back at the end.
    std::memcpy(classes, g_PmCmdHandlerArray, sizeof classes);
    // What a first visit leaves: a hit test wrote corners 2 and 3.
    g_RoomM350HandSweepTrapCorners[2].vz = g_RoomM350HandSweepTrapCorners[3].vz = -37;
    g_RoomM350HandSweepTrapCorners[0].vx = 5;
    g_RoomM350HandActor = &enemy_.actor;
    g_RoomM350OrbData.live_orbs = 2;
    SceneRoom_ResetRoomOverlayState(350);
    for (const auto &e :
         {std::pair{75, 0x8019A350u}, std::pair{155, 0x8019A468u}, std::pair{156, 0x8019A508u}}) {
        const void *table = SceneRoom_ResolveScriptDescriptor(350, e.first, e.second);
        ASSERT_NE(table, nullptr) << e.first;
        SceneRoom_InstallAndResetScriptDescriptor(350, e.first, table);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_RoomM350HandSweepTrapCorners[i].vx, expected[i].vx) << i;
        EXPECT_EQ(g_RoomM350HandSweepTrapCorners[i].vz, expected[i].vz) << i;
    }
    EXPECT_EQ(g_RoomM350HandActor, nullptr);
    EXPECT_EQ(g_RoomM350OrbData.live_orbs, 0);
    EXPECT_EQ(g_FieldFxTaskPrograms[155 - PM_TASK_CLASS], &g_RoomM350HandEffects);
    EXPECT_EQ(g_FieldFxTaskPrograms[156 - PM_TASK_CLASS], &g_RoomM350OrbEffects);
    std::memcpy(g_PmCmdHandlerArray, classes, sizeof classes);
}

} // namespace
} // namespace fxtest

namespace fxtest
{
namespace
{

// Overlays the start of the zone emitter's state. yaw and step carry 8 fractional bits: a start
// yaw of 700 is stored as 700 x 256 = 179200.
struct ZoneView {
    void *model;
    int32_t yaw;
    int16_t scale, intensity, step;
    uint8_t chosen;
};

class M350Area : public M350
{
  protected:
    void SetUp() override
    {
        M350::SetUp();
        enemy_.actor.action = 9;
        // With the owner at the origin, the bearing to the player depends on the player's position
        // alone.
        PlaceActor(enemy_, 0, 0, 0);
    }
    ZoneView *Zone() { return reinterpret_cast<ZoneView *>(state_); }
};

TEST_F(M350Area, WithoutTrackingTheZoneStaysAtTheStartYaw)
{
    RoomM350_AreaConfigure(0, 0, 700, 0);
    Init(RoomM350_AreaZoneEmitter);
    for (int age = 0; age <= 40; ++age)
        ASSERT_EQ(Update(RoomM350_AreaZoneEmitter, age), 0);
    EXPECT_EQ(Zone()->step, 0);
    EXPECT_EQ(Zone()->yaw, 700 * 256);
    EXPECT_EQ(g_RoomM350AreaData.zone.m[0][0], rcos(700));
    EXPECT_EQ(g_RoomM350AreaData.zone.m[0][2], rsin(700));
}

TEST_F(M350Area, AZoneStartingNearThePlayersBearingJumps512AwayThenSweepsThroughIt)
{
    PlaceActor(player_, 100, 0, -1500);
    const int brg = FieldFx_VecToAngle(&player_.actor.position, &enemy_.actor.position) & 0xFFF;
    const struct {
        const char *name;
        int start_offset, jump;
    } cases[] = {
        {"just before the bearing", -20, -512},
        {"just after the bearing", 20, 512},
        {"well away", 1000, 0},
    };
    for (const auto &c : cases) {
        const int start = brg + c.start_offset;
        RoomM350_AreaConfigure(0, 1, start, 0);
        Init(RoomM350_AreaZoneEmitter);
        Update(RoomM350_AreaZoneEmitter, 0);
        // The first update has already added one step, so taking it off gives back the yaw the
        // sweep started from, including the jump. The value is compared without wrapping it to
        // 0..4095.
        EXPECT_EQ(Zone()->yaw - Zone()->step, (start + c.jump) * 256) << c.name;
        // The sweep turns toward the player's bearing.
        const int towards = ((brg - (start + c.jump)) & 0x800) ? -1 : 1;
        EXPECT_EQ(Zone()->step > 0 ? 1 : -1, towards) << c.name;
    }
}

TEST_F(M350Area, ThePlayerInTheZoneIsHitOnceAboveIntensity63AndAgainOnReentry)
{
    RoomM350_AreaConfigure(0, 0, 0, 0);
    Init(RoomM350_AreaZoneEmitter);
    // The zone runs along -z from the owner; (0, -1000) is inside it.
    const struct {
        int from_age, x, z;
    } moves[] = {
        {0, 0, -1000}, {30, 2000, -1000}, {40, 0, -1000}, {95, 2000, -1000}, {104, 0, -1000}};
    std::string hits;
    int ended = 0;
    // The player is moved before the update of the same age, so entering at 40 hits at 40.
    // Standing inside from 6 to 29 gives a single hit, and leaving at 30 makes the next one
    // possible. Status is cleared for each age, so the string lists the updates that hit.
    for (int age = 0; age <= 110 && !ended; ++age) {
        for (const auto &m : moves)
            if (m.from_age == age) PlaceActor(player_, m.x, 0, m.z);
        player_.player.status = 0;
        if (Update(RoomM350_AreaZoneEmitter, age) == 1) ended = age;
        if (PlayerFlags() & kPlayerHit) hits += std::to_string(age) + " ";
    }
    // Intensity passes 63 at age 6; at age 104 it is back below 64.
    EXPECT_EQ(hits, "6 40 ");
    EXPECT_EQ(ended, 106);
    EXPECT_EQ(g_RoomM350AreaData.pulse, 1);
}

class M350Drop : public M350
{
  protected:
    void SetUp() override
    {
        M350::SetUp();
        enemy_.actor.action = 2;
        // The drop handlers share this one structure for event counts, positions, the hit cooldown
        // and the trail count. Zeroing it lets the tests below compare with absolute values.
        g_RoomEffectTrailPositions = RoomM350DropData{};
    }
    // The first word of the drop controller's state: the index of the next event table entry to
    // wait for.
    uint16_t *Index() { return reinterpret_cast<uint16_t *>(state_); }
};

TEST_F(M350Drop, EventFramesSkippedInOneStepStillFireInTableOrder)
{
    RoomM350_DropConfigure(0, 1, 0, 0);
    Init(RoomM350_DropController);
    // One step from frame 4 to frame 8 passes three entries, the flare, the fire and the frame-7
    // burst, so the index goes from 0 to 3.
    enemy_.actor.previous_frame = 4 << 16;
    enemy_.actor.frame = 8 << 16;
    Update(RoomM350_DropController, 1);
    const uint8_t *ev = g_RoomEffectTrailPositions.events;
    EXPECT_EQ(ev[M350_FLARE], 1);
    EXPECT_EQ(ev[M350_FIRE], 1);
    EXPECT_EQ(ev[M350_BURSTS], 4);
    EXPECT_EQ(*Index(), 3);
    // Frames 16-27: after the last entry the table goes on at the frame-7
    // burst of the next pass.
    enemy_.actor.previous_frame = 15 << 16;
    enemy_.actor.frame = 28 << 16;
    Update(RoomM350_DropController, 2);
    EXPECT_EQ(*Index(), 2);
    // A jump over every frame raises each entry once and does not hang.
    Init(RoomM350_DropController);
    enemy_.actor.previous_frame = 0;
    enemy_.actor.frame = 40 << 16;
    Update(RoomM350_DropController, 1);
    EXPECT_EQ(*Index(), 2);
    EXPECT_EQ(g_RoomEffectTrailPositions.repeats, 0);
    // The pass ends with no repeats left and the animation set back to frame 6, just ahead of the
    // frame-7 burst that index 2 is waiting for.
    EXPECT_EQ(enemy_.actor.frame, 6 << 16);
}

TEST_F(M350Drop, ALowComputedPitchFliesAt3328)
{
    // Joint 7 257 below the player's height (y grows downward) at ground
    // distance 1000: ratan2 gives about 164, and the random half-byte keeps
    // the pitch within 100..227.
    const int32_t at[3] = {0, 257, 0};
    for (int i = 0; i < 3; ++i)
        enemy_.joints[7].t[i] = at[i];
    PlaceActor(player_, 0, 0, 1000);
    Init(RoomM350_DropEmitter);
    // Raised by hand in the controller's place, so the emitter runs alone. It must use the event
    // up, or the next update would throw another drop.
    g_RoomEffectTrailPositions.events[M350_FIRE] = 1;
    Update(RoomM350_DropEmitter, 0);
    ASSERT_EQ(Live(), 1);
    struct DropView {
        int16_t vx, vy, vz, x, y, z;
    };
    const DropView *d = Record<DropView>(0);
    // 128·sin(3328 of 4096 turns) = -118.3.
    EXPECT_EQ(std::abs(d->vy), 118);
    EXPECT_EQ(d->y, 257);
    EXPECT_EQ(g_RoomEffectTrailPositions.events[M350_FIRE], 0);
    EXPECT_EQ(g_RoomEffectTrailPositions.push, 8);
}

TEST_F(M350Drop, ADropBelowTheFloorSplashesOnItAndFlashes160Above)
{
    PlaceActor(player_, 5000, 0, 5000);
    struct DropRecord {
        int16_t vx, vy, vz, x, y, z;
        uint8_t landed;
    } drop = {10, 50, 0, 300, -20, 400, 0};
    // The drop moves first and is tested afterwards: (300, -20) plus (10, 50) gives (310, 30), and
    // y = 30 is below the floor at 0. The splash keeps x and z only, while the flash takes its
    // height from the drop's own y, 30 - 160 = -130. The result 1 frees the record.
    g_FieldFxCurrentAge = 4;
    EXPECT_EQ(RoomM350_DropCallback(FIELDFX_UPDATE, &drop, nullptr), 1);
    const RoomM350DropData &d = g_RoomEffectTrailPositions;
    EXPECT_EQ(d.events[M350_SPLASH], 1);
    EXPECT_EQ(d.splash[0], 310);
    EXPECT_EQ(d.splash[1], 400);
    EXPECT_EQ(d.events[M350_HIT_FLASH], 1);
    EXPECT_EQ(d.hit_flash[0], 310);
    EXPECT_EQ(d.hit_flash[1], 30 - 160);
    EXPECT_EQ(d.hit_flash[2], 400);
    EXPECT_EQ(PlayerFlags() & kPlayerHit, 0u);

    // The splash lands on the floor line.
    g_RoomFloorY = 25;
    Init(RoomM350_DropSplashEmitter);
    Update(RoomM350_DropSplashEmitter, 0);
    ASSERT_EQ(Live(), 1);
    EXPECT_EQ(Record<int16_t>(0)[1], 25);
    EXPECT_EQ(d.events[M350_SPLASH], 0);
}

TEST_F(M350Drop, DropsCannotHitFor30FramesAfterAHit)
{
    PlaceActor(player_, 300, 0, 400);
    struct DropRecord {
        int16_t vx, vy, vz, x, y, z;
        uint8_t landed;
    };
    // Two identical drops at the player's place and the same age, so the cooldown set by the first
    // is the one thing that separates them. The second neither hits nor lands. At y = -100 both
    // are above the floor, so landing here means touching the player.
    DropRecord a = {0, 0, 0, 300, -100, 400, 0}, b = a;
    g_FieldFxCurrentAge = 2;
    RoomM350_DropCallback(FIELDFX_UPDATE, &a, nullptr);
    EXPECT_EQ(a.landed, 1);
    EXPECT_EQ(PlayerFlags() & kPlayerHit, kPlayerHit);
    EXPECT_EQ(g_RoomEffectTrailPositions.cooldown, 30);
    player_.player.status = 0;
    RoomM350_DropCallback(FIELDFX_UPDATE, &b, nullptr);
    EXPECT_EQ(b.landed, 0);
    EXPECT_EQ(PlayerFlags() & kPlayerHit, 0u);
    EXPECT_EQ(g_RoomEffectTrailPositions.trail_count, 1);
}

} // namespace
} // namespace fxtest

namespace fxtest
{
namespace
{

struct RushController {
    int32_t sound;
    int16_t speed, target, hop, mode;
};

class M350Rush : public M350
{
  protected:
    void SetUp() override
    {
        M350::SetUp();
        enemy_.actor.action = 9;
        enemy_.actor.last_frame = 40;
        enemy_.actor.render.matrix = Matrix{};
        // 4096 stands for 1.0, which makes this an identity rotation.
        enemy_.actor.render.matrix.m[0][0] = enemy_.actor.render.matrix.m[1][1] =
            enemy_.actor.render.matrix.m[2][2] = 4096;
        PlaceActor(enemy_, 0, 0, 0);
        // A floor away from 0 shows that the hop heights are measured from the floor and are not
        // absolute.
        g_RoomFloorY = -50;
    }
    RushController *Ctl() { return reinterpret_cast<RushController *>(state_); }
};

TEST_F(M350Rush, HopRisesTo333AboveTheFloorAndSinksTo128BelowIt)
{
    RoomM350_RushConfigure(0, 2, 0, 0);
    Init(RoomM350_RushController);
    const struct {
        int update, y;
    } cases[] = {{1, -50 - 333}, {16, -50 + 128}};
    // u runs on across the cases, so the second one adds 15 updates to the first instead of
    // starting again. The controller's hop count equals the updates made so far.
    int u = 0;
    for (const auto &c : cases) {
        for (; u < c.update; ++u) {
            At(10);
            Update(RoomM350_RushController, u);
        }
        EXPECT_EQ(enemy_.actor.position.vy >> 16, c.y) << "update " << c.update;
        EXPECT_EQ(Ctl()->hop, c.update);
    }
    // From frame 31 it comes down 16 a frame until it stands on the floor.
    At(31);
    Update(RoomM350_RushController, u++);
    // y goes from 78 to 62, so the offset from the floor shrinks from 128 to 112. At 16 a frame it
    // takes 8 frames in all to reach 0.
    EXPECT_EQ(enemy_.actor.position.vy >> 16, -50 + 112);
    EXPECT_EQ(Ctl()->mode, 2);
}

TEST_F(M350Rush, ARushRepeatedZeroTimesEndsOnTheFirstPassOfTheLastFrame)
{
    const struct {
        int repeats, frame, result, repeats_after;
    } cases[] = {{0, 38, 0, 0}, {0, 39, 1, 0}, {1, 39, 0, 0}, {1, 29, 0, 1}};
    for (const auto &c : cases) {
        RoomM350_RushConfigure(0, c.repeats, 0, 0);
        Init(RoomM350_RushController);
        enemy_.enemy.attacks[0].state = 1;
        At(c.frame);
        EXPECT_EQ(Update(RoomM350_RushController, 1), c.result) << c.repeats << "@" << c.frame;
        EXPECT_EQ(g_RoomM350RushData.repeats, c.repeats_after) << c.repeats << "@" << c.frame;
        EXPECT_EQ(enemy_.enemy.attacks[0].state, c.result ? 4 : 2);
        EXPECT_EQ(g_RoomM350RushData.done, c.result);
    }
}

TEST_F(M350Rush, APlayerInThePathIsHitOncePerCharge)
{
    // The owner (yaw 0, so charging toward -z) slides across a player
    // standing still; the band test sees it only from its second update.
    PlaceActor(player_, 0, 0, -100);
    Init(RoomM350_RushFlareEmitter);
    g_RoomM350RushData.a.valid = 0;
    int hits = 0;
    for (int z = 0, u = 0; z >= -300; z -= 50, ++u) {
        PlaceActor(enemy_, 0, 0, z);
        At(10);
        player_.player.status = 0;
        Update(RoomM350_RushFlareEmitter, u);
        // Status is cleared before each update, so this counts updates that hit. The owner goes
        // from z = 0 to -300 in steps of 50, well past the player at -100, and the shared hit mark
        // holds the total at 1.
        hits += (PlayerFlags() & kPlayerHit) != 0;
        if (u == 0) {
            EXPECT_EQ(g_RoomM350RushData.hit, 0);
        }
    }
    EXPECT_EQ(hits, 1);
    // A new charge clears the mark and may hit again.
    g_RoomM350RushData.hit = 0;
    g_RoomM350RushData.a.valid = 0;
    for (int z = 0, u = 10; z >= -300; z -= 50, ++u) {
        PlaceActor(enemy_, 0, 0, z);
        player_.player.status = 0;
        Update(RoomM350_RushFlareEmitter, u);
        hits += (PlayerFlags() & kPlayerHit) != 0;
    }
    EXPECT_EQ(hits, 2);
}

TEST_F(M350, TheLastBodyRingGrowsTowards49152ButReachesAboutHalf)
{
    struct RingView {
        int16_t x, y, z;
        SVector angles;
        int16_t intensity, size;
        // Unsigned because the full size, 23 x 2048 + 2048 = 49152, does not fit in an int16_t.
        uint16_t full;
    } ring = {0, 0, 0, {0, 0, 0, 1}, 128, 0, 23 * 2048 + 2048};
    int largest = 0, age = 1;
    for (; age < 64; ++age) {
        g_FieldFxCurrentAge = age;
        if (RoomM350_BodyRingCallback(FIELDFX_UPDATE, &ring, nullptr)) break;
        largest = std::max<int>(largest, ring.size);
    }
    // The ring is freed when its intensity falls below 16. After 14 steps of 8 it is exactly 16
    // and the ring stays; the 15th leaves 8. That cuts the growth short, so the largest size falls
    // between 22118 and 27033.
    EXPECT_EQ(age, 22); // 128 - 8 x 15 < 16
    EXPECT_GT(largest, 49152 * 45 / 100);
    EXPECT_LT(largest, 49152 * 55 / 100);
}

} // namespace
} // namespace fxtest

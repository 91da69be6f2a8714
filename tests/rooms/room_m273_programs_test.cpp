// Room 273's fight programs: the grab colour, the player pulse and the
// grab's end, the sweep's elevation, direction rows and splash list, the
// sway's hit cooldown and landings, and the hand trail's pairs, hits,
// landing list and fading trail.
#include "fx_bench.h"
#include "support/task_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_pool.h"
#include "game/gameplay/inventory/rng.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/m273/room_m273.h"
#include "game/rooms/m273/room_m273_programs.h"
#include "game/runtime/actors/actors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace fxtest
{
namespace
{

// The bit that a hit sets in the player's status; tests clear the status before they look for
// another hit.
enum : uint32_t { kPlayerHit = 0x4000 };

// The module's statics as a test found them.
struct M273Saved {
    // The sine table that RoomM273_ResetModule fills in; a test damages one entry on purpose.
    int16_t trig[ROOMM273_TRIG_ENTRIES][2];
    int16_t color;
    uint8_t stopped, pulse;
    RoomM273HandTrailState trail;
    SVector offset, point;
    int16_t cooldown;
    uint16_t phase;
    RoomM273SweepState sweep;
    RoomM273SwayStorage sway;
    uint8_t rng[RNG_TABLE_BYTES]; // the emitters draw random bytes
    int32_t rng_index;
    // Must run before the fixture resets the module, or it would record the cleared values instead
    // of the ones the test found.
    void Take()
    {
        std::memcpy(rng, g_ItemDropRngTable, sizeof rng);
        rng_index = g_ItemDropRngIndex;
        std::memcpy(trig, g_RoomM273Trig, sizeof trig);
        color = g_RoomM273GrabColorIndex;
        stopped = g_RoomM273GrabEffectStopped, pulse = g_RoomM273PlayerPulseSpawned;
        trail = g_RoomM273HandTrailState, offset = g_RoomM273HandTrailDropOffset;
        cooldown = g_RoomM273HandTrailCooldown, phase = g_RoomM273HandTrailPhase;
        sweep = g_RoomM273SweepState, point = g_RoomM273SweepPoint;
        sway = g_RoomM273SwayStorage;
    }
    // Puts the saved values back. The reset has to come first, because it would wipe anything
    // restored before it.
    void Put() const
    {
        // Clears the pool and model pointers into the test's arena first.
        RoomM273_ResetModule();
        std::memcpy(g_RoomM273Trig, trig, sizeof trig);
        g_RoomM273GrabColorIndex = color;
        g_RoomM273GrabEffectStopped = stopped, g_RoomM273PlayerPulseSpawned = pulse;
        g_RoomM273HandTrailState = trail, g_RoomM273HandTrailDropOffset = offset;
        g_RoomM273HandTrailCooldown = cooldown, g_RoomM273HandTrailPhase = phase;
        g_RoomM273SweepState = sweep, g_RoomM273SweepPoint = point;
        g_RoomM273SwayStorage = sway;
        // The random table and its index belong together; restoring both gives later tests the
        // same sequence they would have had without this one.
        std::memcpy(g_ItemDropRngTable, rng, sizeof rng);
        g_ItemDropRngIndex = rng_index;
    }
};

// Fixture for the grab, sweep, sway and hand trail tests. Each test calls Init for one task and
// steps it with Update at a chosen age, or fills the pool by hand and runs one pass. The module's
// globals carry the results from one task to the next.
class M273 : public TaskBench
{
  protected:
    void SetUp() override
    {
        TaskBench::SetUp();
        saved_ = std::make_unique<M273Saved>();
        saved_->Take();
        RoomM273_ResetModule();
        // The monster's skeleton reaches the hand joint 44.
        for (Matrix &m : bones_)
            m = enemy_.joints[0];
        // 48 matrices, all copies of joint 0, so index 44 stays inside the array and the joints
        // share one known pose.
        enemy_.actor.render.bones = bones_;
        enemy_.actor.last_frame = 120;
        // Mode 5 is a state in which the player can be hit; tests that need another one overwrite
        // it.
        player_.actor.action = 5;
    }
    void TearDown() override
    {
        saved_->Put();
        TaskBench::TearDown();
    }
    // Runs one pool update pass at age `age` of every record.
    void PoolPassAt(int age)
    {
        // Records taken from the pool by hand have not aged, so the pass gets the age from here.
        for (int i = 0; i < Pool()->count; ++i)
            Header(i)->age = uint16_t(age);
        PoolPass();
    }
    // Only clears the live marks: the records stay in the pool and can be taken again.
    void FreeAll()
    {
        for (int i = 0; i < Pool()->count; ++i)
            Header(i)->live = 0;
    }
    std::unique_ptr<M273Saved> saved_;
    Matrix bones_[48]{};
};

TEST_F(M273, GrabColourIndexOutsideTheTableTakesTheFirstColour)
{
    // The table has entries 0 to 3. Index 3 is still read as it stands, while 4, -1 and 1000 fall
    // back to entry 0, which is 90, 0, 0.
    const struct {
        int index;
        uint8_t r, g, b;
    } cases[] = {{0, 90, 0, 0}, {3, 40, 40, 40}, {4, 90, 0, 0}, {-1, 90, 0, 0}, {1000, 90, 0, 0}};
    for (const auto &c : cases) {
        // The configure hook takes the command's y (its third value).
        EXPECT_EQ(RoomM273_GrabEffectConfigure(0, 7, c.index, 0), &g_RoomM273GrabModel);
        // Reads the colour back through the accessor the effects use, so the fallback is tested
        // wherever it is applied.
        const uint8_t *rgb = RoomM273_GrabColor();
        EXPECT_EQ(rgb[0], c.r) << c.index;
        EXPECT_EQ(rgb[1], c.g) << c.index;
        EXPECT_EQ(rgb[2], c.b) << c.index;
    }
}

TEST_F(M273, PlayerPulseWaitsForAQuietPlayerUntilAge19)
{
    // The pulse appears at the first age with the player in mode 2, and 19 is the last age that
    // counts: busy until 19 still spawns, busy until 20 does not.
    const struct {
        const char *name;
        int busy_until; // the player's mode is 5 before this age, 2 from it on
        int spawned_at; // -1: never
    } cases[] = {
        {"quiet from the start", 0, 0},
        {"busy until age 10", 10, 10},
        {"quiet at age 19", 19, 19},
        {"busy past age 19", 20, -1},
    };
    for (const auto &c : cases) {
        Init(RoomM273_GrabPlayerPulseEmitter);
        int spawned_at = -1;
        for (int age = 0; age <= 25; ++age) {
            player_.actor.action = uint8_t(age < c.busy_until ? 5 : 2);
            const int r = Update(RoomM273_GrabPlayerPulseEmitter, age);
            // Keeps only the first age with a live record, so a pulse that lives on does not move
            // the result.
            if (spawned_at < 0 && Live() == 1) spawned_at = age;
            // Past age 19 the emitter returns 2 whether or not it ever spawned, so the task cannot
            // wait for good.
            if (age > 19) {
                EXPECT_EQ(r, 2) << c.name << " age " << age;
            }
        }
        EXPECT_EQ(spawned_at, c.spawned_at) << c.name;
    }
}

TEST_F(M273, GrabControllerEndsPastSqueezeFrame32AndInReachFrames35To59)
{
    // Mode 9 ends the grab once its frame is above 32. Mode 16 does so from frame 35 to 59, both
    // included. Mode 8 does not end it, even at frame 40.
    const struct {
        int mode, frame, result;
    } cases[] = {{9, 32, 0},  {9, 33, 1},  {16, 34, 0}, {16, 35, 1},
                 {16, 59, 1}, {16, 60, 0}, {8, 40, 0}};
    for (const auto &c : cases) {
        Init(RoomM273_GrabEffectController);
        enemy_.actor.action = uint8_t(c.mode);
        At(c.frame);
        EXPECT_EQ(Update(RoomM273_GrabEffectController, 1), c.result)
            << "mode " << c.mode << " frame " << c.frame;
        // The flag follows the result. Rows expecting 0 after rows expecting 1 also show that a
        // stop does not carry over into the next grab.
        EXPECT_EQ(g_RoomM273GrabEffectStopped, c.result) << c.mode << "/" << c.frame;
        // Once stopped, the emitters wind down.
        Init(RoomM273_GrabPlayerStreakEmitter);
        // The streak emitter takes its cue from the flag the controller set, which is why the
        // controller has to be updated first.
        EXPECT_EQ(Update(RoomM273_GrabPlayerStreakEmitter, 1), c.result ? 2 : 0);
    }
}

TEST_F(M273, SqueezeFrame1SoundsAndThrowsTwoStreaks)
{
    enemy_.actor.action = 9;
    Init(RoomM273_GrabEffectController);
    At(1);
    Update(RoomM273_GrabEffectController, 1);
    // One sound for the squeeze comes from the controller; the streaks come from the emitter,
    // driven by the same animation frame.
    ASSERT_EQ(SoundCalls().size(), 1u);
    EXPECT_EQ(SoundCalls()[0].id, 1487);
    Init(RoomM273_GrabPlayerStreakEmitter);
    Update(RoomM273_GrabPlayerStreakEmitter, 1);
    EXPECT_EQ(Live(), 2);
    At(2);
    Update(RoomM273_GrabPlayerStreakEmitter, 2);
    // Still two: frame 2 throws none, and the first two are alive.
    EXPECT_EQ(Live(), 2);
}

TEST_F(M273, SweepElevationIsClampedTo384Through768)
{
    // The sweep point 1000 units above the floor.
    const struct {
        const char *name;
        int x, y;
        int elevation;
    } cases[] = {
        {"straight below", 0, 0, 768},         {"straight above", 0, -2000, 768},
        {"above and ahead", 1000, -2000, 768}, {"almost level, below", 1000, -990, 384},
        {"level", 1000, -1000, 384},           {"diagonally below", 1000, 0, 512},
    };
    // y grows downwards, so -1000 lies above a player at y 0 and below one at -2000.
    g_RoomM273SweepPoint = {0, -1000, 0, 0};
    for (const auto &c : cases) {
        PlaceActor(player_, c.x, c.y, 0);
        EXPECT_EQ(RoomM273_SweepElevation(), c.elevation) << c.name;
    }
}

TEST_F(M273, AnyNonZeroSweepDirectionTakesTheSecondRow)
{
    // Direction is only tested for zero: 2, -1 and 255 all pick the same row as 1, so no value
    // reads past the two rows.
    const struct {
        int direction, start_frame;
    } cases[] = {{0, 0}, {1, 63}, {2, 63}, {-1, 63}, {255, 63}};
    enemy_.actor.action = 13;
    for (const auto &c : cases) {
        RoomM273_SweepConfigure(0, 0, c.direction, 0);
        Init(RoomM273_SweepController);
        // Frame and previous frame go back to 0 together, so the jump to frame 63 can only come
        // from this update.
        enemy_.actor.frame = enemy_.actor.previous_frame = 0;
        Update(RoomM273_SweepController, 1);
        EXPECT_EQ(enemy_.actor.frame >> 16, c.start_frame) << c.direction;
        // The row also sets the flash frame: 14 for the first direction, 82 for the second.
        EXPECT_EQ(g_RoomM273SweepState.flash_frame, c.direction ? 82 : 14) << c.direction;
    }
}

TEST_F(M273, SweepRepeatsLoopTheWindowAndAZeroDivisorTurnsNoHead)
{
    enemy_.actor.action = 13;
    // repeats -1 gives the divisor 0: the head turn is 0, not a trap.
    RoomM273_SweepConfigure(0, -1, 0, 0);
    Init(RoomM273_SweepController);
    // Frames 15 and 16 lie where the controller turns the head, so bone 21 is overridden, with an
    // angle of 0.
    for (int f : {15, 16}) {
        At(f);
        EXPECT_EQ(Update(RoomM273_SweepController, f), 0);
        EXPECT_EQ(enemy_.actor.render.override_a.bone, 21);
        EXPECT_EQ(enemy_.actor.render.override_a.angle[1], 0);
    }

    // Two repeats: frame 19 goes back to 13 twice, then runs to the end.
    RoomM273_SweepConfigure(0, 2, 0, 0);
    Init(RoomM273_SweepController);
    int loops = 0, f = 1, result = 0;
    // Plays the animation by hand. If the frame after the update is not the one set before it, the
    // controller jumped back, which counts as a loop; play then goes on from the frame after.
    for (int u = 0; u < 200 && result == 0; ++u) {
        At(f);
        result = Update(RoomM273_SweepController, u);
        const int now = enemy_.actor.frame >> 16;
        if (now != f) ++loops;
        f = now + 1;
    }
    EXPECT_EQ(loops, 2);
    EXPECT_EQ(result, 1);
    // The head override is released when the sweep ends, so the bone returns to the animation.
    EXPECT_EQ(enemy_.actor.render.override_a.bone, 0);
}

TEST_F(M273, SplashListKeepsTwelveLandingsOfOneFrame)
{
    g_RoomFloorY = 0;
    // Far out of reach, so the drops reach the floor instead of hitting the player.
    PlaceActor(player_, 5000, 0, 5000);
    Init(RoomM273_SweepController);
    Init(RoomM273_SweepDropEmitter);
    // A marker value in the same state as the lists: it must still be 77 after a thirteenth
    // landing finds them full.
    g_RoomM273SweepState.repeats = 77;
    // Layout of a sweep drop as the pool callback reads it: twelve 16-bit values in this order.
    struct Drop {
        int16_t x, y, z, splash, pitch, yaw, roll, world, vx, vy, vz, hit;
    };
    // Thirteen drops, one more than the lists hold. Each starts 5 above the floor with a downward
    // speed of 20, so they all land in one pass, and x = 10 * i tells them apart.
    for (int i = 0; i < 13; ++i) {
        auto *d = static_cast<Drop *>(FieldFx_AcquireCallbackSlot(Pool()));
        ASSERT_NE(d, nullptr);
        *d = {int16_t(10 * i), -5, int16_t(-10 * i), 0, 0, 0, 0, 1, 0, 20, 0, 0};
    }
    PoolPassAt(3);
    const RoomM273SweepState &s = g_RoomM273SweepState;
    EXPECT_EQ(s.splash_count, 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(s.splash_x[i], 10 * i) << i;
        // The stored height is the floor's, not the height the drop had when it crossed it.
        EXPECT_EQ(s.splash_y[i], 0) << i;
        EXPECT_EQ(s.splash_z[i], -10 * i) << i;
    }
    EXPECT_EQ(s.repeats, 77);
    // The splash emitter turns them into twelve rising records.
    Init(RoomM273_SweepSplashEmitter);
    Update(RoomM273_SweepSplashEmitter, 1);
    EXPECT_EQ(Live(), 12);
    // The emitter empties the list as it reads it, so a landing makes one splash and the next
    // frame starts from an empty list.
    EXPECT_EQ(g_RoomM273SweepState.splash_count, 0);
}

TEST_F(M273, SwayShardHitStartsTheCooldownForTheOtherShardAndTheRings)
{
    g_RoomFloorY = 0;
    PlaceActor(player_, 0, 0, 0);
    Init(RoomM273_SwayController);
    Init(RoomM273_SwayShardEmitter);
    // Layout of a sway shard. The hand byte picks which of the two landing entries the shard
    // reports to.
    struct Shard {
        int16_t x, y, z, vx, vy, vz;
        uint8_t hand, cell;
        int16_t hit, pad[2];
    };
    // Both shards fall through the player, 50 units apart. The record for hand 0 is handled first
    // and hits; its cooldown then already blocks hand 1 in the same pass.
    for (uint8_t hand : {0, 1}) {
        auto *s = static_cast<Shard *>(FieldFx_AcquireCallbackSlot(Pool()));
        ASSERT_NE(s, nullptr);
        *s = {int16_t(hand * 50), -300, 0, 0, 10, 0, hand, 0, 0, {0, 0}};
    }
    PoolPassAt(2);
    EXPECT_EQ(PlayerFlags() & kPlayerHit, kPlayerHit);
    const RoomM273SwayStorage &w = g_RoomM273SwayStorage;
    EXPECT_EQ(w.hit_cooldown, 40);
    EXPECT_EQ(w.landing[0].flags, 2); // the hit: a burst, no ring
    EXPECT_EQ(w.landing[1].flags, 0); // the other shard flies on
    EXPECT_EQ(Live(), 1);

    // A ground ring at the player cannot hit while the cooldown runs.
    struct Mark {
        int16_t x, y, z, hit;
    } ring = {0, 0, 0, 0};
    // Clears the first hit, so the bit can only be set again by the ring.
    player_.player.status = 0;
    g_FieldFxCurrentAge = 3;
    RoomM273_SwayGroundRingCallback(FIELDFX_UPDATE, &ring, nullptr);
    EXPECT_EQ(ring.hit, 0);
    EXPECT_EQ(PlayerFlags() & kPlayerHit, 0u);
    // The controller counts it down; at 0 the ring hits.
    enemy_.actor.action = 2;
    // Each controller update takes one off the cooldown, so forty updates bring 40 down to 0.
    for (int u = 0; u < 40; ++u)
        Update(RoomM273_SwayController, u);
    EXPECT_EQ(w.hit_cooldown, 0);
    g_FieldFxCurrentAge = 3;
    RoomM273_SwayGroundRingCallback(FIELDFX_UPDATE, &ring, nullptr);
    // The same ring at the same place and age now hits, which leaves the cooldown as the only
    // thing that held it back.
    EXPECT_EQ(ring.hit, 1);
    EXPECT_EQ(PlayerFlags() & kPlayerHit, kPlayerHit);
}

TEST_F(M273, ALandedShardMakesRingAndBurstAHitOnlyTheBurst)
{
    // Bit 0 of flags asks for a ground ring and bit 1 for a burst: a floor landing sets both, 3,
    // while a hit on the player sets only the burst, 2.
    const struct {
        const char *name;
        int player_x;
        int flags, rings, bursts;
    } cases[] = {
        {"lands on the floor", 3000, 3, 1, 6},
        {"hits the player", 0, 2, 0, 6},
    };
    struct Shard {
        int16_t x, y, z, vx, vy, vz;
        uint8_t hand, cell;
        int16_t hit, pad[2];
    };
    for (const auto &c : cases) {
        PlaceActor(player_, c.player_x, 0, 0);
        Init(RoomM273_SwayController);
        Init(RoomM273_SwayShardEmitter);
        auto *s = static_cast<Shard *>(FieldFx_AcquireCallbackSlot(Pool()));
        ASSERT_NE(s, nullptr);
        *s = {0, -5, 0, 0, 10, 0, 1, 0, 0, {0, 0}};
        PoolPassAt(2);
        EXPECT_EQ(g_RoomM273SwayStorage.landing[1].flags, c.flags) << c.name;
        // Init starts each emitter with an empty pool, so Live() counts only what that emitter
        // made and the ring is not counted among the bursts.
        Init(RoomM273_SwayGroundRingEmitter);
        Update(RoomM273_SwayGroundRingEmitter, 1);
        EXPECT_EQ(Live(), c.rings) << c.name;
        Init(RoomM273_SwayBurstEmitter);
        Update(RoomM273_SwayBurstEmitter, 1);
        EXPECT_EQ(Live(), c.bursts) << c.name;
        // Once both emitters have run, no request is left, so one landing does not make a second
        // effect.
        EXPECT_EQ(g_RoomM273SwayStorage.landing[1].flags, 0) << c.name;
    }
}

// Layout of a hand trail drop: its position and angles, then eight history samples, each with two
// x, two z and one y value, then the ring's head and count.
struct TrailDrop {
    int16_t x, y, z, pitch, yaw, turn, landed;
    int16_t hx[8][2], hz[8][2], hy[8];
    int16_t head, count, pad;
};
// 7 + 40 + 3 values of 2 bytes make 100. The tests cast pool records to this type, so a changed
// size must stop the build.
static_assert(sizeof(TrailDrop) == 100);

TEST_F(M273, KindZeroHandTrailThrowsAPairEvery7FramesFrom6To34)
{
    RoomM273_HandTrailConfigure(0, 0, 0, 0);
    enemy_.actor.action = 11;
    Init(RoomM273_HandTrailController);
    Init(RoomM273_HandTrailEmitter);
    std::vector<int> frames, pitches;
    for (int f = 0; f <= 45; ++f) {
        At(f);
        Update(RoomM273_HandTrailEmitter, f);
        int pair = 0;
        for (int i = 0; i < Pool()->count; ++i)
            if (Header(i)->live) {
                const auto *d = Record<TrailDrop>(i);
                if (pair++ == 0) pitches.push_back(d->pitch);
                // The turn grows by 64 per throw and starts over after four: 0, 64, 128, 192, 0.
                // The second drop of a pair gets the opposite sign, so the two curve apart.
                const int turn = int(frames.size() & 3) * 64;
                EXPECT_EQ(d->turn, pair == 1 ? turn : -turn) << "frame " << f;
            }
        if (pair) {
            EXPECT_EQ(pair, 2) << "frame " << f;
            frames.push_back(f);
        }
        // The pool is emptied each frame, so the drops found in the next one are new.
        FreeAll();
    }
    EXPECT_EQ(frames, (std::vector<int>{6, 13, 20, 27, 34}));
    // The fifth throw begins a new round of turns, and with it the pitch rises by 32, from -768 to
    // -736.
    EXPECT_EQ(pitches, (std::vector<int>{-768, -768, -768, -768, -736}));
    EXPECT_EQ(SoundCalls().size(), 5u);
}

TEST_F(M273, AHandTrailDropLandingBesideTheActingPlayerHitsAtTheMidpoint)
{
    // The reach is under 320 units, so 319 hits and 320 does not. In mode 3 even a player on the
    // landing point is not hit.
    const struct {
        const char *name;
        int player_x, player_mode;
        bool hit;
    } cases[] = {
        {"within 319", 300, 5, true},
        {"at 319", 319, 5, true},
        {"at 320", 320, 5, false},
        {"player not acting", 0, 3, false},
    };
    g_RoomFloorY = 0;
    for (const auto &c : cases) {
        RoomM273_HandTrailConfigure(0, 0, 0, 0);
        Init(RoomM273_HandTrailController);
        Init(RoomM273_HandTrailEmitter);
        player_.player.status = 0;
        player_.actor.action = uint8_t(c.player_mode);
        PlaceActor(player_, c.player_x, 0, 0);
        player_.actor.render.bones = nullptr; // its joint 0 is its position
        // With no offset the drop lands at its own x of 0, so the distance to the player is
        // exactly player_x.
        g_RoomM273HandTrailDropOffset = {0, 0, 0, 0};
        auto *d = static_cast<TrailDrop *>(FieldFx_AcquireCallbackSlot(Pool()));
        ASSERT_NE(d, nullptr);
        *d = TrailDrop{};
        d->y = -100; // within 128 of the floor: it lands this update
        PoolPassAt(2);
        const RoomM273HandTrailState &s = g_RoomM273HandTrailState;
        EXPECT_EQ(d->landed, 1) << c.name;
        // The landing is listed in every case; only hit_pending depends on the player.
        EXPECT_EQ(s.landing_count, 1) << c.name;
        EXPECT_EQ(s.hit_pending, c.hit ? 1 : 0) << c.name;
        EXPECT_EQ(PlayerFlags() & kPlayerHit, c.hit ? kPlayerHit : 0u) << c.name;
        if (c.hit) {
            // The hit lies halfway between drop and player in whole units: 300 gives 150 and 319
            // gives 159.
            EXPECT_EQ(s.hit[0], c.player_x / 2) << c.name;
            EXPECT_EQ(s.hit[1], 0) << c.name;
        }
    }
}

TEST_F(M273, LandingListKeepsEightOfTenLandingsAndTrailsFadeByTheirLength)
{
    g_RoomFloorY = 0;
    PlaceActor(player_, 5000, 0, 5000);
    RoomM273_HandTrailConfigure(0, 0, 0, 0);
    Init(RoomM273_HandTrailController);
    // A marker in the same state as the landing lists; it must keep its 33 when ten landings meet
    // room for eight.
    g_RoomM273HandTrailState.spin_repeats = 33;
    Init(RoomM273_HandTrailEmitter);
    g_RoomM273HandTrailDropOffset = {0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) {
        auto *d = static_cast<TrailDrop *>(FieldFx_AcquireCallbackSlot(Pool()));
        ASSERT_NE(d, nullptr);
        *d = TrailDrop{};
        // x = i and z = -i show which landings were kept: the first eight, in pool order.
        d->x = int16_t(i), d->y = -100, d->z = int16_t(-i);
        d->count = int16_t(i % 4); // history samples taken before landing
    }
    PoolPassAt(2);
    const RoomM273HandTrailState &s = g_RoomM273HandTrailState;
    EXPECT_EQ(s.landing_count, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s.landing_x[i], i);
        EXPECT_EQ(s.landing_y[i], 0);
        EXPECT_EQ(s.landing_z[i], -i);
    }
    EXPECT_EQ(s.spin_repeats, 33);
    // Each landed drop's trail then shrinks one sample a frame: a drop with
    // n samples (n + 1 after landing) ends on the (n + 1)th update after.
    std::vector<int> lasted(10, 0);
    // lasted keeps the last pass after which a drop was still alive. With 3 samples it has 4 after
    // landing, lives through pass 3 and ends on pass 4.
    for (int u = 1; u <= 9; ++u) {
        PoolPassAt(2 + u);
        for (int i = 0; i < 10; ++i)
            if (Header(i)->live) lasted[i] = u;
    }
    // Drops 8 and 9 found no room in the list, yet their trails fade like the others.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lasted[i], i % 4) << i;
}

TEST_F(M273, ResetClearsTheProgramStatics)
{
    // Every value is made non-zero first, so a field that the reset skips shows up below.
    g_RoomM273GrabColorIndex = 3;
    g_RoomM273GrabEffectStopped = 1;
    g_RoomM273HandTrailState.landing_count = 5;
    g_RoomM273HandTrailCooldown = 4;
    g_RoomM273SweepState.splash_count = 9;
    g_RoomM273SweepState.done = 1;
    g_RoomM273SwayStorage.hit_cooldown = 12;
    g_RoomM273SwayPointerSpawned = 1;
    // Damages one table entry; the reset must compute it again from rsin and not just clear it.
    g_RoomM273Trig[5][0] = 0;
    RoomM273_ResetModule();
    EXPECT_EQ(g_RoomM273GrabColorIndex, 0);
    EXPECT_EQ(g_RoomM273GrabEffectStopped, 0);
    EXPECT_EQ(g_RoomM273HandTrailState.landing_count, 0);
    EXPECT_EQ(g_RoomM273HandTrailCooldown, 0);
    EXPECT_EQ(g_RoomM273SweepState.splash_count, 0);
    EXPECT_EQ(g_RoomM273SweepState.done, 0);
    EXPECT_EQ(g_RoomM273SwayStorage.hit_cooldown, 0);
    EXPECT_EQ(g_RoomM273SwayPointerSpawned, 0);
    EXPECT_EQ(g_RoomM273Trig[5][0], rsin(5));
}

} // namespace
} // namespace fxtest

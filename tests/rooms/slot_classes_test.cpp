// The slot-script room classes driven through the effect runner: each on
// a live enemy owner with joints and a record, a synthetic floor polygon
// and the player placed where the case needs it.
#include "fx_bench.h"

#include "game/effects/fx_owner.h"
#include "game/effects/fx_script.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/slots/room_drop_field.h"
#include "game/rooms/slots/room_effect_sequence.h"
#include "game/rooms/slots/room_falling_burst.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/slots/room_glow_orb.h"
#include "game/rooms/slots/room_ground_eruption.h"
#include "game/rooms/slots/room_motion.h"
#include "game/rooms/slots/room_orbit_set.h"
#include "game/rooms/slots/room_paired_glow.h"
#include "game/rooms/slots/room_three_particle.h"
#include "game/rooms/slots/room_twelve.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/kernel.h"
#include "support/slot_class_statics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using fxtest::FakeActor;

constexpr int32_t U(int32_t units)
{
    return int32_t(uint32_t(units) << 16);
}

// A square floor of half side `h` around the origin (16.16 pairs).
std::vector<int32_t> Square(int32_t h)
{
    return {U(-h), U(-h), U(h), U(-h), U(h), U(h), U(-h), U(h)};
}

constexpr uint32_t kPlayerHit = 0x4000;

class SlotClasses : public fxtest::EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        floor_y_ = g_RoomFloorY;
        poly_ = g_FloorPolygonVertices;
        poly_count_ = g_FloorPolygonVertexCount;
        g_RoomFloorY = 0;
        SetFloor(Square(5000));
        fxtest::MakePlayer(&player_, 30);
        PlacePlayer(0, 4000); // well away unless a case moves it
        MakeOwner();
        Lumo_Srand(5);
    }
    void TearDown() override
    {
        Pm_StopAllBoth();
        g_RoomFloorY = floor_y_;
        g_FloorPolygonVertices = poly_;
        g_FloorPolygonVertexCount = poly_count_;
        roomtest::ResetSlotClassStatics();
        EffectsTest::TearDown();
    }
    // A live enemy of 30 joints (a joint past them reads joint 0) whose
    // trigger entry is running; stopping an instance marks it finished, so
    // a case makes the owner again before its next instance.
    void MakeOwner()
    {
        fxtest::MakeEnemy(&owner_, 10, 2);
        owner_.actor.render.model = model_;
    }
    void SetFloor(std::vector<int32_t> v)
    {
        floor_ = std::move(v);
        g_FloorPolygonVertices = floor_.data();
        g_FloorPolygonVertexCount = int32_t(floor_.size() / 2);
    }
    void PlacePlayer(int32_t x, int32_t z) { player_.actor.position = Vector{U(x), 0, U(z), 0}; }
    int Spawn(const PmClass *cls, FieldActor *owner, std::initializer_list<int64_t> vars = {})
    {
        g_PmCmdHandlerArray[20] = cls;
        const int s = Create(20, owner);
        EXPECT_GE(s, 0);
        int n = 0;
        for (int64_t v : vars)
            Pm_SendCmd(s, 0, n++, intptr_t(v), 0, 0);
        return s;
    }
    static void Frame(int s)
    {
        Pm_Start(s);
        Pm_Exec(s);
    }
    static uint8_t State(int s) { return Pm_Slot(s)->state; }
    // Frames until the instance reads state 4 (that frame counted), or -1.
    static int FramesToClose(int s, int limit)
    {
        for (int n = 1; n <= limit; ++n) {
            Frame(s);
            if (State(s) == PM_STOP_REQUESTED) return n;
        }
        return -1;
    }
    static FieldFxScriptInstance *Script(int s) { return FieldFx_ScriptOf(Pm_Slot(s)); }
    // The data of the n-th live slot of `type` (slot order), or null.
    template <typename T> static T *Data(int s, int type, int n = 0)
    {
        FieldFxScriptInstance *i = Script(s);
        for (FieldFxScriptSlot &slot : i->slots)
            if (slot.state == FXSLOT_LIVE && slot.type == type && n-- == 0)
                return reinterpret_cast<T *>(i->data + slot.offset);
        return nullptr;
    }
    static int LiveOf(int s, int type)
    {
        int n = 0;
        for (const FieldFxScriptSlot &slot : Script(s)->slots)
            n += slot.state == FXSLOT_LIVE && slot.type == type;
        return n;
    }
    // 1 when the player was struck since the last call.
    bool Struck()
    {
        const bool hit = player_.player.status & kPlayerHit;
        player_.player.status &= ~kPlayerHit;
        return hit;
    }
    // Slots of `type` started by this frame's script step (age still 0).
    template <typename T> static std::vector<T *> Fresh(int s, int type)
    {
        std::vector<T *> out;
        FieldFxScriptInstance *i = Script(s);
        for (FieldFxScriptSlot &slot : i->slots)
            if (slot.state == FXSLOT_LIVE && slot.type == type && slot.age == 0)
                out.push_back(reinterpret_cast<T *>(i->data + slot.offset));
        return out;
    }
    // Counts the slots of one type started since the last call, also those
    // started (and already updated) within the update pass.
    struct Starts {
        int type;
        uint16_t age[FIELDFX_SCRIPT_SLOTS]{};
        bool live[FIELDFX_SCRIPT_SLOTS]{};
        int Count(int s)
        {
            int n = 0;
            FieldFxScriptInstance *i = Script(s);
            for (int k = 0; k < FIELDFX_SCRIPT_SLOTS; ++k) {
                const FieldFxScriptSlot &slot = i->slots[k];
                const bool now = slot.state == FXSLOT_LIVE && slot.type == type;
                n += now && (!live[k] || slot.age < age[k]);
                live[k] = now;
                age[k] = slot.age;
            }
            return n;
        }
    };
    static void ClearFrame()
    {
        fxtest::g_Frame.Clear();
        g_DrawPacketOffset = 0;
    }
    uint8_t model_[4] = {0, 0, 30, 0};
    FakeActor player_, owner_;
    std::vector<int32_t> floor_;
    int32_t floor_y_ = 0;
    const int32_t *poly_ = nullptr;
    int32_t poly_count_ = 0;
};

// The controllers' shared re-arm timer: a hit reported while the timer
// runs is dropped unless the timer runs out in that very frame.
TEST_F(SlotClasses, HitTimerDropsHitsWhileRunningExceptOnItsLastFrame)
{
    struct Case {
        const char *name;
        std::vector<int> reports; // frames with a reported hit
        std::vector<int> strikes;
    };
    const Case cases[] = {
        {"two reports 10 apart, period 40", {0, 10}, {0}},
        {"report on the expiry frame", {0, 40}, {0, 40}},
        {"report after expiry", {0, 41}, {0, 41}},
        {"report the frame before expiry", {0, 39}, {0}},
    };
    PmInstance instance{};
    instance.owner = &owner_.actor;
    for (const Case &c : cases) {
        int16_t timer = 0, flag = 0;
        std::vector<int> strikes;
        Struck();
        for (int f = 0; f <= 60; ++f) {
            for (int r : c.reports)
                if (r == f) flag = 1;
            RoomFx_TickHitTimer(&instance, &timer, &flag, 40);
            if (Struck()) strikes.push_back(f);
        }
        EXPECT_EQ(strikes, c.strikes) << c.name;
    }
}

// The classes that need a live non-player owner close on their first
// update under the player; the others run on.
TEST_F(SlotClasses, PlayerOwnedInstancesOfTheLiveOwnerClassesCloseAtOnce)
{
    struct Case {
        const char *name;
        const PmClass *cls;
        bool closes;
    };
    const Case cases[] = {
        {"glow orb", &g_RoomGlowOrbHandlers, true},
        {"orbit set", &g_RoomOrbitSetHandlers, true},
        {"ground eruption", &g_RoomGroundEruptionHandlers, true},
        {"three-particle", &g_RoomThreeParticleHandlers, false},
        {"paired glow", &g_RoomPairedGlowHandlers, false},
        {"falling burst", &g_RoomFallingBurstHandlers, false},
        {"twelve elements", &g_RoomTwelveElementHandlers, false},
        {"motion", &g_RoomMotionHandlers, false},
    };
    for (const Case &c : cases) {
        const int s = Spawn(c.cls, &player_.actor, {20, 60, 0, 100});
        Frame(s);
        EXPECT_EQ(State(s) == PM_STOP_REQUESTED, c.closes) << c.name;
        Pm_Stop(s, nullptr, 1);
    }
}

TEST_F(SlotClasses, TwelveElementsLightInTurnAndEndWithTheirLifetime)
{
    struct Case {
        int64_t lifetime;
        int16_t kept; // clamped into 1..127
    };
    for (const Case &c : {Case{60, 60}, Case{200, 127}, Case{0, 1}}) {
        SCOPED_TRACE(c.lifetime);
        // Speed 20, spacing 100, growth 64, maximum scale 4096.
        const int s = Spawn(&g_RoomTwelveElementHandlers, &owner_.actor,
                            {20, c.lifetime, 0, 100, 0, 64, 4096});
        for (int f = 0; f < 15; ++f)
            Frame(s);
        auto *e = Data<RoomTwelveElements>(s, 1);
        ASSERT_NE(e, nullptr) << "the elements start 14 calls after the first";
        EXPECT_EQ(e->lifetime, c.kept);
        if (c.lifetime == 60) {
            // Element i lights after about (i x 100 - 9) / 20 updates.
            int lit[12] = {};
            for (int u = 1; u <= 60; ++u) {
                Frame(s);
                for (int i = 0; i < 12; ++i)
                    if (!lit[i] && e->state[i] == 1) lit[i] = u;
            }
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(lit[i], std::max(1, (100 * i - 9 + 19) / 20)) << "element " << i;
            EXPECT_EQ(e->scale[0], 100 + 64 * 59) << "grows by 64 from the update after it lit";
        }
        // The slot dies in its lifetime-th update; the controller then sees
        // itself last and the instance closes one update later.
        const int run = c.lifetime == 60 ? 60 : 0;
        const int closed = 15 + run + FramesToClose(s, 200);
        EXPECT_EQ(closed, 15 + c.kept + 1);
        Pm_Stop(s, nullptr, 1);
    }
}

TEST_F(SlotClasses, TwelveElementsOffTheFloorVanishForGoodAndFloorGlowsRequestStrikes)
{
    // A floor that ends 250 units ahead (-z is ahead): the line runs
    // along -z, so elements pass its edge and are gone even later.
    SetFloor({U(-2000), U(-250), U(2000), U(-250), U(2000), U(2000), U(-2000), U(2000)});
    const int s =
        Spawn(&g_RoomTwelveElementHandlers, &owner_.actor, {20, 120, 0, 100, 0, 64, 4096});
    for (int f = 0; f < 15 + 40; ++f)
        Frame(s);
    auto *e = Data<RoomTwelveElements>(s, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->state[0], 255) << "element 0 has travelled 800 units past its start";
    EXPECT_EQ(e->state[6], 1) << "element 6 is 50 units short of the edge";
    for (int f = 0; f < 40; ++f)
        Frame(s);
    EXPECT_EQ(e->state[0], 255) << "gone for good";
    Pm_Stop(s, nullptr, 1);
    MakeOwner();

    // The player on the line: one strike, then nothing for 40 frames.
    SetFloor(Square(5000));
    PlacePlayer(0, -300);
    const int t =
        Spawn(&g_RoomTwelveElementHandlers, &owner_.actor, {10, 120, 0, 100, 0, 64, 4096});
    std::vector<int> strikes;
    Struck();
    for (int f = 1; f <= 80; ++f) {
        Frame(t);
        if (Struck()) strikes.push_back(f);
    }
    ASSERT_FALSE(strikes.empty());
    for (size_t i = 1; i < strikes.size(); ++i)
        EXPECT_GE(strikes[i] - strikes[i - 1], 40);
}

TEST_F(SlotClasses, OrbitSetWithoutChunksShowsTwoSpraysOnly)
{
    const int s = Spawn(&g_RoomOrbitSetHandlers, &owner_.actor, {0});
    int sprays = 0, others = 0, last_spray_start = -1, first_spray_start = -1;
    int closed = -1;
    for (int f = 1; f <= 120 && closed < 0; ++f) {
        const int before = LiveOf(s, 1);
        Frame(s);
        if (State(s) == PM_STOP_REQUESTED) closed = f;
        if (LiveOf(s, 1) > before) {
            ++sprays;
            (first_spray_start < 0 ? first_spray_start : last_spray_start) = f;
        }
        others += LiveOf(s, 2) + LiveOf(s, 3);
    }
    EXPECT_EQ(sprays, 2);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(first_spray_start, 21);
    EXPECT_EQ(last_spray_start - first_spray_start, 5) << "wait 4: four skipped calls";
    // The second spray dies in its 19th update; the controller closes
    // the update after.
    EXPECT_EQ(closed, last_spray_start + 19 + 1);
}

TEST_F(SlotClasses, OrbitSetWithChunksAddsChunksAndFourSideGlows)
{
    const int s = Spawn(&g_RoomOrbitSetHandlers, &owner_.actor, {1});
    int started[4] = {};
    for (int f = 1; f <= 80; ++f) {
        int before[4];
        for (int t = 1; t < 4; ++t)
            before[t] = LiveOf(s, t);
        Frame(s);
        for (int t = 1; t < 4; ++t)
            started[t] += LiveOf(s, t) > before[t];
    }
    EXPECT_EQ(started[1], 2);
    EXPECT_EQ(started[2], 1);
    EXPECT_EQ(started[3], 4);
}

TEST_F(SlotClasses, GroundEruptionStrikesAtMostTwiceAndUsesFloorZero)
{
    g_RoomFloorY = 500;
    PlacePlayer(100, 0);
    // Blast at (100, 0, 0), radius 300, interval 10.
    const int s = Spawn(&g_RoomGroundEruptionHandlers, &owner_.actor, {0, 100, 0, 0, 300, 10});
    int strikes = 0, first = -1, second = -1;
    Struck();
    int closed = -1;
    for (int f = 1; f <= 100 && closed < 0; ++f) {
        Frame(s);
        if (f == 1) {
            EXPECT_EQ(g_RoomFloorY, 0) << "the eruption puts the floor at 0";
        }
        if (Struck()) (++strikes == 1 ? first : second) = f;
        if (State(s) == PM_STOP_REQUESTED) closed = f;
    }
    EXPECT_EQ(strikes, 2);
    EXPECT_EQ(second - first, 11) << "10 frames of re-arm, then the next request";
    // Fragments live 61 updates from the first call; the controller is
    // the last slot one update later.
    EXPECT_EQ(closed, 63);
}

TEST_F(SlotClasses, GroundEruptionOwnerDeathReleasesHoldButLeavesTheTrigger)
{
    const int s = Spawn(&g_RoomGroundEruptionHandlers, &owner_.actor, {0, 0, 0, 0, 300, 10});
    Frame(s);
    owner_.enemy.flags |= 0x3F000000u;
    owner_.enemy.hp = 0;
    Frame(s);
    EXPECT_EQ(State(s), PM_STOP_REQUESTED);
    EXPECT_EQ(owner_.enemy.flags & ENEMY_HOLD_MASK, 0u);
    EXPECT_EQ(owner_.enemy.attacks[0].state, 2) << "the trigger entry is not marked finished";
}

TEST_F(SlotClasses, PairedGlowHitsAtRingAgeSixteenAndSwirlsLiveFortyNineUpdates)
{
    const int s = Spawn(&g_RoomPairedGlowHandlers, &owner_.actor);
    int first_strike = -1, swirl_started = -1, swirl_ended = -1;
    Struck();
    for (int f = 1; f <= 40; ++f) {
        const int swirls = LiveOf(s, 3);
        Frame(s);
        if (Struck() && first_strike < 0) first_strike = f;
        if (swirl_started < 0 && LiveOf(s, 3) > swirls) swirl_started = f;
    }
    // The ring pair starts in update 15 (frame counter 14) and raises the
    // flag in its update of age 16; the controller fires the frame after.
    EXPECT_EQ(first_strike, 15 + 17 + 1);
    ASSERT_EQ(swirl_started, 17);
    for (int f = 41; f <= 120 && swirl_ended < 0; ++f) {
        Frame(s);
        if (swirl_ended < 0 && LiveOf(s, 3) == 0) swirl_ended = f;
    }
    // The second swirl starts in update 25 and dies in its 49th update.
    EXPECT_EQ(swirl_ended, 25 + 49);
}

TEST_F(SlotClasses, FallingBurstWithNoVolleyCountNeverEndsItsVolley)
{
    const int s = Spawn(&g_RoomFallingBurstHandlers, &owner_.actor, {0, 10, 80, 30});
    int blobs = 0;
    for (int f = 1; f <= 300; ++f) {
        Frame(s);
        blobs += int(Fresh<int16_t>(s, 1).size());
    }
    // A blob every 5 calls (wait 4) while the data area has room; the
    // volley's count runs on below zero and the script never ends.
    EXPECT_GE(blobs, 10);
    EXPECT_LT(Script(s)->script.registers[2], -50);
    EXPECT_EQ(Script(s)->script.end, 0);
    EXPECT_EQ(State(s), PM_RUNNING);
}

TEST_F(SlotClasses, FallingBurstPulseHitsWithinAnEighthOfItsSize)
{
    // The owner stands at the origin; the blob lands near it.
    const int s = Spawn(&g_RoomFallingBurstHandlers, &owner_.actor, {1, 10, 80, 30});
    owner_.joints[5].t[1] = -200;
    RoomFallingPulse *pulse = nullptr;
    for (int f = 1; f <= 60 && !pulse; ++f) {
        Frame(s);
        pulse = Data<RoomFallingPulse>(s, 3);
    }
    ASSERT_NE(pulse, nullptr);
    const int16_t x = pulse->at[0], z = pulse->at[2];
    // Grows for L - 60 = 20 frames by 10: 400 at most, reach 50 plus
    // the player's own radius.
    player_.actor.render.radius = 0;
    PlacePlayer(x + 100, z);
    Struck();
    bool struck = false;
    for (int f = 0; f < 30; ++f) {
        Frame(s);
        struck |= Struck();
    }
    EXPECT_FALSE(struck) << "100 units off a pulse of size 400 at most";
    Pm_Stop(s, nullptr, 1);
    MakeOwner();
    owner_.joints[5].t[1] = -200;
    const int t = Spawn(&g_RoomFallingBurstHandlers, &owner_.actor, {1, 10, 80, 30});
    pulse = nullptr;
    for (int f = 1; f <= 60 && !pulse; ++f) {
        Frame(t);
        pulse = Data<RoomFallingPulse>(t, 3);
    }
    ASSERT_NE(pulse, nullptr);
    PlacePlayer(pulse->at[0] + 10, pulse->at[2]);
    for (int f = 0; f < 30; ++f) {
        Frame(t);
        struck |= Struck();
    }
    EXPECT_TRUE(struck) << "10 units off its centre";
}

TEST_F(SlotClasses, ThreeParticleKeepLifeDecidesHowAClumpOffTheFloorFades)
{
    // The floor ends 100 units ahead (+z): the clumps (speed 10 units a
    // frame) leave it quickly; life 100.
    SetFloor({U(-5000), U(-5000), U(5000), U(-5000), U(5000), U(100), U(-5000), U(100)});
    for (const int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        const int s =
            Spawn(&g_RoomThreeParticleHandlers, &owner_.actor, {2560, 0, 100, 300, keep, 0, 30});
        for (int f = 0; f < 42; ++f)
            Frame(s);
        auto *t = Data<RoomThreeTriplet>(s, 1);
        ASSERT_NE(t, nullptr);
        int stopped_at = -1, dead_at = -1;
        for (int u = 1; u <= 120 && dead_at < 0; ++u) {
            Frame(s);
            if (stopped_at < 0 && t->stopped[1]) stopped_at = u;
            if (t->glow[1] == 255) dead_at = u;
        }
        ASSERT_GT(stopped_at, 0);
        if (keep)
            EXPECT_EQ(dead_at, 101) << "rests until its life of 100 runs out (the frame it "
                                       "stops takes none)";
        else
            EXPECT_EQ(dead_at - stopped_at, 19) << "fades over its last 19 frames";
        Pm_Stop(s, nullptr, 1);
        MakeOwner();
    }
}

TEST_F(SlotClasses, GlowOrbFanOrderAndFloorEdge)
{
    struct Case {
        int64_t order;
        std::vector<int> x_signs; // sign of each orb's x velocity, in start order
    };
    // Spread +angle turns -z toward -x: -512 first gives x velocities
    // from + to -.
    const Case cases[] = {{0, {1, 1, 0, -1, -1}}, {1, {-1, -1, 0, 1, 1}}, {2, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        const int s = Spawn(&g_RoomGlowOrbHandlers, &owner_.actor, {20, c.order, 0});
        std::vector<int> signs;
        for (int f = 1; f <= 20; ++f) {
            Frame(s);
            for (const RoomGlowOrb *o : Fresh<RoomGlowOrb>(s, 2))
                signs.push_back((o->vel[0] > 0) - (o->vel[0] < 0));
        }
        EXPECT_EQ(signs, c.x_signs);
        Pm_Stop(s, nullptr, 1);
        MakeOwner();
    }
    // Launched from outside the polygon: ends on its first update, no flash.
    SetFloor({U(1000), U(1000), U(2000), U(1000), U(2000), U(2000), U(1000), U(2000)});
    const int s = Spawn(&g_RoomGlowOrbHandlers, &owner_.actor, {20, 0, 0});
    int flashes = 0, orbs = 0;
    for (int f = 1; f <= 20; ++f) {
        Frame(s);
        flashes += LiveOf(s, 3);
        orbs += int(Fresh<RoomGlowOrb>(s, 2).size());
        EXPECT_EQ(LiveOf(s, 2), int(Fresh<RoomGlowOrb>(s, 2).size())) << "frame " << f;
    }
    EXPECT_EQ(orbs, 5);
    EXPECT_EQ(flashes, 0);
}

TEST_F(SlotClasses, GlowOrbHitsThePlayerOnlyWhileItsOwnerLives)
{
    PlacePlayer(0, -200);
    const int s = Spawn(&g_RoomGlowOrbHandlers, &owner_.actor, {20, 0, 0});
    Struck();
    bool struck = false;
    for (int f = 1; f <= 12; ++f) {
        Frame(s);
        struck |= Struck();
    }
    EXPECT_TRUE(struck);
    EXPECT_TRUE(owner_.enemy.flags & ENEMY_TOUCHED_PLAYER);
    Pm_Stop(s, nullptr, 1);
    MakeOwner();
    owner_.enemy.hp = 0;
    const int t = Spawn(&g_RoomGlowOrbHandlers, &owner_.actor, {20, 0, 0});
    for (int f = 1; f <= 12; ++f) {
        Frame(t);
        EXPECT_FALSE(Struck());
    }
}

TEST_F(SlotClasses, MotionFreezesWhileItsOwnerIdlesAndSparklesComeInSixThenThree)
{
    const int s = Spawn(&g_RoomMotionHandlers, &owner_.actor);
    std::vector<int16_t> counts;
    for (int f = 1; f <= 100; ++f) {
        Frame(s);
        for (const RoomMotionSparkles *k : Fresh<RoomMotionSparkles>(s, 3))
            counts.push_back(k->count);
    }
    EXPECT_EQ(counts, (std::vector<int16_t>{6, 3}));
    Pm_Stop(s, nullptr, 1);
    MakeOwner();

    const int t = Spawn(&g_RoomMotionHandlers, &owner_.actor);
    for (int f = 0; f < 5; ++f)
        Frame(t);
    const uint16_t age = Script(t)->slots[1].age;
    owner_.actor.action = 1; // idle and not dying
    for (int f = 0; f < 10; ++f) {
        ClearFrame();
        Frame(t);
        EXPECT_NE(fxtest::DumpOrderingTable(g_ActiveDrawSlot), "") << "still drawn";
    }
    EXPECT_EQ(Script(t)->slots[1].age, age);
    EXPECT_EQ(State(t), PM_RUNNING);
    owner_.actor.action = 2;
    Frame(t);
    EXPECT_EQ(Script(t)->slots[1].age, age + 1);
}

TEST_F(SlotClasses, EffectSequenceModeOneGlowsGoDarkOnTheirCountdowns)
{
    const int s = Spawn(&g_RoomEffectSequenceHandlers, &owner_.actor, {1});
    std::vector<std::pair<int, int>> dark; // joint, updates until invisible
    std::vector<bool> seen(FIELDFX_SCRIPT_SLOTS);
    for (int f = 1; f <= 100; ++f) {
        Frame(s);
        FieldFxScriptInstance *i = Script(s);
        for (int k = 0; k < FIELDFX_SCRIPT_SLOTS; ++k) {
            const FieldFxScriptSlot &slot = i->slots[k];
            if (slot.state != FXSLOT_LIVE || slot.type != 1 || seen[k]) continue;
            const auto *g = reinterpret_cast<const RoomSequenceGlow *>(i->data + slot.offset);
            if (!g->visible) {
                seen[k] = true;
                dark.push_back({g->joint, slot.age});
            }
        }
    }
    std::sort(dark.begin(), dark.end());
    const std::vector<std::pair<int, int>> expected = {{5, 20}, {5, 40}, {5, 80},
                                                       {6, 20}, {6, 40}, {6, 80}};
    EXPECT_EQ(dark, expected);
    EXPECT_EQ(LiveOf(s, 1), 6) << "dark glows keep their slots";
    EXPECT_EQ(State(s), PM_RUNNING);
}

TEST_F(SlotClasses, EffectSequenceModesTwoAndSixAndItsStop)
{
    const int s = Spawn(&g_RoomEffectSequenceHandlers, &owner_.actor, {2});
    Frame(s);
    Frame(s);
    std::vector<int> bases;
    for (int n = 0; n < 8; ++n)
        if (auto *g = Data<RoomSequenceGlow>(s, 4, n)) bases.push_back(g->base_scale);
    std::sort(bases.begin(), bases.end());
    EXPECT_EQ(bases, (std::vector<int>{100, 200, 300, 300, 500, 600, 700, 800}));
    EXPECT_EQ(LiveOf(s, 6), 6);
    EXPECT_EQ(LiveOf(s, 5), 1);
    // Stopping it touches neither the owner's hold count nor its trigger.
    owner_.enemy.flags = 0x01000000u;
    Pm_Stop(s, nullptr, 1);
    EXPECT_EQ(owner_.enemy.flags, 0x01000000u);
    EXPECT_EQ(owner_.enemy.attacks[0].state, 2);

    // An unknown mode starts nothing, and the empty instance stays.
    const int t = Spawn(&g_RoomEffectSequenceHandlers, &owner_.actor, {6});
    for (int f = 0; f < 5; ++f)
        Frame(t);
    EXPECT_EQ(Script(t)->script.live, 0);
    EXPECT_EQ(State(t), PM_RUNNING);
}

// Variables: 0 shard count selector, 1 radial growth, 2 gravity, 3 radial
// speed, 4-6 volley yaws, 7 mode, 8 cut age.
TEST_F(SlotClasses, DropFieldModeZeroFiresThreeVolleysWithTheirYaws)
{
    const int s = Spawn(&g_RoomDropFieldHandlers, &owner_.actor, {0, 0, 0, 0, 100, 200, 300, 0});
    std::vector<int> discs, volleys, yaws;
    int fountains = 0, closed = -1;
    for (int f = 1; f <= 400 && closed < 0; ++f) {
        Frame(s);
        if (!Fresh<int16_t>(s, 9).empty()) discs.push_back(f);
        for (const RoomDropVolley *v : Fresh<RoomDropVolley>(s, 8)) {
            volleys.push_back(f);
            yaws.push_back(v->yaw);
            // Drop n shows once its line position passes -651.
            EXPECT_EQ(v->at[3][2], 360);
        }
        fountains += int(Fresh<int16_t>(s, 12).size());
        if (State(s) == PM_STOP_REQUESTED) closed = f;
    }
    // Frame counter 26, 51 and 71 (the call after the counter reads them),
    // the drops after a wait of 2.
    EXPECT_EQ(discs, (std::vector<int>{27, 55, 78}));
    EXPECT_EQ(volleys, (std::vector<int>{30, 58, 81}));
    EXPECT_EQ(yaws, (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(fountains, 1);
    EXPECT_EQ(closed, 81 + 123) << "the last volley dies in its 122nd update, the controller "
                                   "the update after";
}

TEST_F(SlotClasses, DropFieldModeOneCutsTheVolleyIntoOneImpact)
{
    struct Case {
        int64_t mode, selector;
        int sequencers, shards;
    };
    for (const Case &c : {Case{1, 1, 1, 6}, Case{1, 0, 1, 8}, Case{2, 0, 0, 0}}) {
        SCOPED_TRACE(c.mode * 10 + c.selector);
        const int s = Spawn(&g_RoomDropFieldHandlers, &owner_.actor,
                            {c.selector, 0, 40, 20, 0, 0, 0, c.mode, 10});
        int sequencers = 0, shards = -1;
        Starts started{1};
        for (int f = 1; f <= 90; ++f) {
            Frame(s);
            sequencers += started.Count(s);
            if (auto *k = Data<RoomDropShards>(s, 5); k && shards < 0) {
                shards = k->count;
                const int step = c.selector ? 680 : 512;
                for (int i = 0; i < k->count; ++i)
                    EXPECT_EQ(k->heading[i], i * step + 20) << "one update after its start";
            }
        }
        EXPECT_EQ(sequencers, c.sequencers);
        EXPECT_EQ(std::max(shards, 0), c.shards);
        Pm_Stop(s, nullptr, 1);
        MakeOwner();
    }
}

TEST_F(SlotClasses, DropFieldShardLeavingFloorAndPolygonAtOnceLeavesFourPuffs)
{
    // The floor height above the impact and a polygon far from it: every
    // shard's first step leaves both.
    SetFloor({U(3000), U(3000), U(3100), U(3000), U(3100), U(3100), U(3000), U(3100)});
    g_RoomFloorY = -1000;
    const int s = Spawn(&g_RoomDropFieldHandlers, &owner_.actor, {1, 0, 0, 4096, 0, 0, 0, 1, 0});
    // The fountain ends in its first update, all its shards gone.
    Starts puffs{6};
    int started = 0;
    for (int f = 1; f <= 60; ++f) {
        Frame(s);
        started += puffs.Count(s);
        EXPECT_EQ(LiveOf(s, 5), 0);
    }
    EXPECT_EQ(started, 6 * 4) << "two for leaving the polygon, two for the floor";
}

} // namespace

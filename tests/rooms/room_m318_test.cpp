// Room 318's programs: the star flares' phase across runs, the rising
// column's frames, the flash gate, the twin ribbon's alternating joints and
// stop flag, the ember burst's phases, the shake's hit frame and the actor
// lookup with its failure.
#include "fx_bench.h"
#include "support/task_bench.h"

#include "game/gameplay/battle/battle.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/m318/room_m318.h"
#include "game/rooms/room_registry.h"

#include <string>

namespace fxtest
{
namespace
{

// Runs the room's task handlers by hand, without a program around them: a setter fills a static
// block and returns its address, Init starts the handler with it, and Update is called with rising
// ages until it returns non-zero. Results are read from the raw task state, the pool records, the
// shared counters and the player's status bits. The struct gives names to the 16-bit fields of a
// pool record, so its field order must match what the handlers write. The room's statics outlive a
// task, so the fixture resets them before and after each test.
struct Particle {
    int16_t x, y, z, word, vx, vy, vz, accel, kind, timer;
};

class RoomM318 : public TaskBench
{
  protected:
    void SetUp() override
    {
        TaskBench::SetUp();
        // Saved before the room reset below, which itself sets this argument to 0.
        saved_arg_ = g_RoomScriptArg;
        saved_head_ = g_FieldActorListHead;
        saved_halt_ = g_BattleHaltTimer;
        saved_pending_ = g_BattleHitActionPending;
        SceneRoom_ResetRoomOverlayState(318);
        g_RoomFloorY = 1000;
    }
    void TearDown() override
    {
        // The reset comes before the restores; run after them, it would wipe the saved script
        // argument again.
        SceneRoom_ResetRoomOverlayState(318);
        g_RoomScriptArg = saved_arg_;
        g_FieldActorListHead = saved_head_;
        g_BattleHaltTimer = saved_halt_;
        g_BattleHitActionPending = saved_pending_;
        TaskBench::TearDown();
    }
    // Updates until the handler ends (returns non-zero): that age, or -1.
    int EndAge(FieldFxTaskHandler handler, void *shared, int limit = 400)
    {
        for (int age = 0; age <= limit; ++age)
            if (Update(handler, age, shared)) return age;
        return -1;
    }
    int Kinds(int kind)
    {
        int n = 0;
        for (int i = 0; i < Pool()->count; ++i)
            n += Header(i)->live && Record<Particle>(i)->kind == kind;
        // The live test comes first so that a kind left behind in a freed record is not counted.
        return n;
    }
    int32_t saved_arg_ = 0;
    FieldActor *saved_head_ = nullptr;
    uint8_t saved_halt_ = 0;
    uint16_t saved_pending_ = 0;
};

TEST_F(RoomM318, StarFlaresStepRoundTheOwnerAndCarryTheirPhaseUntilTheRoomIsLeft)
{
    const int32_t at[3] = {1000, -500, 2000};
    MakeEnemy(&enemy_, 50, 1, 4, at);
    // Mirrors the start of the flare's state: three 16-bit coordinates, padding, then the angle at
    // byte 8.
    struct Pos {
        int16_t x, y, z, pad;
        int32_t angle;
    };
    std::vector<int32_t> angles;
    for (int run = 0; run < 2; ++run)
        for (int flare = 0; flare < 3; ++flare) {
            Init(RoomM318_StarFlare);
            const Pos *p = reinterpret_cast<const Pos *>(state_);
            angles.push_back(p->angle);
            EXPECT_EQ(p->y, -600);
            // The flares sit on a circle of radius 300 round the owner; cosine is scaled to 4096,
            // hence the division.
            EXPECT_EQ(p->x, 1000 + rcos(p->angle) * 300 / 4096);
            EXPECT_EQ(p->z, 2000 + rsin(p->angle) * 300 / 4096);
        }
    // The step is a third of a turn cut to a whole number, 4096 / 3 = 1365. The phase is neither
    // wrapped at 4096 nor restarted by the second run, so its fourth value is 4095.
    EXPECT_EQ(angles, (std::vector<int32_t>{0, 1365, 2730, 4095, 5460, 6825}));
    SceneRoom_ResetRoomOverlayState(318);
    Init(RoomM318_StarFlare);
    EXPECT_EQ(reinterpret_cast<const Pos *>(state_)->angle, 0);
}

TEST_F(RoomM318, RisingColumnFramesHeightAndEnd)
{
    struct Case {
        const char *name;
        int upward, frames, height, lift;
        int end;          // updates before the one that ends the task
        int y5;           // its y at frame 5
        // By frame 5 a moving column has made one spray of kind 1 per update and a single row of
        // kind 0. Rising and sinking meet at the same y, 930, since 5 of 10 frames is half of the
        // height of 100 either way.
        int sprays, rows; // records after frame 5
    } cases[] = {
        {"no frames: nothing spawns", 1, 0, 300, 20, 7, 1000 - 20, 0, 0},
        {"rising", 1, 10, 100, 20, 17, 1000 - 20 - 50, 5, 1},
        {"sinking", 0, 10, 100, 20, 17, 1000 - 20 + 50 - 100, 5, 1},
    };
    for (const Case &c : cases) {
        // Selector 1 sets the direction and selector 0 the frame count, height and lift. Both go
        // into one static block, so the two calls together describe the column.
        RoomM318_SetRisingColumnParams(1, c.upward, 0, 0);
        void *shared = RoomM318_SetRisingColumnParams(0, c.frames, c.height, c.lift);
        ASSERT_EQ(shared, &g_RoomM318RisingColumnParams);
        Init(RoomM318_RisingColumn, shared);
        for (int age = 0; age < 5; ++age)
            ASSERT_EQ(Update(RoomM318_RisingColumn, age, shared), 0) << c.name;
        EXPECT_EQ(reinterpret_cast<const int16_t *>(state_)[1], c.y5) << c.name;
        EXPECT_EQ(Kinds(1), c.sprays) << c.name;
        EXPECT_EQ(Kinds(0), c.rows) << c.name;
        // EndAge counts from 0 again after the five updates above, so those are added back: 10
        // frames end at 12 + 5 = 17.
        EXPECT_EQ(EndAge(RoomM318_RisingColumn, shared) + 5, c.end) << c.name;
    }
}

TEST_F(RoomM318, TheFlashPlaysOnlyWhenThePlayerBitRisesBeforeTheLimit)
{
    struct Case {
        const char *name;
        int limit, raise_at; // -1: never raised
        int end;
        uint16_t counter1;
    } cases[] = {
        {"raised at age 3", 10, 3, 3, 1},
        {"never raised", 10, -1, 10, 0},
        {"raised at the limit", 10, 10, 10, 1},
        {"limit 0", 0, -1, 0, 0},
    };
    for (const Case &c : cases) {
        void *shared = RoomLib_SetArg1(0, c.limit, 0, 0);
        // Seeded with 7, a value the gate does not produce, so that the 0 and 1 expected later
        // must have been written by it.
        context_.counters[0] = context_.counters[1] = 7;
        // The bit is already up before Init, which has to clear it; otherwise an old signal would
        // open the gate at age 0.
        player_.player.status = 0x10000000;
        Init(RoomM318_PlayerGate, shared);
        EXPECT_EQ(player_.player.status, 0u) << c.name;
        EXPECT_EQ(context_.counters[0], 0) << c.name;
        int end = -1;
        for (int age = 0; age <= 20 && end < 0; ++age) {
            // Raised before the update of the same age. With limit 10 and the bit raised at 10
            // both conditions hold at once, and the bit wins: counter 1 becomes 1.
            if (age == c.raise_at) player_.player.status |= 0x10000000;
            if (Update(RoomM318_PlayerGate, age, shared)) end = age;
        }
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(context_.counters[0], 1) << c.name;
        EXPECT_EQ(context_.counters[1], c.counter1) << c.name;
        // The flash tasks end on their first update when the gate shut.
        for (FieldFxTaskHandler h : {RoomM318_FlashBurst, RoomM318_CrossFlash}) {
            Init(h);
            // Checks both ways: with counter 1 at 0 the first update must return 1, and with the
            // gate open it must not.
            EXPECT_EQ(Update(h, 0) == 1, c.counter1 == 0) << c.name;
        }
    }
}

TEST_F(RoomM318, TwinRibbonPulsesAlternateJoints6And19UntilTheStopFlag)
{
    // The two x values serve as labels, so that each new record tells which joint it came from.
    enemy_.joints[6].t[0] = 600;
    enemy_.joints[19].t[0] = 1900;
    void *shared = RoomM318_SetScriptArg2(0, 0, 0, 0);
    Init(RoomM318_TwinRibbon, shared);
    std::string from;
    for (int age = 0; age < 6; ++age) {
        ASSERT_EQ(Update(RoomM318_TwinRibbon, age, shared), 0);
        for (int i = 0; i < Pool()->count; ++i)
            if (Header(i)->live && Record<Particle>(i)->timer == 0) {
                from += std::to_string(Record<Particle>(i)->x) + " ";
                // A timer of 0 marks a record not yet counted; setting it to 1 keeps it out of the
                // next pass.
                Record<Particle>(i)->timer = 1;
            }
    }
    EXPECT_EQ(from, "1900 600 1900 600 1900 600 ");
    // The handler was given this same static's address, so the new value reaches the running task
    // without another Init.
    EXPECT_EQ(RoomM318_SetScriptArg2(0, 1, 0, 0), &g_RoomM318ScriptArg2);
    EXPECT_EQ(Update(RoomM318_TwinRibbon, 6, shared), 2);
    EXPECT_EQ(Live(), 6) << "no pulse once stopped";
}

TEST_F(RoomM318, EmberBurstSwellsEmitsAndFadesEachPhaseFromFrameZero)
{
    Init(RoomM318_EmberBurst, &g_RoomM318EmberBurstParams);
    // 16 frames of swell, 32 of emit, 24 of fade.
    EXPECT_EQ(EndAge(RoomM318_EmberBurst, nullptr), 16 + 32 + 24 - 1);
}

TEST_F(RoomM318, ShakeSweepHitsOnceAtAge44WhileTheHoldCountIsOne)
{
    // The hold count sits in the six bits from bit 24, so this sets it to 1. By the end of the
    // task it reads 25.
    enemy_.enemy.flags = 1u << 24;
    Init(RoomM318_ShakeSweep);
    std::string hits;
    for (int age = 0; age <= 63; ++age) {
        // Cleared before every update so that a set bit belongs to this age and not to an earlier
        // hit.
        player_.player.status &= ~0x4000u;
        ASSERT_EQ(Update(RoomM318_ShakeSweep, age), 0) << age;
        if (player_.player.status & 0x4000) hits += std::to_string(age) + " ";
    }
    EXPECT_EQ(hits, "44 ");
    EXPECT_EQ(Update(RoomM318_ShakeSweep, 64), 1);
    EXPECT_EQ((enemy_.enemy.flags >> 24) & 63, 25u);
}

TEST_F(RoomM318, ActorLookupSkipsThePlayerTheDeadAndTheRecordless)
{
    FakeActor dead, bare, match, other;
    const int32_t at[3] = {11, 22, 33};
    MakeEnemy(&dead, 0);
    MakeBare(&bare);
    MakeEnemy(&other, 10);
    MakeEnemy(&match, 10, 1, 4, at);
    // All candidates share the same type and sub, so the lookup can turn them down only by what
    // else differs: no health or no enemy record.
    for (FakeActor *a : {&dead, &bare, &other, &match})
        a->actor.type = 5, a->actor.sub = 2;
    player_.actor.type = 5, player_.actor.sub = 2;
    other.actor.sub = 3;
    // The match stands last, so the search must pass every unsuitable actor, the player included,
    // before it gets there.
    FieldActor *list[] = {&player_.actor, &dead.actor, &bare.actor, &other.actor, &match.actor};
    for (int i = 0; i + 1 < 5; ++i)
        list[i]->next = list[i + 1];
    g_FieldActorListHead = list[0];

    void *shared = RoomM318_SetActorParams(0, 5, 2, 0);
    EXPECT_EQ(RoomM318_FindActor(&g_RoomM318ActorParams), &match.actor);
    Init(RoomM318_SpiralDrop, shared);
    // Init fills the same state buffer each time, so this pointer shows the new anchor after every
    // later Init.
    const int16_t *anchor = reinterpret_cast<const int16_t *>(state_);
    EXPECT_EQ(anchor[0], 11);
    EXPECT_EQ(anchor[2], 33);
    // An actor not drawn yet has no joint matrices: its position serves.
    match.actor.render.bones = nullptr;
    // The position is 16.16 while the anchor holds whole units, so the handler has to shift it
    // down, keeping the sign of -55.
    match.actor.position = {44 << 16, 0, -55 << 16, 0};
    Init(RoomM318_SpiralDrop, shared);
    EXPECT_EQ(anchor[0], 44);
    EXPECT_EQ(anchor[2], -55);

    // No match: the message, and the effect sits at the owner's joint 0.
    enemy_.joints[0].t[0] = 700, enemy_.joints[0].t[2] = -80;
    // No actor has sub 9. The message prints the sub after "Type" and the type after "Name", the
    // reverse of the order in which they are passed here.
    RoomM318_SetActorParams(0, 5, 9, 0);
    testing::internal::CaptureStdout();
    Init(RoomM318_SpiralDrop, shared);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ThGetMiraPos Error Type 9,Name 5\n");
    EXPECT_EQ(anchor[0], 700);
    EXPECT_EQ(anchor[2], -80);
}

TEST_F(RoomM318, LeavingAndEnteringRoom318ClearsItsStatics)
{
    RoomM318_SetActorParams(0, 1, 2, 0);
    RoomM318_SetEmberBurstParams(0, 3, 4, 0);
    RoomM318_SetRisingColumnParams(0, 5, 6, 7);
    RoomM318_SetScriptArg2(0, 1, 0, 0);
    RoomLib_SetArg1(0, 30, 0, 0);
    g_RoomM318StarFlarePhase = 1365;
    g_RoomM318FanSweepAnchor = {1, 2, 3, 0};
    // Resetting another room must leave these statics alone; the phase stands for them all in this
    // check.
    SceneRoom_ResetRoomOverlayState(317);
    EXPECT_EQ(g_RoomM318StarFlarePhase, 1365);
    SceneRoom_ResetRoomOverlayState(318);
    EXPECT_EQ(g_RoomM318ActorParams.type, 0);
    EXPECT_EQ(g_RoomM318EmberBurstParams.sub, 0);
    EXPECT_EQ(g_RoomM318RisingColumnParams.frames, 0);
    EXPECT_EQ(g_RoomM318ScriptArg2, 0);
    EXPECT_EQ(g_RoomScriptArg, 0);
    EXPECT_EQ(g_RoomM318StarFlarePhase, 0);
    EXPECT_EQ(g_RoomM318FanSweepAnchor.vx, 0);
}

} // namespace
} // namespace fxtest

// Room 273's grab and oscillation classes driven through the effect runner.
#include "fx_bench.h"

#include "game/render/actor_shadow.h"
#include "game/rooms/m273/room_m273.h"
#include "game/rooms/room_registry.h"
#include "game/gameplay/battle/battle.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using fxtest::FakeActor;

// Drives two room classes one frame at a time against a fake monster and player, then reads what
// they left in the actors, in bound output words and in the instance state. The base fixture saves
// the globals it changes and builds the monster's skeleton, and the two derived fixtures each
// spawn one class on that monster. Tests configure an instance by numbered commands, as values or
// as pointers, then move the animation and run frames. Order matters: commands go out before the
// frames that use them, and the previous frame is recorded before the current one moves.
constexpr int32_t U(int32_t units)
{
    // The shift is done unsigned so that negative units keep a defined bit pattern: U(-160) gives
    // -10485760, which is -160 * 65536.
    return int32_t(uint32_t(units) << 16);
}

enum { kHandJoint = 44, kHandReach = 400 };

class RoomM273 : public fxtest::EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        floor_y_ = g_RoomFloorY;
        move_lock_ = g_FieldMoveLock;
        // The installation test zeroes this table, so its contents are kept here and copied back
        // in TearDown.
        std::memcpy(trig_, g_RoomM273Trig, sizeof trig_);
        poly_ = g_FloorPolygonVertices;
        poly_count_ = g_FloorPolygonVertexCount;
        g_RoomFloorY = 0;
        g_FloorPolygonVertices = nullptr;
        g_FloorPolygonVertexCount = 0;
        RoomM273_ResetModule();
        fxtest::MakePlayer(&player_, 40);
        fxtest::MakeEnemy(&monster_, 50);
        monster_.actor.last_frame = 70;
        // The hand joint 400 units ahead (+z) of the monster at the origin.
        model_[2] = kHandJoint + 1;
        monster_.actor.model = model_;
        // All joints start as copies of joint 0, so the z offset set below is the one thing that
        // tells the hand from the rest of the body.
        for (Matrix &m : bones_)
            m = monster_.joints[0];
        bones_[kHandJoint].t[2] = kHandReach;
        monster_.actor.render.bones = bones_;
    }
    void TearDown() override
    {
        g_RoomFloorY = floor_y_;
        g_FieldMoveLock = move_lock_;
        std::memcpy(g_RoomM273Trig, trig_, sizeof trig_);
        g_FloorPolygonVertices = poly_;
        g_FloorPolygonVertexCount = poly_count_;
        EffectsTest::TearDown();
    }
    int Spawn(int type, const PmClass *cls)
    {
        g_PmCmdHandlerArray[type] = cls;
        return Create(type, &monster_.actor);
    }
    static void Frame(int slot)
    {
        Pm_Start(slot);
        Pm_Exec(slot);
    }
    static void Send(int slot, int number, intptr_t x = 0, intptr_t y = 0, intptr_t z = 0)
    {
        Pm_SendCmd(slot, 0, number, x, y, z);
    }
    // Takes at most three pointers, since a fourth would not fit the array; those left out are
    // sent as 0. The 1 passed to Pm_SendCmd marks the arguments as pointers, where Send passes 0
    // for plain values.
    template <class... Words> static void SendPointers(int slot, int number, Words *...words)
    {
        intptr_t a[3] = {reinterpret_cast<intptr_t>(words)...};
        Pm_SendCmd(slot, 1, number, a[0], a[1], a[2]);
    }
    // Puts the player at bearing `bearing` from the monster (its world
    // matrix) and `reach` units from the hand (its 16.16 position).
    void PlacePlayer(int bearing, int reach)
    {
        // A full turn is 4096 and sine and cosine are scaled to 4096, so bearing 1024 gives x =
        // 16384, z = 0. The mask turns -64 into 4032 for the lookup, while ratan2 below gives the
        // signed bearing back.
        const int32_t x = rsin(bearing & 0xFFF) * 4, z = rcos(bearing & 0xFFF) * 4;
        ASSERT_EQ(ratan2(x, z), bearing) << "the fixture's point lies at the bearing";
        player_.actor.render.matrix.t[0] = x;
        player_.actor.render.matrix.t[2] = z;
        // Bearing and reach are set through different fields, so a test can move one to its limit
        // and leave the other alone. The z equals the hand's, which makes the x offset the whole
        // distance.
        player_.actor.position = Vector{U(reach), 0, U(kHandReach), 0};
    }
    // Advances the monster's animation by `step` frames and runs a frame.
    void Step(int slot, int step = 1)
    {
        // The old frame is stored first so that the class can tell which frames a step passed
        // over, even when the step is longer than one.
        monster_.actor.previous_frame = monster_.actor.frame;
        monster_.actor.frame += U(step);
        Frame(slot);
    }
    bool Held() const { return player_.actor.render.parent == &monster_.actor.render; }
    FakeActor player_, monster_;
    uint8_t model_[28] = {};
    Matrix bones_[kHandJoint + 1]{};
    int32_t floor_y_ = 0;
    uint32_t move_lock_ = 0;
    int16_t trig_[ROOMM273_TRIG_ENTRIES][2]{};
    const int32_t *poly_ = nullptr;
    int32_t poly_count_ = 0;
};

class RoomM273Grab : public RoomM273
{
  protected:
    void SetUp() override
    {
        RoomM273::SetUp();
        slot_ = Spawn(81, &g_RoomM273GrabClass);
        SendPointers(slot_, 25, &out_);
        monster_.actor.action = 16;
        monster_.actor.frame = U(13);
        Frame(slot_); // sees the seize animation
    }
    // Seizes the player at frame 14 and turns to the squeeze at frame 0.
    void SeizeAndSqueeze()
    {
        // Bearing 0 and reach 0 lie well inside both grab limits, so the seizure does not depend
        // on their exact values.
        PlacePlayer(0, 0);
        Step(slot_);
        // A failed ASSERT leaves just this helper; the calling test would carry on.
        ASSERT_TRUE(Held());
        monster_.actor.action = 9;
        // Both frames are zeroed together so that the first squeeze step runs from 0 to 1 and not
        // from the seize animation's frame 14.
        monster_.actor.frame = monster_.actor.previous_frame = 0;
    }
    int32_t out_ = -1;
    int slot_ = -1;
};

TEST_F(RoomM273Grab, BoundOutFlagReadsOneAndABusyPlayerIsMissedAtOnce)
{
    EXPECT_EQ(out_, 1);
    player_.actor.action = 18;
    PlacePlayer(0, 0);
    Step(slot_);
    EXPECT_EQ(out_, 3) << "missed on the first frame of the approach";
    EXPECT_FALSE(Held());
    // Set directly, without Step: reaching frame 59 after a miss is enough to clear the out flag
    // and request the stop.
    monster_.actor.frame = U(59);
    Frame(slot_);
    EXPECT_EQ(out_, 0);
    EXPECT_EQ(Pm_Slot(slot_)->state, PM_STOP_REQUESTED);
    EXPECT_EQ(monster_.enemy.attacks[0].state, 4);
}

TEST_F(RoomM273Grab, BearingAndReachLimits)
{
    struct Case {
        const char *name;
        int bearing, reach;
        bool held;
    };
    // The accepted bearings run from -64 to 191 inclusive, a lopsided window of 256 units or 22.5
    // degrees. Reach must stay below 384. Each pair of cases sits on the two sides of one limit.
    const Case cases[] = {
        {"bearing 191", 191, 0, true}, {"bearing 192", 192, 0, false},
        {"bearing -64", -64, 0, true}, {"bearing -65", -65, 0, false},
        {"reach 383", 0, 383, true},   {"reach 384", 0, 384, false},
    };
    for (const Case &c : cases) {
        // Rebuilds the whole fixture for each case, so that no grab carries over. The calls stay
        // paired, because the framework's own SetUp comes before the first and its TearDown after
        // the last.
        TearDown();
        SetUp();
        PlacePlayer(c.bearing, c.reach);
        Step(slot_);
        EXPECT_EQ(Held(), c.held) << c.name;
        if (c.held) {
            EXPECT_EQ(player_.actor.render.parent_bone, kHandJoint) << c.name;
            EXPECT_NE(player_.actor.flags & 0x10000u, 0u) << c.name;
        }
        Pm_Stop(slot_, nullptr, 1);
        EXPECT_FALSE(Held()) << c.name << ": the stop puts the player down";
    }
}

TEST_F(RoomM273Grab, HoldRepeatsLoopTheSqueezeBeforeTheDescent)
{
    // The first value asks for two repeats of the squeeze and the second picks entry 1 of the
    // attack selection.
    Send(slot_, 29, 2, 1);
    g_RoomFloorY = 160;
    monster_.actor.position.vy = U(-160);
    SeizeAndSqueeze();
    int loops = 0, hits = 0, descent_at = -1, played = 0;
    // The cap of 200 steps ends the loop if the descent never starts; descent_at then stays -1 and
    // fails the check below.
    while (descent_at < 0 && ++played < 200) {
        Step(slot_);
        // Step has just added a frame, so a 0 here means the class itself rewound the animation.
        if (monster_.actor.frame == 0) ++loops;
        if (player_.player.status & 0x4000) {
            ++hits;
            // The hit bit is cleared after counting so that the next squeeze can be seen as a new
            // one. Two rewinds make three passes, hence three hits.
            player_.player.status &= ~0x4000u;
        }
        // The step that first moves the monster is already one of the 16 descent steps, which is
        // why 15 follow: -160 + 16 * 20 = 160.
        if (monster_.actor.position.vy != U(-160)) descent_at = monster_.actor.frame >> 16;
    }
    EXPECT_EQ(loops, 2);
    EXPECT_EQ(hits, 3) << "each pass through frame 3 squeezes";
    EXPECT_EQ(descent_at, 34);
    EXPECT_EQ(monster_.enemy.attacks[0].effect, 7) << "selection of index 1";
    // 16 frames of (320 << 16) / 16 each settle the monster on the floor.
    for (int i = 0; i < 15; ++i)
        Step(slot_);
    EXPECT_EQ(monster_.actor.position.vy, U(160));
}

TEST_F(RoomM273Grab, AStepOverTwentyFourAndThirtyFourStartsNoDescent)
{
    SeizeAndSqueeze();
    monster_.actor.frame = U(20);
    monster_.actor.position.vy = U(-100);
    // Goes from frame 20 straight to 35, past both 24 and 34. The floor is at 0 and the monster at
    // -100, so a descent would show as a changed height.
    Step(slot_, 15);
    Step(slot_, 1);
    EXPECT_EQ(monster_.actor.position.vy, U(-100));
}

TEST_F(RoomM273Grab, SelectionIndexOutsideTheTableKeepsTheSelection)
{
    Send(slot_, 29, 0, 2);
    // Indices 4 and -1 must be ignored, leaving the selection made by index 2 in force.
    Send(slot_, 29, 0, 4);
    Send(slot_, 29, 0, -1);
    SeizeAndSqueeze();
    Step(slot_);
    EXPECT_EQ(monster_.enemy.attacks[0].effect, 3);
}

TEST_F(RoomM273Grab, UnboundOutFlagIsNotWritten)
{
    Pm_Stop(slot_, nullptr, 1);
    // 5 is none of the values 1, 3 and 0 that a bound flag takes in the first test, so a stray
    // write would show.
    out_ = 5;
    slot_ = Spawn(81, &g_RoomM273GrabClass);
    monster_.actor.action = 16;
    player_.actor.action = 20;
    Frame(slot_);
    Step(slot_);
    monster_.actor.frame = U(60);
    Frame(slot_);
    EXPECT_EQ(Pm_Slot(slot_)->state, PM_STOP_REQUESTED);
    EXPECT_EQ(out_, 5) << "the word bound by the earlier instance stays as it was";
}

class RoomM273Oscillation : public RoomM273
{
  protected:
    void SetUp() override
    {
        RoomM273::SetUp();
        slot_ = Spawn(82, &g_RoomM273OscillationClass);
    }
    int slot_ = -1;
};

TEST_F(RoomM273Oscillation, PeriodZeroStaysHalfAUnitBelowTheBase)
{
    // Command 1 carries amplitude, period and base height; command 0 then starts the motion. A
    // period of zero must leave the height steady on every frame.
    Send(slot_, 1, 64, 0, U(-300));
    Send(slot_, 0, 1, 1);
    for (int i = 0; i < 5; ++i) {
        Frame(slot_);
        EXPECT_EQ(monster_.actor.position.vy, U(-300) - 0x8000) << i;
    }
}

TEST_F(RoomM273Oscillation, RisesByTheAmplitudeAtHalfPeriod)
{
    Send(slot_, 1, 64, 8, 0);
    Send(slot_, 0, 1, 1);
    // Five frames, because the first one plays phase 0 and the fifth plays phase 4 of 8. Up is
    // negative y, and amplitude 64 is worth 64 * 4096 in 16.16, or 4 units, so the height ends at
    // -4.5 units.
    for (int i = 0; i <= 4; ++i)
        Frame(slot_);
    EXPECT_EQ(monster_.actor.position.vy, -64 * 4096 - 0x8000);
}

TEST_F(RoomM273Oscillation, ReportsBearingAndDistance)
{
    int32_t bearing = -1, distance = -1;
    SendPointers(slot_, 4, &bearing, &distance);
    player_.actor.position = Vector{U(300), 0, U(-400), 0};
    monster_.actor.rotation.vy = 100;
    Frame(slot_);
    EXPECT_EQ(distance, 500);
    // The angle runs from the player to the monster, offset (-300, 400), less the monster's own
    // rotation. The mask brings a negative result into 0 to 4095.
    EXPECT_EQ(bearing, (ratan2(U(-300), U(400)) - 100) & 0xFFF);
    int32_t px = U(-300), pz = U(400), d = 7;
    // Command 2 measures an offset given by pointer and writes the length through the third
    // pointer at once, with no frame run.
    SendPointers(slot_, 2, &px, &pz, &d);
    EXPECT_EQ(d, 500);
    d = 7;
    Pm_SendCmd(slot_, 0, 2, px, pz, 0);
    EXPECT_EQ(d, 7) << "values are not pointers";
}

TEST_F(RoomM273Oscillation, MoveChoice)
{
    struct Case {
        const char *name;
        int row;
        int32_t distance, bearing;
        int r, expected;
    };
    // The byte is scaled to g = r * 100 / 256, so 25 gives 9 and 26 gives 10, and g is then
    // matched against the weights in turn. Distance bands change at 640 and 1536, and a bearing
    // quarter is 1024 wide. Rows 0 and 8 fall outside the table and give 6.
    const Case cases[] = {
        {"byte 255 in 0 0 0 0 0 10 90", 1, 100, 0, 255, 6},
        {"byte 0 in 0 0 0 0 0 10 90", 1, 100, 0, 0, 5},
        {"byte 25 (g 9) still 5", 1, 639, 1024, 25, 5},
        {"byte 26 (g 10) gives 6", 1, 639, 1024, 26, 6},
        {"band 1 quarter 1 of row 4", 4, 640, 1024, 76, 0},
        {"band 1 quarter 1 of row 4, g 30", 4, 1535, 2047, 77, 1},
        {"band 2 quarter 3 of row 7", 7, 1536, 4095, 128, 5},
        {"row 0", 0, 100, 0, 0, 6},
        {"row 8", 8, 100, 0, 0, 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoomM273_ChooseAction(c.row, c.distance, c.bearing, c.r), c.expected) << c.name;
}

TEST_F(RoomM273Oscillation, ChoiceNeedsBothPointersAndAFlagIsWrittenOnStop)
{
    int32_t row = 1, result = -1, bearing = 0, distance = 100, flag = 0;
    SendPointers(slot_, 3, &row, &result);
    EXPECT_EQ(result, -1) << "nothing before command 4";
    SendPointers(slot_, 4, &bearing, &distance);
    SendPointers(slot_, 3, &row, &result);
    // The byte drawn inside the command is not known here, so the test accepts both moves that row
    // 1 gives in the cases above.
    EXPECT_GE(result, 5);
    EXPECT_LE(result, 6);
    row = 9;
    SendPointers(slot_, 3, &row, &result);
    EXPECT_EQ(result, 6);
    SendPointers(slot_, 5, &flag);
    EXPECT_EQ(flag, 1);
    Pm_Stop(slot_, nullptr, 1);
    EXPECT_EQ(flag, 0);
}

TEST_F(RoomM273, TrigTableMatchesTheLibrarySineAndCosine)
{
    for (int a = 0; a < 4096; ++a) {
        ASSERT_EQ(RoomM273_Sin(a), rsin(a)) << a;
        ASSERT_EQ(RoomM273_Cos(a), rcos(a)) << a;
    }
}

TEST_F(RoomM273, InstallingTheOscillationClassOfRoom273FillsTheTable)
{
    const PmClass *kept = g_PmCmdHandlerArray[82];
    struct Case {
        const char *name;
        int room;
        bool fills;
    };
    for (const Case &c : {Case{"room 273", 273, true}, Case{"room 256", 256, false}}) {
        // A zeroed table cannot give 4096 for either check, so a match proves that this
        // installation filled it.
        std::memset(g_RoomM273Trig, 0, sizeof g_RoomM273Trig);
        SceneRoom_InstallAndResetScriptDescriptor(c.room, 82, &g_RoomM273OscillationClass);
        EXPECT_EQ(RoomM273_Cos(0) == 4096 && RoomM273_Sin(1024) == 4096, c.fills) << c.name;
    }
    g_PmCmdHandlerArray[82] = kept;
}

} // namespace

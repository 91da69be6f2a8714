// The room actor controllers driven through the effect runner: exact
// position traces of the straight move, the loop, the jumps and the push,
// and the faults they must not have.
#include "fx_bench.h"

#include "game/rooms/lib/room_actors.h"
#include "game/runtime/scripts/pm_runner.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using fxtest::FakeActor;

constexpr int32_t U(int32_t units)
{
    return int32_t(uint32_t(units) << 16);
}

class RoomControllers : public fxtest::EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        head_ = g_FieldActorListHead;
        g_FieldActorListHead = nullptr;
    }
    void TearDown() override
    {
        g_FieldActorListHead = head_;
        EffectsTest::TearDown();
    }
    int Spawn(int type, int row, FieldActor *owner)
    {
        g_PmCmdHandlerArray[type] = &g_RoomActorClassTable[row];
        return Create(type, owner);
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
    /// Command 1 `number`: the first two answers.
    static std::pair<int32_t, int32_t> Ask(int slot, int number)
    {
        int32_t w[3] = {};
        Pm_SendCmd(slot, 1, number, reinterpret_cast<intptr_t>(&w[0]),
                   reinterpret_cast<intptr_t>(&w[1]), reinterpret_cast<intptr_t>(&w[2]));
        return {w[0], w[1]};
    }
    static void KeepReport(int slot, int32_t *word)
    {
        Pm_SendCmd(slot, 1, 25, reinterpret_cast<intptr_t>(word), 0, 0);
    }
    static uint8_t State(int slot) { return Pm_Slot(slot)->state; }
    FieldActor *head_ = nullptr;
};

// Class E, linear: frames = (distance << 16) / speed + 1; frame n stands at
// start + ((delta x n) / frames) << 12 with delta = 100 x 16 = 1600.
TEST_F(RoomControllers, StraightMoveTracesTheDistanceInDistanceOverSpeedPlusOneFrames)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    f.actor.position = Vector{U(10), U(-5), U(20), 0};
    const int s = Spawn(75, ROOM_ACTOR_E, &f.actor);
    ASSERT_GE(s, 11);
    int32_t report = 7;
    KeepReport(s, &report);
    EXPECT_EQ(report, 1);
    Send(s, 17, U(110), U(-5), U(20));
    const struct {
        int frame;
        int32_t x;
    } trace[] = {{1, U(10) + (15 << 12)},
                 {50, U(10) + (792 << 12)},
                 {100, U(10) + (1584 << 12)},
                 {101, U(110)}};
    int n = 0;
    for (const auto &t : trace) {
        while (n < t.frame) {
            EXPECT_NE(State(s), PM_STOP_REQUESTED) << "still moving before frame " << n + 1;
            Frame(s);
            ++n;
        }
        EXPECT_EQ(f.actor.position.vx, t.x) << "frame " << t.frame;
        EXPECT_EQ(f.actor.position.vz, U(20));
    }
    EXPECT_EQ(State(s), PM_STOP_REQUESTED);
    EXPECT_EQ(report, 0);
    EXPECT_EQ(Ask(s, 24).first, 1024) << "heading of a move along +x";
}

TEST_F(RoomControllers, StraightMoveEdgeCases)
{
    struct Case {
        const char *name;
        int32_t start_x, target_x;
        std::vector<std::pair<int, intptr_t>> setup; // command 4 / 15 with x
        int frames;                                  // steps until it finishes
        int32_t end_x;
    };
    const Case cases[] = {
        // Speed 0: the division yields 0 and the derived count is 1.
        {"speed 0", 0, 100, {{4, 0}}, 1, U(100)},
        // 32768 << 16 wraps to -2^31: frames -32767, the move ends at once
        // (delta wraps to -524288; (-524288 x -32767) wraps back to -524288,
        // / -32767 = 16 sixteenths).
        {"distance 32768", -16384, 16384, {}, 1, U(-16384) + U(1)},
        {"fixed 3 frames", 0, 30, {{15, 3}}, 3, U(30)},
    };
    for (const Case &c : cases) {
        FakeActor f;
        fxtest::MakeBare(&f);
        f.actor.position = Vector{U(c.start_x), 0, 0, 0};
        const int s = Spawn(75, ROOM_ACTOR_E, &f.actor);
        for (const auto &[number, x] : c.setup)
            Send(s, number, x);
        Send(s, 17, U(c.target_x), 0, 0);
        int n = 0;
        while (State(s) == PM_CREATED || State(s) == PM_RUNNING) {
            Frame(s);
            if (++n > 200) break;
        }
        EXPECT_EQ(n, c.frames) << c.name;
        EXPECT_EQ(f.actor.position.vx, c.end_x) << c.name;
        Pm_Stop(s, nullptr, 1);
    }
}

TEST_F(RoomControllers, EasedMoveIsHalfwayAtHalfTheFrames)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    const int s = Spawn(75, ROOM_ACTOR_E, &f.actor);
    Send(s, 15, 20, 1);
    Send(s, 17, U(100), 0, 0);
    for (int n = 0; n < 10; ++n)
        Frame(s);
    // e = 4096 - rcos(1024) = 4096: (1600 x 4096 + 4096) >> 13 = 800 sixteenths.
    EXPECT_EQ(f.actor.position.vx, U(50));
}

TEST_F(RoomControllers, LaggedMoveShowsEachFrameAgainAtTheLag)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    const int s = Spawn(75, ROOM_ACTOR_E, &f.actor);
    Send(s, 15, 4);
    Send(s, 27, 2, -1, -1);
    Send(s, 17, U(64), 0, 0);
    // Progress frame, frame - 2, frame + 1, ...; 16 units per progress step.
    const int progress[] = {1, 0, 2, 0, 3, 1, 4, 2, 4, 3, 4, 4};
    for (int i = 0; i < 12; ++i) {
        ASSERT_NE(State(s), PM_STOP_REQUESTED) << "ended early at step " << i + 1;
        Frame(s);
        EXPECT_EQ(f.actor.position.vx, U(16 * progress[i])) << "step " << i + 1;
    }
    EXPECT_EQ(State(s), PM_STOP_REQUESTED);
}

TEST_F(RoomControllers, CollectedTargetReadsAsUnbound)
{
    FakeActor f, target;
    fxtest::MakeBare(&f);
    fxtest::MakeBare(&target);
    target.actor.type = 5;
    target.actor.sub = 2;
    target.actor.position = Vector{U(500), 0, U(500), 0};
    g_FieldActorListHead = &target.actor;
    const int s = Spawn(75, ROOM_ACTOR_E, &f.actor);
    Send(s, 15, 2);
    Send(s, 17, U(40), 0, 0);
    Send(s, 0, 5, 2);
    g_FieldActorListHead = nullptr; // collected before the first step
    Frame(s);
    Frame(s);
    EXPECT_EQ(f.actor.position.vx, U(40));
    EXPECT_EQ(f.actor.position.vz, 0);
}

TEST_F(RoomControllers, ReportWordOfACollectedActorIsDropped)
{
    FieldActor &holder = g_EntityPool[3];
    const FieldActor saved = holder;
    holder.next = nullptr;
    holder.serial = 9;
    holder.locals[4] = 5;
    g_FieldActorListHead = &holder;
    FakeActor f;
    fxtest::MakeBare(&f);
    const int s = Spawn(75, ROOM_ACTOR_E, &f.actor);
    KeepReport(s, reinterpret_cast<int32_t *>(&holder.locals[4]));
    EXPECT_EQ(holder.locals[4], 1u);
    g_FieldActorListHead = nullptr; // the actor holding the word is collected
    Pm_Stop(s, nullptr, 1);
    EXPECT_EQ(holder.locals[4], 1u) << "finishing wrote through a dropped word";
    holder = saved;
}

TEST_F(RoomControllers, CommandOneAnswersAndCommandZeroSets)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    const int s = Spawn(75, ROOM_ACTOR_E, &f.actor);
    EXPECT_EQ(Ask(s, 19).first, 1);
    Send(s, 19, 6);
    EXPECT_EQ(Ask(s, 19).first, 6);
    int32_t word = 3;
    Pm_SendCmd(s, 2, 25, reinterpret_cast<intptr_t>(&word), 0, 0);
    EXPECT_EQ(word, 3) << "command 25 registers only with get flag 1";
    // A status query (command 1, number 0) answers parameter bytes 0 and 1.
    EXPECT_EQ(Ask(s, 0).second, 6);
}

// Class D with a target 400 units ahead at speed 8: out past the target's
// 360 and back to where it started.
TEST_F(RoomControllers, LoopGoesOutToTheTargetAndBack)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    f.actor.position = Vector{U(100), 0, U(-50), 0};
    const int s = Spawn(70, ROOM_ACTOR_D, &f.actor);
    Send(s, 4, 0x80000);
    Send(s, 17, U(100), 0, U(350));
    int32_t far = 0;
    int phase_byte = 0, frames = 0;
    while (State(s) == PM_CREATED || State(s) == PM_RUNNING) {
        Frame(s);
        far = std::max(far, f.actor.position.vz - U(-50));
        const int byte = Ask(s, 19).first;
        if (phase_byte >= 2 && State(s) == PM_RUNNING) {
            EXPECT_EQ(byte, 2) << "past the target the step writes 2 again";
        }
        phase_byte = std::max(phase_byte, byte);
        if (byte == 2) Send(s, 19, 9);
        if (++frames > 1000) break;
    }
    EXPECT_GE(far, U(360));
    EXPECT_LE(far, U(400));
    EXPECT_EQ(phase_byte, 2);
    EXPECT_EQ(f.actor.position.vx, U(100)) << "a closed loop ends at the start";
    EXPECT_EQ(f.actor.position.vz, U(-50));
    EXPECT_GT(frames, 100);
}

TEST_F(RoomControllers, LoopToANearTargetHasTheMinimumDiameter)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    const int s = Spawn(70, ROOM_ACTOR_D, &f.actor);
    Send(s, 4, 0x40000);
    Send(s, 17, 0, 0, U(100));
    int32_t far = 0;
    for (int n = 0; n < 1000 && State(s) <= PM_RUNNING; ++n) {
        Frame(s);
        far = std::max(far, f.actor.position.vz);
    }
    EXPECT_GE(far, U(320));
    EXPECT_LE(far, U(330));
}

TEST_F(RoomControllers, LoopPhaseLimitEndsAfterTheMove)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    const int s = Spawn(70, ROOM_ACTOR_D, &f.actor);
    Send(s, 4, 0x80000);
    Send(s, 3, 1024, 0x600);
    Send(s, 17, 0, 0, U(400));
    int last = 0;
    while (State(s) <= PM_RUNNING) {
        const Vector before = f.actor.position;
        Frame(s);
        const auto [byte, phase] = Ask(s, 19);
        if (State(s) == PM_STOP_REQUESTED) {
            EXPECT_GT(phase, 0x600);
            EXPECT_LE(last, 0x600);
            EXPECT_NE(before.vz, f.actor.position.vz) << "the last step still moves";
            break;
        }
        EXPECT_EQ(byte, 1);
        last = phase;
    }
    EXPECT_EQ(State(s), PM_STOP_REQUESTED);
}

TEST_F(RoomControllers, LoopReleaseModes)
{
    struct Case {
        const char *name;
        int release_mode, loops;
        uint8_t trigger, expected;
    };
    const Case cases[] = {
        {"mode 1, fired", 1, 0, 1, 4},
        {"mode 1, running", 1, 0, 2, 2},
        {"mode 0, no loops", 0, 0, 1, 1},
        {"mode 0, loops", 0, 3, 2, 4},
    };
    for (const Case &c : cases) {
        FakeActor f;
        fxtest::MakeEnemy(&f, 10, c.trigger);
        const int s = Spawn(70, ROOM_ACTOR_D, &f.actor);
        Send(s, 31, 0, c.release_mode);
        if (c.loops) Send(s, 10, -1, c.loops, 0);
        Pm_Stop(s, nullptr, 1);
        EXPECT_EQ(f.enemy.attacks[0].state, c.expected) << c.name;
    }
}

// d = 1000 + ((0x2000000 x 112) >> 21): the product wraps to -2^29, so
// d = 744, q = 114688, and after one step at speed 0x2000000 the phase's
// integer part reads 952 (with d = 2792 unwrapped it would be 253).
TEST_F(RoomControllers, LoopDistanceTermWrapsAs32Bits)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    const int s = Spawn(70, ROOM_ACTOR_D, &f.actor);
    Send(s, 2, 0x2000000);
    Send(s, 17, 0, 0, U(1000));
    Frame(s);
    EXPECT_EQ(Ask(s, 19).second, 952);
}

// Class C: gravity 1, 16 frames: the vertical speed starts at 7.5 and the
// owner lands exactly in frame 16, 10 units further each frame.
TEST_F(RoomControllers, JumpLandsOnItsFrame)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    f.actor.position = Vector{U(-20), U(30), 0, 0};
    const int s = Spawn(73, ROOM_ACTOR_C, &f.actor);
    int32_t report = 0;
    KeepReport(s, &report);
    Send(s, 17, U(140), U(30), 0);
    for (int n = 1; n <= 16; ++n) {
        Frame(s);
        const int32_t rise = n * 0x78000 - 0x10000 * n * (n - 1) / 2;
        EXPECT_EQ(f.actor.position.vy, U(30) - rise) << "frame " << n;
        EXPECT_EQ(f.actor.position.vx, U(-20) + U(10 * n)) << "frame " << n;
        EXPECT_EQ(State(s), n < 16 ? PM_RUNNING : PM_STOP_REQUESTED) << "frame " << n;
    }
    EXPECT_EQ(report, 0);
}

TEST_F(RoomControllers, JumpHoldsAtTheTopUntilSentOn)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    const int s = Spawn(73, ROOM_ACTOR_C, &f.actor);
    Send(s, 16, 1);
    Send(s, 17, U(160), 0, 0);
    Send(s, 18, 0); // not at the top yet: ignored
    for (int n = 0; n < 8; ++n)
        Frame(s);
    EXPECT_EQ(Ask(s, 19).first, 2);
    EXPECT_EQ(f.actor.position.vy, U(-32));
    EXPECT_EQ(f.actor.position.vx, U(80));
    Frame(s);
    Frame(s);
    EXPECT_EQ(f.actor.position.vx, U(80)) << "waits at the top";
    Send(s, 18, 0);
    EXPECT_EQ(Ask(s, 19).first, 3);
    // y = -32 + n(n - 1) / 2 reaches 0 after 9 frames; x steps 80 / 9.
    for (int n = 0; n < 9; ++n)
        Frame(s);
    EXPECT_EQ(f.actor.position.vy, 0);
    EXPECT_EQ(f.actor.position.vx, U(80) + 9 * (U(80) / 9));
    EXPECT_EQ(State(s), PM_STOP_REQUESTED);
}

TEST_F(RoomControllers, FallThatNeverComesDownCountsAtMost32767Frames)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    const int s = Spawn(73, ROOM_ACTOR_C, &f.actor);
    Send(s, 16, 1);
    Send(s, 17, U(160), 0, 0);
    for (int n = 0; n < 8; ++n)
        Frame(s);
    Send(s, 13, 0); // no gravity: the fall would never reach the floor
    Send(s, 18, 0);
    Frame(s);
    EXPECT_EQ(f.actor.position.vx, U(80) + U(80) / 32767);
    EXPECT_EQ(f.actor.position.vy, U(-32));
}

TEST_F(RoomControllers, JumpOfZeroFramesStepsZero)
{
    FakeActor f;
    fxtest::MakeBare(&f);
    f.actor.position = Vector{U(5), 0, U(7), 0};
    const int s = Spawn(73, ROOM_ACTOR_C, &f.actor);
    Send(s, 15, 0);
    Send(s, 17, U(160), 0, U(90));
    Frame(s);
    EXPECT_EQ(f.actor.position.vx, U(5));
    EXPECT_EQ(f.actor.position.vz, U(7));
    EXPECT_EQ(f.actor.position.vy, 0);
    EXPECT_EQ(State(s), PM_STOP_REQUESTED);
}

// Class B thrown straight up (speed 0) at 4 units a frame: the top is
// crossed in frame 5, 10 units up.
TEST_F(RoomControllers, ThrowHoldsAtTheTopOfItsArc)
{
    FakeActor f, player;
    fxtest::MakePlayer(&player, 50);
    fxtest::MakeBare(&f);
    const int s = Spawn(72, ROOM_ACTOR_B, &f.actor);
    Send(s, 12, 0x40000);
    Send(s, 16, 1);
    const int32_t heights[] = {-4, -7, -9, -10, -10};
    for (int n = 0; n < 5; ++n) {
        Frame(s);
        if (n == 1) {
            Send(s, 18, 0);
            EXPECT_EQ(Ask(s, 19).first, 1) << "18 before the top is ignored";
        }
        EXPECT_EQ(f.actor.position.vy, U(heights[n])) << "frame " << n + 1;
    }
    EXPECT_EQ(Ask(s, 19).first, 2);
    Frame(s);
    EXPECT_EQ(f.actor.position.vy, U(-10));
}

// Class A: 3, 2, 1, 0 units a frame, ending in the frame its speed drops
// below 0 after that frame's move.
TEST_F(RoomControllers, PushSlowsDownAndEnds)
{
    FakeActor f, player;
    fxtest::MakePlayer(&player, 50);
    fxtest::MakeBare(&f);
    const int s = Spawn(71, ROOM_ACTOR_A, &f.actor);
    int32_t report = 0;
    KeepReport(s, &report);
    Send(s, 4, 0x30000, 0x10000, 0);
    Frame(s);
    EXPECT_EQ(report, 2);
    const int32_t z[] = {3, 5, 6, 6};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(State(s), PM_RUNNING);
        Frame(s);
        EXPECT_EQ(player.actor.position.vz, U(z[n])) << "push frame " << n + 1;
    }
    EXPECT_EQ(State(s), PM_STOP_REQUESTED);
    EXPECT_EQ(report, 0);
}

// Arming on the owner's animation frame: class B needs the arm frame past
// the previous frame, class C takes it at the previous frame too. An armed
// controller moves from the frame after it arms.
TEST_F(RoomControllers, ArmFrameIsStrictForTheThrowAndInclusiveForTheJump)
{
    struct Case {
        const char *name;
        int row, previous, current;
        bool armed;
    } cases[] = {
        {"throw, arm frame = previous", ROOM_ACTOR_B, 5, 6, false},
        {"throw, arm frame = current", ROOM_ACTOR_B, 4, 5, true},
        {"jump, arm frame = previous", ROOM_ACTOR_C, 5, 6, true},
        {"jump, arm frame = current", ROOM_ACTOR_C, 4, 5, true},
        {"jump, arm frame passed", ROOM_ACTOR_C, 6, 7, false},
    };
    for (const Case &c : cases) {
        FakeActor f, player;
        fxtest::MakePlayer(&player, 50);
        fxtest::MakeBare(&f);
        f.actor.previous_frame = U(c.previous);
        f.actor.frame = U(c.current);
        const int s = Spawn(72, c.row, &f.actor);
        Send(s, 10, 2, 0);
        Send(s, 11, 5, -1);
        Send(s, 12, 0x40000);      // the throw rises
        Send(s, 17, U(160), 0, 0); // the jump goes on along x
        Frame(s);
        Frame(s);
        const bool moved = f.actor.position.vx != 0 || f.actor.position.vy != 0;
        EXPECT_EQ(moved, c.armed) << c.name;
        Pm_Stop(s, nullptr, 1);
    }
}

// Class B lands on the player's height as it was at the first step.
TEST_F(RoomControllers, ThrowLandsOnThePlayersFirstHeight)
{
    FakeActor f, player;
    fxtest::MakePlayer(&player, 50);
    player.actor.position.vy = U(10);
    fxtest::MakeBare(&f);
    const int s = Spawn(72, ROOM_ACTOR_B, &f.actor);
    Send(s, 12, 0x40000);
    Frame(s);
    player.actor.position.vy = U(100);
    for (int n = 0; n < 40 && State(s) == PM_RUNNING; ++n)
        Frame(s);
    EXPECT_EQ(State(s), PM_STOP_REQUESTED);
    EXPECT_EQ(f.actor.position.vy, U(10));
}

// Class A with direction 0xFFFF and facing yaw -1: pushed straight away
// from the owner (here along the diagonal, yaw 512) and turned to face it.
TEST_F(RoomControllers, PushAwayFromTheOwnerFacingIt)
{
    FakeActor f, player;
    fxtest::MakePlayer(&player, 50);
    player.actor.position = Vector{U(100), 0, U(100), 0};
    fxtest::MakeBare(&f);
    const int s = Spawn(71, ROOM_ACTOR_A, &f.actor);
    Send(s, 4, 0x20000, 0, 0xFFFF);
    Send(s, 28, -1, 4096);
    Frame(s); // the push starts
    Frame(s);
    const int32_t dx = player.actor.position.vx - U(100), dz = player.actor.position.vz - U(100);
    EXPECT_GT(dx, 0);
    EXPECT_EQ(dx, dz);
    EXPECT_EQ(player.actor.rotation.vy & 0xFFF, 512 + 2048);
}

} // namespace

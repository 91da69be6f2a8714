// The task-program runner: commands, waits, spawns into the arena, the
// owner hold and the task passes, run through the effect-module runner.
#include "fx_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_pool.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstring>

namespace fxtest
{
namespace
{

// Tallies per handler number, so index 1 belongs to Counting<1>. last_age is written by both the
// update and the draw phase and therefore holds the age seen by whichever call came last.
struct Counts {
    int init[8] = {}, update[8] = {}, draw[8] = {};
    int last_age[8] = {};
};
Counts s_counts;
// Handlers are plain functions without access to the fixture, so their settings live in file
// statics. 1000 is beyond the length of every run here, so a task stays alive unless a test lowers
// its entry.
int s_end_age[8] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
// What each handler returns from its init phase: 0 accepts the spawn, -1 refuses it, and a
// positive value asks for that many arena bytes.
int s_init_result = 0;

// Handler n: counts its calls and ends once its age reaches s_end_age[n].
template <int N> int Counting(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) {
        ++s_counts.init[N];
        return s_init_result;
    }
    if (phase == FIELDFX_DRAW) {
        ++s_counts.draw[N];
        s_counts.last_age[N] = g_FieldFxCurrentAge;
        return 0;
    }
    ++s_counts.update[N];
    s_counts.last_age[N] = g_FieldFxCurrentAge;
    // The comparison includes the end age itself, and ages start at 0, so an end age of 4 gives
    // five updates (ages 0 to 4).
    return g_FieldFxCurrentAge >= s_end_age[N] ? 1 : 0;
}

// A configure hook that ignores its arguments and opens a wait on counter 0. It writes through the
// global context, which must already point at the instance being configured.
void *SetCounter0(intptr_t, intptr_t, intptr_t, intptr_t)
{
    g_FieldFxTaskContext->counters[0] = 1;
    return nullptr;
}

// Builds a program with handlers 0 to 2 and the same state size for every handler. Entries from 3
// up stay null, which the refused-spawn test relies on. The command list is kept by address, not
// copied, so it must outlive the program.
FieldFxTaskProgram MakeProgram(const FieldFxTaskCommand *commands, uint16_t size = 16)
{
    FieldFxTaskProgram p{};
    p.handlers[0] = Counting<0>;
    p.handlers[1] = Counting<1>;
    p.handlers[2] = Counting<2>;
    for (uint16_t &s : p.state_sizes)
        s = size;
    p.commands = commands;
    return p;
}

class TaskRunner : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // The statics outlast a single test, so each test has to start by clearing the counts and
        // end ages left by the one before.
        s_counts = Counts{};
        for (int &a : s_end_age)
            a = 1000;
        s_init_result = 0;
    }
    // Registers the program as type 100 and creates one instance of it, returning null if no slot
    // was given. The context keeps the program's address, so the caller's program must live as
    // long as the instance.
    PmInstance *Start(const FieldFxTaskProgram *program, FieldActor *owner = nullptr)
    {
        Install(100, program);
        const int slot = Create(100, owner);
        EXPECT_GE(slot, 0);
        return slot >= 0 ? Pm_Slot(slot) : nullptr;
    }
};

TEST_F(TaskRunner, TwoTasksThirtyFramesApartEndTheProgram)
{
    // Task 0 is spawned in frame 1 and ends in its update at age 4 (frame
    // 5). The wait of 30 resumes the list in frame 31, which spawns task 1;
    // it ends at age 2 (frame 33). The end command sees no live task first
    // in frame 34.
    const FieldFxTaskCommand list[] = {{2, 0, 0}, {4, 30, 0}, {2, 1, 0}, {0, 0, 0}};
    const FieldFxTaskProgram program = MakeProgram(list);
    s_end_age[0] = 4;
    s_end_age[1] = 2;
    PmInstance *p = Start(&program);
    int reached = 0, spawned1 = 0;
    // The limit of 40 leaves room past the expected frame 34, so a late end shows up as a wrong
    // number instead of an endless loop.
    for (int frame = 1; frame <= 40 && !reached; ++frame) {
        RunFrames(1);
        if (!spawned1 && s_counts.init[1]) spawned1 = frame;
        if (p->state == PM_STOP_REQUESTED) reached = frame;
    }
    EXPECT_EQ(spawned1, 31);
    EXPECT_EQ(reached, 34);
    // Ages 0 to 4 in frames 1 to 5 make five updates; task 1 gets ages 0 to 2 in frames 31 to 33,
    // which makes three.
    EXPECT_EQ(s_counts.update[0], 5);
    EXPECT_EQ(s_counts.update[1], 3);
}

TEST_F(TaskRunner, CounterWaitHoldsUntilTheHookSetsTheCounter)
{
    // Command 4 with a last value of 1 waits on the counter named by the middle value; with 0 it
    // waits that many frames. Since counter 0 starts at zero, other tests put {4, 0, 1} before the
    // end command to keep a program running indefinitely.
    const FieldFxTaskCommand list[] = {{4, 0, 1}, {2, 0, 0}, {0, 0, 0}};
    FieldFxTaskProgram program = MakeProgram(list);
    program.configure = SetCounter0;
    PmInstance *p = Start(&program);
    // Pm_SendCmd wants a slot number but Start returns a pointer, so the number is recovered from
    // the distance to slot 0 in units of the slot size.
    const int slot =
        int((reinterpret_cast<uint8_t *>(p) - reinterpret_cast<uint8_t *>(Pm_Slot(0))) /
            PM_LARGE_SLOT_BYTES);
    RunFrames(3);
    EXPECT_EQ(s_counts.init[0], 0);
    EXPECT_EQ(FieldFx_TaskContextOf(p)->command, &list[0]) << "the pointer stays on the wait";
    ASSERT_EQ(Pm_SendCmd(slot, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(s_counts.init[0], 0) << "the list goes on in the next update";
    RunFrames(1);
    EXPECT_EQ(s_counts.init[0], 1);
}

TEST_F(TaskRunner, NinthSpawnFailsAndTheListGoesOn)
{
    // Nine spawns for eight task slots. The set command {1, 5, 7} comes after the failing one, so
    // counter 5 holding 7 proves that the list was not abandoned, and 8 * 16 arena bytes prove
    // that the ninth spawn took nothing.
    const FieldFxTaskCommand list[] = {{2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0},
                                       {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0},
                                       {2, 0, 0}, {1, 5, 7}, {4, 0, 1}, {0, 0, 0}};
    const FieldFxTaskProgram program = MakeProgram(list);
    PmInstance *p = Start(&program);
    RunFrames(1);
    const FieldFxTaskContext *ctx = FieldFx_TaskContextOf(p);
    EXPECT_EQ(ctx->live, 8);
    EXPECT_EQ(s_counts.init[0], 8);
    EXPECT_EQ(ctx->counters[5], 7);
    EXPECT_EQ(ctx->arena_used, 8 * 16);
}

// A spawn can be refused before or after its init call, and either way slots, arena position and
// counters must be as they were. The context is compared in place, so the pointers inside it can
// be compared as raw bytes.
TEST_F(TaskRunner, RefusedSpawnLeavesTheContextByteIdentical)
{
    struct Case {
        const char *name;
        int handler;
        int init_result;
        uint16_t size;
    };
    const Case cases[] = {
        {"init refuses", 0, -1, 16},
        {"init claims more than the arena holds", 0, FIELDFX_ARENA_BYTES, 16},
        {"handler index past 7", 8, 0, 16},
        {"no handler", 3, 0, 16},
        {"state block larger than the arena", 0, 0, FIELDFX_ARENA_BYTES + 1},
    };
    const FieldFxTaskCommand list[] = {{2, 0, 0}, {4, 0, 1}, {0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FieldFxTaskProgram program = MakeProgram(list, c.size);
        // The previous case may have left a refusing value here, which would also stop the spawn
        // made by the command list. In the oversized case that listed spawn is refused too, so the
        // snapshot then holds no task.
        s_init_result = 0;
        PmInstance *p = Start(&program);
        RunFrames(1); // one task at 0..size
        FieldFxTaskContext *ctx = FieldFx_TaskContextOf(p);
        // FieldFx_SpawnTask takes only a handler number and finds its context through this global,
        // so a call from outside the runner has to set it first.
        g_FieldFxTaskContext = ctx;
        FieldFxTaskSlot *active = g_FieldFxActiveTaskSlot;
        std::vector<uint8_t> before(reinterpret_cast<uint8_t *>(ctx),
                                    reinterpret_cast<uint8_t *>(ctx) + sizeof *ctx);
        s_init_result = c.init_result;
        EXPECT_EQ(FieldFx_SpawnTask(c.handler), -1);
        EXPECT_EQ(std::memcmp(before.data(), ctx, sizeof *ctx), 0);
        EXPECT_EQ(g_FieldFxActiveTaskSlot, active);
        // The instance still points at this pass's local program, so it is stopped before that
        // program goes out of scope.
        Pm_Stop(0, nullptr, 1);
    }
}

TEST_F(TaskRunner, ArenaWrapsOnlyOverEndedTasks)
{
    const FieldFxTaskCommand list[] = {{4, 0, 1}, {0, 0, 0}};
    struct Case {
        const char *name;
        uint16_t first, second; // state sizes of tasks 0 and 1
        bool first_ended;
        int expected;     // bytes taken by the second spawn
        size_t second_at; // its state's offset in the arena
    };
    // Sizes are chosen around the arena's end: 1000 + 3000 fits, 3000 + 3000 does not and must
    // restart at offset 0. In the rounding case 1001 becomes 1008, which is where the second state
    // starts, and 7 becomes 8, which is the size returned.
    const Case cases[] = {
        {"fits behind", 1000, 3000, false, 3000, 1000},
        {"wraps over an ended task", 3000, 3000, true, 3000, 0},
        {"would wrap over a live task", 3000, 3000, false, -1, 0},
        {"rounded up to 8", 1001, 7, false, 8, 1008},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FieldFxTaskProgram program = MakeProgram(list);
        program.state_sizes[0] = c.first;
        program.state_sizes[1] = c.second;
        PmInstance *p = Start(&program);
        FieldFxTaskContext *ctx = FieldFx_TaskContextOf(p);
        g_FieldFxTaskContext = ctx;
        ASSERT_GE(FieldFx_SpawnTask(0), 0);
        if (c.first_ended) {
            // An end age of 0 finishes task 0 in its very first update, so one frame frees its
            // arena space. The value goes back to 1000 afterwards so that later cases keep their
            // first task alive.
            s_end_age[0] = 0;
            RunFrames(1);
            s_end_age[0] = 1000;
            g_FieldFxTaskContext = ctx;
        }
        EXPECT_EQ(FieldFx_SpawnTask(1), c.expected);
        if (c.expected >= 0) {
            const FieldFxTaskSlot *s = g_FieldFxActiveTaskSlot;
            EXPECT_EQ(static_cast<uint8_t *>(s->state) - ctx->arena, ptrdiff_t(c.second_at));
            // After a wrap the used count restarts as well: 3000, not 6000, so the next free
            // address still equals the arena start plus the bytes used.
            EXPECT_EQ(ctx->arena_next, ctx->arena + ctx->arena_used);
        }
        Pm_Stop(0, nullptr, 1);
    }
}

TEST_F(TaskRunner, BadCounterIndexFailsTheFrame)
{
    struct Case {
        const char *name;
        FieldFxTaskCommand bad;
    };
    // The set and wait commands carry the counter index in the middle value, the count-down in the
    // last. The final case has a valid index: counter 2 was set to 2, drops to 1, and a count-down
    // that does not reach zero also fails the frame.
    const Case cases[] = {
        {"set counter 7", {1, 7, 1}},
        {"count down counter -1", {3, 0, -1}},
        {"wait on counter 9", {4, 9, 1}},
        {"count down still above zero", {3, 0, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FieldFxTaskCommand list[] = {{1, 2, 2}, c.bad, {2, 0, 0}, {0, 0, 0}};
        const FieldFxTaskProgram program = MakeProgram(list);
        PmInstance *p = Start(&program);
        // The update is called directly, without a frame, because its return value is what matters
        // here.
        EXPECT_EQ(FieldFx_UpdateTasks(p), -1);
        // The pointer moves on before the command is checked, so a bad command costs one frame and
        // is not retried; the next update would start at the spawn.
        EXPECT_EQ(FieldFx_TaskContextOf(p)->command, &list[2]) << "already past the bad command";
        EXPECT_EQ(s_counts.init[0], 0);
        Pm_Stop(0, nullptr, 1);
    }
}

TEST_F(TaskRunner, CountDownToZeroEndsTheFrameAndUnknownOpsAreSkipped)
{
    // Counter 3 is set to 1, command 9 is passed over, and the count-down brings the counter to 0.
    // That returns 0 but still stops the list for this update, so the spawn waits for the second
    // call.
    const FieldFxTaskCommand list[] = {{1, 3, 1}, {9, 1, 1}, {3, 0, 3},
                                       {2, 0, 0}, {4, 0, 1}, {0, 0, 0}};
    const FieldFxTaskProgram program = MakeProgram(list);
    PmInstance *p = Start(&program);
    EXPECT_EQ(FieldFx_UpdateTasks(p), 0);
    EXPECT_EQ(s_counts.init[0], 0) << "the count-down ends the frame";
    EXPECT_EQ(FieldFx_TaskContextOf(p)->counters[3], 0);
    EXPECT_EQ(FieldFx_UpdateTasks(p), 0);
    EXPECT_EQ(s_counts.init[0], 1);
}

TEST_F(TaskRunner, EndReleasesTheHold)
{
    FakeActor enemy;
    MakeEnemy(&enemy, 10, 2);
    enemy.enemy.flags = 0x00600000; // selector 3, no hold
    // Hold and end run in the same update because no task is live, so only the net effect can be
    // seen: the upper flag byte is back to zero while the selector bits survive, and the attack
    // state is left at 4.
    const FieldFxTaskCommand list[] = {{5, 0, 0}, {0, 0, 0}};
    const FieldFxTaskProgram program = MakeProgram(list);
    PmInstance *p = Start(&program, &enemy.actor);
    EXPECT_EQ(FieldFx_UpdateTasks(p), 0);
    EXPECT_EQ(p->state, PM_STOP_REQUESTED);
    EXPECT_EQ(enemy.enemy.flags, 0x00600000u) << "hold count set, then cleared";
    EXPECT_EQ(enemy.enemy.attacks[0].state, 4);
    EXPECT_EQ(FieldFx_TaskContextOf(p)->held, 0);
}

TEST_F(TaskRunner, HeldOwnerChecks)
{
    struct Case {
        const char *name;
        int32_t hp;
        uint8_t trigger;
        uint32_t timers; // flag bits 0x180e
        uint8_t action;
        uint32_t hold; // hold count before the frame
        uint8_t expected_state;
        uint32_t expected_hold;
        int updates, draws; // of the live task in the frame
    };
    // A stop still lets the task update and draw in that frame, whereas a frozen task is drawn but
    // not updated. A hold count of 6 drops to 5, but a count of 1 stays at 1, so the decay does
    // not let go of the owner.
    const Case cases[] = {
        {"alive and acting", 5, 0, 0, 2, 1, PM_RUNNING, 1, 1, 1},
        {"dead with an idle trigger stops, hold kept", 0, 0, 0, 2, 1, PM_STOP_REQUESTED, 1, 1, 1},
        {"dead while the trigger runs goes on", 0, 2, 0, 2, 1, PM_RUNNING, 1, 1, 1},
        {"reaction timer stops", 5, 0, 0x800, 2, 1, PM_STOP_REQUESTED, 1, 1, 1},
        {"not acting freezes the tasks", 5, 0, 0, 1, 1, PM_RUNNING, 1, 0, 1},
        {"hold count decays by one", 5, 2, 0, 2, 6, PM_RUNNING, 5, 1, 1},
    };
    const FieldFxTaskCommand list[] = {{5, 0, 0}, {2, 0, 0}, {4, 0, 1}, {0, 0, 0}};
    const FieldFxTaskProgram program = MakeProgram(list);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeActor enemy;
        MakeEnemy(&enemy, 10, 2);
        PmInstance *p = Start(&program, &enemy.actor);
        RunFrames(1); // holds the owner, spawns the task
        ASSERT_EQ(p->state, PM_RUNNING);
        // The first frame already counted a spawn and an update, and its hold wrote the owner's
        // flags and attack state. Counts and owner fields are therefore set only now, so that the
        // next frame alone is measured.
        s_counts = Counts{};
        enemy.enemy.hp = c.hp;
        enemy.enemy.attacks[0].state = c.trigger;
        enemy.enemy.flags = c.timers | c.hold << 24;
        enemy.actor.action = c.action;
        RunFrames(1);
        EXPECT_EQ(p->state, c.expected_state);
        EXPECT_EQ(enemy.enemy.flags, c.timers | c.expected_hold << 24);
        EXPECT_EQ(enemy.enemy.attacks[0].state, c.trigger);
        EXPECT_EQ(s_counts.update[0], c.updates);
        EXPECT_EQ(s_counts.draw[0], c.draws);
        // The first frame left the age at 1. A normal frame makes it 2; a frozen one leaves it at
        // 1, so the task later resumes where it paused.
        EXPECT_EQ(FieldFx_TaskContextOf(p)->slots[0].age, 1 + c.updates);
        Pm_Stop(0, nullptr, 1);
    }
}

TEST_F(TaskRunner, FirstDrawSeesAgeOne)
{
    const FieldFxTaskCommand list[] = {{2, 0, 0}, {4, 0, 1}, {0, 0, 0}};
    const FieldFxTaskProgram program = MakeProgram(list);
    Start(&program);
    RunFrames(1);
    EXPECT_EQ(s_counts.draw[0], 0) << "spawned in the update, after the draw";
    EXPECT_EQ(s_counts.last_age[0], 0);
    // Within a frame the draw comes before the update, and the age is raised after the update.
    // Both calls of this second frame therefore see age 1, and no draw ever sees age 0.
    RunFrames(1);
    EXPECT_EQ(s_counts.draw[0], 1);
    EXPECT_EQ(s_counts.last_age[0], 1);
}

TEST_F(TaskRunner, BindAndCreateResetTheContext)
{
    const FieldFxTaskCommand list[] = {{0, 0, 0}};
    const FieldFxTaskProgram program = MakeProgram(list);
    PmInstance *p = Start(&program);
    EXPECT_EQ(p->arg_a, 1);
    EXPECT_EQ(p->arg_b, 0);
    const FieldFxTaskContext *ctx = FieldFx_TaskContextOf(p);
    EXPECT_EQ(ctx->program, &program);
    EXPECT_EQ(ctx->command, list);
    EXPECT_EQ(ctx->arena_next, ctx->arena);
    for (const FieldFxTaskSlot &s : ctx->slots)
        EXPECT_EQ(s.handler, FIELDFX_FREE_TASK);

    // Both binds fail with -1, but only number 3 is expected to print, so the output is captured
    // around that call alone.
    EXPECT_EQ(FieldFx_BindTaskProgram(p, 104), -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FieldFx_BindTaskProgram(p, 3), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TS No Thread No.3\n");
    EXPECT_EQ(ctx->program, &program) << "a failed bind keeps the program";
}

// A slot's previous instance may have left its shared context behind: a new
// instance starts without one, which handlers read as all-zero arguments.
TEST_F(TaskRunner, NewContextHasNoSharedContext)
{
    // Raw storage of one slot's size, so the init function can be tested without the runner. The
    // slot's own address serves below merely as a non-null leftover.
    alignas(16) static uint8_t slot[PM_LARGE_SLOT_BYTES];
    auto *p = reinterpret_cast<PmInstance *>(slot);
    FieldFx_TaskContextOf(p)->shared = slot;
    EXPECT_EQ(FieldFx_InitTaskContext(p), 0);
    EXPECT_EQ(FieldFx_TaskContextOf(p)->shared, nullptr);
}

TEST_F(TaskRunner, OutsideStopReleasesNothing)
{
    FakeActor enemy;
    MakeEnemy(&enemy, 10, 2);
    const FieldFxTaskCommand list[] = {{5, 0, 0}, {4, 0, 1}, {0, 0, 0}};
    const FieldFxTaskProgram program = MakeProgram(list);
    Start(&program, &enemy.actor);
    RunFrames(1);
    ASSERT_EQ(enemy.enemy.flags, 1u << 24);
    // Unlike the end command, a stop from outside leaves the hold count at 1 and the attack state
    // at 2, so the owner remains held after the slot is free.
    EXPECT_EQ(Pm_Stop(0, &enemy.actor, 0), 0);
    EXPECT_EQ(Pm_Slot(0)->state, PM_FREE);
    EXPECT_EQ(enemy.enemy.flags, 1u << 24);
    EXPECT_EQ(enemy.enemy.attacks[0].state, 2);
}

TEST_F(TaskRunner, OwnerSoundsAndVoiceTags)
{
    struct Case {
        const char *name;
        int kind; // 0 enemy, 1 player, 2 no record
        uint32_t voice;
        int expected;
    };
    // Tags up to 64 come back unchanged and 65 becomes 128. The tag is compared as a signed
    // number: 0xFFFFFFFF returns -1, where an unsigned comparison would have given 128.
    const Case cases[] = {
        {"enemy slot 2", 0, 4, 4},    {"enemy tag 64", 0, 64, 64},
        {"tag above 64", 0, 65, 128}, {"negative tag", 0, 0xFFFFFFFF, -1},
        {"the player", 1, 0, 128},    {"no battle record", 2, 0, 128},
    };
    const FieldFxTaskCommand list[] = {{4, 0, 1}, {0, 0, 0}};
    const FieldFxTaskProgram program = MakeProgram(list);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeActor a;
        // The x value does not fit in 16 bits, so the sound call must receive only its low half:
        // 0x12345 arrives as 0x2345, while -7 keeps its sign.
        const int32_t at[3] = {0x12345, -7, 300};
        if (c.kind == 0) MakeEnemy(&a, 10, 1, c.voice, at);
        if (c.kind == 1) MakePlayer(&a, 30);
        if (c.kind == 2) MakeBare(&a);
        a.joints[0].t[0] = at[0];
        a.joints[0].t[1] = at[1];
        a.joints[0].t[2] = at[2];
        PmInstance *p = Start(&program, &a.actor);
        // This global holds the effect instance, not the actor; the functions under test reach the
        // actor through it.
        g_FieldFxOwner = p;
        EXPECT_EQ(FieldFx_GetOwnerProgress(), c.expected);
        SoundCalls().clear();
        g_SoundResult = 9;
        EXPECT_EQ(FieldFx_PlaySoundAtOwner(17, 4), 9);
        const SoundCall expected = {17, 4, 0x2345, -7, 300};
        ASSERT_EQ(SoundCalls().size(), 1u);
        EXPECT_EQ(SoundCalls()[0], expected);
        Pm_Stop(0, nullptr, 1);
        // The fake actor ends with this pass, so the global player pointer must not keep its
        // address.
        g_PlayerEntity = nullptr;
    }
}

TEST_F(TaskRunner, HeldInstancesLookUpTheAlternatePalette)
{
    struct Case {
        const char *name;
        bool hold;
        uint32_t vram_y; // of the room image tagged with type 100 at x 832
        int32_t expected;
    };
    const Case cases[] = {
        {"image away from row 256", true, 320, 1},
        {"image at (832, 256)", true, 256, 0},
        {"not held keeps the last value", false, 320, 77},
    };
    static std::vector<uint8_t> pack(WORK_ROOM_PACK);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyedBlock room;
        // Packs the image position with y from bit 21 and x from bit 10. For y 320 the word is
        // 0x280D0010, stored below low byte first as 10 00 0D 28.
        const uint32_t word = c.vram_y << 21 | 832u << 10 | 16;
        room.Add(0x73DECD80, {0, 0, 0, 100, 0, 0, 0, 0, uint8_t(word), uint8_t(word >> 8),
                              uint8_t(word >> 16), uint8_t(word >> 24)});
        ASSERT_GT(room.Write(pack.data(), pack.size()), 0u);
        g_GameState.work_areas.room_pack = pack.data();
        FakeActor enemy;
        MakeEnemy(&enemy, 10, 2);
        const FieldFxTaskCommand held[] = {{5, 0, 0}, {4, 0, 1}, {0, 0, 0}};
        const FieldFxTaskCommand free_list[] = {{4, 0, 1}, {0, 0, 0}};
        const FieldFxTaskProgram program = MakeProgram(c.hold ? held : free_list);
        Start(&program, &enemy.actor);
        // 77 is a value the lookup does not produce, so finding it after the frame shows that an
        // instance without a hold never wrote the flag.
        g_FieldFxAltPaletteFlag = 77;
        RunFrames(1);
        EXPECT_EQ(g_FieldFxAltPaletteFlag, c.expected);
        Pm_Stop(0, nullptr, 1);
        g_GameState.work_areas.room_pack = nullptr;
    }
}

} // namespace
} // namespace fxtest

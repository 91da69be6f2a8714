// The battle action effect programs 108 to 114 run through the effect-module
// runner: binding, command lists, the cross flash and its watcher, spawns
// into full pools, floor bounces and drawing.
#include "fx_bench.h"

#include "game/effects/action_fx.h"
#include "game/effects/action_fx_draw.h"
#include "game/effects/field_fx.h"
#include "game/effects/fx_pool.h"
#include "game/gameplay/battle/battle_action.h"
#include "game/render/actor_shadow.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"

#include <algorithm>
#include <vector>

namespace fxtest
{
namespace
{

// Runs the battle effect programs on a fake player or enemy, one frame at a time, and inspects the
// task slots, the particles in a task's pool and the ordering table they draw into. SetUp calls
// the base first, then makes the actors and resets the floor height and stop flag that the effects
// read. Start creates a program and Frame advances it; TaskOf then finds a running task by its
// handler, and Live copies out its particles. Particle rules and joint lookup are tested by direct
// calls instead. Tests that loop over types rebuild the fixture for each one.
class ActionFx : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        MakePlayer(&player_, 100);
        const int32_t at[3] = {0, -200, 0};
        MakeEnemy(&enemy_, 40, 1, 4, at);
        g_RoomFloorY = 0;
        g_BattleCrossFlashStop = 0;
    }
    // Returns null when no slot was given. A fatal ASSERT cannot be used in a function that
    // returns a value, so callers that need the instance check it themselves.
    PmInstance *Start(int type, FieldActor *owner)
    {
        const int slot = Create(type, owner);
        EXPECT_GE(slot, 0) << "type " << type;
        return slot >= 0 ? Pm_Slot(slot) : nullptr;
    }
    // One frame as the game runs it: a cleared table and packet buffer.
    void Frame()
    {
        g_Frame.Clear();
        // Rewinding the packet buffer lets runs of hundreds of frames reuse the same space.
        g_DrawPacketOffset = 0;
        RunFrames(1);
    }
    FakeActor player_, enemy_;
};

// A slot stores an index into its program's handler table, so the free marker has to be ruled out
// before indexing. Null is how the tests see that a task is not running: not started yet, or
// already ended.
FieldFxTaskSlot *TaskOf(PmInstance *p, FieldFxTaskHandler handler)
{
    FieldFxTaskContext *ctx = FieldFx_TaskContextOf(p);
    for (FieldFxTaskSlot &s : ctx->slots)
        if (s.handler != FIELDFX_FREE_TASK && ctx->program->handlers[s.handler] == handler)
            return &s;
    return nullptr;
}

// A pool is a list header followed by count records of stride bytes, each a record header with the
// particle right behind it. The particles are copied, so the result keeps the state of this frame
// while the pool moves on. A missing task or pool gives an empty list.
std::vector<ActionFxParticle> Live(const FieldFxTaskSlot *task)
{
    std::vector<ActionFxParticle> out;
    if (!task || !task->pool) return out;
    const FieldFxCallbackList *list = task->pool;
    const auto *base = reinterpret_cast<const uint8_t *>(list + 1);
    for (int i = 0; i < list->count; ++i) {
        const auto *r = reinterpret_cast<const FieldFxPoolRecord *>(base + i * list->stride);
        if (r->live) out.push_back(*reinterpret_cast<const ActionFxParticle *>(r + 1));
    }
    return out;
}

// What a kind means depends on the task: 1 is an ember in the cross flash and a big glint in the
// glint burst.
int CountKind(const std::vector<ActionFxParticle> &v, int kind)
{
    int n = 0;
    for (const ActionFxParticle &p : v)
        n += p.kind == kind;
    return n;
}

// Creating any one type binds the programs of all seven and resets their shared data; flag 0x10000
// then keeps later creations from doing either again.
TEST_F(ActionFx, CreatingOneBindsAllSevenOnce)
{
    EXPECT_EQ(g_FieldFxTaskPrograms[108 - PM_TASK_CLASS], nullptr);
    // Non-zero values are planted so that the reset can be seen.
    g_MenuCardCrossFlashRaised = 1;
    g_MenuCardDriftGlowColorTrack.head.total = 99;
    Start(110, &enemy_.actor);
    for (int t = 108; t <= 114; ++t)
        EXPECT_NE(g_FieldFxTaskPrograms[t - PM_TASK_CLASS], nullptr) << t;
    EXPECT_EQ(g_MenuCardCrossFlashRaised, 0) << "shared data reset";
    EXPECT_EQ(g_MenuCardDriftGlowColorTrack.head.total, 0) << "cached sum reset";
    EXPECT_NE(g_GameState.flags & 0x10000, 0u);
    const void *bound = g_FieldFxTaskPrograms[112 - PM_TASK_CLASS];
    // Raised again because a second binding would clear it.
    g_MenuCardCrossFlashRaised = 1;
    Start(112, &enemy_.actor);
    EXPECT_EQ(g_MenuCardCrossFlashRaised, 1) << "bound once while the flag is set";
    EXPECT_EQ(g_FieldFxTaskPrograms[112 - PM_TASK_CLASS], bound);
}

TEST_F(ActionFx, CommandListsSetCounterSixWaitAndSpawn)
{
    // Frame (1-based) at which each task's init runs: the command list sets
    // counter 6 in frame 1; a wait of 2 resumes in frame 3, a wait of 5 in
    // frame 6.
    struct Case {
        int type;
        int counter6;
        int spawn_frame[3]; // 0: never spawned
    };
    // The spawn frame is 1 plus the wait, so a wait of 2 gives 3 and a wait of 5 gives 6. In types
    // 111 to 113 task 2 starts before the wait, in frame 1, and tasks 0 and 1 after it.
    const Case cases[] = {
        {108, 23, {3, 0, 0}}, {109, 24, {3, 0, 0}}, {110, 25, {3, 3, 0}}, {111, 26, {6, 6, 1}},
        {112, 26, {6, 6, 1}}, {113, 26, {6, 6, 1}}, {114, 29, {1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The framework sets the fixture up once per test, so the loop rebuilds it for each type.
        // Tearing down first keeps the calls paired with the final teardown.
        EffectsTest::TearDown();
        SetUp();
        g_MenuCardCrossFlashRaised = 1; // keeps the watcher alive
        PmInstance *p = Start(c.type, c.type < 110 ? &player_.actor : &enemy_.actor);
        ASSERT_NE(p, nullptr);
        FieldFxTaskContext *ctx = FieldFx_TaskContextOf(p);
        int seen[3] = {};
        for (int frame = 1; frame <= 8; ++frame) {
            // Without the raised flag the watcher of 114 ends in its first update and leaves no
            // task for the scan below to see.
            if (c.type == 114) g_MenuCardCrossFlashRaised = 1;
            Frame();
            if (frame == 1) {
                EXPECT_EQ(ctx->counters[6], c.counter6);
            }
            // The handler index doubles as the task number, and only the first frame it is seen in
            // is kept. The scan follows the update, so it sees tasks still present at the end of
            // the frame.
            for (const FieldFxTaskSlot &s : ctx->slots)
                if (s.handler < 3 && !seen[s.handler]) seen[s.handler] = frame;
        }
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ(seen[t], c.spawn_frame[t]) << "task " << t;
    }
}

TEST_F(ActionFx, WatcherEndsOneFrameAfterTheCrossFlashAndAtOnceWithoutIt)
{
    // Alone: its first update finds the raised flag clear.
    PmInstance *alone = Start(114, &player_.actor);
    Frame();
    EXPECT_EQ(FieldFx_TaskContextOf(alone)->live, 0) << "ended in its first update";
    Frame();
    // The task is gone after the first frame, but the instance asks to stop a frame later and is
    // freed after that.
    EXPECT_EQ(alone->state, PM_STOP_REQUESTED);
    while (alone->state != PM_FREE)
        Frame();

    PmInstance *flash = Start(109, &player_.actor);
    // The flash's controller starts in frame 3, so five frames make sure it is running before the
    // watcher's first update.
    for (int i = 0; i < 5; ++i)
        Frame();
    PmInstance *watcher = Start(114, &player_.actor);
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_NE(TaskOf(watcher, MenuCard_ConsumeCrossFlashFlag), nullptr) << "lives with 109";
    g_BattleCrossFlashStop = 1;
    int flash_ended = 0, watcher_ended = 0;
    for (int frame = 1; frame <= 60 && !watcher_ended; ++frame) {
        Frame();
        if (!flash_ended && !TaskOf(flash, MenuCard_CrossFlashController)) flash_ended = frame;
        if (!TaskOf(watcher, MenuCard_ConsumeCrossFlashFlag)) watcher_ended = frame;
    }
    ASSERT_GT(flash_ended, 1) << "the flash waits for its particles";
    // The watcher trails by one frame: when the flash ends in frame n, the watcher ends in n + 1.
    EXPECT_EQ(watcher_ended, flash_ended + 1);
}

TEST_F(ActionFx, CrossFlashSpawnsUntilItsStopFlagWhateverItsAge)
{
    g_BattleCrossFlashStop = 1; // a stale stop is cleared when the flash starts
    PmInstance *flash = Start(109, &player_.actor);
    for (int i = 0; i < 300; ++i)
        Frame();
    FieldFxTaskSlot *task = TaskOf(flash, MenuCard_CrossFlashController);
    ASSERT_NE(task, nullptr);
    // The controller starts in frame 3, so after 300 frames its age is a little below 300.
    EXPECT_GT(task->age, 290);
    std::vector<ActionFxParticle> live = Live(task);
    EXPECT_GT(CountKind(live, 0), 0) << "sparks";
    EXPECT_GT(CountKind(live, 1), 0) << "embers";
    // 1000 lies above any age reached here, so an empty pool fails the check for recent spawns
    // instead of passing it.
    int youngest = 1000;
    for (const ActionFxParticle &p : live)
        youngest = std::min<int>(youngest, p.age);
    EXPECT_LE(youngest, 1) << "still spawning at age 300";

    g_BattleCrossFlashStop = 1;
    Frame();
    live = Live(task);
    youngest = 1000;
    for (const ActionFxParticle &p : live)
        youngest = std::min<int>(youngest, p.age);
    // A particle spawned in this frame would show an age of 0 or 1, as it did above, so a youngest
    // age of 2 or more means none was added.
    EXPECT_GE(youngest, 2) << "no spawn once stopped";
    // Starts at 1 because the frame that saw the stop flag has already run. The limit of 40 ends
    // the loop if the task never does, and the last check then fails.
    int frames = 1;
    while (TaskOf(flash, MenuCard_CrossFlashController) && frames < 40) {
        Frame();
        ++frames;
    }
    EXPECT_LE(frames, 19) << "ends when its last particle (age 17 at most) is freed";
    EXPECT_EQ(TaskOf(flash, MenuCard_CrossFlashController), nullptr);
}

TEST_F(ActionFx, FullPoolsSkipSpawns)
{
    // The glint burst asks for 4 small glints a frame at task ages 0 to 4
    // and 6 big ones at age 3: 26 spawns into a pool of 22.
    PmInstance *p = Start(110, &enemy_.actor);
    // The burst starts in frame 3, so eight frames take it past age 4, while glints live to age 23
    // and none has been freed yet.
    for (int i = 0; i < 8; ++i)
        Frame();
    const std::vector<ActionFxParticle> live = Live(TaskOf(p, MenuCard_GlintBurstController));
    // Ages 0 to 2 bring 12 small glints and age 3 adds 6 big and 4 small, which makes 22 and fills
    // the pool. The 4 small ones of age 4 find no room.
    ASSERT_EQ(live.size(), 22u);
    EXPECT_EQ(CountKind(live, 1), 6) << "the big glints came before the pool filled";
    EXPECT_EQ(CountKind(live, 0), 16) << "age 4's small glints were skipped";
}

TEST_F(ActionFx, SparksAndBigGlintsBounceOnTheFloorHeight)
{
    struct Case {
        const char *name;
        int (*handler)(int, void *, void *);
        int16_t kind, y, vy;
        int16_t expected_vy;
    };
    g_RoomFloorY = 500;
    // Y grows downwards. From 498 a speed of 5 leads to 503, past the floor at 500, and the speed
    // turns negative; from 400 it leads to 405 and does not. The small glint ignores the floor and
    // just slows down, 5 * 127 / 128 being 4 in integers.
    const Case cases[] = {
        {"spark above the floor", MenuCard_RisingEmberParticle, 0, 400, 5, 4},
        {"spark reaching the floor", MenuCard_RisingEmberParticle, 0, 498, 5, 1 - 5},
        {"big glint above the floor", MenuCard_FadingGlintParticle, 1, 400, 5, 6},
        {"big glint reaching the floor", MenuCard_FadingGlintParticle, 1, 498, 5, -(6 + 1)},
        {"small glint passes the floor", MenuCard_FadingGlintParticle, 0, 498, 5, 5 * 127 / 128},
    };
    for (const Case &c : cases) {
        ActionFxParticle p{};
        p.kind = c.kind;
        p.y = c.y;
        p.vy = c.vy;
        EXPECT_EQ(c.handler(FIELDFX_UPDATE, &p, nullptr), 0) << c.name;
        // The move uses the speed from before the update, and the position is not pulled back to
        // the floor: 503 stays 503 and only the speed turns.
        EXPECT_EQ(p.y, c.y + c.vy) << c.name;
        EXPECT_EQ(p.vy, c.expected_vy) << c.name;
    }
}

TEST_F(ActionFx, ParticlesEndAtTheirLastAge)
{
    struct Case {
        const char *name;
        int (*handler)(int, void *, void *);
        int16_t kind;
        int last; // the last age the particle lives at
    };
    const Case cases[] = {
        {"drift glow", MenuCard_DriftGlowParticle, 0, 43},
        {"spark", MenuCard_RisingEmberParticle, 0, 15},
        {"ember", MenuCard_RisingEmberParticle, 1, 15},
        {"floor flash", MenuCard_RisingEmberParticle, 2, 17},
        {"glint", MenuCard_FadingGlintParticle, 0, 23},
        {"spin ring", MenuCard_SpinRingParticle, 0, 31},
        {"spinning quad", MenuCard_SpinRingParticle, 1, 39},
        {"glint model", MenuCard_SpinRingParticle, 2, 31},
        {"pulse", MenuCard_PulseImage, 0, 15},
        {"cosine image", MenuCard_CosineImage, 0, 11},
        {"sine image", MenuCard_SineRotatingImage, 0, 11},
    };
    for (const Case &c : cases) {
        ActionFxParticle p{};
        p.kind = c.kind;
        int updates = 0;
        // The update that ends the particle returns non-zero and is not counted, so the count
        // equals the last age lived: a glint survives 23 updates and ends in the 24th. The cap of
        // 100 stops a particle that never ends.
        while (c.handler(FIELDFX_UPDATE, &p, nullptr) == 0 && updates < 100)
            ++updates;
        EXPECT_EQ(updates, c.last) << c.name;
    }
}

TEST_F(ActionFx, RingBurstGathersThenBurstsFiftyAndEnds)
{
    PmInstance *p = Start(108, &player_.actor);
    // Moved after creation, so the heights checked below show that the joint is read while the
    // program runs.
    player_.joints[0].t[1] = -300;
    int burst_frame = 0, end_frame = 0;
    for (int frame = 1; frame <= 90 && !end_frame; ++frame) {
        Frame();
        FieldFxTaskSlot *task = TaskOf(p, MenuCard_RingBurstController);
        // The pool stays empty while the ring gathers, so the first frame with particles is the
        // burst.
        if (!burst_frame && task && !Live(task).empty()) {
            burst_frame = frame;
            const std::vector<ActionFxParticle> live = Live(task);
            EXPECT_EQ(live.size(), 50u);
            // Of the indices 0 to 49, every fourth from 0 up to 48 blooms, which makes 13.
            EXPECT_EQ(CountKind(live, 1), 13) << "every fourth blooms";
            for (const ActionFxParticle &q : live) {
                EXPECT_GE(q.y, -300 - 70) << "moved once from the joint";
                EXPECT_LE(q.y, -300 + 69);
            }
        }
        // The task is also missing in the first two frames, before it is spawned, so its end is
        // looked for only after the burst.
        if (burst_frame && !task) end_frame = frame;
    }
    // Spawned in frame 3 at age 0; bursts in the update that takes its age
    // past 23, then lives 48 more updates.
    EXPECT_EQ(burst_frame, 3 + 23);
    // The burst comes in frame 26 and the end in frame 74, inside the loop's limit of 90.
    EXPECT_EQ(end_frame, burst_frame + 48);
}

TEST_F(ActionFx, JointsPastTheModelReadAsTheFirstJoint)
{
    // The hands and link joints (8 to 26) lie past the bones of a small
    // model: they must not be read.
    uint8_t model[28] = {};
    // Joints 0, 5 and 25 get different values, so the result tells which one was read.
    player_.joints[0].t[0] = 100, player_.joints[0].t[1] = -50;
    player_.joints[5].t[0] = 7;
    player_.joints[25].t[0] = 9;
    struct Case {
        const char *name;
        const uint8_t *model;
        uint8_t groups;
        int joint;
        int16_t x, y;
    };
    // Joint 5 is below the count of 8 and is used as it is; joint 25 is not, so joint 0 stands in.
    // A count of 0 gives the origin rather than joint 0, and without model data there is no count
    // to check against.
    const Case cases[] = {
        {"joint inside the model", model, 8, 5, 7, 0},
        {"joint past the model", model, 8, 25, 100, -50},
        {"model without joints", model, 0, 25, 0, 0},
        {"no model data: bones as given", nullptr, 0, 25, 9, 0},
    };
    for (const Case &c : cases) {
        // Byte 2 of the model data holds the joint count that the lookup compares with.
        model[2] = c.groups;
        player_.actor.render.model = const_cast<uint8_t *>(c.model);
        const SVector at = actionfx::JointPoint(&player_.actor, c.joint);
        EXPECT_EQ(at.vx, c.x) << c.name;
        EXPECT_EQ(at.vy, c.y) << c.name;
    }
}

TEST_F(ActionFx, EveryProgramDrawsIntoTheEffectTable)
{
    // Type 114 is left out: its one task is the watcher, which ends in its first update when no
    // cross flash runs.
    for (int type = 108; type <= 113; ++type) {
        SCOPED_TRACE(type);
        EffectsTest::TearDown();
        SetUp();
        Start(type, type < 110 ? &player_.actor : &enemy_.actor);
        bool drew = false;
        for (int frame = 0; frame < 40; ++frame) {
            Frame();
            // Frame clears the table before each update, so entries found here belong to this
            // frame. One frame with entries is enough, since some programs wait before they spawn.
            drew = drew || !DumpOrderingTable(g_ActiveDrawSlot).empty();
        }
        EXPECT_TRUE(drew);
    }
}

} // namespace
} // namespace fxtest

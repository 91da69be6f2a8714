// The room task programs run through the effect runner on a live monster
// with joints and a battle record, a square floor polygon and the player
// placed where the program strikes: the hold handshake of each program,
// and the edges of single programs.
#include "fx_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_record.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_grab_programs.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/runtime/loading/scene_load.h"
#include "game/sound/orvo_queue.h"
#include "lumo/kernel.h"
#include "lumo/libgte.h"
#include "support/task_program_statics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <vector>

namespace
{

using fxtest::FakeActor;

// Turns whole units into 16.16 fixed point. The shift is done unsigned so that negative values are
// well defined: U(-1) is 0xFFFF0000, read back as -65536. Units have to fit 16 signed bits.
constexpr int32_t U(int32_t units)
{
    return int32_t(uint32_t(units) << 16);
}

constexpr uint32_t kPlayerHit = 0x4000;
constexpr int kType = 160; // any program type; the tests install into it

using Configure = std::array<intptr_t, 4>;

// Saves the globals a program reads, points them at members of the fixture and puts them back
// afterwards. A test calls Start once per program, then Frame in a loop, and looks at the owner,
// the player and the task states between frames.
class TaskPrograms : public fxtest::EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        floor_y_ = g_RoomFloorY;
        poly_ = g_FloorPolygonVertices;
        poly_count_ = g_FloorPolygonVertexCount;
        saved_program_ = g_FieldFxTaskPrograms[kType - PM_TASK_CLASS];
        g_RoomFloorY = 0;
        // Four corners as x, z pairs. The global keeps a raw pointer into this vector, so tests
        // that want another floor assign eight new values, which fit the storage already there. A
        // longer list could move the storage and leave the pointer dangling.
        floor_ = {U(-5000), U(-5000), U(5000), U(-5000), U(5000), U(5000), U(-5000), U(5000)};
        g_FloorPolygonVertices = floor_.data();
        g_FloorPolygonVertexCount = 4;
        fxtest::MakePlayer(&player_, 30);
        fxtest::MakeEnemy(&owner_, 10, 1);
        owner_.actor.render.model = model_;
        // A fixed seed makes random spreads and headings repeat from run to run.
        Lumo_Srand(11);
    }
    void TearDown() override
    {
        // The instances are stopped first, while the floor and the program they use are still in
        // place. The floor pointer must then leave floor_, which goes away with the fixture.
        Pm_StopAllBoth();
        g_RoomFloorY = floor_y_;
        g_FloorPolygonVertices = poly_;
        g_FloorPolygonVertexCount = poly_count_;
        g_FieldFxTaskPrograms[kType - PM_TASK_CLASS] = saved_program_;
        roomtest::ResetTaskProgramStatics();
        EffectsTest::TearDown();
    }
    // Installs the program under kType, creates an instance owned by the monster and sends each
    // configure row as command 0: the first number is the sub-command, the other three its
    // arguments. All of it arrives before the first frame runs. An empty list sends nothing.
    int Start(const FieldFxTaskProgram *program, const std::vector<Configure> &configure = {})
    {
        Install(kType, program);
        const int s = Create(kType, &owner_.actor);
        EXPECT_GE(s, 0);
        for (const Configure &c : configure)
            Pm_SendCmd(s, 0, int(c[0]), c[1], c[2], c[3]);
        return s;
    }
    // Rewinding the packet offset before each frame keeps loops of hundreds of frames from filling
    // the packet buffer, and clearing the capture leaves just this frame's output to look at.
    void Frame()
    {
        fxtest::g_Frame.Clear();
        g_DrawPacketOffset = 0;
        RunFrames(1);
    }
    // Created or running.
    static bool Live(int s) { return Pm_Slot(s)->state == 1 || Pm_Slot(s)->state == PM_RUNNING; }
    // The hold count packed into the enemy's flags. The runner takes it down by one a frame, a
    // strike may land when it is 1, and a strike writes a larger count to space out the next one.
    uint32_t Hold() const { return (owner_.enemy.flags & ENEMY_HOLD_MASK) >> ENEMY_HOLD_SHIFT; }
    bool PlayerStruck() const { return (player_.player.status & kPlayerHit) != 0; }
    // Moves the actor's position but not its joints, so a test of something aimed at a joint sets
    // that joint as well.
    void PlacePlayer(int x, int z) { player_.actor.position = Vector{U(x), 0, U(z), 0}; }
    // Frames until the owner's hold count first rises above 1, or -1.
    int FramesToHit(int limit)
    {
        // The count rests at 1 until a strike raises it, so the first value above 1 marks the
        // frame of the strike. Frames are numbered from 1.
        for (int n = 1; n <= limit; ++n) {
            Frame();
            if (Hold() > 1) return n;
        }
        return -1;
    }

    FakeActor player_, owner_;
    uint8_t model_[4] = {0, 0, 32, 0};
    std::vector<int32_t> floor_;
    int32_t floor_y_ = 0;
    const int32_t *poly_ = nullptr;
    int32_t poly_count_ = 0;
    const void *saved_program_ = nullptr;
};

struct HitCase {
    const char *name;
    const FieldFxTaskProgram *program;
    std::vector<Configure> configure;
    int player_x, player_z;
    // The count expected right after the strike. With 33, the next strike can land 32 frames later
    // at the earliest.
    int hold;
};

// Each program's strike with the player where it lands, at a speed of 0
// where the program has one, so that the strike point stays put.
std::vector<HitCase> HitCases(void)
{
    return {
        {"timed rings", &g_RoomTimedSpawnProgram, {}, 3000, 3000, 33},
        {"spark ring", &g_RoomSparkRingProgram, {}, 0, 0, 33},
        {"burst spark", &g_RoomBurstSparkProgram, {{0, 0, 0, 0}}, 0, 50, 25},
        {"sound burst", &g_RoomSoundBurstProgram, {{0, 0, 0, 0}}, 0, -60, 33},
        {"orbit flares", &g_RoomOrbitFlareEffects, {{0, 0, 0, 1}}, 0, -60, 17},
        {"dropped flare", &g_RoomDroppedFlareProgram, {{0, 0, 16384, 0}}, 0, -16, 17},
        {"burst orb", &g_RoomBurstOrbProgram, {{0, 0, 0, 0}}, 0, -100, 25},
        {"beam spark", &g_RoomBeamSparkProgram, {{0, 2, 0, 0}, {1, 2, 40, 0}}, 0, 0, 25},
        {"line burst", &g_RoomLineBurstProgram, {{0, 2, 0, 0}, {1, 2, 40, 0}}, 100, 0, 25},
        {"homing flash", &g_RoomHomingFlashProgram, {{0, 40, 4096, 0}}, 0, 0, 17},
        {"seeking trail", &g_RoomSeekingTrailProgram, {}, 0, -1500, 63},
        {"scatter trail", &g_RoomScatterTrailProgram, {}, 0, -1500, 63},
        {"rising spray", &g_RoomRisingSprayProgram, {{0, 0, 1, 0}}, 0, -150, 25},
    };
}

TEST_F(TaskPrograms, EachStrikeWritesItsHoldCountAndNoneLandsUntilItHasCountedDown)
{
    for (const HitCase &c : HitCases()) {
        SCOPED_TRACE(c.name);
        // The owner is set up afresh for every case so that no hold count or touch flag carries
        // over from the last one. Its model pointer has to be set again afterwards.
        fxtest::MakeEnemy(&owner_, 10, 1);
        owner_.actor.render.model = model_;
        player_.player.status = 0;
        PlacePlayer(c.player_x, c.player_z);
        const int s = Start(c.program, c.configure);
        ASSERT_GT(FramesToHit(200), 0);
        EXPECT_EQ(Hold(), uint32_t(c.hold));
        EXPECT_TRUE(PlayerStruck());
        EXPECT_NE(owner_.enemy.flags & ENEMY_TOUCHED_PLAYER, 0u);
        // The hit flag stays set until someone clears it, so it is cleared here for the loop below
        // to see a second strike.
        player_.player.status = 0;
        // From a count of 33 these are 31 frames, which take it down to 2. In the frame after that
        // it would reach 1 and a strike would be allowed again, so the loop stops short of it.
        for (int k = 1; k <= c.hold - 2; ++k) {
            Frame();
            ASSERT_FALSE(PlayerStruck()) << "frame " << k << " after the strike";
        }
        // A trail that ends meanwhile releases the hold instead.
        if (Pm_Slot(s)->state == PM_RUNNING) {
            EXPECT_EQ(Hold(), 2u);
        }
        // The frames after the stop give the instance time to wind down before the statics it uses
        // are reset and the next case takes over its type.
        Pm_StopAllBoth();
        RunFrames(2);
        roomtest::ResetTaskProgramStatics();
    }
}

TEST_F(TaskPrograms, NoStrikeLandsWithoutTheHoldOrWithACountOtherThanOne)
{
    for (const HitCase &c : HitCases()) {
        // A strike needs both the context's hold and a count of 1. Each pass takes away one of the
        // two and leaves the other as the runner keeps it.
        for (bool release : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (release ? " not held" : " count 3"));
            fxtest::MakeEnemy(&owner_, 10, 1);
            owner_.actor.render.model = model_;
            player_.player.status = 0;
            PlacePlayer(c.player_x, c.player_z);
            const int s = Start(c.program, c.configure);
            // The change is made after each frame and acts on the next, so the first frame runs
            // with the hold intact and must show no strike either. A program that ends early
            // leaves the loop through PM_FREE.
            for (int n = 0; n < 120 && Pm_Slot(s)->state != PM_FREE; ++n) {
                Frame();
                FieldFxTaskContext *ctx = FieldFx_TaskContextOf(Pm_Slot(s));
                // The runner counts 3 down to 2 before the tasks run.
                if (release)
                    ctx->held = 0;
                else
                    owner_.enemy.flags =
                        (owner_.enemy.flags & ~ENEMY_HOLD_MASK) | (3u << ENEMY_HOLD_SHIFT);
                ASSERT_FALSE(PlayerStruck()) << "frame " << n;
            }
            Pm_StopAllBoth();
            RunFrames(2);
            roomtest::ResetTaskProgramStatics();
        }
    }
}

// --- the homing bomb ---

// A stand-in for the ground eruption that keeps the variables it is sent.
struct Eruption {
    static inline int created = 0;
    static inline intptr_t vars[8] = {};
    static void Create(PmInstance *) { ++created; }
    static int Command(PmInstance *, int command, int sub, intptr_t a, intptr_t, intptr_t)
    {
        // Keeps the first argument of command 0 under its sub-command, so vars[4] is what was sent
        // as variable 4. Other commands and sub-commands outside 0 to 7 are ignored.
        if (command == 0 && sub >= 0 && sub < 8) vars[sub] = a;
        return 0;
    }
    static void Reset()
    {
        created = 0;
        for (intptr_t &v : vars)
            v = 0;
    }
};

class HomingBomb : public TaskPrograms
{
  protected:
    void SetUp() override
    {
        TaskPrograms::SetUp();
        saved_class_ = g_PmCmdHandlerArray[kEruption];
        // The lambda captures nothing, which lets it convert to the plain function pointer that
        // the class wants.
        eruption_.create = [](PmInstance *p) -> int {
            Eruption::Create(p);
            return 0;
        };
        eruption_.command = Eruption::Command;
        Eruption::Reset();
        // The owner is throwing, past the release frame.
        owner_.actor.action = 9;
        owner_.actor.frame = 2 << 16;
        owner_.actor.frame_step = 1 << 16;
        owner_.actor.last_frame = 40;
        PlacePlayer(0, 3000);
    }
    void TearDown() override
    {
        g_PmCmdHandlerArray[kEruption] = saved_class_;
        Eruption::Reset();
        TaskPrograms::TearDown();
    }
    // Speed 1 unit a frame slowing by a quarter, no bouncing, blast 300
    // every 12 frames.
    int Throw(bool eruption_installed)
    {
        // A null entry is how a class that is not loaded looks to the program, which has to check
        // for it before creating an eruption.
        g_PmCmdHandlerArray[kEruption] = eruption_installed ? &eruption_ : nullptr;
        return Start(&g_RoomHomingProgram,
                     {{0, 0x10000, 0x4000, 0}, {1, 0, 0, 0}, {2, 300, 12, 0}});
    }
    static constexpr int kEruption = 37;
    PmClass eruption_{};
    const PmClass *saved_class_ = nullptr;
};

TEST_F(HomingBomb, GoingOffCreatesTheEruptionWithThePlaceRadiusAndInterval)
{
    Throw(true);
    // The speed of 1 loses a quarter each frame and is used up after four steps, so 20 frames
    // leave ample time for the release and the roll.
    for (int n = 0; n < 20 && Eruption::created == 0; ++n)
        Frame();
    ASSERT_EQ(Eruption::created, 1);
    // Joint 9's hand point (-16, 0, -64), rolled along -z at 1, 0.75,
    // 0.5 and 0.25 units a frame before the speed runs out.
    EXPECT_EQ(Eruption::vars[1], -16);
    EXPECT_EQ(Eruption::vars[2], 0) << "the bomb's height + 32: it rolled 32 above the floor";
    // The four steps add up to 2.5, which takes the bomb from -64 to about -66.5. The range leaves
    // a little room on either side.
    EXPECT_LE(Eruption::vars[3], -64);
    EXPECT_GE(Eruption::vars[3], -68);
    EXPECT_EQ(Eruption::vars[4], 300);
    EXPECT_EQ(Eruption::vars[5], 12);
}

TEST_F(HomingBomb, WithoutTheEruptionClassNothingIsSentAndTheBombStillEnds)
{
    const int s = Throw(false);
    for (int n = 0; n < 20; ++n)
        Frame();
    EXPECT_EQ(Eruption::created, 0);
    for (intptr_t v : Eruption::vars)
        EXPECT_EQ(v, 0);
    // The bomb has gone off; the throw waits for its animation to play out.
    EXPECT_EQ(FieldFx_TaskContextOf(Pm_Slot(s))->live, 1);
    // Moves the animation close to last_frame, which is 40. The frames run above did not finish
    // it, so the throw task was still waiting.
    owner_.actor.frame = 39 << 16;
    for (int n = 0; n < 40 && Live(s); ++n)
        Frame();
    EXPECT_FALSE(Live(s)) << "the follow-through ends 24 frames after the blast";
}

TEST_F(HomingBomb, AnOwnerLostBeforeTheReleaseOrWithoutARecordEndsBothTasks)
{
    const struct {
        const char *name;
        bool record;
    } cases[] = {{"dead before the release", true}, {"no battle record", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.record) {
            fxtest::MakeEnemy(&owner_, 0, 1); // dead
        } else {
            // Sets up an actor without an enemy record, so the program finds no health or hold to
            // read.
            fxtest::MakeBare(&owner_);
        }
        owner_.actor.render.model = model_;
        owner_.actor.action = 8; // carrying: the bomb is still in the hand
        // The eruption class is installed here, so a creation count of 0 means that the bomb did
        // not explode, not that the class was absent.
        const int s = Throw(true);
        int n = 0;
        // The context's live count covers both tasks, the throw and the bomb. It has to reach 0
        // within two frames.
        while (n < 10 && FieldFx_TaskContextOf(Pm_Slot(s))->live != 0) {
            Frame();
            ++n;
        }
        EXPECT_LE(n, 2);
        // Further frames after both tasks have ended would show an explosion that was merely
        // delayed.
        for (int k = 0; k < 10; ++k)
            Frame();
        EXPECT_EQ(Eruption::created, 0) << "the bomb never flew";
        Pm_StopAllBoth();
        RunFrames(2);
        Eruption::Reset();
    }
}

// --- the beam spark ---

struct BeamView {
    // Laid over the raw bytes of the task's state, so the order and width of the fields have to
    // match the program's own. Nothing checks this at compile time, and a change to the program's
    // state has to be repeated here. The same goes for the other views in these tests.
    SVector start, tip, target;
    int16_t phase, counter, line, scale, intensity, cooldown;
};

TEST_F(TaskPrograms, ABeamOfPulseLengthZeroShowsFullIntensityOnceAndFades)
{
    PlacePlayer(0, 0);
    const int s = Start(&g_RoomBeamSparkProgram, {{0, 1, 0, 0}, {1, 1, 0, 0}});
    const BeamView *b = nullptr;
    std::vector<int> phases, intensities, lines;
    for (int n = 0; n < 120 && Live(s); ++n) {
        Frame();
        FieldFxTaskContext *ctx = FieldFx_TaskContextOf(Pm_Slot(s));
        // Frames with no live task are left out, so the vectors are indexed by update and not by
        // frame: element 5 is what the sixth update left.
        if (ctx->live == 0) continue;
        b = static_cast<const BeamView *>(ctx->slots[0].state);
        phases.push_back(b->phase);
        intensities.push_back(b->intensity);
        lines.push_back(b->line);
    }
    // Reach 6, rise 6, one pulse update, then 32 of fade.
    ASSERT_GE(phases.size(), 13u);
    // Six updates of reaching leave phase 1 in element 5, and six more of rising leave phase 2 in
    // element 11. The one pulse update then moves on to phase 3.
    EXPECT_EQ(phases[5], 1);
    EXPECT_EQ(phases[11], 2);
    EXPECT_EQ(intensities[11], 128) << "sin(0) with a pulse length of 0";
    EXPECT_EQ(phases[12], 3) << "the first pulse update starts the fade";
    for (size_t i = 11; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], 0) << "no line after the rise, update " << i;
    EXPECT_TRUE(PlayerStruck()) << "strike interval 0 strikes at once";
}

// --- the ground sweep ---

TEST_F(TaskPrograms, AGroundSweepLivesItsScheduleAndSweepsStartOnAlternateSides)
{
    // Without a room pack (no sound to stop).
    uint8_t *const pack = g_GameState.work_areas.room_pack;
    // With no pack loaded the program has no sound to start, so its handle keeps the value that
    // means none.
    g_GameState.work_areas.room_pack = nullptr;
    for (int sweep = 0; sweep < 2; ++sweep) {
        SCOPED_TRACE(sweep);
        fxtest::MakeEnemy(&owner_, 10, 1);
        owner_.actor.render.model = model_;
        // The side switches between 0 and 2 with each sweep. It begins at 0 because the statics
        // are reset after every test, and two sweeps bring it back to 0, as the last check
        // expects.
        EXPECT_EQ(g_RoomGrabSweepSide, sweep == 0 ? 0 : 2);
        const int s = Start(&g_RoomGroundSweepProgram, {{0, 40, 0, 0}});
        int ran = 0;
        for (int n = 0; n < 300 && Live(s); ++n) {
            // Taken before the frame so that the frame in which the last task ends still counts.
            // Together with the check after the frame, ran holds every frame in which a task was
            // live at either end.
            const bool before = FieldFx_TaskContextOf(Pm_Slot(s))->live != 0;
            Frame();
            const FieldFxTaskContext *ctx = FieldFx_TaskContextOf(Pm_Slot(s));
            ran += before || ctx->live != 0;
            if (ctx->live != 0) {
                // No room pack: the sound handle (the state's last word)
                // stays -1: a stop of 0 could end another effect's sound.
                const auto *words = static_cast<const int16_t *>(ctx->slots[0].state);
                EXPECT_EQ(words[83], -1);
            }
        }
        EXPECT_EQ(ran, 133);
        Pm_StopAllBoth();
        RunFrames(2);
    }
    g_GameState.work_areas.room_pack = pack;
    EXPECT_EQ(g_RoomGrabSweepSide, 0);
}

// --- divisors a room script sets to 0 ---

TEST_F(TaskPrograms, ZeroSpreadsAndSizesPlayOutWithoutADivisionByZero)
{
    // The third number of each row is the spread or size that the program divides by or takes a
    // random remainder of. The last row makes it negative.
    const struct {
        const char *name;
        const FieldFxTaskProgram *program;
        std::vector<Configure> configure;
    } cases[] = {
        {"joint spray, spread 0", &g_RoomJointSprayProgram, {{0, 20, 0, 0}}},
        {"dropped flare, size 0", &g_RoomDroppedFlareProgram, {{0, 30, 0, 0}}},
        {"rising spray, spread 0", &g_RoomRisingSprayProgram, {{0, 20, 0, 0}}},
        {"rising spray, spread -5", &g_RoomRisingSprayProgram, {{0, 20, -5, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fxtest::MakeEnemy(&owner_, 10, 1);
        owner_.actor.render.model = model_;
        const int s = Start(c.program, c.configure);
        int n = 0;
        // Reaching the end is the test: the program has to finish on its own, and the bound turns
        // one that hangs into a failure.
        while (n < 400 && Live(s)) {
            Frame();
            ++n;
        }
        EXPECT_LT(n, 400) << "played out";
        Pm_StopAllBoth();
        RunFrames(2);
    }
}

// --- what single programs leave in their states and pools ---

FieldFxTaskContext *ContextOf(int s)
{
    return FieldFx_TaskContextOf(Pm_Slot(s));
}

// The first live task running handler `handler`, or null.
const FieldFxTaskSlot *TaskOf(int s, int handler)
{
    // The number is the handler's index within the program. The pointer leads into the instance's
    // context, so it is looked up again each frame.
    for (const FieldFxTaskSlot &t : ContextOf(s)->slots)
        if (t.handler == handler) return &t;
    return nullptr;
}

// Every record header of a task's pool, free or live.
std::vector<FieldFxPoolRecord *> HeadersOf(const FieldFxTaskSlot *task)
{
    std::vector<FieldFxPoolRecord *> out;
    // A missing task or pool gives an empty list, so callers can pass on the result of TaskOf
    // without checking it.
    if (!task || !task->pool) return out;
    // The records follow the pool's own header directly, one every stride bytes. Each begins with
    // a FieldFxPoolRecord, and the program's data starts right after that, which is why the typed
    // readers use the header plus one.
    auto *records = reinterpret_cast<uint8_t *>(task->pool) + sizeof(FieldFxCallbackList);
    for (int i = 0; i < task->pool->count; ++i)
        out.push_back(reinterpret_cast<FieldFxPoolRecord *>(records + i * task->pool->stride));
    return out;
}

// The live records of a task's pool, read as T.
template <typename T> std::vector<T *> PoolOf(const FieldFxTaskSlot *task)
{
    // The pointers lead into the pool itself, so they describe the current frame and may be reused
    // or freed by the next one.
    std::vector<T *> out;
    for (FieldFxPoolRecord *h : HeadersOf(task))
        if (h->live) out.push_back(reinterpret_cast<T *>(h + 1));
    return out;
}

// The records a pool has taken anew since the last call: a slot that was
// free, or whose age went back.
class SpawnCounter
{
  public:
    // Call it once a frame, with one counter per pool. A slot whose age goes from 7 to 8 is the
    // same record, while one that goes from 7 to 0 was freed and taken again between the calls. A
    // free slot is remembered as -1, and when the task is gone the list shrinks to nothing and
    // starts over.
    template <typename T> std::vector<T *> Fresh(const FieldFxTaskSlot *task)
    {
        std::vector<T *> out;
        const std::vector<FieldFxPoolRecord *> headers = HeadersOf(task);
        ages_.resize(headers.size(), -1);
        for (size_t i = 0; i < headers.size(); ++i) {
            const int was = ages_[i];
            ages_[i] = headers[i]->live ? headers[i]->age : -1;
            if (headers[i]->live && (was < 0 || headers[i]->age < was))
                out.push_back(reinterpret_cast<T *>(headers[i] + 1));
        }
        return out;
    }

  private:
    std::vector<int> ages_;
};

// Puts a global back as the test found it.
template <typename T> class Keep
{
  public:
    // The value is written back by the destructor, so it returns even when a failed ASSERT leaves
    // the test early. Copying is ruled out because a copy would write the value back a second
    // time, at its own end.
    explicit Keep(T &v) : v_(v), was_(v) {}
    ~Keep() { v_ = was_; }
    Keep(const Keep &) = delete;
    Keep &operator=(const Keep &) = delete;

  private:
    T &v_;
    T was_;
};

// Turns a joint about the vertical axis (12-bit angle), keeping its place.
void TurnJoint(FakeActor &a, int joint, int yaw)
{
    const SVector angles = {0, int16_t(yaw), 0, 0};
    Matrix m{};
    RotMatrixYXZ(&angles, &m);
    std::memcpy(a.joints[joint].m, m.m, sizeof m.m);
}

// Read through the game's own look-angle function, so that it follows the same convention as the
// headings from Bearing and the two can be compared directly. The yaw handed to TurnJoint need not
// be the same number.
int LookYawOf(const FakeActor &a)
{
    int16_t out[3];
    FieldFx_GetTransformLookAngles(&a.actor, 0, out);
    return out[1];
}

// Signed difference of two 12-bit angles, -2048..2047.
int AngleBetween(int a, int b)
{
    // The mask wraps the difference into one turn and the offset centres it on 0. For 10 and 4090
    // it gives (-4080 + 2048) & 0xFFF = 2064, less 2048 = 16, the short way across zero.
    return ((a - b + 2048) & 0xFFF) - 2048;
}

// The heading and the ground distance from `from` to `to`.
void Bearing(const int16_t from[3], const int16_t to[3], int *yaw, double *distance)
{
    // The heading comes from the full look angles, but the distance leaves out the height, so a
    // point on the floor and a joint above it can be compared.
    int16_t angles[3];
    FieldFx_CalculateLookAngles(from, to, angles);
    *yaw = angles[1];
    *distance = std::hypot(double(to[0] - from[0]), double(to[2] - from[2]));
}

// --- the spark barrages ---

struct BarrageSpark {
    int16_t x, y, z, vx, vy, vz, kind, timer, sub;
};

TEST_F(TaskPrograms, RisingSparksStartSixFramesApartFrom29FramesAfterTheSprayAndFallNearThePlayer)
{
    // The sparks come down around the player's root joint.
    PlacePlayer(2000, -1000);
    // The root joint is set by hand because PlacePlayer does not move it.
    player_.joints[0].t[0] = 2000, player_.joints[0].t[2] = -1000;
    const int s = Start(&g_RoomSparkBarrageProgram124);
    int spray = -1, left = 6, rising = 0, falling = 0;
    std::vector<int> rises;
    for (int n = 1; n <= 200 && Live(s); ++n) {
        Frame();
        if (spray < 0 && !PoolOf<BarrageSpark>(TaskOf(s, 1)).empty()) spray = n;
        if (const FieldFxTaskSlot *t = TaskOf(s, 0)) {
            // The first word of the rising task counts the sparks still to start. Each step down
            // is noted with its distance from the first frame of the spray, and two steps in one
            // frame would give two entries.
            const int now = *static_cast<const int16_t *>(t->state);
            for (; left > now; --left)
                rises.push_back(n - spray);
        }
        for (const BarrageSpark *p : PoolOf<BarrageSpark>(TaskOf(s, 0))) {
            if (p->kind != 0) continue;
            if (p->sub == 0) {
                ++rising;
                // Height is negative upwards, so a timer of 3 puts the spark at -330.
                ASSERT_EQ(p->y, -110 * p->timer) << "rises 110 a frame from joint 6";
            } else {
                ++falling;
                // The fall starts 16 steps up, at -1760, and a timer of 16 brings the spark to 0,
                // the floor.
                ASSERT_EQ(p->y, -1760 + 110 * p->timer) << "falls 110 a frame from 16 up";
                ASSERT_LE(std::abs(p->x - 2000), 600);
                ASSERT_LE(std::abs(p->z + 1000), 600);
            }
        }
    }
    EXPECT_EQ(rises, (std::vector<int>{29, 35, 41, 47, 53, 59}));
    EXPECT_GT(rising, 0);
    EXPECT_GT(falling, 0);
}

struct CometView {
    int16_t x, y, z, tx, ty, tz, c1[3], c2[3], kind, timer;
};

TEST_F(TaskPrograms, TheSixStrikesLandAheadOfTheOwnerWithinAQuarterOfItsYawAtFloorHeight)
{
    // The floor is put at a height that differs from the owner's joint, so a strike placed at the
    // joint's height would be noticed.
    g_RoomFloorY = 40;
    owner_.joints[0].t[0] = 300, owner_.joints[0].t[1] = -200, owner_.joints[0].t[2] = 100;
    TurnJoint(owner_, 0, 700);
    const int yaw = LookYawOf(owner_);
    // The player stands well away, so that no strike reaches it.
    PlacePlayer(-4000, -4000);
    const int s = Start(&g_RoomSparkBarrageProgram125);
    // Each arc keeps its strike point as its target (the pool of 22 can be
    // too full for a strike's ground flash, never for its arc).
    std::set<std::array<int16_t, 3>> strikes;
    // An arc is seen in several frames with the same target, and the set folds these into one
    // entry. Six strikes have to leave six different points.
    for (int n = 0; n < 150 && Live(s); ++n) {
        Frame();
        for (const CometView *p : PoolOf<CometView>(TaskOf(s, 1)))
            if (p->kind == 0) strikes.insert({p->tx, p->ty, p->tz});
    }
    ASSERT_EQ(strikes.size(), 6u);
    const int16_t anchor[3] = {300, -200, 100};
    for (const auto &f : strikes) {
        SCOPED_TRACE(testing::Message() << f[0] << "," << f[1] << "," << f[2]);
        EXPECT_EQ(f[1], 40) << "on the floor";
        int heading;
        double distance;
        Bearing(anchor, f.data(), &heading, &distance);
        EXPECT_GE(distance, 1499.0);
        EXPECT_LE(distance, 2900.0);
        // A quarter of the yaw is taken as 256 steps of a 4096-step turn, or 22.5 degrees, to
        // either side. The 2 on top allows for rounding.
        EXPECT_LE(std::abs(AngleBetween(heading, yaw)), 258);
    }
}

// --- the homing bomb in flight ---

// The bomb's state as the throw task shares it.
struct BombView {
    // Positions and speed are 16.16, so 0x100000 is 16 units a frame and a shift by 16 gives whole
    // units. The program's shared block has to keep this layout for the view to hold.
    int32_t x, y, z, floor, speed, radius, interval, decel, vertical, gravity, sound;
    uint16_t heading;
    int16_t phase;
    uint16_t detonation;
    int16_t joint;
    uint16_t armed;
    int16_t rebound, factor;
    uint8_t owner_lost, trigger_taken;
};

TEST_F(HomingBomb, AtAWallTheBombTurnsAsOffAMirrorAndLosesSpeedByItsFactor)
{
    // A wall 300 units behind the owner (its corners wound the way the
    // floor walker's edge test reads room floors); the bomb rolls along -z
    // at 16 units a frame without slowing.
    floor_ = {U(-5000), U(-300), U(-5000), U(5000), U(5000), U(5000), U(5000), U(-300)};
    // The factor counts sixteenths of the speed kept at a bounce: 12 turns 16 units a frame into
    // 12. A factor of 0 selects the default, which keeps half and leaves 8.
    const struct {
        const char *name;
        int factor;
        int32_t after;
    } cases[] = {{"the default factor halves", 0, 0x80000}, {"factor 12", 12, 0xC0000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        g_PmCmdHandlerArray[kEruption] = &eruption_;
        const int s = Start(&g_RoomHomingProgram,
                            {{0, 0x100000, 0, c.factor}, {1, 0, 0, 0}, {2, 300, 12, 0}});
        int bounced = -1;
        int32_t last_z = 0;
        for (int n = 1; n <= 40 && Live(s); ++n) {
            Frame();
            const auto *b = static_cast<const BombView *>(ContextOf(s)->shared);
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(b->detonation, 0);
            ASSERT_EQ(b->phase, 1);
            // The heading is 0 along the throw, so the first other value marks the bounce. A wall
            // square to the path turns it by 2048, half of a 4096-step turn.
            if (bounced < 0 && b->heading != 0) {
                bounced = n;
                EXPECT_EQ(b->heading, 2048) << "straight back off a wall across the path";
                EXPECT_EQ(b->speed, c.after);
                EXPECT_GE(b->z >> 16, -300) << "the move stays on the floor";
            } else if (bounced > 0) {
                EXPECT_EQ(b->speed, c.after);
                EXPECT_GT(b->z, last_z) << "rolling away from the wall, frame " << n;
            } else {
                EXPECT_EQ(b->speed, 0x100000);
            }
            // A mirror across this wall reverses z alone, so x stays at the hand's -16 before and
            // after the bounce.
            EXPECT_EQ(b->x >> 16, -16);
            last_z = b->z;
        }
        // The bomb starts at z -64 and covers 16 units a frame, so the wall at -300 is about 15
        // steps away. A bounce within the first ten frames would be too early.
        EXPECT_GT(bounced, 10);
        Pm_StopAllBoth();
        RunFrames(2);
        Eruption::Reset();
    }
}

TEST_F(HomingBomb, TheBombBouncesUntilALowLandingAndThenRolls32AboveTheFloorSlowingEachFrame)
{
    struct Case {
        const char *name;
        int32_t hand_y, gravity;
        int sparks, landings;
        int32_t roll_y; // whole units
    };
    const Case cases[] = {
        // Without gravity it leaves the hand on the floor and rolls 32 above it.
        {"launched without gravity", -20, 0, 0, 0, -32},
        // Falling from 2000 up, the first landing is hard enough for a spark
        // and the rebound's landing is not: it rolls 32 above the floor.
        {"dropped from high", -2000, 0x20000, 1, 2, -32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        owner_.joints[9].t[1] = c.hand_y;
        g_PmCmdHandlerArray[kEruption] = &eruption_;
        const int s = Start(&g_RoomHomingProgram,
                            {{0, 0x10000, 0x1000, 0}, {1, 0, c.gravity, 0}, {2, 300, 12, 0}});
        int sparks = 0, landings = 0, rolled = 0;
        BombView last{};
        SpawnCounter spawns;
        for (int n = 0; n < 200 && Eruption::created == 0; ++n) {
            Frame();
            const auto *b = static_cast<const BombView *>(ContextOf(s)->shared);
            ASSERT_NE(b, nullptr);
            sparks += int(spawns.Fresh<int16_t>(TaskOf(s, 0)).size());
            // Updates outside the flight are skipped before last is stored. The first flying
            // update therefore finds phase 0 in last and is compared with nothing.
            if (b->phase != 1 || b->detonation != 0) continue;
            // Ground friction applies once gravity has been switched off, which happens in the
            // landing that ends the bouncing. That update both halves the speed and takes off
            // 0x1000: 0x8000 becomes 0x4000 and then 0x3000. A landing that rebounds keeps its
            // gravity and just halves the speed.
            const int32_t slowing = b->gravity == 0 ? 0x1000 : 0;
            // A landing is an update that began in the air, with gravity still on, and ended
            // exactly 32 above the floor.
            if (last.phase == 1 && last.gravity != 0 && b->y == (-32 << 16)) {
                // A landing: the default factor halves the speed.
                ++landings;
                EXPECT_EQ(b->speed, last.speed / 2 - slowing) << "frame " << n;
            } else if (last.phase == 1 && last.gravity != 0) {
                EXPECT_EQ(b->speed, last.speed) << "no slowing in the air, frame " << n;
            } else if (last.phase == 1) {
                ++rolled;
                EXPECT_EQ(b->y, c.roll_y << 16) << "frame " << n;
                EXPECT_EQ(b->speed, last.speed - 0x1000) << "frame " << n;
            }
            last = *b;
        }
        EXPECT_EQ(sparks, c.sparks);
        EXPECT_EQ(landings, c.landings);
        EXPECT_GT(rolled, 0);
        EXPECT_EQ(Eruption::created, 1) << "it goes off when its speed runs out";
        // The eruption is given the bomb's height plus 32, so rolling at -32 puts it on the floor
        // at 0.
        EXPECT_EQ(Eruption::vars[2], c.roll_y + 32);
        Pm_StopAllBoth();
        RunFrames(2);
        Eruption::Reset();
    }
}

// --- the homing flash ---

TEST_F(TaskPrograms, TheThreeFlashesStand300AheadAtFloorHeightTurnedBySpreadAndOnlyTheFirstSounds)
{
    g_RoomFloorY = 50;
    // The first flash's joint 32 lies past the model's last: it reads joint 0.
    const int joints[3] = {0, 22, 27};
    const int32_t places[3][3] = {{100, -300, 50}, {-200, -400, 0}, {250, -350, -100}};
    // Gives the three launch joints places of different height and distance, so that a flash
    // started from the wrong joint or at the joint's height would not fit the checks below.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            owner_.joints[joints[k]].t[i] = places[k][i];
    TurnJoint(owner_, 0, 300);
    TurnJoint(owner_, 22, 300);
    TurnJoint(owner_, 27, 300);
    const int yaw = LookYawOf(owner_);
    const Keep sound(fxtest::g_SoundResult);
    // The handle that the bench's sound call hands out, different from -1 so that a flash with a
    // sound can be told from one without.
    fxtest::g_SoundResult = 0x412;
    PlacePlayer(-4000, -4000);
    const int spread = 512;
    const int s = Start(&g_RoomHomingFlashProgram, {{0, 40, 4096, spread}});
    std::map<const void *, int> order;
    std::vector<std::array<int16_t, 10>> flashes;
    for (int n = 0; n < 40 && flashes.size() < 3; ++n) {
        Frame();
        for (const FieldFxTaskSlot &t : ContextOf(s)->slots)
            if (t.handler == 0 && !order.count(t.state)) {
                // The state's address identifies a flash. Its words are copied in the first frame
                // it is seen, since later updates change them.
                order[t.state] = int(flashes.size());
                std::array<int16_t, 10> words;
                std::memcpy(words.data(), t.state, sizeof words);
                flashes.push_back(words);
            }
    }
    ASSERT_EQ(flashes.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::array<int16_t, 10> &f = flashes[size_t(k)];
        // The start point lies 100 ahead of the joint, and ahead is negative z. The flash is
        // expected another 300 on from there.
        const SVector ahead = {0, 0, -100, 0};
        int16_t base[3];
        FieldFx_TransformMatrixPoint(&owner_.actor, joints[k], &ahead, base);
        EXPECT_EQ(f[1], 50) << "at floor height";
        int heading;
        double distance;
        Bearing(base, f.data(), &heading, &distance);
        EXPECT_NEAR(distance, 300.0, 1.5);
        // With a spread of 512 the three headings are the owner's yaw less 512, the yaw itself and
        // the yaw plus 512.
        EXPECT_LE(std::abs(AngleBetween(heading, yaw + (k - 1) * spread)), 2);
        EXPECT_EQ(f[9], k == 0 ? 0x412 : -1) << "the sound handle";
    }
    int plays = 0;
    for (const fxtest::SoundCall &call : fxtest::SoundCalls())
        plays += call.id == 1421;
    EXPECT_EQ(plays, 1);
    // The total is checked as well as the count for this sound, so a second sound of another kind
    // would also fail.
    EXPECT_EQ(fxtest::SoundCalls().size(), 1u);
}

// --- the beam's model ---

// A model of one flat textured triangle, 100 units across, facing the
// camera: the four face-kind counts, the colour offset and vertex count,
// the face (three vertex offsets and their uv), the vertices (x, y, z and
// colour offset) and their colour words.
std::vector<uint8_t> TriangleModel(void)
{
    // The 64 bytes are the counts in 0 to 15, the face in 16 to 27, three vertices of 8 bytes from
    // 28 and three colours of 4 bytes from 52. Everything not written stays 0, including each
    // vertex's z, which makes the triangle flat.
    std::vector<uint8_t> m(64, 0);
    // Writes 16 bits, low byte first. Negative coordinates come out in two's complement.
    auto put = [&m](size_t at, int v) {
        m[at] = uint8_t(v);
        m[at + 1] = uint8_t(v >> 8);
    };
    put(0, 1);
    put(8, 52);
    put(10, 3);
    const int corners[3][2] = {{-50, -50}, {50, -50}, {-50, 50}};
    for (int k = 0; k < 3; ++k) {
        // Offsets count from the start of the model: the vertices are at 28, 36 and 44, and their
        // colours at 52, 56 and 60. Moving one block means changing the offsets that point to it.
        put(16 + 2 * k, 28 + 8 * k);
        m[22 + 2 * k] = uint8_t(2 * k + 1), m[23 + 2 * k] = uint8_t(2 * k + 2);
        put(28 + 8 * k, corners[k][0]);
        put(30 + 8 * k, corners[k][1]);
        put(34 + 8 * k, 52 + 4 * k);
        m[52 + 4 * k] = m[53 + 4 * k] = m[54 + 4 * k] = 100, m[55 + 4 * k] = 0xEE;
    }
    return m;
}

TEST_F(TaskPrograms, TheBeamDrawsItsModelOnlyOnceItRisesAndNeverOverATargetOffTheFloor)
{
    static std::vector<uint8_t> pack(WORK_ROOM_PACK);
    fxtest::KeyedBlock room;
    room.Add(0xC5485704, TriangleModel());
    const Keep pack_area(g_GameState.work_areas.room_pack);
    const Keep pack_bytes(g_RoomPackBytes);
    g_RoomPackBytes = uint32_t(room.Write(pack.data(), pack.size()));
    ASSERT_GT(g_RoomPackBytes, 0u);
    // Packet codes 24 to 27 are the flat textured triangles. They differ in the two lowest bits,
    // the flags for semi-transparency and raw texture, so any blending the program picks is
    // matched.
    const std::regex triangle(" code 2[4-7] ");
    const struct {
        const char *name;
        int target_x;
        bool drawn;
    } cases[] = {{"target on the floor", 0, true}, {"target off the floor", 6000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        g_GameState.work_areas.room_pack = pack.data();
        fxtest::MakeEnemy(&owner_, 10, 1);
        owner_.actor.render.model = model_;
        PlacePlayer(-4000, -4000);
        const int s = Start(&g_RoomBeamSparkProgram, {{0, 2, c.target_x, 0}, {1, 2, 10, 0}});
        int drawn = 0, first_phase = -1, last_phase = -1;
        for (int n = 0; n < 150 && Live(s); ++n) {
            // Each frame draws what the update before it left.
            const FieldFxTaskSlot *task = TaskOf(s, 0);
            const int phase = task ? static_cast<const BeamView *>(task->state)->phase : -1;
            Frame();
            if (!std::regex_search(fxtest::DumpOrderingTable(g_ActiveDrawSlot), triangle)) {
                // A beam in its pulse has to be drawn in every frame. Since the beam with its
                // target off the floor draws nothing, this also shows that it does not get as far
                // as the pulse.
                EXPECT_NE(phase, 2) << "drawn through the pulse";
                continue;
            }
            ++drawn;
            if (first_phase < 0) first_phase = phase;
            last_phase = phase;
        }
        if (c.drawn) {
            EXPECT_NE(g_RoomBeamSparkAsset, nullptr);
            EXPECT_GT(drawn, 10);
            EXPECT_EQ(first_phase, 1) << "from the rise on";
            EXPECT_EQ(last_phase, 3) << "through the fade";
        } else {
            EXPECT_EQ(drawn, 0);
        }
        Pm_StopAllBoth();
        RunFrames(2);
        roomtest::ResetTaskProgramStatics();
    }
}

// --- the joint spray and the orbit flares ---

TEST_F(TaskPrograms, TheJointSprayReleases23SeekersWithinTheSpreadOrAnyWayWithoutOne)
{
    // A small floor: the fast seekers leave it (and end) within a few
    // frames, so the pool never fills.
    floor_ = {U(-300), U(-300), U(300), U(-300), U(300), U(300), U(-300), U(300)};
    // Out of the seekers' reach, so that none of them ends early by hitting the player.
    PlacePlayer(4000, 4000);
    const int yaw = LookYawOf(owner_);
    const struct {
        const char *name;
        int spread;
    } cases[] = {{"spread 400", 400}, {"spread 0", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int s = Start(&g_RoomJointSprayProgram, {{0, 150, c.spread, 0}});
        // Made anew for each case, because the ages it remembers belong to one pool.
        SpawnCounter spawns;
        std::vector<int> yaws;
        for (int n = 0; n < 150 && Live(s); ++n) {
            Frame();
            // A seeker, kind 0, keeps its heading in vy. It is compared with the owner's yaw when
            // the record is first seen.
            for (const roomtask::Particle *p : spawns.Fresh<roomtask::Particle>(TaskOf(s, 0)))
                if (p->kind == 0) yaws.push_back(AngleBetween(p->vy, yaw));
        }
        EXPECT_EQ(yaws.size(), 23u) << "odd ages 1 to 45";
        const std::set<int> distinct(yaws.begin(), yaws.end());
        // Of 23 random headings more than 15 have to differ, which rules out one fixed direction
        // or a short repeating pattern.
        EXPECT_GT(distinct.size(), 15u);
        if (c.spread > 0) {
            // A spread of 400 is the full width of the fan, so it reaches 200 to either side, with
            // the upper end left out.
            for (int y : yaws)
                EXPECT_TRUE(y >= -200 && y < 200) << y;
        } else {
            EXPECT_GT(*distinct.rbegin() - *distinct.begin(), 2048) << "any direction";
        }
        Pm_StopAllBoth();
        RunFrames(2);
    }
}

struct FlareView {
    int16_t x, y, z, spare, phase, counter, sound, heading, scale, intensity;
};

TEST_F(TaskPrograms, TheOrbitFlaresFlyAlongTheFanAboutTheFacingAtTheEndOfTheGathering)
{
    g_PlayerEntity = nullptr; // nothing in their way
    const Keep sound(fxtest::g_SoundResult);
    fxtest::g_SoundResult = 0x433;
    TurnJoint(owner_, 0, 200);
    const int fan = 600, speed = 400;
    const int s = Start(&g_RoomOrbitFlareEffects, {{0, speed, fan, 1}});
    std::map<const void *, int> order;
    std::map<int, FlareView> last;
    std::map<int, int> heading;
    int facing = 0;
    for (int n = 1; n <= 120 && Live(s); ++n) {
        // The owner turns while the flares gather; the fan follows the
        // facing it has when the gathering ends.
        if (n == 30) TurnJoint(owner_, 0, 1500), facing = 1024 - LookYawOf(owner_);
        Frame();
        for (const FieldFxTaskSlot &t : ContextOf(s)->slots) {
            if (t.handler != 0) continue;
            // Numbers the flares in the order in which their states first appear. For a state
            // already known, emplace changes nothing and gives back its old number.
            const int k = order.emplace(t.state, int(order.size())).first->second;
            const FlareView now = *static_cast<const FlareView *>(t.state);
            const auto was = last.find(k);
            // The heading is measured once per flare, between two updates that are both in the
            // flying phase. The step out of the gathering is left out, as it need not be a full
            // step of straight flight.
            if (now.phase == 1 && was != last.end() && was->second.phase == 1 &&
                !heading.count(k)) {
                const int dx = now.x - was->second.x, dz = now.z - was->second.z;
                EXPECT_NEAR(std::hypot(double(dx), double(dz)), speed, 2.0);
                heading[k] = ratan2(dz, dx);
            }
            last[k] = now;
        }
    }
    ASSERT_EQ(order.size(), 3u);
    ASSERT_EQ(heading.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Positions are whole units, and at 400 units a step one unit of rounding shifts the angle
        // by about 1.6 of the 4096 steps. The tolerance of 6 covers several of these.
        EXPECT_LE(std::abs(AngleBetween(heading[k], facing + (k - 1) * fan)), 6);
        EXPECT_EQ(last[k].sound, k == 0 ? 0x433 : -1);
    }
    int plays = 0;
    for (const fxtest::SoundCall &call : fxtest::SoundCalls())
        plays += call.id == 1381;
    EXPECT_EQ(plays, 1);
}

// --- the scatter trail ---

TEST_F(TaskPrograms, TheScatterProgramsSecondTrailLaunchesOnTheSecondHistoryRow)
{
    // Both trails launch from joint 5's point 250 ahead: (300, -100, -50).
    owner_.joints[5].t[0] = 300, owner_.joints[5].t[1] = -100, owner_.joints[5].t[2] = 200;
    PlacePlayer(-4000, 4000);
    const int s = Start(&g_RoomScatterTrailProgram);
    // A history row holds 25 positions. It counts as filled when every one is the launch point,
    // and a single entry that has moved on makes it false.
    auto filled = [](const SVector *row) {
        for (int i = 0; i < 25; ++i)
            if (row[i].vx != 300 || row[i].vy != -100 || row[i].vz != -50) return false;
        return true;
    };
    auto empty = [](const SVector *row) {
        for (int i = 0; i < 25; ++i)
            if (row[i].vx != 0 || row[i].vy != 0 || row[i].vz != 0) return false;
        return true;
    };
    int first = -1, second = -1;
    // The loop ends with the second launch, before its row can change.
    for (int n = 1; n <= 120 && Live(s) && second < 0; ++n) {
        Frame();
        if (first < 0 && !empty(g_RoomScatterTrailHistory[0])) {
            first = n;
            EXPECT_TRUE(filled(g_RoomScatterTrailHistory[0])) << "the launch fills its row";
            EXPECT_TRUE(empty(g_RoomScatterTrailHistory[1]));
        }
        if (first > 0 && !empty(g_RoomScatterTrailHistory[1])) {
            second = n;
            EXPECT_TRUE(filled(g_RoomScatterTrailHistory[1])) << "the launch fills its row";
            EXPECT_FALSE(filled(g_RoomScatterTrailHistory[0])) << "the first head moves on";
        }
    }
    // A launch that did not happen stays at -1, and the difference then comes out as 0 or less, so
    // it fails here too.
    EXPECT_EQ(second - first, 12) << "12 frames apart";
    EXPECT_TRUE(empty(g_RoomSeekingTrailHistory[0]) && empty(g_RoomSeekingTrailHistory[1]))
        << "the seeking trail's rows are its own";
}

// --- the burst spark and the sound burst ---

struct BurstView {
    // The kinds used below are 0 for the projectile, 2 for the blast it turns into and 3 for
    // debris.
    int16_t x, y, z, a, b, c, world, kind, age;
};

TEST_F(TaskPrograms, ABurstSparkProjectileBurstsOnceForThePlayerAndOnceForTheFloor)
{
    // The projectile stands at the muzzle, joint 17's point (0, 0, 50).
    struct Case {
        const char *name;
        int floor_y;
        bool player_at_muzzle, on_polygon;
        size_t debris;
    };
    // Each cause of a burst throws six pieces, so floor and player together give 12. A floor
    // height of 300 lies below the muzzle, since y grows downwards, and keeps the floor from
    // counting.
    const Case cases[] = {
        {"at the floor and the player", 0, true, true, 12},
        {"at the floor", 0, false, true, 6},
        {"at the player above the floor", 300, true, true, 6},
        {"off the polygon above the floor", 300, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_RoomFloorY = c.floor_y;
        // Starting the polygon at x 1000 leaves the muzzle at x 0 outside it. The projectile then
        // ends without debris but still becomes a blast, which is what the loop below waits for.
        const int x0 = c.on_polygon ? -5000 : 1000;
        floor_ = {U(x0), U(-5000), U(5000), U(-5000), U(5000), U(5000), U(x0), U(5000)};
        fxtest::MakeEnemy(&owner_, 10, 1);
        owner_.actor.render.model = model_;
        PlacePlayer(c.player_at_muzzle ? 0 : -3000, c.player_at_muzzle ? 50 : -3000);
        const int s = Start(&g_RoomBurstSparkProgram, {{0, 0, 0, 0}});
        // Until the first projectile has burst (the second fires 3 frames
        // after it).
        std::vector<BurstView *> records;
        for (int n = 0; n < 80 && Live(s); ++n) {
            Frame();
            records = PoolOf<BurstView>(TaskOf(s, 0));
            if (std::any_of(records.begin(), records.end(),
                            [](const BurstView *p) { return p->kind == 2; }))
                break;
        }
        size_t debris = 0, projectiles = 0;
        for (const BurstView *p : records)
            debris += p->kind == 3, projectiles += p->kind == 0;
        EXPECT_EQ(debris, c.debris);
        EXPECT_EQ(projectiles, 0u) << "it has become a blast";
        Pm_StopAllBoth();
        RunFrames(2);
    }
}

TEST_F(TaskPrograms, TheSoundBurstStopsItsSoundAtFrame70OnlyWhenOneIsPlaying)
{
    const Keep sound(fxtest::g_SoundResult);
    // The message queue is shared by the whole program, so its count and its slots are saved here
    // and both go back at the end.
    const Keep queued(g_OrvoMessageQueueCount);
    OrvoMessage queue[ORVO_QUEUE_SLOTS];
    std::memcpy(queue, g_OrvoMessageQueue, sizeof queue);
    // The handle -1 stands for a sound that did not start.
    for (int handle : {0x412, -1}) {
        SCOPED_TRACE(handle);
        fxtest::g_SoundResult = handle;
        // Calls and messages of the previous case are dropped, so the first entry of each list
        // belongs to this one.
        fxtest::SoundCalls().clear();
        Orvo_ResetMessageQueue();
        fxtest::MakeEnemy(&owner_, 10, 1);
        owner_.actor.render.model = model_;
        PlacePlayer(-4000, -4000);
        const int s = Start(&g_RoomSoundBurstProgram, {{0, 8, 0, 0}});
        int played = -1, stopped = -1;
        for (int n = 1; n <= 120 && Live(s); ++n) {
            Frame();
            // Both numbers keep the first frame in which the call or the message was seen, and
            // their difference is the time the sound was left to play.
            if (played < 0 && !fxtest::SoundCalls().empty()) played = n;
            if (stopped < 0 && g_OrvoMessageQueueCount > 0) stopped = n;
        }
        ASSERT_GT(played, 0);
        EXPECT_EQ(fxtest::SoundCalls()[0].id, 1441);
        if (handle == -1) {
            EXPECT_EQ(g_OrvoMessageQueueCount, 0u) << "nothing to stop";
        } else {
            ASSERT_EQ(g_OrvoMessageQueueCount, 1u);
            EXPECT_EQ(g_OrvoMessageQueue[0].command_id & 0xFF, 0x21u);
            // The stop message carries the handle returned when the sound began, so it ends this
            // sound and no other.
            EXPECT_EQ(g_OrvoMessageQueue[0].p0, 0x412u);
            EXPECT_EQ(stopped - played, 70);
        }
        Pm_StopAllBoth();
        RunFrames(2);
    }
    std::memcpy(g_OrvoMessageQueue, queue, sizeof queue);
}

} // namespace

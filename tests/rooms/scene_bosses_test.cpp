// The boss modules of scene rooms 428 and 429 driven through the effect
// runner: a fake boss with 32 joints and a battle record, the player
// placed where each case needs it, and the hits, holds and out flags the
// scripts and the battle code read.
#include "fx_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_record.h"
#include "game/gameplay/battle/battle.h"
#include "game/render/actor_shadow.h"
#include "game/render/view_state.h"
#include "game/rooms/m428/room_m428.h"
#include "game/rooms/m429/room_m429.h"
#include "game/rooms/room_registry.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace
{

using fxtest::FakeActor;

constexpr uint32_t kPlayerHit = 0x4000;

// Whole units to 16.16 fixed point. The shift is done on an unsigned value because shifting a
// negative signed one was undefined before C++20; U(-1) gives -65536.
constexpr int32_t U(int32_t units)
{
    return int32_t(uint32_t(units) << 16);
}

// The fixture saves the battle and room globals that these programs can change, puts the player
// and boss at known places and restores everything afterwards. Tests start a program, step it with
// Frame and collect hits through TakeHit, which consumes the flag, so it should be called once per
// frame.
class SceneBoss : public fxtest::EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        floor_y_ = g_RoomFloorY;
        move_lock_ = g_FieldMoveLock;
        halt_timer_ = g_BattleHaltTimer;
        hit_pending_ = g_BattleHitActionPending;
        scroll_flags_ = g_GeomScroll.flags;
        g_RoomFloorY = 0;
        fxtest::MakePlayer(&player_, 30);
        PlacePlayer(0, 0);
        fxtest::MakeEnemy(&boss_, 2000000, 1);
        // The model is reachable both from the actor and from its render part, and both pointers
        // are set so that either way leads to the same one.
        boss_.actor.model = boss_.actor.render.model = model_;
        SceneE19_ResetModule();
        SceneE18_ResetModule();
        Lumo_Srand(11);
    }
    void TearDown() override
    {
        // The programs are stopped and given two frames before the modules are reset. In the other
        // order, one still running could write to the module state after it was cleared.
        Pm_StopAllBoth();
        RunFrames(2);
        SceneE19_ResetModule();
        SceneE18_ResetModule();
        g_RoomFloorY = floor_y_;
        g_FieldMoveLock = move_lock_;
        g_BattleHaltTimer = halt_timer_;
        g_BattleHitActionPending = hit_pending_;
        g_GeomScroll.flags = scroll_flags_;
        EffectsTest::TearDown();
    }
    // The position is kept twice, in fixed point on the actor and in whole units in the render
    // matrix. Both must be moved together, or code reading one would see the player somewhere else
    // than code reading the other.
    void PlacePlayer(int32_t x, int32_t z)
    {
        player_.actor.position = Vector{U(x), 0, U(z), 0};
        player_.actor.render.matrix.t[0] = x;
        player_.actor.render.matrix.t[2] = z;
    }
    // One frame as the game runs it: a cleared table and packet buffer.
    void Frame()
    {
        fxtest::g_Frame.Clear();
        g_DrawPacketOffset = 0;
        RunFrames(1);
    }
    // Takes the player's hit flag: whether this frame set it.
    bool TakeHit()
    {
        const bool hit = player_.player.status & kPlayerHit;
        // Clearing the bit is what makes a sum of calls a count of hits. Left set, one hit on
        // frame 10 would be counted again on every later frame.
        player_.player.status &= ~kPlayerHit;
        return hit;
    }
    // Returns 0 when the boss has no readable record, so a zero here does not by itself prove a
    // hold count of zero.
    uint32_t BossHold()
    {
        FieldFxRecord r;
        return FieldFx_ReadRecord(&boss_.actor, &r) ? FieldFx_HoldCount(&r) : 0;
    }
    uint8_t BossTrigger() const { return boss_.enemy.attacks[0].state; }
    // Creates program `type` on the boss: its slot.
    int Start(int type, const FieldFxTaskProgram *program)
    {
        Install(type, program);
        const int s = Create(type, &boss_.actor);
        EXPECT_GE(s, 0) << type;
        return s;
    }
    // Runs frames until slot `s` is freed (at most `limit`), counting the
    // frames that hit the player; -1 frames when it never ends.
    struct Run {
        int frames = -1, hits = 0;
    };
    Run RunToEnd(int s, int limit)
    {
        Run r;
        for (int n = 1; n <= limit; ++n) {
            Frame();
            // The hit is taken before the slot is checked, so one landing on the program's last
            // frame still counts.
            r.hits += TakeHit();
            // Type 255 marks a freed slot. `frames` keeps its -1 if this is never seen within the
            // limit, which is why the tests check for a value above 0.
            if (Pm_Slot(s)->type == 255) {
                r.frames = n;
                break;
            }
        }
        return r;
    }
    FakeActor player_, boss_;
    uint8_t model_[4] = {0, 0, 32, 0};
    int32_t floor_y_ = 0;
    uint32_t move_lock_ = 0;
    uint8_t halt_timer_ = 0;
    uint16_t hit_pending_ = 0;
    uint32_t scroll_flags_ = 0;
};

// The live records of a pool.
int Live(const FieldFxCallbackList *pool)
{
    // A task without a pool counts as having no live records.
    if (!pool) return 0;
    const auto *base = reinterpret_cast<const uint8_t *>(pool + 1);
    int live = 0;
    for (int i = 0; i < pool->count; ++i)
        live += reinterpret_cast<const FieldFxPoolRecord *>(base + i * pool->stride)->live != 0;
    return live;
}

FieldFxTaskContext *Ctx(int s)
{
    return FieldFx_TaskContextOf(Pm_Slot(s));
}

// --- registry ---

TEST(SceneBossRegistry, Rooms428And429ResolveTheirTablesAndResetOnSlot75)
{
    struct Case {
        int room, slot;
        uint32_t address;
        const void *table;
    } cases[] = {
        {429, 80, 0x8019B324, &g_SceneE19GrabClass},
        {429, 145, 0x8019B380, &g_SceneE19BlastProgram},
        {429, 146, 0x8019B42C, &g_SceneE19HomingProgram},
        {429, 147, 0x8019B4AC, &g_SceneE19EmberProgram},
        {429, 148, 0x8019B524, &g_SceneE19OrbitProgram},
        {429, 177, 0x8019B578, &g_SceneE19GlintRibbonProgram},
        {429, 178, 0x8019B5E4, &g_SceneE19TwinGlowProgram},
        {429, 179, 0x8019B630, &g_SceneE19JitterSparkProgram},
        {428, 152, 0x801940D0, &g_SceneE18ShellProgram},
        {428, 153, 0x80194124, &g_SceneE18PulseProgram},
        {428, 154, 0x80194188, &g_SceneE18WaveProgram},
        {428, 145, 0x8019B380, nullptr}, // room 429's blast is not room 428's
    };
    // A descriptor is found by room, slot and address together. The last row pairs room 428 with
    // an address of room 429 on the same slot number and must get null.
    for (const Case &c : cases)
        EXPECT_EQ(SceneRoom_ResolveScriptDescriptor(c.room, c.slot, int32_t(c.address)), c.table)
            << c.room << " slot " << c.slot;

    const PmClass *saved[PM_CLASSES];
    // This test has no fixture and the install below writes to the global handler table, so the
    // whole table is copied here and put back at the end.
    std::memcpy(saved, g_PmCmdHandlerArray, sizeof saved);
    struct Reset {
        int room;
        uint32_t address;
        bool e19, e18;
    } resets[] = {
        {429, 0x8019B28C, true, false},
        {428, 0x8019403C, false, true},
        {22, 0x80192520, false, false},
    };
    for (const Reset &r : resets) {
        // Both modules get non-zero values before each install. A room's slot 75 must then zero
        // its own pair and leave the other's; room 22 resolves to a table too, but must clear
        // neither.
        g_SceneE19BlastGlow = 5;
        g_SceneE19SpinRayOrigin[1] = 6;
        g_SceneE18FlankRemaining = 3;
        g_SceneE18RisingStop = 1;
        const void *table = SceneRoom_ResolveScriptDescriptor(r.room, 75, int32_t(r.address));
        ASSERT_NE(table, nullptr) << r.room;
        SceneRoom_InstallAndResetScriptDescriptor(r.room, 75, table);
        EXPECT_EQ(g_SceneE19BlastGlow == 0 && g_SceneE19SpinRayOrigin[1] == 0, r.e19) << r.room;
        EXPECT_EQ(g_SceneE18FlankRemaining == 0 && g_SceneE18RisingStop == 0, r.e18) << r.room;
    }
    std::memcpy(g_PmCmdHandlerArray, saved, sizeof saved);
    // The last row resets nothing and so leaves the planted values standing; they are cleared here
    // for the tests that follow.
    SceneE19_ResetModule();
    SceneE18_ResetModule();
}

// --- the grab class ---

class SceneE19GrabTest : public SceneBoss
{
  protected:
    static constexpr int kHandX = 1000;
    void SetUp() override
    {
        SceneBoss::SetUp();
        // The hand is moved 1000 along x, away from the boss's own origin, so reach measured from
        // the boss instead of from joint 11 would give wrong results.
        boss_.joints[11].t[0] = kHandX; // the hand
        boss_.actor.last_frame = 60;
        g_PmCmdHandlerArray[80] = &g_SceneE19GrabClass;
    }
    // A new grab instance with the player `distance` from the hand; the
    // boss starts its seize, which the first frame sees.
    void Fresh(int distance)
    {
        Pm_StopAllBoth();
        RunFrames(2);
        // Remaking the player drops the render parent and the flag that an earlier grab left on
        // it; otherwise Held could be true before the new grab acts.
        fxtest::MakePlayer(&player_, 30);
        PlacePlayer(kHandX + distance, 0);
        boss_.actor.action = 16;
        boss_.actor.frame = boss_.actor.previous_frame = 0;
        // The out value starts at -1, which is none of the values the class is expected to write,
        // so a 1 after the first frame proves that the binding wrote it.
        out_ = -1;
        slot_ = Create(80, &boss_.actor);
        ASSERT_GE(slot_, 0);
        // Hands the instance the address of out_, which the class writes to from then on. This
        // must come before the first frame, where the tests expect the 1.
        Pm_SendCmd(slot_, 1, 25, intptr_t(&out_), 0, 0);
        Frame();
    }
    // Both frames are set because some events fire when the animation crosses a frame: At(18, 17)
    // crosses 18, while equal values would show no movement.
    void At(int frame, int previous)
    {
        boss_.actor.frame = U(frame);
        boss_.actor.previous_frame = U(previous);
        Frame();
    }
    bool Held() const { return player_.actor.render.parent == &boss_.actor.render; }
    int slot_ = -1;
    int32_t out_ = -1;
};

TEST_F(SceneE19GrabTest, SeizesOnlyWithinReachAndFrames4To11)
{
    struct Case {
        const char *name;
        int frame, distance;
        bool held;
        int32_t out;
    } cases[] = {
        {"reach 319", 4, 319, true, 1},       {"reach 320", 4, 320, false, 1},
        {"frame 3 waits", 3, 0, false, 1},    {"frame 11 grabs", 11, 0, true, 1},
        {"frame 12 misses", 12, 0, false, 3},
    };
    // Reach is exclusive, so 319 grabs and 320 does not, and frames 4 to 11 both count as inside.
    // A failed try within those frames leaves the out value at 1; only frame 12 turns it into the
    // miss value 3.
    for (const Case &c : cases) {
        Fresh(c.distance);
        EXPECT_EQ(out_, 1) << c.name << ": binding writes 1";
        At(c.frame, c.frame - 1);
        EXPECT_EQ(Held(), c.held) << c.name;
        EXPECT_EQ(out_, c.out) << c.name;
        EXPECT_EQ(player_.actor.flags & 0x10000, c.held ? 0x10000u : 0u) << c.name;
    }
}

TEST_F(SceneE19GrabTest, AMissEndsAtFrame38)
{
    Fresh(5000);
    At(12, 11);
    EXPECT_EQ(out_, 3);
    At(37, 36);
    EXPECT_EQ(Pm_Slot(slot_)->state == PM_STOP_REQUESTED, false);
    At(38, 37);
    EXPECT_EQ(out_, 0);
    // The stop may be only requested or already carried out when the frame returns, so both states
    // count as ended.
    EXPECT_EQ(Pm_Slot(slot_)->state == PM_STOP_REQUESTED || Pm_Slot(slot_)->type == 255, true);
}

TEST_F(SceneE19GrabTest, ASeizePastFrame11JumpsTo40ThenTheSqueezeHitsOnceAndLetsGo)
{
    Fresh(0);
    At(5, 4);
    ASSERT_TRUE(Held());
    At(11, 10);
    // 0x280000 is frame 40 in 16.16 fixed point. The class itself moves the boss's animation on,
    // from the 11 set just above.
    EXPECT_EQ(boss_.actor.frame, 0x280000) << "the rest of the seize is skipped";
    boss_.actor.action = 13; // the squeeze
    int hits = 0;
    // The squeeze is played one frame at a time, so that frames 3 and 18 are really crossed and a
    // hit repeated on a later frame would show in the sum.
    for (int f = 1; f <= 20; ++f) {
        At(f, f - 1);
        hits += TakeHit();
        if (f == 3) {
            EXPECT_TRUE(boss_.enemy.flags & ENEMY_TOUCHED_PLAYER);
        }
        if (f == 17) {
            EXPECT_TRUE(Held()) << "still held before frame 18";
        }
        if (f == 18) {
            EXPECT_FALSE(Held()) << "let go on the frame that crosses 18";
        }
    }
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(BossTrigger(), 2) << "the squeeze acknowledges the trigger";
}

TEST_F(SceneE19GrabTest, ALifeOfAMillionOrLessEndsWithOutFlag4)
{
    struct Case {
        int32_t life;
        int32_t out;
    } cases[] = {{1000000, 4}, {1000001, 1}};
    for (const Case &c : cases) {
        // Set before Fresh, which rebuilds the player but not the boss, so the life is in place
        // from the instance's first frame. At 5000 units and frame 2 no grab can happen, so the
        // out value depends on life alone.
        boss_.enemy.hp = c.life;
        Fresh(5000);
        At(2, 1);
        EXPECT_EQ(out_, c.out) << c.life;
        EXPECT_EQ(Pm_Slot(slot_)->state == PM_STOP_REQUESTED || Pm_Slot(slot_)->type == 255,
                  c.out == 4)
            << c.life;
    }
}

// --- the blast ---

TEST_F(SceneBoss, TheBlastHitsOnceInsideTheInnerCircleOrTheOuterRing)
{
    struct Case {
        int distance;
        int hits;
    } cases[] = {{1000, 1}, {1500, 0}, {2000, 1}, {2500, 0}};
    // The distances alternate between hit and miss: 1000 lies in the inner circle, 1500 in the
    // gap, 2000 in the outer ring and 2500 beyond it.
    for (const Case &c : cases) {
        Lumo_Srand(3);
        // The boss is rebuilt for each case, because a hit raises its hold count to 45 and the
        // next blast must not start with that.
        fxtest::MakeEnemy(&boss_, 2000000, 1);
        PlacePlayer(c.distance, 0);
        const int s = Start(145, &g_SceneE19BlastProgram);
        uint32_t hold_after_hit = 0;
        Run r;
        for (int n = 1; n <= 200; ++n) {
            Frame();
            if (TakeHit()) {
                ++r.hits;
                // The hold is read on the very frame of the hit, before the runner lowers it.
                // RunToEnd cannot do this, so the loop is written out here.
                hold_after_hit = BossHold();
            }
            if (Pm_Slot(s)->type == 255) {
                r.frames = n;
                break;
            }
        }
        EXPECT_EQ(r.hits, c.hits) << c.distance;
        if (c.hits) {
            EXPECT_EQ(hold_after_hit, 45u) << c.distance;
        }
        EXPECT_GT(r.frames, 0) << c.distance << ": the blast ends";
    }
}

// The frame's full-screen tint: a variable-size tile from the screen's
// corner.
bool Tinted()
{
    // Codes 60 to 63 are the GPU's untextured rectangles of free size. Requiring the corner 0,0 as
    // well keeps a rectangle drawn elsewhere from passing as the tint.
    static const std::regex tile(" code 6[0-3] rgb [0-9a-f]{6} xy 0,0");
    return std::regex_search(fxtest::DumpOrderingTable(g_ActiveDrawSlot), tile);
}

TEST_F(SceneBoss, TheBlastTintsTheScreenInTheFirst9FramesOfTheBlast)
{
    // At 5000 units the player is outside both hit areas, so no hit can disturb the run.
    PlacePlayer(5000, 0);
    const int s = Start(145, &g_SceneE19BlastProgram);
    std::vector<int> tinted;
    for (int n = 1; n <= 200 && Pm_Slot(s)->type != 255; ++n) {
        Frame();
        if (Tinted()) tinted.push_back(n);
    }
    ASSERT_EQ(tinted.size(), 9u) << ::testing::PrintToString(tinted);
    // Nine entries whose first and last are eight apart can't have a gap; one missing frame would
    // make the difference 9.
    EXPECT_EQ(tinted.back() - tinted.front(), 8) << "nine frames in a row";
    EXPECT_EQ(g_SceneE19BlastGlow, 0) << "the fade ends at a quarter turn";
}

// --- homing shots ---

struct ShotRecord {
    // The callback is handed this struct as a raw record, so the order and 16-bit width of the
    // fields must match what the room's homing code reads and writes.
    int16_t x, y, z, index, angles[3], target[3], speed, turn, kind, age;
};

TEST_F(SceneBoss, HomingShotsStart500LowerNearThePlayerAndExplosionsHitAtHold1)
{
    Install(146, &g_SceneE19HomingProgram);
    const int s = Create(146, &boss_.actor);
    ASSERT_GE(s, 0);
    // The callback is called directly and not by the runner, so the owner and task context it
    // works from are set by hand. They are cleared at the end, as they point into a slot that will
    // be freed.
    g_FieldFxOwner = Pm_Slot(s);
    g_FieldFxTaskContext = Ctx(s);
    auto launch = [&](int distance) {
        // The shots leave 500 units in front of the boss (-z).
        PlacePlayer(0, distance - 500);
        player_.joints[0].t[2] = distance - 500; // the root point
        ShotRecord shot{};
        shot.index = 2;
        // The same seed for each launch gives both shots the same random share, which cancels when
        // the two angles are subtracted.
        Lumo_Srand(9);
        SceneE19_HomingParticleCallback(FIELDFX_UPDATE, &shot, nullptr);
        EXPECT_EQ(shot.kind, 1);
        EXPECT_EQ(shot.speed, 24);
        EXPECT_EQ(shot.target[2], distance - 500) << "aims where the player stood";
        return shot.angles[0];
    };
    // The table root reads a little low near 1900: the cases keep clear of it.
    EXPECT_EQ(launch(1850) - launch(1950), -500);

    struct Case {
        uint32_t hold;
        bool hit;
        uint32_t after;
    } cases[] = {{1, true, 41}, {2, false, 2}};
    // No frame runs between setting the count and reading it back, so a count of 2 stays 2 when
    // there is no hit, while the hit at 1 replaces it with 41.
    for (const Case &c : cases) {
        FieldFxRecord r;
        ASSERT_TRUE(FieldFx_ReadRecord(&boss_.actor, &r));
        FieldFx_SetHoldCount(&r, c.hold);
        Ctx(s)->held = 1;
        PlacePlayer(100, 0);
        ShotRecord shot{};
        shot.kind = 2;
        SceneE19_HomingParticleCallback(FIELDFX_UPDATE, &shot, nullptr);
        EXPECT_EQ(TakeHit(), c.hit) << c.hold;
        EXPECT_EQ(BossHold(), c.after) << c.hold;
    }
    g_FieldFxOwner = nullptr;
    g_FieldFxTaskContext = nullptr;
}

// --- ember flare and orbit trail ---

TEST_F(SceneBoss, TheEmberFlareFreezesThePlayerAndHitsOnceWhereverItStands)
{
    // Far off on both axes, so the one hit expected below cannot come from standing close.
    PlacePlayer(9000, 9000);
    const int s = Start(147, &g_SceneE19EmberProgram);
    bool halted_in_rise = false;
    Run r;
    for (int n = 1; n <= 120; ++n) {
        Frame();
        // Frame 40 lies within the rise, when the player must be frozen. The sample is taken in
        // mid-run, which is why RunToEnd is not used here.
        if (n == 40) halted_in_rise = player_.player.status & STATUS_HALT;
        r.hits += TakeHit();
        if (Pm_Slot(s)->type == 255) {
            r.frames = n;
            break;
        }
    }
    EXPECT_TRUE(halted_in_rise);
    EXPECT_FALSE(player_.player.status & STATUS_HALT) << "the flash frees the player";
    EXPECT_EQ(r.hits, 1);
    EXPECT_GT(r.frames, 16 + 72);
}

TEST_F(SceneBoss, TheOrbitTrailPoolFillsOnItsFourthBurstFrame)
{
    const int s = Start(148, &g_SceneE19OrbitProgram);
    std::vector<int> live;
    for (int n = 1; n <= 16 && Pm_Slot(s)->type != 255; ++n) {
        Frame();
        // The pool is read only while the first task is in use; frames before it starts add
        // nothing, so live[0] belongs to the first burst frame.
        if (Ctx(s)->slots[0].handler != FIELDFX_FREE_TASK)
            live.push_back(Live(Ctx(s)->slots[0].pool));
    }
    ASSERT_GE(live.size(), 4u);
    // Sixteen records are added per frame to a pool of 60: 16, 32, 48, and then 60 where 64 were
    // asked for.
    EXPECT_EQ(live[0], 16);
    EXPECT_EQ(live[2], 48);
    EXPECT_EQ(live[3], 60) << "the last four spawns of the fourth frame find no record";
    EXPECT_EQ(TakeHit(), false) << "the orbit trail never hits";
}

// --- glint ribbon, twin glow, jitter sparks ---

TEST_F(SceneBoss, JitterSparksRunOnlyInTheFirstLargeSlotWhileTheBossLives)
{
    // The first instance holds the first large slot: the second ends at once.
    const int first = Start(179, &g_SceneE19JitterSparkProgram);
    ASSERT_EQ(first, 0);
    // Created without a second install, since Start has already put the program in the table. The
    // slot numbers are asserted because the program's choice between the two instances rests on
    // them.
    const int second = Create(179, &boss_.actor);
    ASSERT_EQ(second, 1);
    for (int n = 0; n < 4; ++n)
        Frame();
    EXPECT_EQ(Pm_Slot(second)->type, 255) << "the second instance has ended";
    EXPECT_NE(Pm_Slot(first)->type, 255);
    EXPECT_GT(Live(Ctx(first)->slots[0].pool), 0);
    // Ten is the highest life that ends the sparks, and the frames that follow give the program
    // time to see it and free its slot.
    boss_.enemy.hp = 10;
    for (int n = 0; n < 4; ++n)
        Frame();
    EXPECT_EQ(Pm_Slot(first)->type, 255) << "a life below 11 ends the sparks";
}

TEST_F(SceneBoss, TheGlintRibbonFadesBy16FromItsThirteenthFrame)
{
    const int s = Start(177, &g_SceneE19GlintRibbonProgram);
    struct RibbonHead {
        // Only the first two 16-bit values of the task's state are named here, so they must stay
        // at the head of the room's own ribbon state.
        int16_t n, fade;
    };
    std::vector<int> fades;
    for (int n = 1; n <= 30 && Pm_Slot(s)->type != 255; ++n) {
        Frame();
        // A freed task must not have its state read, so the loop leaves before the cast below.
        if (Ctx(s)->slots[0].handler == FIELDFX_FREE_TASK) break;
        const auto *h = static_cast<const RibbonHead *>(Ctx(s)->slots[0].state);
        // The window takes eleven values around the start of the fade: 128 at counts 11 and 12,
        // 112 at 13, then 16 less each time down to 0 at 20. Count 21 shows that it stays at 0 and
        // does not go negative.
        if (h->n >= 11 && h->n <= 21) fades.push_back(h->fade);
    }
    EXPECT_EQ(fades, (std::vector<int>{128, 128, 112, 96, 80, 64, 48, 32, 16, 0, 0}));
}

// --- room 428 ---

TEST_F(SceneBoss, OnlyTheFirstFlankCanHitAndTheShellEndsWithTheMode7Animation)
{
    struct Case {
        int distance;
        int hits;
    } cases[] = {{0, 1}, {3000, 0}};
    for (const Case &c : cases) {
        fxtest::MakeEnemy(&boss_, 100, 1);
        boss_.actor.last_frame = 30;
        PlacePlayer(c.distance, 0);
        const int s = Start(152, &g_SceneE18ShellProgram);
        int hits = 0;
        // Eighty frames are run with the owner's animation left alone. The shell must outlast
        // them, and every hit in that time is summed, so a second flank that struck would raise
        // the count to 2.
        for (int n = 0; n < 80; ++n) {
            Frame();
            hits += TakeHit();
        }
        EXPECT_EQ(hits, c.hits) << c.distance;
        EXPECT_NE(Pm_Slot(s)->type, 255) << "the shell waits for the owner's animation";
        EXPECT_EQ(BossTrigger(), 2) << "acknowledged";
        boss_.actor.action = 7;
        // Frame 29 is one short of the last frame set above. With action 7 this lets the shell
        // finish, and the trigger goes from 2, acknowledged, to 4.
        boss_.actor.frame = U(29);
        const Run r = RunToEnd(s, 5);
        EXPECT_GT(r.frames, 0) << c.distance;
        EXPECT_EQ(BossTrigger(), 4) << c.distance;
        EXPECT_EQ(g_SceneE18FlankRemaining, 0);
        EXPECT_EQ(g_SceneE18ExpandingRingRemaining, 0);
    }
}

TEST_F(SceneBoss, OnlyTheFourthPulseRingHitsAndItEndsTheTrigger)
{
    struct Case {
        int distance;
        int hits;
    } cases[] = {{0, 1}, {1000, 1}, {1600, 0}};
    // The trigger must reach 4 even at 1600 units, where nothing is hit, so its end depends on the
    // ring and not on a hit.
    for (const Case &c : cases) {
        fxtest::MakeEnemy(&boss_, 100, 1);
        PlacePlayer(c.distance, 0);
        const int s = Start(153, &g_SceneE18PulseProgram);
        const Run r = RunToEnd(s, 120);
        EXPECT_EQ(r.hits, c.hits) << c.distance;
        EXPECT_GT(r.frames, 30) << c.distance;
        EXPECT_EQ(BossTrigger(), 4) << c.distance;
    }
}

TEST_F(SceneBoss, TheWaveProgramLoopsTheOwnerAtFrame3)
{
    boss_.actor.last_frame = 20;
    const int s = Start(154, &g_SceneE18WaveProgram);
    for (int n = 0; n < 70; ++n)
        Frame();
    // The loop point is tested on both sides: at the last frame, 20, the program sends the owner
    // back to frame 3, which is 0x30000 in fixed point, while 19 is left as it is.
    boss_.actor.frame = U(20);
    Frame();
    EXPECT_EQ(boss_.actor.frame, 0x30000);
    boss_.actor.frame = U(19);
    Frame();
    EXPECT_EQ(boss_.actor.frame, U(19));
    const Run r = RunToEnd(s, 600);
    EXPECT_GT(r.frames, 0) << "24 rings, then the stop flag ends the particles";
    // The flag stays set after the program has gone, so it can still be read here; the fixture's
    // reset clears it for the next test.
    EXPECT_EQ(g_SceneE18RisingStop, 1);
    EXPECT_EQ(r.hits, 0);
}

} // namespace

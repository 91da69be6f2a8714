// The effect-module runner: slot choice, commands, state access, the
// per-frame passes and the ways instances end.
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "host/game_areas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{

// The callbacks of kRecording write here, and SetUp clears it before Pm_InitScene, so the
// scene_init calls made by set-up are counted too.
struct Calls {
    int scene_init = 0, create = 0, stop = 0;
    std::map<int, int> updates; // by slot
    int32_t seen[3] = {};       // what command saw behind its pointers
};
Calls s_calls;
// Any non-null task program; binding reads a whole program record from it.
alignas(8) const unsigned char kProgram[128] = {};

int Slot(const PmInstance *p)
{
    for (int s = 0; s < PM_SLOTS; ++s)
        if (Pm_Slot(s) == p) return s;
    // An update for a pointer that is no slot is counted under -1 and cannot be mistaken for a
    // real slot.
    return -1;
}
int SceneInit(void)
{
    return ++s_calls.scene_init;
}
int Create(PmInstance *)
{
    return ++s_calls.create;
}
int Command(PmInstance *, int command, int sub, intptr_t a, intptr_t b, intptr_t c)
{
    // The three arguments are treated as addresses only for this command and sub-command, since
    // other calls may pass plain numbers.
    if (command == 1 && sub == 0) {
        s_calls.seen[0] = *reinterpret_cast<int32_t *>(a);
        s_calls.seen[1] = *reinterpret_cast<int32_t *>(b);
        s_calls.seen[2] = *reinterpret_cast<int32_t *>(c);
    }
    // A value nothing else here returns, so seeing it from Pm_SendCmd proves that the command ran
    // and its result was passed on.
    return 77;
}
int Draw(PmInstance *)
{
    return 0;
}
int Update(PmInstance *p)
{
    ++s_calls.updates[Slot(p)];
    return 0;
}
int Stop(PmInstance *)
{
    ++s_calls.stop;
    return 0;
}
const PmClass kRecording = {SceneInit, Create, Command, Draw, Update, Stop, nullptr};

void NoOffset(void) {}

// The effect programs' binding is the effects area's; here it counts calls.
int s_binds;
void CountBind(void)
{
    // No program is installed, so table entries cleared by a release stay null after a new bind.
    ++s_binds;
}

class PmRunner : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(Host_BindGameAreas(), 0);
        // The three hooks below are replaced in a copy. The areas in use before that are kept, and
        // TearDown binds them again.
        saved_ = g_GameAreas;
        GameAreas areas = g_GameAreas;
        areas.Render_SetGteScreenOffset = NoOffset;
        areas.Render_ResetGteScreenOffset = NoOffset;
        areas.ActionFx_BindTaskPrograms = CountBind;
        ASSERT_EQ(GameAreas_Bind(&areas), 0);
        s_binds = 0;
        s_calls = Calls{};
        std::memset(g_PmCmdHandlerArray, 0, sizeof g_PmCmdHandlerArray);
        std::memset(g_FieldFxTaskPrograms, 0, sizeof g_FieldFxTaskPrograms);
        for (int c : {3, 75, int(PM_TASK_CLASS)})
            g_PmCmdHandlerArray[c] = &kRecording;
        // Programs are indexed by type minus PM_TASK_CLASS, so this entry serves type 90.
        g_FieldFxTaskPrograms[90 - PM_TASK_CLASS] = &kProgram;
        g_GameState.flags = 0;
        // Clearing the word also drops bit 0x80, with which Pm_InitScene would take the scene as
        // already set up and do nothing.
        g_GameStateBlock = 0;
        g_GameState.work_areas.room_pack = nullptr;
        // Must come last, because it calls scene_init on the classes it finds in the table filled
        // above.
        Pm_InitScene();
    }
    void TearDown() override
    {
        g_GameStateBlock = 0;
        std::memset(g_PmCmdHandlerArray, 0, sizeof g_PmCmdHandlerArray);
        std::memset(g_FieldFxTaskPrograms, 0, sizeof g_FieldFxTaskPrograms);
        GameAreas_Bind(&saved_);
    }
    static void Frame()
    {
        // The two passes together make one frame: each live instance is updated at most once and
        // ages by one.
        Pm_RunBatch();
        Pm_RunPrimary();
    }
    GameAreas saved_{};
};

TEST_F(PmRunner, CreationTakesTheFirstFreeSlotOfItsSize)
{
    struct Case {
        const char *name;
        int large_busy; // large slots filled with type 3 first
        int type;
        int expected;
    };
    // Large slots are 0 to 10 and small ones start at 11. The sizes do not stand in for each
    // other: with the large ones full, type 3 gets -3 although small slots are free.
    const Case cases[] = {
        {"type 75 takes the first small slot", 0, 75, 11},
        {"type 90 (a task program) takes the first large slot", 0, 90, 0},
        {"type 3 after two large ones", 2, 3, 2},
        {"type 3 with all large slots busy", 11, 3, -3},
        {"type 75 with all large slots busy", 11, 75, 11},
        {"type 192 is refused", 0, 192, -7},
        {"type 4 has no class", 0, 4, -8},
        {"type 91 has no program", 0, 91, -8},
    };
    for (const Case &c : cases) {
        // Every row needs empty slots and fresh counters, so the fixture is set up again inside
        // the loop.
        SetUp();
        for (int i = 0; i < c.large_busy; ++i)
            ASSERT_EQ(Scene_LoadRoomAssets(3, nullptr), i) << c.name;
        EXPECT_EQ(Scene_LoadRoomAssets(c.type, nullptr), c.expected) << c.name;
        if (c.expected >= 0) {
            const PmInstance *p = Pm_Slot(c.expected);
            EXPECT_EQ(p->state, PM_CREATED) << c.name;
            EXPECT_EQ(p->type, c.type) << c.name;
            EXPECT_EQ(p->arg_a, 0) << c.name;
            EXPECT_EQ(p->age, 0u) << c.name;
        }
        // A refused creation must fail before the class's create is called, so only successful
        // ones are counted.
        EXPECT_EQ(s_calls.create, c.large_busy + (c.expected >= 0)) << c.name;
    }
}

TEST_F(PmRunner, StateAccessRefusesValuesPastFive)
{
    ASSERT_EQ(Scene_LoadRoomAssets(3, nullptr), 0);
    for (int i = 1; i <= 4; ++i)
        ASSERT_EQ(Scene_LoadRoomAssets(3, nullptr), i);
    // With 0 as the second argument the third is the new state; with 1 it is the address that
    // receives the current state. Both forms return the state.
    ASSERT_EQ(Pm_SetGetState(4, 0, 2), 2);
    // An invalid state gives no error code, only the unchanged state, so a caller has to compare
    // the result with what it asked for.
    EXPECT_EQ(Pm_SetGetState(4, 0, 6), 2) << "6 changes nothing";
    int32_t got = -1;
    EXPECT_EQ(Pm_SetGetState(4, 1, reinterpret_cast<intptr_t>(&got)), 2);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(Pm_SetGetState(22, 0, 1), -13);
    // A freed slot's type 255 goes to the task class, bound for the whole
    // run: a script waiting for the end reads 0.
    ASSERT_EQ(Pm_Stop(4, nullptr, 1), 0);
    ASSERT_EQ(Pm_Slot(4)->type, 255);
    got = -1;
    EXPECT_EQ(Pm_SetGetState(4, 1, reinterpret_cast<intptr_t>(&got)), PM_FREE);
    EXPECT_EQ(got, PM_FREE);
    g_PmCmdHandlerArray[PM_TASK_CLASS] = nullptr;
    got = -1;
    // Here the refusal comes before the write, so the caller's variable keeps its -1.
    EXPECT_EQ(Pm_SetGetState(4, 1, reinterpret_cast<intptr_t>(&got)), -15)
        << "only a missing class refuses";
    EXPECT_EQ(got, -1);
}

TEST_F(PmRunner, CommandOneSubZeroFillsThePointersFirst)
{
    ASSERT_EQ(Scene_LoadRoomAssets(3, nullptr), 0);
    Frame();
    Frame();
    Frame(); // age 3
    Pm_Slot(0)->arg_a = 7;
    Pm_Slot(0)->arg_b = 9;
    int32_t a = -1, b = -1, c = -1;
    const auto pa = reinterpret_cast<intptr_t>(&a), pb = reinterpret_cast<intptr_t>(&b),
               pc = reinterpret_cast<intptr_t>(&c);
    // The pointers receive arg_a, arg_b and the age, in this order.
    EXPECT_EQ(Pm_SendCmd(0, 1, 0, pa, pb, pc), 77);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(s_calls.seen[0], 7) << "filled before command ran";
    EXPECT_EQ(s_calls.seen[2], 3);
    a = b = c = -1;
    EXPECT_EQ(Pm_SendCmd(0, 1, 1, pa, pb, pc), 77);
    EXPECT_EQ(a, -1) << "sub-command 1 leaves the pointers alone";
    EXPECT_EQ(c, -1);
    // The slot number is checked before the class, and neither refusal reaches Command, so the
    // zero addresses are not read.
    EXPECT_EQ(Pm_SendCmd(22, 1, 0, 0, 0, 0), -10);
    // Pm_SetGetState answers for a freed slot through the task class, but sending it a command is
    // refused.
    EXPECT_EQ(Pm_SendCmd(1, 1, 0, 0, 0, 0), -11) << "a free slot's type is 255";
}

TEST_F(PmRunner, StopRequestedIsFreedOnTheSecondFrameWithoutStop)
{
    g_GameStateBlock |= 0x80;
    ASSERT_EQ(Scene_LoadRoomAssets(3, nullptr), 0);
    Frame();
    ASSERT_EQ(s_calls.updates[0], 1);
    // This is the slow way out: the next frame turns the request into PM_STOPPING and the one
    // after frees the slot. Unlike Pm_Stop, it does not call the class's stop.
    ASSERT_EQ(Pm_SetGetState(0, 0, PM_STOP_REQUESTED), PM_STOP_REQUESTED);
    Frame();
    EXPECT_EQ(Pm_Slot(0)->state, PM_STOPPING);
    EXPECT_EQ(Pm_Slot(0)->type, 3);
    Frame();
    EXPECT_EQ(Pm_Slot(0)->state, PM_FREE);
    EXPECT_EQ(Pm_Slot(0)->type, 255);
    EXPECT_EQ(Pm_Slot(0)->arg_a, 255);
    EXPECT_EQ(s_calls.updates[0], 1) << "not updated in either frame";
    EXPECT_EQ(s_calls.stop, 0);
}

TEST_F(PmRunner, HoldBitLetsOnlyStockAndTitleProgramsUpdate)
{
    ASSERT_EQ(Scene_LoadRoomAssets(3, nullptr), 0);
    ASSERT_EQ(Scene_LoadRoomAssets(90, nullptr), 1);
    ASSERT_EQ(Scene_LoadRoomAssets(75, nullptr), 11);
    g_GameStateBlock |= 0x100;
    Frame();
    Frame();
    EXPECT_EQ(s_calls.updates[0], 0) << "type 3";
    EXPECT_EQ(s_calls.updates[1], 2) << "type 90";
    EXPECT_EQ(s_calls.updates[11], 0) << "small slot";
    // Age advances along with the updates, so it counts 2 after two held frames.
    EXPECT_EQ(Pm_Slot(1)->age, 2u);
    g_GameStateBlock &= ~0x100u;
    Frame();
    // Updates missed during the hold are not made up: the first frame after it brings exactly one.
    EXPECT_EQ(s_calls.updates[0], 1);
    EXPECT_EQ(s_calls.updates[11], 1);
}

TEST_F(PmRunner, StopByAnotherOwnerNeedsForce)
{
    // The addresses only serve as distinct owners. No actor lies behind them, so the runner may
    // compare them but not read through them.
    auto *mine = reinterpret_cast<FieldActor *>(0x1000);
    auto *other = reinterpret_cast<FieldActor *>(0x2000);
    ASSERT_EQ(Scene_LoadRoomAssets(3, mine), 0);
    // The call returns 0 although nothing was stopped, so the result does not tell whether the
    // slot was freed.
    EXPECT_EQ(Pm_Stop(0, other, 0), 0);
    EXPECT_EQ(Pm_Slot(0)->state, PM_CREATED);
    EXPECT_EQ(s_calls.stop, 0);
    EXPECT_EQ(Pm_Stop(0, other, 1), 0);
    EXPECT_EQ(Pm_Slot(0)->state, PM_FREE);
    EXPECT_EQ(s_calls.stop, 1);
    EXPECT_EQ(Pm_Stop(22, mine, 1), -22);
}

TEST_F(PmRunner, StopByOwnerFreesParkedSlotsWithoutStop)
{
    auto *mine = reinterpret_cast<FieldActor *>(0x1000);
    ASSERT_EQ(Scene_LoadRoomAssets(3, mine), 0);
    ASSERT_EQ(Scene_LoadRoomAssets(3, nullptr), 1);
    ASSERT_EQ(Scene_LoadRoomAssets(75, mine), 11);
    // The state is set by hand so that one of the two slots of this owner is parked when they are
    // freed.
    Pm_Slot(11)->state = PM_PARKED;
    // Null is refused as an owner even though slot 1 was created with it, so this call cannot
    // sweep up ownerless instances.
    EXPECT_EQ(Scene_FreeEntityTable(nullptr), -25);
    EXPECT_EQ(Scene_FreeEntityTable(mine), 0);
    EXPECT_EQ(s_calls.stop, 1) << "only slot 0 runs stop";
    EXPECT_EQ(Pm_Slot(0)->type, 255);
    EXPECT_EQ(Pm_Slot(11)->type, 255);
    EXPECT_EQ(Pm_Slot(1)->type, 3) << "another owner's slot stays";
}

TEST_F(PmRunner, SecondInitInTheSceneDoesNothing)
{
    // Set-up ran once in SetUp: classes 3 and 85 (75 is not a stock class
    // and no room list names it).
    EXPECT_EQ(s_calls.scene_init, 2);
    ASSERT_EQ(Scene_LoadRoomAssets(3, nullptr), 0);
    Pm_InitScene();
    EXPECT_EQ(s_calls.scene_init, 2);
    EXPECT_EQ(Pm_Slot(0)->state, PM_CREATED) << "slots are not stamped again";
    EXPECT_EQ(g_GameStateBlock & 0x80, 0x80u);
    // SetUp cleared the flags just before the first Pm_InitScene, so the bit was set by that call.
    EXPECT_EQ(g_GameState.flags & 0x8, 0x8u) << "texture pack pending";
}

TEST_F(PmRunner, FreeingTypeOneFourteenReleasesTheActionPrograms)
{
    for (int t = 108; t <= 114; ++t)
        g_FieldFxTaskPrograms[t - PM_TASK_CLASS] = &kProgram;
    ASSERT_EQ(Scene_LoadRoomAssets(114, nullptr), 0);
    // The flag is set while the action programs are bound. That is why creating type 108 next does
    // not bind again, and why the creation after the release does.
    EXPECT_EQ(g_GameState.flags & 0x10000, 0x10000u);
    ASSERT_EQ(Scene_LoadRoomAssets(108, nullptr), 1);
    // The instance was created without an owner, so a null owner matches and no force is needed.
    EXPECT_EQ(Pm_Stop(1, nullptr, 0), 0);
    EXPECT_NE(g_FieldFxTaskPrograms[114 - PM_TASK_CLASS], nullptr) << "type 108 releases nothing";
    EXPECT_EQ(Pm_Stop(0, nullptr, 0), 0);
    for (int t = 108; t <= 114; ++t)
        EXPECT_EQ(g_FieldFxTaskPrograms[t - PM_TASK_CLASS], nullptr) << t;
    EXPECT_EQ(g_GameState.flags & 0x10000, 0u);
    EXPECT_EQ(Scene_LoadRoomAssets(114, nullptr), -8) << "its program is gone";
    EXPECT_EQ(s_binds, 2) << "bound at the first creation and again after the release";
}

TEST_F(PmRunner, TearDownUnbindsRoomClassesAndPrograms)
{
    g_PmCmdHandlerArray[40] = &kRecording;
    g_FieldFxTaskPrograms[120 - PM_TASK_CLASS] = &kProgram;
    // The number decides the table: 50 goes into the class table, while 130 lies past
    // PM_TASK_CLASS and goes into the program table at 130 - PM_TASK_CLASS.
    Pm_InstallModule(50, &kRecording);
    Pm_InstallModule(130, &kProgram);
    EXPECT_EQ(g_PmCmdHandlerArray[50], &kRecording);
    EXPECT_EQ(g_FieldFxTaskPrograms[130 - PM_TASK_CLASS], &kProgram);
    EXPECT_EQ(Asset_UnloadTableEntries(), -1) << "set up without a room pack";
    EXPECT_EQ(g_PmCmdHandlerArray[40], &kRecording) << "nothing else happens";
    // With bit 0x80 set and no room pack the call above returned -1 and touched nothing. Once the
    // bit is cleared, the same call goes on to unbind.
    g_GameStateBlock &= ~0x80u;
    EXPECT_EQ(Asset_UnloadTableEntries(), 0);
    EXPECT_EQ(g_PmCmdHandlerArray[40], nullptr);
    EXPECT_EQ(g_PmCmdHandlerArray[50], nullptr);
    // Entries 40 and 50 went whether they were written straight into the table or installed; what
    // counts is whether the number belongs to a stock class.
    EXPECT_EQ(g_PmCmdHandlerArray[3], &kRecording) << "stock classes stay";
    EXPECT_EQ(g_FieldFxTaskPrograms[120 - PM_TASK_CLASS], nullptr);
    EXPECT_EQ(g_FieldFxTaskPrograms[90 - PM_TASK_CLASS], &kProgram) << "stock programs stay";
}

} // namespace

// Script opcodes of battles, menus, items and movies, run through the
// interpreter on a scene of hand-made scripts; the calls they make to the
// battle, item, menu and movie modules are read back from fakes bound in
// their place.
#include "mod_host_aside.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/palette_fade.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/runtime/scripts/script_game_ops.h"
#include "game/runtime/scripts/script_ops.h"
#include "call_log.h"
#include "lumo/libgpu.h"
#include "platform/sdl3_common.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "support/script_scene.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>

namespace
{

using rt::Imm;
using rt::Script;
using rt::Var;

// A bit of g_GameState.flags. SetUp lowers it so that the tests start with the textures in place.
constexpr uint32_t kTexturesPending = 0x8;
// An opener raises both flags. The tests compare the masked value with the whole mask, so one flag
// without the other fails.
constexpr uint32_t kMenuFlags = GAME_FLAG_MENU_REQUESTED | GAME_FLAG_DIALOGUE_HOLD;

// The combat slot and attack-entry calls, recorded so the tests see the
// operands the opcodes pass on.
void FakeAllocSlot(FieldActor *actor)
{
    CallLog_Record("Entity_AllocSlot(%u:%u)", actor->type, actor->sub);
}

// What the fake animation trigger answers (1 unless a test changes it).
int s_AnimEventReply = 1;

// The reply is a full int on purpose: opcode 100 uses only its low byte, and the tests send values
// where the two differ.
int FakeTrigger(FieldActor *actor, int n)
{
    CallLog_Record("Entity_TriggerAnimEvent(%u:%u, %d)", actor->type, actor->sub, n);
    return s_AnimEventReply;
}

void FakeEntry12(FieldActor *actor, int n, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                 int32_t f, uint64_t g, uint64_t h)
{
    // The last two arguments are 64 bits wide and printed in hex, which makes the order of their
    // joined halves readable. The casts match %llx whatever type uint64_t is on the platform.
    CallLog_Record("Script_SetObjAnimEntry12(%u:%u, %d, %d, %d, %d, %d, %d, %d, 0x%llx, 0x%llx)",
                   actor->type, actor->sub, n, a, b, c, d, e, f, (unsigned long long)g,
                   (unsigned long long)h);
}

void FakeEntry5(FieldActor *actor, int n, int32_t a, int32_t b, int32_t c, int32_t d)
{
    CallLog_Record("Script_SetObjAnimEntry5(%u:%u, %d, %d, %d, %d, %d)", actor->type, actor->sub, n,
                   a, b, c, d);
}

void FakeRates(FieldActor *actor, int n, int32_t a, int32_t b)
{
    CallLog_Record("Battle_SetEntryCoords(%u:%u, %d, %d, %d)", actor->type, actor->sub, n, a, b);
}

// The battle itself is tested with the gameplay; here it records its start
// and ends on its first frame so the field goes on.
void FakeStartEncounter(int corner)
{
    CallLog_Record("Battle_StartEncounter(%d)", corner);
}

void FakeBattleFrame(void)
{
    // Clearing the state bit is how a battle tells the field that it is over. The cast makes the
    // complement an unsigned 32-bit mask.
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
}

void FakeSignalExit(void)
{
    CallLog_Record("Script_SignalExit()");
}

void FakeOpenNameScreen(int mode)
{
    CallLog_Record("Menu_OpenSaveLoadEntryPoint(%d)", mode);
}

// Tests go through the interpreter: LoadOne builds a scene around one instruction, RunQueue makes
// a pass, and Ended, Out and Busy read the result. Calls that leave the script code go through the
// table g_GameAreas, where fakes log them for CallLog_Take.
class GameFlowOps : public rt::ScriptScene
{
  protected:
    void SetUp() override
    {
        rt::ScriptScene::SetUp();
        // Kept before anything is replaced. TearDown binds it back, and the test with a real
        // battle takes the original functions from it.
        areas_ = g_GameAreas;
        // Starting from a copy of the bound table leaves every entry that is not named here as it
        // was.
        GameAreas a = g_GameAreas;
        a.Battle_StartEncounter = FakeStartEncounter;
        a.Battle_Update = FakeBattleFrame;
        a.Script_SignalExit = FakeSignalExit;
        a.Menu_OpenSaveLoadEntryPoint = FakeOpenNameScreen;
        ASSERT_EQ(GameAreas_Bind(&a), 0);
        CallLog_Reset();
        g_GameState.battle_sound_bank = 0;
        g_MenuFrameCommand = 0;
        g_BattleModeState = 0;
        Menu_SaveBgInitFade();
        // The scene's effect set-up has run and its texture pack is in.
        Pm_InitScene();
        // Lowered after Pm_InitScene, so the bit is down whatever the set-up did with it.
        g_GameState.flags &= ~kTexturesPending;
    }
    void TearDown() override
    {
        // The table is global. Without this the fakes would still be bound in the tests that
        // follow.
        GameAreas_Bind(&areas_);
        CallLog_Reset();
        // The movie tests point this at a member of the fixture, which is gone once the test is
        // over.
        g_CdImage = nullptr;
    }
    void BindAttackFakes()
    {
        // Copies the table as bound now, so the fakes from SetUp stay in place beside these.
        GameAreas a = g_GameAreas;
        a.Entity_AllocSlot = FakeAllocSlot;
        a.Entity_TriggerAnimEvent = FakeTrigger;
        a.Script_SetObjAnimEntry12 = FakeEntry12;
        a.Script_SetObjAnimEntry5 = FakeEntry5;
        a.Battle_SetEntryCoords = FakeRates;
        ASSERT_EQ(GameAreas_Bind(&a), 0);
    }
    // The save dialog, the item panel and the storage screen are real:
    // fakes record that they were opened.
    void BindOpenerFakes()
    {
        GameAreas areas = g_GameAreas;
        areas.Menu_OpenStartupMemCardDialog = [] {
            CallLog_Record("Menu_OpenStartupMemCardDialog()");
        };
        areas.Menu_CreateItemUsePanel = [](int item) {
            CallLog_Record("Menu_CreateItemUsePanel(%d)", item);
        };
        // The opcode hands over a pointer and not the number. The fake reads through it at once,
        // so the log shows the operand itself.
        areas.Menu_OpenEquipScreen = [](const uint32_t *list) {
            CallLog_Record("Menu_OpenEquipScreen(%u)", *list);
        };
        ASSERT_EQ(GameAreas_Bind(&areas), 0);
    }
    GameAreas areas_{};
    // The instruction, then var[40] := 1 to show it ended, then a wait; as
    // the script of types 0 to 2, with the actor of type 1 made on it.
    FieldActor *LoadOne(uint32_t opcode, std::initializer_list<rt::Operand> operands)
    {
        Script s;
        s.Op(opcode, operands);
        s.Op(10, {Var(40), Imm(1)});
        s.Op(2, {Imm(0)});
        // A new scene on every call lets a test run LoadOne in a loop without threads left from
        // the case before.
        StartScene();
        g_ScriptVariableBank[40] = 0;
        // A mark for "not written". Zero would not do, since several opcodes store 0 as a real
        // result.
        g_ScriptVariableBank[41] = 0xDEAD;
        Load({s, s, s});
        return Spawn(1);
    }
    // The marker instruction runs only after the tested one has let the thread go on, so this is
    // false while the opcode retries or waits.
    static bool Ended() { return g_ScriptVariableBank[40] == 1; }
    static uint32_t Out() { return g_ScriptVariableBank[41]; }
    // Queue 2 is the one that carries the script in these scenes. The flag marks an instruction
    // that has begun and will be entered again.
    static bool Busy(const FieldActor *a) { return a->queues[2]->flags & SCRIPT_NODE_BUSY; }
};

// --- Battles -----------------------------------------------------------------

TEST_F(GameFlowOps, BattleStartTakesFourFramesAndReturnsToIdle)
{
    // Only the low byte names the battle: 0x107 starts battle 7, as the log of frame 3 shows.
    FieldActor *a = LoadOne(85, {Imm(0x107)});
    // A weapon sample block (entry 2 or more) gives the battle sound load one more step.
    g_GameState.battle_sound_bank = 2;
    const struct Frame {
        const char *name;
        const char *calls;
        // The fade state is checked in each frame because it shows that the capture comes before
        // the fade out, and the fade out no later than the battle's start.
        int32_t fade_state; // started 1, the way back 5
        bool ended;
    } frames[] = {
        {"frame 1: out of state 0", "", FADE_IDLE, false},
        {"frame 2: capture, sound busy", "", FADE_STARTED, false},
        {"frame 3: fade out, battle 7 starts", "Battle_StartEncounter(7)", FADE_STEP_DUE, false},
        {"frame 4: no reload pending, the command ends", "", FADE_STEP_DUE, true},
    };
    for (const Frame &f : frames) {
        RunQueue(a);
        // Taking the log also empties it, so each frame is compared with its own calls only: the
        // start logged in frame 3 is gone in frame 4.
        EXPECT_EQ(CallLog_Take(), f.calls) << f.name;
        EXPECT_EQ(g_MenuSaveBgFadeState, f.fade_state) << f.name;
        EXPECT_EQ(Ended(), f.ended) << f.name;
        if (!f.ended) {
            // The flag has to stay up for as long as the command is at work and falls in the frame
            // in which it ends.
            EXPECT_TRUE(g_GameState.flags & GAME_FLAG_BATTLE_START) << f.name;
        }
        // The actor frame runs the battle while it is on; the fake ends it.
        if (g_GameStateBlock & STATE_BATTLE) g_GameAreas.Battle_Update();
    }
    EXPECT_FALSE(g_GameState.flags & GAME_FLAG_BATTLE_START);
    // Step 0 is the idle state; a loader left at another step would make the next battle start in
    // the middle of the sequence.
    EXPECT_EQ(g_GameState.loader_states[LOADER_BATTLE_START], 0);
}

TEST_F(GameFlowOps, BattleStartStepsIntoARealBattleThatOutlivesTheCommand)
{
    // Puts the three real battle functions back over the fakes from SetUp. The name screen stays a
    // fake, as this test does not open it.
    GameAreas real = g_GameAreas;
    real.Battle_StartEncounter = areas_.Battle_StartEncounter;
    real.Battle_Update = areas_.Battle_Update;
    real.Script_SignalExit = areas_.Script_SignalExit;
    ASSERT_EQ(GameAreas_Bind(&real), 0);
    // The battle overwrites this global with its operand, so the old value is kept for the end of
    // the test.
    const int corner = g_MenuActiveMode;
    FieldActor *a = LoadOne(85, {Imm(2)});
    g_GameState.battle_sound_bank = 2;
    // Leftovers of an earlier battle. The checks after the loop pass only if the start really
    // overwrites both this state and the frame counter.
    g_BattleModeState = BATTLE_ENDED_REWARDS; // how the last battle ended
    g_BattleFrameCounter = 77;
    const struct Frame {
        const char *name;
        // The loader keeps its step as a character code, hence the character constants; 0 is idle
        // again.
        uint8_t step;
        uint8_t reload; // the game state's reload bits this frame
        bool ended;
    } frames[] = {
        {"frame 1: capture next", '7', 0, false},
        {"frame 2: fade started, battle sound loading", '8', 0, false},
        {"frame 3: textures in, the battle starts", ';', 0, false},
        {"frame 4: a reload is pending", ';', 1, false},
        {"frame 5: the command ends, the battle runs on", 0, 0, true},
    };
    for (const Frame &f : frames) {
        // Set before the pass because the command looks at it during the pass. In frame 4 the bit
        // holds the step at ';', and in frame 5 it is down and the command ends.
        g_GameState.story_day_flags = f.reload;
        RunQueue(a);
        EXPECT_EQ(g_GameState.loader_states[LOADER_BATTLE_START], f.step) << f.name;
        EXPECT_EQ(Ended(), f.ended) << f.name;
        // Runs after the queue, in the order of the actor frame, so the battle gets its first
        // update in the frame that started it.
        if (g_GameStateBlock & STATE_BATTLE) g_GameAreas.Battle_Update();
    }
    g_GameState.story_day_flags = 0;
    // Unlike the fake, the real battle keeps its state bit, which shows that the command does not
    // wait for the battle's end.
    EXPECT_TRUE(g_GameStateBlock & STATE_BATTLE);
    EXPECT_FALSE(g_GameState.flags & GAME_FLAG_BATTLE_START);
    EXPECT_EQ(g_BattleModeState, BATTLE_ACTIVE_TIME) << "a new battle starts in active time";
    EXPECT_EQ(g_BattleFrameCounter, 0) << "active time waits for the fight's script";
    EXPECT_EQ(g_MenuActiveMode, 2) << "the HUD corner of the command";
    // The fight's script goes on and enables active time (opcode 207).
    RunQueue(LoadOne(207, {}));
    // This flag is still needed after the start: the frame counter stood at 0 until the fight's
    // own script ran opcode 207.
    EXPECT_EQ(g_BattleEnemyEscapeFlag, 1);
    // From here on the globals of the running battle are put back by hand, since ending it
    // properly would take its whole sequence.
    g_BattleEnemyEscapeFlag = 0;
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
    g_MenuActiveMode = corner;
}

TEST_F(GameFlowOps, BattleStartWaitsForAReloadAndSkipsTheCaptureForScriptSound)
{
    FieldActor *a = LoadOne(85, {Imm(3)});
    // The test before used bit 1 and this one uses bit 2; either of them counts as a pending
    // reload.
    g_GameState.story_day_flags = 2;
    g_GameState.flags |= GAME_FLAG_SCRIPT_SOUND;
    // Three passes would be enough to start the battle if nothing held it, so a step still at 0
    // proves the hold.
    for (int frame = 0; frame < 3; ++frame)
        RunQueue(a);
    EXPECT_EQ(g_GameState.loader_states[LOADER_BATTLE_START], 0)
        << "held while a reload is pending";
    EXPECT_EQ(CallLog_Take(), "");
    // With the reload gone, one pass leaves step 0 and the next starts the battle. The screen
    // capture that takes a pass of its own in the other tests is left out under the script sound
    // flag.
    g_GameState.story_day_flags = 0;
    RunQueue(a);
    RunQueue(a);
    EXPECT_EQ(CallLog_Take(), "Battle_StartEncounter(3)");
    EXPECT_EQ(g_MenuSaveBgFadeState, FADE_IDLE) << "no screen capture or fade";
    EXPECT_TRUE(g_GameStateBlock & STATE_BATTLE);
}

TEST_F(GameFlowOps, BattleStartGoesOnPastASoundEntryThatDoesNotLoad)
{
    // Entry 249 has no sectors on this scene's disc: the sound load counts it as done.
    FieldActor *a = LoadOne(85, {Imm(1)});
    // A sound load that waited for this entry would never finish and would hold the battle back
    // for good. Four passes are enough to show that it does not.
    g_GameState.battle_sound_bank = 249;
    g_GameState.flags |= GAME_FLAG_SCRIPT_SOUND;
    for (int frame = 0; frame < 4; ++frame)
        RunQueue(a);
    EXPECT_EQ(CallLog_Take(), "Battle_StartEncounter(1)");
    EXPECT_TRUE(g_GameStateBlock & STATE_BATTLE);
}

TEST_F(GameFlowOps, BattleModeStateIsSetAndRead)
{
    struct Case {
        uint32_t opcode;
        uint8_t state;
    };
    const Case cases[] = {{137, 6}, {138, 5}, {150, 8}, {149, 0}};
    for (const Case &c : cases) {
        // None of the opcodes writes 77, so a state that was left alone cannot pass as a result.
        g_BattleModeState = 77;
        RunQueue(LoadOne(c.opcode, {}));
        EXPECT_EQ(g_BattleModeState, c.state) << c.opcode;
        // The mode state lives outside the scene, so it survives the new scene that LoadOne
        // starts, and opcode 148 can read back what the first script set.
        RunQueue(LoadOne(148, {Var(41)}));
        EXPECT_EQ(Out(), c.state) << "opcode 148 after " << c.opcode;
    }
}

// One pass per opcode is enough, as none of these waits. For opcode 112 the low word comes first:
// 0x89ABCDEF and 0x01234567 join to 0x0123456789ABCDEF, and 2 and 1 to 0x100000002. The -6 travels
// as an unsigned operand and must arrive signed.
TEST_F(GameFlowOps, AnimationTriggerCallsPassTheirOperands)
{
    struct Case {
        const char *name;
        uint32_t opcode;
        std::initializer_list<rt::Operand> operands;
        const char *calls;
    };
    const Case cases[] = {
        {"111 combat slot", 111, {}, "Entity_AllocSlot(1:0)"},
        {"112 whole entry, operands 8-9 and 10-11 joined high word last",
         112,
         {Imm(2), Imm(1), Imm(2), Imm(3), Imm(4), Imm(5), Imm(uint32_t(-6)), Imm(0x89ABCDEF),
          Imm(0x01234567), Imm(0x2), Imm(0x1)},
         "Script_SetObjAnimEntry12(1:0, 2, 1, 2, 3, 4, 5, -6, 0x123456789abcdef, 0x100000002)"},
        {"183 first fields",
         183,
         {Imm(4), Imm(10), Imm(20), Imm(30), Imm(40)},
         "Script_SetObjAnimEntry5(1:0, 4, 10, 20, 30, 40)"},
        {"176 coordinates",
         176,
         {Imm(5), Imm(uint32_t(-100)), Imm(200)},
         "Battle_SetEntryCoords(1:0, 5, -100, 200)"},
        {"207 active-time step", 207, {}, "Script_SignalExit()"},
    };
    // Must come before the scripts run; for opcode 207 the fake from SetUp is still bound and
    // answers.
    BindAttackFakes();
    for (const Case &c : cases) {
        RunQueue(LoadOne(c.opcode, c.operands));
        EXPECT_TRUE(Ended()) << c.name;
        EXPECT_EQ(CallLog_Take(), c.calls) << c.name;
    }
}

// The reply is cut to a signed byte, stored, and tested for zero. 0x1FF becomes 0xFF, which is -1
// and ends the wait; 0x100 becomes 0 and is tried again although the int is not zero. The variable
// is written on a retry too, so it reads 0 and no longer 0xDEAD.
TEST_F(GameFlowOps, AnimationEventRetriesUntilItFires)
{
    struct Case {
        const char *name;
        int reply;
        bool ended;
        uint32_t out;
    };
    const Case cases[] = {
        {"not yet", 0, false, 0},
        {"fired", 2, true, 2},
        {"a signed byte", 0x1FF, true, 0xFFFFFFFF},
        {"low byte zero", 0x100, false, 0},
    };
    BindAttackFakes();
    for (const Case &c : cases) {
        FieldActor *a = LoadOne(100, {Imm(3), Var(41)});
        s_AnimEventReply = c.reply;
        RunQueue(a);
        EXPECT_EQ(Ended(), c.ended) << c.name;
        EXPECT_EQ(Out(), c.out) << c.name;
        EXPECT_EQ(CallLog_Take(), "Entity_TriggerAnimEvent(1:0, 3)") << c.name;
    }
    // The reply is a global, so the default is put back for later tests.
    s_AnimEventReply = 1;
}

// --- Movies ------------------------------------------------------------------

// The movie player as the script opcodes see it: each call recorded, the
// answers the test chose.
int g_FakeOpenVideo = 1;
int FakeInitVideoBuffers(int layout, void **)
{
    CallLog_Record("MenuCardFirst_InitVideoBuffers(%d)", layout);
    return 1;
}
// A reply of 0 plays the part of a movie that cannot be opened. The fake never touches the video
// state, so a start that succeeded does not block the next one.
int FakeOpenVideo(int movie)
{
    CallLog_Record("MenuCardFirst_OpenVideo(%d)", movie);
    return g_FakeOpenVideo;
}
void FakeDepthFlip(int on)
{
    CallLog_Record("MenuCardFirst_RequestVideoDepthFlip(%d)", on);
}
void FakeResetDisplay(void)
{
    CallLog_Record("MenuCardFirst_ResetDisplayState()");
}

// Adds the movie fakes to the set-up of the game flow tests and relies on their TearDown to take
// everything out again.
class MovieOps : public GameFlowOps
{
  protected:
    void SetUp() override
    {
        GameFlowOps::SetUp();
        // Taken after the base set-up, so this copy already holds its fakes and the new binding
        // keeps them.
        GameAreas a = g_GameAreas;
        a.MenuCardFirst_InitVideoBuffers = FakeInitVideoBuffers;
        a.MenuCardFirst_OpenVideo = FakeOpenVideo;
        a.MenuCardFirst_RequestVideoDepthFlip = FakeDepthFlip;
        a.MenuCardFirst_ResetDisplayState = FakeResetDisplay;
        ASSERT_EQ(GameAreas_Bind(&a), 0);
        // The test of a failing open leaves 0 here, so each test starts from a working one.
        g_FakeOpenVideo = 1;
        // The console layer is up, as in a running game.
        ResetGraph(0);
        Platform_ForgetStart();
        ASSERT_EQ(InitPlatform(), 1);
        // The opcode asks whether a disc is bound, and the address of a member is enough to answer
        // yes. Nothing may read through this pointer.
        g_CdImage = reinterpret_cast<DiscImage *>(&bound_);
    }
    // Opcode 53 called as the interpreter calls it.
    static int32_t Start(uint32_t movie)
    {
        // Operands arrive as an array of pointers to words, here a single one. The direct call
        // lets a test see the result code, which ends the program when the interpreter gets a
        // negative one.
        uint32_t word = movie;
        uint32_t *op[1] = {&word};
        return Script_LoadSceneData(op, 1);
    }
    uint64_t bound_ = 0; // stands for a bound disc image; never read
};

TEST_F(MovieOps, MovieFortySevenIsFatal)
{
    FieldActor *a = LoadOne(53, {Imm(47)});
    // The statement runs in a child process, so the exit does not end the test program. The
    // pattern is matched against what the child wrote to its error output.
    EXPECT_EXIT(RunQueue(a), ::testing::ExitedWithCode(2), "opcode 53 failed: -1");
}

// The movie number is the low 16 bits taken as signed: 0x1FFFF gives 0xFFFF, which is -1 and is
// refused like movie 47. A movie already playing has a result of its own, -2.
TEST_F(MovieOps, StartRefusalsLeaveTheGameAsItWas)
{
    struct Case {
        const char *name;
        uint32_t movie;
        bool disc;
        uint8_t video_state;
        int32_t result;
    };
    const Case cases[] = {
        {"movie 47", 47, true, 0, -1},
        {"negative in the low 16 bits", 0x1FFFF, true, 0, -1},
        {"no disc image", 3, false, 0, -1},
        {"one already plays", 3, true, 2, -2},
    };
    for (const Case &c : cases) {
        g_CdImage = c.disc ? reinterpret_cast<DiscImage *>(&bound_) : nullptr;
        g_GameState.video_state = c.video_state;
        g_GameState.flags = 0x3;
        EXPECT_EQ(Start(c.movie), c.result) << c.name;
        // The flags and the empty log together show that the refusal comes before any buffer,
        // display or game word is touched.
        EXPECT_EQ(g_GameState.flags, 0x3u) << c.name;
        EXPECT_EQ(CallLog_Take(), "") << c.name;
    }
}

TEST_F(MovieOps, StartOpensTheMovieOrPutsBackTheWords)
{
    // The words get values that a start has to change, so that both the change and the later
    // return to the old values can be seen.
    g_GameState.flags = 0x3;
    g_GameState.music_key_1 = 9;
    g_GameState.movie_frame = 44;
    g_MovieMusicSlots = 3;
    EXPECT_EQ(Start(0x10000 + 46), 1) << "the low 16 bits: movie 46";
    EXPECT_EQ(CallLog_Take(), "MenuCardFirst_InitVideoBuffers(1); MenuCardFirst_OpenVideo(46); "
                              "MenuCardFirst_RequestVideoDepthFlip(1)");
    // The old bits stay and 0x8200 is added; the start must not overwrite the flags as a whole.
    EXPECT_EQ(g_GameState.flags, 0x3u | 0x8200u);
    EXPECT_EQ(g_GameState.movie_frame, -1);
    EXPECT_EQ(g_MovieMusicSlots, 0);

    g_GameState.flags = 0x3;
    g_GameState.movie_frame = 44;
    // The open now fails after the buffers are set up. The display is reset in place of the depth
    // flip, and flags, music key and movie frame return to what they were before the call.
    g_FakeOpenVideo = 0;
    EXPECT_EQ(Start(5), -3);
    EXPECT_EQ(CallLog_Take(), "MenuCardFirst_InitVideoBuffers(1); MenuCardFirst_OpenVideo(5); "
                              "MenuCardFirst_ResetDisplayState()");
    EXPECT_EQ(g_GameState.flags, 0x3u);
    EXPECT_EQ(g_GameState.music_key_1, 9);
    EXPECT_EQ(g_GameState.movie_frame, 44);
}

// The playing movie is told by the video state: 0 and 1 count as none, 2 and 3 as playing. Opcode
// 140 waits for a frame number, 143 for the end of the movie.
TEST_F(MovieOps, WaitsFollowThePlayingMovie)
{
    struct Case {
        const char *name;
        uint32_t opcode;
        std::initializer_list<rt::Operand> operands;
        uint8_t video_state;
        int16_t movie_frame;
        bool ended;
    };
    const Case cases[] = {
        {"140, no movie", 140, {Imm(30)}, 0, 12, true},
        {"140, at another frame", 140, {Imm(30)}, 2, 12, false},
        {"140, at the frame", 140, {Imm(30)}, 3, 30, true},
        {"143, no movie", 143, {}, 1, 12, true},
        {"143, a movie plays", 143, {}, 2, 12, false},
    };
    for (const Case &c : cases) {
        FieldActor *a = LoadOne(c.opcode, c.operands);
        g_GameState.video_state = c.video_state;
        g_GameState.movie_frame = c.movie_frame;
        RunQueue(a);
        EXPECT_EQ(Ended(), c.ended) << c.name;
        if (!c.ended) {
            // A movie that ends must free both waits, even when the frame asked for never came;
            // otherwise the script would hang.
            g_GameState.video_state = 0;
            RunQueue(a);
            EXPECT_TRUE(Ended()) << "the movie ended: " << c.name;
        }
    }
}

// --- Menus and items ---------------------------------------------------------

// The menu openers of the field's convention, and the name screen.
struct OpenerCase {
    uint32_t opcode;
    std::initializer_list<rt::Operand> operands;
    const char *calls;
};
// The order matters: the three that end in the frame in which they open come first, and one test
// takes just those.
const OpenerCase kOpeners[] = {
    {231, {}, "Menu_OpenStartupMemCardDialog()"},
    {232, {Imm(77)}, "Menu_CreateItemUsePanel(77)"},
    {238, {Imm(5)}, "Menu_OpenEquipScreen(5)"},
    {239, {Imm(0)}, "Menu_OpenSaveLoadEntryPoint(0)"},
};

TEST_F(GameFlowOps, MenuOpenersTakeTwoFrames)
{
    const std::span<const OpenerCase> cases(kOpeners, 3); // the name screen differs below
    BindOpenerFakes();
    for (const OpenerCase &c : cases) {
        // The opener before has raised these flags, and an opener that finds a menu already
        // requested does not open its own.
        g_GameState.flags = 0;
        g_GameStateBlock = 0;
        FieldActor *a = LoadOne(c.opcode, c.operands);
        RunQueue(a);
        EXPECT_FALSE(Ended()) << c.opcode;
        // The first pass only marks the instruction as begun. The second finds the mark, opens the
        // screen, raises the flags and clears the mark.
        EXPECT_TRUE(Busy(a)) << c.opcode;
        EXPECT_EQ(CallLog_Take(), "") << c.opcode;
        RunQueue(a);
        EXPECT_TRUE(Ended()) << c.opcode;
        EXPECT_FALSE(Busy(a)) << c.opcode;
        EXPECT_EQ(CallLog_Take(), c.calls) << c.opcode;
        EXPECT_EQ(g_GameState.flags & kMenuFlags, kMenuFlags) << c.opcode;
        EXPECT_EQ(g_GameStateBlock & STATE_FIELD_MENU, uint32_t(STATE_FIELD_MENU)) << c.opcode;
    }
}

// The battle runs the menu frame and takes its results: a screen a script
// opens waits until the battle has ended, then opens as in the field.
TEST_F(GameFlowOps, MenuOpenersWaitUntilTheBattleHasEnded)
{
    BindOpenerFakes();
    for (const OpenerCase &c : kOpeners) {
        g_GameState.flags = 0;
        // Set before the script is loaded, so the opener meets the battle on its very first pass.
        g_GameStateBlock = STATE_BATTLE;
        FieldActor *a = LoadOne(c.opcode, c.operands);
        // Twice the passes an opener needs in the field, so one that merely started late would
        // have opened by now.
        for (int frame = 0; frame < 4; ++frame)
            RunQueue(a);
        EXPECT_EQ(CallLog_Take(), "") << c.opcode << ": nothing opens during the battle";
        EXPECT_FALSE(Ended()) << c.opcode;
        // A wait of 1 brings the thread back every frame. With 0 it would sleep and never notice
        // that the battle is over.
        EXPECT_EQ(a->queues[2]->wait, 1) << c.opcode << ": the thread keeps asking";
        EXPECT_EQ(g_GameState.flags & kMenuFlags, 0u) << c.opcode;
        EXPECT_EQ(g_GameStateBlock & STATE_FIELD_MENU, 0u) << c.opcode;
        // The battle ends: the two passes of the field follow.
        g_GameStateBlock = 0;
        RunQueue(a);
        // Passes made during the battle do not count towards the two of the field: the first one
        // after it still opens nothing. The end of the command is not checked here because the
        // name screen ends a frame later than the others.
        EXPECT_EQ(CallLog_Take(), "") << c.opcode;
        RunQueue(a);
        EXPECT_EQ(CallLog_Take(), c.calls) << c.opcode;
        EXPECT_EQ(g_GameState.flags & kMenuFlags, kMenuFlags) << c.opcode;
    }
    g_GameState.flags = 0;
    g_GameStateBlock = 0;
}

// The dialog gives way to the menu that is already open: the script goes on in the same pass, with
// no mark left on the thread and no field menu state.
TEST_F(GameFlowOps, SaveDialogWithAMenuOpenContinuesWithoutOpening)
{
    g_GameState.flags = GAME_FLAG_MENU_REQUESTED;
    FieldActor *a = LoadOne(231, {});
    RunQueue(a);
    EXPECT_TRUE(Ended());
    EXPECT_FALSE(Busy(a));
    EXPECT_EQ(CallLog_Take(), "");
    EXPECT_EQ(g_GameStateBlock & STATE_FIELD_MENU, 0u);
}

TEST_F(GameFlowOps, NameScreenGoesOnOneFrameLaterOrSleepsWhileAMenuIsOpen)
{
    FieldActor *a = LoadOne(239, {Imm(0)});
    RunQueue(a);
    EXPECT_EQ(CallLog_Take(), "");
    RunQueue(a);
    EXPECT_EQ(CallLog_Take(), "Menu_OpenSaveLoadEntryPoint(0)");
    // The other openers reach the next instruction in the same pass that opens the screen; this
    // one gives that pass up first.
    EXPECT_FALSE(Ended()) << "the next instruction waits for the next frame";
    RunQueue(a);
    EXPECT_TRUE(Ended());

    g_GameState.flags = GAME_FLAG_MENU_REQUESTED;
    a = LoadOne(239, {Imm(1)});
    for (int frame = 0; frame < 3; ++frame)
        RunQueue(a);
    EXPECT_FALSE(Ended()) << "the thread sleeps";
    // A wait of 0 here means that no later pass wakes the thread, unlike the openers held by a
    // battle.
    EXPECT_EQ(a->queues[2]->wait, 0);
    EXPECT_EQ(CallLog_Take(), "");
}

// Menu commands 3 to 386 are results and are stored less 3: 3 gives 0 and 386 gives 383. A command
// of -1 is stored as -1. Others, such as 0 or 387, leave the variable alone and keep the thread
// waiting.
TEST_F(GameFlowOps, BagRearrangementReadsTheMenuCommand)
{
    struct Case {
        const char *name;
        int16_t command;
        bool ended;
        uint32_t out;
    };
    const Case cases[] = {
        {"still open", 0, false, 0xDEAD},    {"first result", 3, true, 0},
        {"last result", 386, true, 383},     {"past the results", 387, false, 0xDEAD},
        {"no result", -1, true, 0xFFFFFFFF},
    };
    for (const Case &c : cases) {
        // Emptied for every case, so a window found below belongs to this case and not to an
        // earlier one that stayed open.
        MenuWidget_InitPool();
        g_EzuFullInvHold = 0;
        FieldActor *a = LoadOne(169, {Imm(9), Var(41)});
        // A result left from an earlier menu. The first pass must not take it for the answer of a
        // screen that has only just been asked for.
        g_MenuFrameCommand = 3;
        RunQueue(a);
        EXPECT_FALSE(Ended()) << "the first pass only prepares: " << c.name;
        EXPECT_EQ(Out(), 0xDEADu) << c.name;
        g_MenuFrameCommand = c.command;
        RunQueue(a);
        EXPECT_EQ(Ended(), c.ended) << c.name;
        EXPECT_EQ(Out(), c.out) << c.name;
        EXPECT_EQ(Busy(a), !c.ended) << c.name;
        // The full-bag screen opens once, holding the found item.
        EXPECT_EQ(MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, MENU_BAG_ID) != nullptr,
                  !c.ended)
            << c.name;
        // The found item is held outside the bag while the screen is up and let go once a result
        // is taken.
        EXPECT_EQ(g_EzuFullInvHold, c.ended ? 0u : 9u) << c.name;
    }
}

TEST_F(GameFlowOps, InventoryCommandWaitsForItsMenu)
{
    // A bag holding item 63 twice: command 1112 removes one copy per run.
    std::memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
    Inv_SetBonusSlotCount(0);
    Inv_SetEzuSlotCount(20);
    Inv_SelectBag();
    Inv_SetWeaponSlot(-1);
    Inv_SetArmorSlot(-1);
    Inv_ListSet(Inv_Bag(), 0, 63);
    Inv_ListSet(Inv_Bag(), 1, 63);
    // With an empty widget pool there is no menu to wait for, so the command's own result is
    // stored and the thread goes on in one pass.
    FieldActor *a = LoadOne(233, {Imm(1101), Imm(2), Imm(3), Var(41), Imm(4)});
    RunQueue(a);
    EXPECT_TRUE(Ended()) << "no menu: done at once";
    EXPECT_EQ(Out(), 20u) << "the bag's capacity";

    a = LoadOne(233, {Imm(1112), Imm(63), Imm(0), Var(41), Imm(0)});
    // Emptied first, so the node made next is the only menu there is.
    MenuWidget_InitPool();
    ASSERT_NE(MenuWidget_CreateSimpleNode(0, nullptr, nullptr, 0), nullptr) << "a menu is open";
    // The inventory change and its result come at once, and so do the two menu flags; the field
    // menu state follows a pass later.
    RunQueue(a);
    EXPECT_EQ(Out(), 0u) << "removed";
    EXPECT_EQ(g_GameState.flags & kMenuFlags, kMenuFlags);
    EXPECT_EQ(g_GameStateBlock & STATE_FIELD_MENU, 0u);
    RunQueue(a);
    EXPECT_EQ(g_GameStateBlock & STATE_FIELD_MENU, uint32_t(STATE_FIELD_MENU));
    EXPECT_FALSE(Ended());
    // Emptying the pool closes the menu, and the result that the menu left is what the waiting
    // command picks up.
    MenuWidget_InitPool();
    g_MenuFrameCommand = 12;
    RunQueue(a);
    EXPECT_TRUE(Ended());
    // The menu's result replaces the 0 that the first pass stored.
    EXPECT_EQ(Out(), 12u);
    // The command was entered three times but removed one copy. The second copy is in the bag to
    // show a command that runs again on each pass.
    EXPECT_EQ(Inv_CountByValue(63), 1) << "dispatched once";
}

// A screen of the battle (the experience review) is up when the command
// comes: the battle takes that screen's result, so the command waits for it
// to close without raising the field's menu flags (nothing would lower them
// again), then runs as in the field.
TEST_F(GameFlowOps, InventoryCommandWaitsForTheBattlesScreenAndLeavesTheFieldFree)
{
    std::memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
    Inv_SetBonusSlotCount(0);
    Inv_SetEzuSlotCount(20);
    Inv_SelectBag();
    // A single copy is enough here, as the question is when the command runs and not how often.
    Inv_ListSet(Inv_Bag(), 0, 63);
    g_GameState.flags = 0;
    g_GameStateBlock = STATE_BATTLE;
    MenuWidget_InitPool();
    // Any widget in the pool counts as an open screen. Together with the battle bit it makes this
    // the battle's own screen and not the field's.
    ASSERT_NE(MenuWidget_CreateSimpleNode(20, nullptr, nullptr, 0), nullptr) << "the review";
    FieldActor *a = LoadOne(233, {Imm(1112), Imm(63), Imm(0), Var(41), Imm(0)});
    for (int frame = 0; frame < 3; ++frame)
        RunQueue(a);
    EXPECT_FALSE(Ended());
    // The command is held back as a whole. In the field it would have removed the item first and
    // waited afterwards.
    EXPECT_EQ(Inv_CountByValue(63), 1) << "not run over the review";
    EXPECT_EQ(g_GameState.flags & kMenuFlags, 0u);
    EXPECT_EQ(g_GameStateBlock & STATE_FIELD_MENU, 0u);
    // The review closes (the battle took its result); the battle ends.
    MenuWidget_InitPool();
    g_GameStateBlock = 0;
    // With no screen up the command does not need a second pass: it removes the item and ends.
    RunQueue(a);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Out(), 0u) << "removed";
    EXPECT_EQ(Inv_CountByValue(63), 0);
    EXPECT_EQ(g_GameState.flags & kMenuFlags, 0u) << "the field's menu flags stay down";
    EXPECT_EQ(g_GameStateBlock & STATE_FIELD_MENU, 0u);
}

TEST_F(GameFlowOps, ItemsAreGivenAndCounted)
{
    // A full bag of 24 slots, four of them item 31.
    std::memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
    Inv_SetBonusSlotCount(0);
    Inv_SetEzuSlotCount(24);
    Inv_SelectBag();
    // Slots 0 to 3 hold item 31 and the other 20 hold item 40, so a count of 4 can be told from
    // the 24 occupied slots.
    for (int i = 0; i < 24; ++i)
        Inv_ListSet(Inv_Bag(), i, i < 4 ? 31 : 40);
    // An output of 0xDEAD in a row means that the opcode must not write the variable. The empty
    // call strings show that no faked screen was opened.
    struct Case {
        const char *name;
        uint32_t opcode;
        std::initializer_list<rt::Operand> operands;
        uint32_t out;
        const char *calls;
    };
    const Case cases[] = {
        {"167 bag full", 167, {Imm(300), Var(41)}, 1, ""},
        {"168 count without a mod", 168, {Imm(31), Var(41)}, 4, ""},
        {"228 occupied slots", 228, {Var(41)}, 24, ""},
        {"229 capacity", 229, {Var(41)}, 24, ""},
        {"166 context value", 166, {Imm(0x200)}, 0xDEAD, ""},
    };
    for (const Case &c : cases) {
        RunQueue(LoadOne(c.opcode, c.operands));
        EXPECT_TRUE(Ended()) << c.name;
        EXPECT_EQ(Out(), c.out) << c.name;
        EXPECT_EQ(CallLog_Take(), c.calls) << c.name;
    }
    // Opcode 166 is the last row, so its value is still in place. 511 has bits 0 to 8 set, and
    // 0x200 is bit 9, just above them.
    EXPECT_EQ(Menu_GetItemContextFlag(), 511u) << "0x200 has no low row bit: every row";
}

int AnswerCount(void *payload, void *)
{
    // The payload is the opcode's own operand array: the first pointer leads to the item number
    // and the second to the output variable. For item 31 the answer is 131.
    uint32_t **op = static_cast<uint32_t **>(payload);
    *op[1] = *op[0] + 100;
    // A nonzero return claims the answer, so the game does not go on to count the bag over it.
    return 1;
}

TEST_F(GameFlowOps, ItemCountKeepsTheModsAnswer)
{
    // Static, as is the path below, so that what the host was given stays valid after the test
    // body has returned.
    static const VqModDescriptor *const kNoMods[] = {nullptr};
    static std::string prefs = vqtest::NewTempDir("count") + "/vantor-qel.toml";
    // Asked for before the host starts, so that a failed assertion further down still leaves the
    // next test without this host.
    vqtest::SetModHostAsideAfterEachTest();
    Save_BindModHost();
    vq_host_set_mods(kNoMods);
    const VqHostConfig config = {0, prefs.c_str()};
    ASSERT_EQ(vq_host_init(&config), 0);
    // Added only once the host is up. No mod is loaded, so this handler is the only one that can
    // answer the count.
    ASSERT_EQ(vq_hook_add(VQ_HOOK_ITEM_COUNT, AnswerCount, nullptr, 0, nullptr), 0);
    RunQueue(LoadOne(168, {Imm(31), Var(41)}));
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Out(), 131u) << "as the handler wrote it";
    EXPECT_EQ(CallLog_Take(), "") << "the bag is not counted";
}

} // namespace

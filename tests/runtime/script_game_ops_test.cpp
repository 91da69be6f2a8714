// Script opcodes of scene change, the script timer, movie music and the
// numbered sub-commands of opcode 237.
#include "game/effects/script_sprites.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/game_timers.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_game_ops.h"
#include "game/render/dialogue.h"
#include "game/render/view_state.h"
#include "game/runtime/scripts/script_ops.h"
#include "call_log.h"
#include "game/sound/orvo_queue.h"
#include "host/game_areas.h"
#include "support/script_scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

// Stands in for the operand array a script handler receives: an array of pointers, one to each
// operand word. A handler writes its results through those pointers, so a test reads them back
// from words. The list may hold at most eight values, the size of the arrays.
struct Operands {
    uint32_t words[8] = {};
    uint32_t *ptrs[8];
    // Not explicit, so a case table can write its operands as a plain braced list.
    Operands(std::initializer_list<uint32_t> w)
    {
        int i = 0;
        for (uint32_t v : w)
            words[i++] = v;
        // Every pointer is set, also those beyond the given values, which then lead to a zero
        // word.
        for (int k = 0; k < 8; ++k)
            ptrs[k] = &words[k];
    }
};

// Calls the handlers directly, without a script thread, so each test checks the return value
// itself: 1 when the handler is done, 0 when the thread must yield, negative when it refuses its
// operands.
class GameOps : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, though TearDown still runs.
        ASSERT_EQ(Host_BindGameAreas(), 0);
        g_GameTimers = GameTimers{};
        Orvo_ResetMessageQueue();
        g_GameState.flags = 0;
        g_GameStateBlock = 0;
    }
    void TearDown() override
    {
        // The scene tests leave the scene-change bit, and in one case the restart flag, set;
        // clearing them keeps later tests in the same process independent.
        Orvo_ResetMessageQueue();
        g_GameState.flags = 0;
        g_GameStateBlock = 0;
    }
};

TEST_F(GameOps, TimerThreeCountsDownFromHoursAndSeconds)
{
    struct Case {
        const char *name;
        Operands in;
        int32_t current;
        uint32_t flags;
    };
    const Case cases[] = {
        // (0 + 1) hours x 216000 + 30 s x 60
        {"mode 1 counts down", {0, 1, 30, 1}, 217800, TIMER_RUNNING | TIMER_COUNT_DOWN},
        {"mode 1, two hours", {1, 1, 0, 1}, 432000, TIMER_RUNNING | TIMER_COUNT_DOWN},
        {"other mode counts up from 0", {0, 1, 30, 0}, 0, TIMER_RUNNING},
    };
    for (const Case &c : cases) {
        g_GameTimers = GameTimers{};
        // Starting from a held timer at 99 shows that the opcode replaces both fields: the
        // expected flags no longer contain TIMER_HELD, and counting up really starts from 0.
        g_GameTimers.timer[3].flags = TIMER_HELD;
        g_GameTimers.timer[3].current = 99;
        Operands in = c.in;
        EXPECT_EQ(Script_ComputeAudioTimer(in.ptrs, 4), 1) << c.name;
        EXPECT_EQ(g_GameTimers.timer[3].current, c.current) << c.name;
        EXPECT_EQ(g_GameTimers.timer[3].flags, c.flags) << c.name;
        // The first word picks the timer and the second receives its value; 0xDEAD matches no
        // expected time, so a skipped write shows.
        Operands read{3, 0xDEAD};
        EXPECT_EQ(Script_GetFloorTableValue(read.ptrs, 2), 1) << c.name;
        EXPECT_EQ(read.words[1], uint32_t(c.current)) << "opcode 210: " << c.name;
    }
    // The getter answers through its first operand: 0 at first, then 1 after the setter, which is
    // called with no operands.
    Operands held{0};
    EXPECT_EQ(Script_GetCombatModeFlag(held.ptrs, 1), 1);
    EXPECT_EQ(held.words[0], 0u);
    EXPECT_EQ(Script_SetCombatModeFlag(held.ptrs, 0), 1);
    EXPECT_EQ(Script_GetCombatModeFlag(held.ptrs, 1), 1);
    EXPECT_EQ(held.words[0], 1u);
    // Timers run from 0 to 3. Index 4 gives a negative result and leaves the output word at its
    // old 7.
    Operands past{4, 7};
    EXPECT_LT(Script_GetFloorTableValue(past.ptrs, 2), 0) << "there is no timer 4";
    EXPECT_EQ(past.words[1], 7u);
}

TEST_F(GameOps, TitleTokenClearsStageTwoThousandElseResets)
{
    struct Case {
        const char *name;
        uint32_t token, stage;
        uint32_t stage_after;
        bool reset;
    };
    const uint32_t other = SceneToken("M0295I");
    // Only the title token at stage 2000 zeroes the stage. The title at another stage keeps it and
    // raises the restart flag, and another scene does neither.
    const Case cases[] = {
        {"title at stage 2000", TOKEN_TITLE, 2000, 0, false},
        {"title at stage 150", TOKEN_TITLE, 150, 150, true},
        {"another scene", other, 2000, 2000, false},
    };
    for (const Case &c : cases) {
        // The previous case leaves its scene-change bit and maybe the restart flag behind, so both
        // are cleared before each run.
        g_GameState.flags = 0;
        g_GameStateBlock = 0;
        g_ScriptVariableBank[SCRIPT_VAR_STORY_STAGE] = c.stage;
        Operands in{c.token};
        EXPECT_EQ(Script_GoToScene(in.ptrs, 1), 0) << "the thread yields: " << c.name;
        EXPECT_EQ(g_GameStateBlock & STATE_SCENE_CHANGE, uint32_t(STATE_SCENE_CHANGE)) << c.name;
        EXPECT_EQ(g_ScriptVariableBank[SCRIPT_VAR_STORY_STAGE], c.stage_after) << c.name;
        EXPECT_EQ((g_GameState.flags & GAME_FLAG_RESTART) != 0, c.reset) << c.name;
        if (!c.reset) {
            EXPECT_EQ(g_SceneDispatchToken, c.token) << c.name;
        }
    }
    // The stage lives in the script variable bank, which TearDown does not touch.
    g_ScriptVariableBank[SCRIPT_VAR_STORY_STAGE] = 0;
}

TEST_F(GameOps, MovieMusicStopsEachRecordedSlotByKey)
{
    g_GameState.music_key_1 = 12;
    g_GameState.music_key_2 = 34;
    // 0x2 has only bit 1 set, so slot 1 is stopped with music_key_2. Slot 0 is not recorded, hence
    // one message and none for key 12.
    g_MovieMusicSlots = 0x2;
    Script_StopMovieMusic();
    ASSERT_EQ(g_OrvoMessageQueueCount, 1u);
    EXPECT_EQ(g_OrvoMessageQueue[0].command_id, 0x11u);
    EXPECT_EQ(g_OrvoMessageQueue[0].p0, 34u) << "slot 1's key";
    EXPECT_EQ(g_MovieMusicSlots, 0);
    // TearDown does not reset the keys, so they are set to 255 here.
    g_GameState.music_key_1 = g_GameState.music_key_2 = 255;
}

TEST_F(GameOps, NumberedSubCommandsSetTheirFlags)
{
    struct Case {
        uint32_t sub;
        uint32_t flags;
    };
    // 3000 and 9999 change no flag yet still return 1, so the calling thread carries on.
    const Case cases[] = {{2101, 0x800}, {2900, 0x400000}, {3200, 0x8000000}, {3000, 0}, {9999, 0}};
    for (const Case &c : cases) {
        g_GameState.flags = 0;
        Operands in{c.sub};
        EXPECT_EQ(Script_DispatchScriptCmd(in.ptrs, 1), 1) << c.sub;
        EXPECT_EQ(g_GameState.flags, c.flags) << c.sub;
    }
}

// The sub-commands of opcode 237 that work on actors.
// A spawned script sprite's fields as the cases write them.
std::string SpriteText(const FieldFxScriptSprite &s)
{
    char text[96];
    // One string lets a single comparison cover all nine fields and print them together on
    // failure. Output beyond 95 characters would be cut.
    std::snprintf(text, sizeof text, "(%d, %d, %d) kind %d size %d speed %d rgb %d %d %d", s.x, s.y,
                  s.z, s.kind, s.size, s.speed, s.r, s.g, s.b);
    return text;
}

// Runs whole instructions through RunQueue instead of calling the handler, since some of these
// sub-commands change the actor whose thread is running or link a new one after it.
class ActorSubCommands : public rt::ScriptScene
{
};

TEST_F(ActorSubCommands, ShadowBytesAndAnUnplacedActor)
{
    using rt::Imm;
    FieldActor *a = Prepare(237, {Imm(2600), Imm(0x1FF)});
    RunQueue(a);
    EXPECT_EQ(a->shadow_bone, 0xFF) << "the low byte";

    a = Prepare(237, {Imm(2601), Imm(0x140)});
    RunQueue(a);
    EXPECT_EQ(a->shadow_intensity, 0x40);

    // After the sub-command come type, sub and position. Only the low byte of 0x103 is kept,
    // giving 3, while the 16.16 coordinates are stored whole.
    a = Prepare(237, {Imm(2500), Imm(2), Imm(0x103), Imm(0x10000), Imm(0x20000), Imm(0x30000)});
    RunQueue(a);
    FieldActor *made = a->next;
    ASSERT_NE(made, nullptr) << "linked right after the current actor";
    EXPECT_EQ(made->type, 2);
    EXPECT_EQ(made->sub, 3);
    EXPECT_EQ(made->position.vx, 0x10000);
    EXPECT_EQ(made->position.vy, 0x20000);
    EXPECT_EQ(made->position.vz, 0x30000);
}

TEST_F(ActorSubCommands, GoToSceneEndsTheThreadsTurnForTheScene)
{
    using rt::Imm;
    using rt::Var;
    rt::Script s;
    s.Op(49, {Imm(SceneToken("M0295I"))});
    s.Op(10, {Var(40), Imm(1)});
    s.Op(2, {Imm(0)});
    StartScene();
    g_ScriptVariableBank[40] = 0;
    Load({s, s, s});
    FieldActor *a = Spawn(1);
    // Further frames show that the thread stays at the scene change, not just that its first turn
    // ended there.
    for (int frame = 0; frame < 3; ++frame)
        RunQueue(a);
    EXPECT_EQ(g_ScriptVariableBank[40], 0u) << "the next instruction never runs";
    EXPECT_EQ(a->queues[2]->wait, 0);
    EXPECT_EQ(g_SceneDispatchToken, SceneToken("M0295I"));
}

TEST_F(ActorSubCommands, ViewSpriteBandAndBattleHudSubCommands)
{
    using rt::Imm;
    struct Case {
        const char *name;
        std::initializer_list<rt::Operand> operands;
        // The text CallLog_Take must return after the case has run.
        const char *calls;
        const char *sprite; // the script sprite record 0 then holds, or null
    };
    // The order matters: 2401 stores the colour bytes 1, 2, 3 (0x101 keeps its low byte) that the
    // 2402 case after it expects in its sprite.
    const Case cases[] = {
        // Whole parts of (1.5, -2.0, 300.25); size 16 bits, speed a byte.
        {"2400 sprite of kind 0",
         {Imm(2400), Imm(0x18000), Imm(uint32_t(-0x20000)), Imm(0x12C4000), Imm(0x10005),
          Imm(0x1FF)},
         "",
         "(1, -2, 300) kind 0 size 5 speed 255 rgb 0 0 0"},
        {"2401 keeps three bytes", {Imm(2401), Imm(0x101), Imm(2), Imm(3)}, "", nullptr},
        {"2402 sprite of kind 1 with them",
         {Imm(2402), Imm(0x10000), Imm(0x20000), Imm(0x30000), Imm(uint32_t(-1)), Imm(7)},
         "",
         "(1, 2, 3) kind 1 size -1 speed 7 rgb 1 2 3"},
        {"2800 status panel", {Imm(2800)}, "", nullptr},
        {"2801 corner, low byte", {Imm(2801), Imm(0x103)}, "", nullptr},
    };
    const int corner = g_MenuActiveMode;
    // Starts from corner 0, after the old mode was saved, so the 3 checked below the loop comes
    // from 2801: 0x103 & 0xFF.
    Battle_SetWindowBoundsByMode(0);
    CallLog_Reset();
    for (const Case &c : cases) {
        // Makes record 0 belong to the current case and the count 0 or 1. The bytes kept by 2401
        // survive this call, as the 2402 case relies on them.
        FieldFx_ClearScriptSprites();
        RunQueue(Prepare(237, c.operands));
        EXPECT_EQ(CallLog_Take(), c.calls) << c.name;
        EXPECT_EQ(g_FieldFxScriptSpriteCount, c.sprite ? 1 : 0) << c.name;
        if (c.sprite) {
            EXPECT_EQ(SpriteText(g_FieldFxScriptSpriteList[0]), c.sprite) << c.name;
        }
    }
    FieldFx_ClearScriptSprites();
    EXPECT_EQ(g_MenuActiveMode, 3) << "2801 took the corner";
    g_MenuActiveMode = corner;

    // The band request: any non-zero value turns it on.
    RunQueue(Prepare(237, {Imm(2300), Imm(5)}));
    EXPECT_EQ(g_ScriptCollisionFlag, 1) << "2300 band on";
    RunQueue(Prepare(237, {Imm(2300), Imm(0)}));
    EXPECT_EQ(g_ScriptCollisionFlag, 0) << "2300 band off";

    // The negative operand must come back signed: -40, not a large unsigned value.
    RunQueue(Prepare(237, {Imm(2201), Imm(300), Imm(uint32_t(-40))}));
    EXPECT_EQ(g_GeomScroll.digital_yaw, 300);
    EXPECT_EQ(g_GeomScroll.analogue_yaw, -40);
    // Each colour part keeps its low byte, so 0x110 becomes 0x10.
    RunQueue(Prepare(237, {Imm(2700), Imm(0x110), Imm(0x20), Imm(0x30)}));
    EXPECT_EQ(g_GeomScroll.light_colour[0], 0x10);
    EXPECT_EQ(g_GeomScroll.light_colour[1], 0x20);
    EXPECT_EQ(g_GeomScroll.light_colour[2], 0x30);
    CallLog_Reset();
}

TEST_F(ActorSubCommands, OperandsAnInstructionLacksReadZero)
{
    using rt::Imm;
    // The first instruction has six operands, the second only its
    // sub-command: the second's sprite must not take the first's values.
    rt::Script s;
    // If these operands leaked into the next instruction, its sprite would read (7, 8, 9) with
    // size 10 and speed 11. The low bytes of the three colour operands are 0, which gives the rgb
    // 0 0 0 expected below.
    s.Op(237, {Imm(2401), Imm(0x70000), Imm(0x80000), Imm(0x90000), Imm(10), Imm(11)});
    s.Op(237, {Imm(2402)});
    s.Op(2, {Imm(0)});
    StartScene();
    Load({s, s, s});
    FieldFx_ClearScriptSprites();
    RunQueue(Spawn(1));
    EXPECT_EQ(g_FieldFxScriptSpriteCount, 1);
    EXPECT_EQ(SpriteText(g_FieldFxScriptSpriteList[0]),
              "(0, 0, 0) kind 1 size 0 speed 0 rgb 0 0 0");
    FieldFx_ClearScriptSprites();
}

} // namespace

// The script interpreter: instruction layout, operand addressing, which
// threads run, yields and retries, and the fatal script errors.
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_interp.h"
#include "support/script_scene.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using rt::At;
using rt::Imm;
using rt::Local;
using rt::Operand;
using rt::Script;
using rt::Var;

class Interpreter : public rt::ScriptScene
{
};

TEST_F(Interpreter, AnInstructionWithoutOperandsIsEightBytes)
{
    Script s;
    s.Op(76); // no operation, n = 0: words 0 and 1 only
    // Each instruction takes 8 bytes plus 4 for each operand, so the set after this one starts at
    // byte 8, and the 16 bytes it fills end at 24.
    const uint32_t second = s.Op(10, {Var(5), Imm(7)});
    // Wait 0 ends the pass and parks the thread. Without it the cursor would run on past the last
    // instruction of the script.
    s.Op(2, {Imm(0)});
    EXPECT_EQ(second, 8u);
    Load({s, s});
    RunQueue(Spawn(1));
    EXPECT_EQ(g_ScriptVariableBank[5], 7u);
}

TEST_F(Interpreter, WaitCounts)
{
    // With wait 3 the first pass adds 1 and stores the wait, passes two and three only count it
    // down, and pass four runs again. That is index 2 of runs, and index 5 follows three frames
    // later.
    struct Case {
        const char *name;
        uint32_t wait;
        bool runs[6]; // in frames 1 to 6 after the first
    } cases[] = {
        {"wait 3: two frames skipped, the third runs", 3, {false, false, true, false, false, true}},
        {"wait 1: every frame", 1, {true, true, true, true, true, true}},
        {"wait 0: dormant until restarted", 0, {false, false, false, false, false, false}},
    };
    for (const Case &c : cases) {
        Script s;
        const uint32_t loop = s.Op(9, {Imm(0), Var(1), Var(1), Imm(1)}); // var 1 += 1
        s.Op(2, {Imm(c.wait)});
        // A jump operand counts in units of two bytes from the start of the script (1000 means
        // byte 2000), so the byte offset that Op returned has to go through At first.
        s.Op(0, {Imm(At(loop))});
        StartScene();
        Load({s, s});
        g_ScriptVariableBank[1] = 0;
        FieldActor *actor = Spawn(1);
        RunQueue(actor);
        ASSERT_EQ(g_ScriptVariableBank[1], 1u) << c.name;
        for (int frame = 0; frame < 6; ++frame) {
            // Compared with the value just before the pass, not with a running total, so one wrong
            // frame does not make the later ones fail too.
            const uint32_t before = g_ScriptVariableBank[1];
            RunQueue(actor);
            EXPECT_EQ(g_ScriptVariableBank[1] != before, c.runs[frame]) << c.name << " " << frame;
        }
    }
}

TEST_F(Interpreter, WhichThreadsRun)
{
    Script s;
    s.Op(9, {Imm(0), Var(2), Var(2), Imm(1)});
    // The wait comes before the jump, so a pass that runs adds exactly 1. The check for the value
    // 1 below therefore also catches a thread that runs twice.
    s.Op(2, {Imm(1)});
    s.Op(0, {Imm(0)});
    Load({s, s});
    struct Case {
        const char *name;
        uint16_t node_flags;
        int32_t wait;
        uint32_t actor_flags, state_block;
        bool player, runs;
    } cases[] = {
        {"plain", 0, 1, 0, 0, false, true},
        {"wait 0 never runs, whatever its flags", SCRIPT_NODE_ALWAYS, 0, 0, 0, false, false},
        {"held", SCRIPT_NODE_HELD, 1, 0, 0, false, false},
        {"dead", SCRIPT_NODE_DEAD, 1, 0, 0, false, false},
        {"scripts paused", 0, 1, ACTOR_SCRIPTS_PAUSED, 0, false, false},
        {"scripts paused, always-run", SCRIPT_NODE_ALWAYS, 1, ACTOR_SCRIPTS_PAUSED, 0, false, true},
        {"only the player's scripts", 0, 1, 0, STATE_PLAYER_SCRIPTS_ONLY, false, false},
        {"only the player's, always-run", SCRIPT_NODE_ALWAYS, 1, 0, STATE_PLAYER_SCRIPTS_ONLY,
         false, true},
        {"only the player's, the player", 0, 1, 0, STATE_PLAYER_SCRIPTS_ONLY, true, true},
    };
    for (const Case &c : cases) {
        StartScene();
        FieldActor *actor = Spawn(c.player ? 0 : 1);
        ScriptNode *node = actor->queues[2];
        // The flags and the wait are set on the thread by hand after the spawn, because the loop
        // needs states that this script does not produce itself.
        node->flags = c.node_flags;
        node->wait = c.wait;
        actor->flags |= c.actor_flags;
        g_GameStateBlock = c.state_block;
        g_ScriptVariableBank[2] = 0;
        RunQueue(actor);
        EXPECT_EQ(g_ScriptVariableBank[2] == 1, c.runs) << c.name;
        EXPECT_EQ(g_ScriptNodePool, nullptr) << c.name;
    }
    // The last cases leave STATE_PLAYER_SCRIPTS_ONLY set, which would keep the scripts of other
    // actors from running in later tests.
    g_GameStateBlock = 0;
}

TEST_F(Interpreter, WritesThroughAnImmediateChangeTheScript)
{
    Script s;
    const uint32_t set = s.Op(42, {Imm(0), Var(0)}); // word |= 1 << var 0, the word in the script
    s.Op(2, {Imm(1)});
    s.Op(0, {Imm(At(set))});
    Load({s, s});
    FieldActor *actor = Spawn(1);
    g_ScriptVariableBank[0] = 1;
    RunQueue(actor);
    // The first operand lies 8 bytes into the instruction, behind its two leading words. It goes
    // from 0 to 1 << 1 = 2, and the second pass then gives 2 | 1 << 2 = 6.
    EXPECT_EQ(Word(1, set + 8), 2u);
    g_ScriptVariableBank[0] = 2;
    RunQueue(actor);
    EXPECT_EQ(Word(1, set + 8), 6u) << "the second run saw the first one's value";
}

TEST_F(Interpreter, OperandsOutsideTheirArraysReadZeroAndKeepNothing)
{
    Script s;
    s.Op(10, {Operand{5, 0}, Imm(7)});      // mode 5 designates no word
    s.Op(10, {Var(9), Operand{6, 3}});      // mode 6 reads 0
    s.Op(10, {Local(56), Imm(8)});          // one past the locals
    s.Op(10, {Var(512), Imm(8)});           // one past the variables
    s.Op(10, {rt::Shared(16), Imm(8)});     // one past the shared scratch words
    s.Op(10, {rt::Flag(64), Imm(8)});       // one past the shared flag words
    s.Op(10, {Var(10), Local(0xFFFFFFFF)}); // a huge index reads 0
    s.Op(2, {Imm(0)});
    Load({s, s});
    FieldActor *actor = Spawn(1);
    FieldActor *next = Spawn(2);
    // Both start at 5 so that a 0 afterwards proves that the instruction did write, with 0 as the
    // value it read.
    g_ScriptVariableBank[9] = 5;
    g_ScriptVariableBank[10] = 5;
    // Taken after both spawns and before the pass, so a difference can only come from the script
    // of the first actor.
    const FieldActor before = *next;
    RunQueue(actor);
    EXPECT_EQ(g_ScriptVariableBank[9], 0u);
    EXPECT_EQ(g_ScriptVariableBank[10], 0u);
    for (uint32_t local : actor->locals)
        EXPECT_EQ(local, 0u);
    EXPECT_EQ(std::memcmp(&before, next, sizeof before), 0) << "the next record is untouched";
}

TEST_F(Interpreter, AChildSpawnedBehindTheRunningThreadRunsInTheSamePass)
{
    Script s;
    s.Op(18, {Imm(At(24))}); // start a thread at byte 24 (12 bytes)
    s.Op(2, {Imm(0)});       // wait 0 (12 bytes)
    const uint32_t child = s.Op(10, {Var(7), Imm(1)});
    s.Op(2, {Imm(0)});
    ASSERT_EQ(child, 24u);
    Load({s, s});
    FieldActor *actor = Spawn(1);
    // The new thread is linked right behind its parent, so the same walk of the queue reaches it
    // although the parent has gone dormant by then.
    RunQueue(actor);
    EXPECT_EQ(g_ScriptVariableBank[7], 1u);
    ScriptNode *parent = actor->queues[2];
    ASSERT_NE(parent->next, nullptr);
    EXPECT_EQ(parent->next->id, parent->id + 1);
    EXPECT_EQ(parent->next->prev, parent);
}

TEST_F(Interpreter, ARetriedInstructionRunsAgainNextFrame)
{
    Script s;
    const uint32_t wait = s.Op(48); // wait for the stop frame
    const uint32_t after = s.Op(10, {Var(4), Imm(1)});
    s.Op(2, {Imm(0)});
    Load({s, s});
    FieldActor *actor = Spawn(1);
    // The actor's frame does not match yet, so the instruction puts the cursor back on itself and
    // asks for a wait of 1.
    actor->stop_frame = 3;
    RunQueue(actor);
    ScriptNode *node = actor->queues[2];
    EXPECT_EQ(node->ip, block_ + starts_[1] + wait) << "the cursor went back";
    EXPECT_EQ(node->wait, 1);
    // The whole frame number sits in the upper 16 bits, so this is frame 3, the stop frame.
    actor->frame = 3 << 16;
    RunQueue(actor);
    EXPECT_EQ(node->ip, block_ + starts_[1] + after) << "continues next frame, not at once";
    EXPECT_EQ(g_ScriptVariableBank[4], 0u);
    RunQueue(actor);
    EXPECT_EQ(g_ScriptVariableBank[4], 1u);
}

using InterpreterDeath = Interpreter;

TEST_F(InterpreterDeath, AnUnboundOpcodeEndsTheProgram)
{
    // The threadsafe style starts the test binary again for the child and repeats this test up to
    // the death statement, so the set-up above that statement must give the same state each time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Script s;
    s.Op(76);
    // The message gives the byte behind the instruction: 8 for the first one plus 12 for this one
    // makes 20.
    s.Op(6, {Imm(1)}); // unbound, ends at byte 20
    Load({s, s});
    g_SceneDispatchToken = SceneToken("M0431I");
    FieldActor *actor = Spawn(1, 4);
    EXPECT_EXIT(
        RunQueue(actor), ::testing::ExitedWithCode(2),
        "^Unbound original script opcode 6 \\(scene=a80830c8 actor=1:4 script_byte=20\\)\n$");
}

TEST_F(InterpreterDeath, AFailedOpcodeEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Script s;
    s.Op(8, {Imm(2), Imm(0), Imm(0), Imm(0), Imm(0)}); // create an actor: none is free
    Load({s, s, s});
    FieldActor *actor = Spawn(1);
    // Takes up the actor records until a spawn returns null. The actor that runs the script has to
    // be spawned before, while a record is still free.
    while (Spawn(2)) {
    }
    EXPECT_EXIT(RunQueue(actor), ::testing::ExitedWithCode(2),
                "^Original script opcode 8 failed: -1\n$");
}

TEST_F(InterpreterDeath, AnInstructionOutsideTheScriptBlockEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    g_SceneDispatchToken = SceneToken("M0431I");
    struct Case {
        const char *name;
        Script script;
        const char *line;
    } cases[3];
    cases[0].name = "a jump past the block";
    cases[0].script.Op(0, {Imm(1000)});
    cases[0].line = "script_byte=2000";
    cases[1].name = "a jump before the script block";
    // The operand is read as signed: -100 units of two bytes are byte -200.
    cases[1].script.Op(0, {Imm(uint32_t(-100))});
    cases[1].line = "script_byte=-200";
    cases[2].name = "a jump onto a half word";
    // Byte 2 lies inside the block, but instructions are made of 4-byte words and cannot start
    // there.
    cases[2].script.Op(0, {Imm(1)});
    cases[2].line = "script_byte=2";
    for (Case &c : cases) {
        StartScene();
        Load({c.script, c.script});
        FieldActor *actor = Spawn(1);
        EXPECT_EXIT(RunQueue(actor), ::testing::ExitedWithCode(2),
                    std::string("^Script instruction outside the script block \\(scene=a80830c8 "
                                "actor=1:0 ") +
                        c.line + "\\)\n$")
            << c.name;
    }

    // An instruction whose operands run past the end of the block.
    Script last;
    last.Op(2, {Imm(0)});
    StartScene();
    Load({last, last});
    FieldActor *actor = Spawn(1);
    // The last instruction of the block claims three operands: 8 bytes
    // more than the block holds.
    ASSERT_EQ(block_bytes_ - starts_[1], 16u) << "the script and the spawn list";
    // Word 0 holds the opcode in its low bits and the operand count from bit 13 up. Here the
    // message names the start of the instruction, byte 0, as it is refused before the cursor moves
    // on.
    Word(1, 0) = 2 | 3 << 13;
    EXPECT_EXIT(RunQueue(actor), ::testing::ExitedWithCode(2),
                "^Script instruction outside the script block \\(scene=a80830c8 actor=1:0 "
                "script_byte=0\\)\n$");
}

} // namespace

// Script opcodes of the script machine: arithmetic, bits, pad tests, ending,
// holding and restarting threads, and the time conversion.
#include "game/runtime/pad.h"
#include "game/runtime/scripts/script_interp.h"
#include "support/script_scene.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

using rt::At;
using rt::Imm;
using rt::Script;
using rt::Var;

// Builds short scripts, runs them on a spawned actor through RunQueue, and reads the outcome from
// g_ScriptVariableBank or from the thread nodes in the actor's queues. An Imm operand carries a
// value and Var(n) names entry n of the bank, which is how an opcode hands back a result. Tests
// that need several instructions assemble a Script and Load it before Spawn.
class FlowOps : public rt::ScriptScene
{
  protected:
    // Runs one instruction (then a wait 0) on a fresh actor of type 1.
    FieldActor *RunOne(uint32_t opcode, std::initializer_list<rt::Operand> operands)
    {
        FieldActor *actor = Prepare(opcode, operands);
        RunQueue(actor);
        return actor;
    }
};

TEST_F(FlowOps, Operators)
{
    // op is the operator number, passed as the first operand of opcode 9; the second operand
    // receives the result of a and b.
    struct Case {
        const char *name;
        uint32_t op;
        int32_t a, b, expected;
    } cases[] = {
        {"divide by 0", 16, 7, 0, 0},
        {"divide by -1", 16, 7, -1, -7},
        {"minimum divided by -1 stays the minimum", 16, INT_MIN, -1, INT_MIN},
        {"divide truncates toward zero", 16, -7, 2, -3},
        {"modulo 0 gives a", 22, 7, 0, 7},
        {"modulo -1 gives 0", 22, 7, -1, 0},
        {"minimum modulo -1", 22, INT_MIN, -1, 0},
        {"modulo takes the sign of a", 22, -7, 2, -1},
        {"add wraps", 0, INT_MAX, 1, INT_MIN},
        {"multiply keeps the low 32 bits", 15, 0x10000, 0x10000, 0},
        {"shift left by b & 31", 17, 1, 33, 2},
        {"arithmetic shift right", 18, -8, 1, -4},
        {"a >= b", 12, 3, 3, 1},
        {"logical or", 5, 0, 9, 1},
        {"not", 7, 5, 0, 0},
        {"16.16 product", 20, 0x18000, 0x20000, 0x30000},
        {"16.16 product keeps its sign", 20, -0x18000, 0x20000, -0x30000},
        {"16.16 quotient", 21, 0x10000, 0x10000, 0x10000},
        {"16.16 quotient by 255 (b >> 8 is 0)", 21, 0x10000, 255, 0},
        {"negate the minimum", 23, INT_MIN, 0, INT_MIN},
    };
    for (const Case &c : cases) {
        // No case expects 0x5555, so an operator that wrote nothing would fail even where the
        // right answer is 0.
        g_ScriptVariableBank[20] = 0x5555;
        // The casts keep the bit pattern of negative values: -0x18000 (-1.5) times 0x20000 (2.0)
        // comes back as -0x30000 (-3.0) once the check reads the word as signed.
        RunOne(9, {Imm(c.op), Var(20), Imm(uint32_t(c.a)), Imm(uint32_t(c.b))});
        EXPECT_EQ(int32_t(g_ScriptVariableBank[20]), c.expected) << c.name;
    }
    g_ScriptVariableBank[20] = 0x5555;
    RunOne(9, {Imm(24), Var(20), Imm(1), Imm(2)});
    EXPECT_EQ(g_ScriptVariableBank[20], 0x5555u) << "operator 24 writes nothing";
}

TEST_F(FlowOps, BitsAndValues)
{
    // 33 & 31 is 1, so the mask is 1 << 1, and 0x2 & 0x2 gives 2 rather than a plain 1 for true.
    RunOne(41, {Imm(0x2), Imm(33), Var(1)});
    EXPECT_EQ(g_ScriptVariableBank[1], 2u) << "bit 33 tests bit 1 and writes the masked value";
    // At 60 ticks a second an hour is 216000 and a minute 3600, so these 450420 ticks split into
    // 2, 5 and 7.
    RunOne(211, {Imm(216000 * 2 + 3600 * 5 + 60 * 7), Var(2), Var(3), Var(4)});
    EXPECT_EQ(g_ScriptVariableBank[2], 2u);
    EXPECT_EQ(g_ScriptVariableBank[3], 5u);
    EXPECT_EQ(g_ScriptVariableBank[4], 7u);
    // Counts set bits: the digits F, 0, F and 1 hold 4 + 0 + 4 + 1 = 9.
    RunOne(222, {Imm(0xF0F1), Var(5)});
    EXPECT_EQ(g_ScriptVariableBank[5], 9u);
    // 46340 squared is 2147395600, while 46341 squared already exceeds 0x7FFFFFFF.
    RunOne(218, {Imm(0x7FFFFFFF), Var(6)});
    EXPECT_EQ(g_ScriptVariableBank[6], 46340u) << "square root rounded down";
    RunOne(218, {Imm(999999), Var(6)});
    EXPECT_EQ(g_ScriptVariableBank[6], 999u);
    RunOne(215, {Imm(1024), Var(7)});
    EXPECT_EQ(g_ScriptVariableBank[7], 65536u) << "sine of a quarter turn, 1.0 in 16.16";
}

TEST_F(FlowOps, HeldButtonCountByLeadingZeros)
{
    // 0x10 is bit 4, with 27 zeros above it in a 32-bit word; 31 - 27 gives index 4 of the held
    // counts.
    g_FieldPadBits = 0x10;
    g_FieldPadHeldFrameCounts[4] = 12;
    g_ScriptVariableBank[8] = 0x10;
    RunOne(17, {Imm(3), Var(8), Var(9)});
    EXPECT_EQ(g_ScriptVariableBank[9], 12u);
    EXPECT_EQ(g_ScriptVariableBank[8], 27u) << "the leading-zero count goes back into the mask";
    g_FieldPadBits = 0;
    // The first run left 27 here, so the mask must be set again. The count at index 4 is still 12,
    // so the 0 below comes from the cleared pad bits.
    g_ScriptVariableBank[8] = 0x10;
    RunOne(17, {Imm(3), Var(8), Var(9)});
    EXPECT_EQ(g_ScriptVariableBank[9], 0u) << "not held";
    EXPECT_EQ(g_ScriptVariableBank[8], 0x10u);
}

TEST_F(FlowOps, BranchesFallThrough)
{
    Script s;
    s.Op(29, {Imm(4), Imm(4), Imm(At(52))}); // equal: falls through (20 bytes)
    s.Op(5, {Imm(1), Imm(At(52))});          // non-zero: falls through (16 bytes)
    s.Op(10, {Var(11), Imm(1)});             // bytes 36 to 52
    // Op returns the offset of the instruction it adds: 20 + 16 + 16 = 52. This ties the branch
    // targets above to the final wait; a branch wrongly taken would skip the write to variable 11.
    EXPECT_EQ(s.Op(2, {Imm(0)}), 52u);
    Load({s, s});
    RunQueue(Spawn(1));
    EXPECT_EQ(g_ScriptVariableBank[11], 1u);
}

TEST_F(FlowOps, EndingAThreadById)
{
    Script s;
    s.Op(25, {Var(12)}); // its own id
    s.Op(24, {Var(12)}); // end it: at once
    s.Op(10, {Var(13), Imm(1)});
    s.Op(2, {Imm(0)});
    Load({s, s});
    FieldActor *actor = Spawn(1);
    FieldActor *other = Spawn(1);
    RunQueue(actor);
    EXPECT_EQ(g_ScriptVariableBank[13], 0u) << "the turn ended with the opcode";
    EXPECT_TRUE(actor->queues[2]->flags & SCRIPT_NODE_DEAD);

    // Naming a thread of another actor does nothing.
    Script t;
    t.Op(24, {Imm(5)});
    t.Op(2, {Imm(0)});
    StartScene();
    Load({t, t});
    actor = Spawn(1);
    other = Spawn(2);
    // A bare node without a script is enough, as only its id and flags matter here.
    other->queues[2] = Script_AllocNode(nullptr, nullptr);
    other->queues[2]->id = 5;
    RunQueue(actor);
    EXPECT_FALSE(other->queues[2]->flags & SCRIPT_NODE_DEAD);
}

TEST_F(FlowOps, ReleasingHeldThreads)
{
    Script s;
    s.Op(96); // release every held thread of the actor
    s.Op(2, {Imm(1)});
    s.Op(0, {Imm(0)});
    Load({s, s});
    FieldActor *actor = Spawn(1);
    // Two held threads in the second queue, which this test does not run.
    ScriptNode *restarted = Script_AllocNode(block_ + starts_[1] + 20, nullptr);
    Script_PushQueueHead(actor, 1, restarted);
    ScriptNode *held = Script_AllocNode(block_ + starts_[1] + 20, nullptr);
    Script_PushQueueHead(actor, 1, held);
    // Both flags are set on both nodes, so the checks can tell a release that clears only HELD
    // from a restart that clears BUSY too.
    held->flags = restarted->flags = SCRIPT_NODE_HELD | SCRIPT_NODE_BUSY;
    held->wait = restarted->wait = 0;
    restarted->restart_ip = block_ + starts_[1];
    RunQueue(actor);
    EXPECT_EQ(held->flags, SCRIPT_NODE_BUSY) << "without a restart entry it resumes as it was";
    EXPECT_EQ(held->ip, block_ + starts_[1] + 20);
    EXPECT_EQ(restarted->flags, 0) << "restarted: held and in-progress cleared";
    EXPECT_EQ(restarted->ip, block_ + starts_[1]);
    EXPECT_EQ(restarted->wait, 1);

    // Nothing held: nothing changes.
    const ScriptNode before = *held;
    RunQueue(actor);
    EXPECT_EQ(held->flags, before.flags);

    // By id: a 32-bit operand above 65535 matches no thread.
    Script t;
    t.Op(99, {Imm(0x10000 | 3)});
    t.Op(2, {Imm(0)});
    StartScene();
    Load({t, t});
    actor = Spawn(1);
    ScriptNode *third = Script_AllocNode(nullptr, actor->queues[2]);
    ASSERT_EQ(third->id, 2);
    // 0x10003 cut to 16 bits would be 3, so with this id a truncating comparison would release the
    // node and fail the check.
    third->id = 3;
    third->flags = SCRIPT_NODE_HELD;
    RunQueue(actor);
    EXPECT_EQ(third->flags, SCRIPT_NODE_HELD);
}

TEST_F(FlowOps, RandomNumbers)
{
    // Draw_PackPrimColor keeps the value within [lo, hi).
    for (int i = 0; i < 20; ++i) {
        RunOne(26, {Var(14), Imm(10), Imm(20)});
        EXPECT_GE(int32_t(g_ScriptVariableBank[14]), 10);
        EXPECT_LT(int32_t(g_ScriptVariableBank[14]), 20);
    }
}

} // namespace

// Script opcodes of actor state: stop frames, flag tests, waits on the
// animation, actions with one cycle, parent links and actor creation.
#include "game/runtime/actors/actions.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/script_interp.h"
#include "support/script_scene.h"

#include <gtest/gtest.h>

namespace
{

using rt::Imm;
using rt::Script;
using rt::Var;

// The scene does the work. Prepare gives an actor a single instruction, while Load and Spawn are
// for scripts of several. Actor fields are set after that, and each RunQueue is one pass of the
// actor's threads, after which the test reads the actor, its queue node or the script variables.
class ActorOps : public rt::ScriptScene
{
};

// The operand is cut to 16 bits before the comparison: 0x10003 becomes 3, which is below the last
// frame 7. Compared whole, it would give 7.
TEST_F(ActorOps, StopFrameIsTheSmallerOfTheLastFrameAndTheOperand)
{
    struct Case {
        uint32_t frame;
        uint16_t expected;
    } cases[] = {{5, 5}, {20, 7}, {0x10003, 3}};
    for (const Case &c : cases) {
        FieldActor *actor = Prepare(47, {Imm(c.frame)});
        actor->last_frame = 7;
        RunQueue(actor);
        EXPECT_EQ(actor->stop_frame, c.expected) << c.frame;
        EXPECT_TRUE(actor->flags & ACTOR_STOP_AT_FRAME);
    }
}

// Opcode 74 reads the actor's own flags and needs all mask bits, so an empty mask holds. Opcode 81
// reads the global state block and is content with one bit. Each row fills only the word its
// opcode reads.
TEST_F(ActorOps, FlagTests)
{
    struct Case {
        const char *name;
        uint32_t opcode, mask, actor_flags, state_block, expected;
    } cases[] = {
        {"74 with mask 0", 74, 0, 0, 0, 1},        {"74 needs every bit", 74, 0x3, 0x1, 0, 0},
        {"74 with every bit", 74, 0x3, 0x3, 0, 1}, {"81 with any bit", 81, 0x3, 0, 0x1, 1},
        {"81 with none", 81, 0x3, 0, 0x4, 0},
    };
    for (const Case &c : cases) {
        FieldActor *actor = Prepare(c.opcode, {Imm(c.mask), Var(30)});
        actor->flags = c.actor_flags;
        g_GameStateBlock = c.state_block;
        RunQueue(actor);
        EXPECT_EQ(g_ScriptVariableBank[30], c.expected) << c.name;
    }
    // The state block is global and would carry the last row's bit into the next test.
    g_GameStateBlock = 0;
}

TEST_F(ActorOps, WaitForTheStopFrameContinuesNextFrame)
{
    Script s;
    s.Op(48);
    s.Op(10, {Var(31), Imm(1)});
    s.Op(2, {Imm(0)});
    // The scripts are indexed by actor type, so the same one is given for types 0 and 1 and the
    // actor of type 1 finds it.
    Load({s, s});
    FieldActor *actor = Spawn(1);
    actor->stop_frame = 2;
    // Frames are 16.16 fixed point, while the stop frame is a whole number: 2 << 16 is exactly
    // frame 2.
    actor->frame = 2 << 16;
    RunQueue(actor);
    EXPECT_EQ(g_ScriptVariableBank[31], 0u) << "not at once";
    // The wait is already met, yet the thread gives up this pass and asks to run again in the next
    // one. Only then is variable 31 written.
    EXPECT_EQ(actor->queues[2]->wait, 1);
    RunQueue(actor);
    EXPECT_EQ(g_ScriptVariableBank[31], 1u);
}

// A last frame of 7 means a cycle of 8. The wait ends when the coming step reaches or crosses the
// stop frame: 4.5 + 1 passes 5. Backward, 0 - 2.5 has whole part -3, which wraps to 5 and so has
// passed 6 but not 4.
TEST_F(ActorOps, WaitForTheStopFrameAcrossWraps)
{
    struct Case {
        const char *name;
        int32_t frame, step;
        uint16_t stop;
        bool ends;
    } cases[] = {
        {"at the stop frame", 5 << 16, 0x10000, 5, true},
        {"the stop frame lies between this frame and the next", 0x48000, 0x10000, 5, true},
        {"the stop frame lies ahead", 1 << 16, 0x10000, 5, false},
        {"wrapping forward past the stop frame (9 mod 8 = 1 > 0)", 6 << 16, 3 << 16, 0, true},
        {"wrapping forward short of the stop frame", 6 << 16, 3 << 16, 2, false},
        {"wrapping backward past the stop frame (8 - 3 = 5 < 6)", 0, -0x28000, 6, true},
        {"wrapping backward short of the stop frame", 0, -0x28000, 4, false},
    };
    for (const Case &c : cases) {
        FieldActor *actor = Prepare(131, {});
        actor->last_frame = 7;
        actor->frame = c.frame;
        actor->frame_step = c.step;
        actor->stop_frame = c.stop;
        // An unfinished instruction is run again from the same place, so a moved instruction
        // pointer is the sign that the wait ended.
        const uint8_t *start = actor->queues[2]->ip;
        RunQueue(actor);
        EXPECT_EQ(actor->queues[2]->ip != start, c.ends) << c.name;
        // Both outcomes wait one frame; ending the wait does not let the next instruction run in
        // the same pass.
        EXPECT_EQ(actor->queues[2]->wait, 1) << c.name;
    }
}

// With a single frame the frame number never changes and cannot show that a cycle is over. The
// busy flag on the queue node tells the second pass from the first.
TEST_F(ActorOps, ActionWithOneCycleEndsOnTheSecondPassWithoutFrames)
{
    // One frame: last frame 0.
    static uint8_t clip[12] = {2, 0, 1};
    FieldActor *actor = Prepare(198, {Imm(4)});
    // The slot of action 4 for type 1. The clip is static because this global table still points
    // to it after the test returns.
    g_GameState.room_block_ptrs[ACTION_TABLE_SLOT + ACTIONS_PER_TYPE * 1 + 4] = clip;
    const uint8_t *start = actor->queues[2]->ip;
    RunQueue(actor);
    EXPECT_EQ(actor->action, 4);
    EXPECT_EQ(actor->last_frame, 0);
    EXPECT_EQ(actor->queues[2]->ip, start) << "first pass retries";
    EXPECT_TRUE(actor->queues[2]->flags & SCRIPT_NODE_BUSY);
    RunQueue(actor);
    EXPECT_NE(actor->queues[2]->ip, start) << "second pass ends";
    EXPECT_FALSE(actor->queues[2]->flags & SCRIPT_NODE_BUSY);
}

// The opcode releases the actors whose parent is this one, even though this actor has no parent
// itself. The stranger carries the same flags under another parent, so clearing by flag alone
// would be caught.
TEST_F(ActorOps, DetachingChildrenNeedsNoParentOfOurOwn)
{
    FieldActor *actor = Prepare(214, {});
    actor->flags |= ACTOR_PASSES_ACTIONS;
    FieldActor *child = Spawn(2);
    FieldActor *stranger = Spawn(2);
    FieldActor *other = Spawn(3);
    child->parent = actor;
    stranger->parent = other;
    child->flags |= ACTOR_FOLLOWS_PARENT_ANIM | ACTOR_COPIES_PARENT;
    stranger->flags |= ACTOR_FOLLOWS_PARENT_ANIM | ACTOR_COPIES_PARENT;
    ASSERT_EQ(actor->parent, nullptr);
    RunQueue(actor);
    EXPECT_FALSE(actor->flags & ACTOR_PASSES_ACTIONS);
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_FALSE(child->flags & (ACTOR_FOLLOWS_PARENT_ANIM | ACTOR_COPIES_PARENT));
    EXPECT_EQ(stranger->parent, other);
    EXPECT_TRUE(stranger->flags & ACTOR_COPIES_PARENT);
}

TEST_F(ActorOps, ParentLinkAndQueries)
{
    Script s;
    s.Op(212, {Imm(3), Imm(1)});                 // link to actor (3, 1)
    s.Op(14, {Imm(2), Imm(3), Imm(1), Var(32)}); // its frame
    s.Op(14, {Imm(1), Imm(1), Imm(9), Var(33)}); // ourselves by type and subtype: flags
    s.Op(14, {Imm(0), Imm(5), Imm(0), Var(34)}); // nobody
    s.Op(2, {Imm(0)});
    Load({s, s});
    FieldActor *actor = Spawn(1, 9);
    FieldActor *dead = Spawn(3, 1);
    // Same type and subtype as the dead one, so only the dead flag can decide which of the two is
    // linked.
    FieldActor *target = Spawn(3, 1);
    dead->flags |= ACTOR_DEAD;
    target->frame = -0x20000;   // whole frame -2
    actor->flags |= ACTOR_DEAD; // asked about itself, a dead actor still answers
    RunQueue(actor);
    EXPECT_EQ(actor->parent, target) << "the first live match";
    EXPECT_TRUE(target->flags & ACTOR_PASSES_ACTIONS);
    EXPECT_TRUE(actor->flags & ACTOR_FOLLOWS_PARENT_ANIM);
    EXPECT_TRUE(actor->flags & ACTOR_COPIES_PARENT);
    EXPECT_EQ(int32_t(g_ScriptVariableBank[32]), -2) << "sign-extended";
    // The query runs after the link instruction, so the value includes the flags that the link has
    // just raised.
    EXPECT_EQ(g_ScriptVariableBank[33], actor->flags);
    EXPECT_EQ(int32_t(g_ScriptVariableBank[34]), -1);
}

TEST_F(ActorOps, CreatedActorsFollowTheirMaker)
{
    FieldActor *actor = Prepare(8, {Imm(0x102), Imm(0x104), Imm(0x100000), Imm(2), Imm(3)});
    // An actor already behind the maker shows where the new one goes: between the two and not at
    // the end of the list.
    FieldActor *later = Spawn(1, 0, actor);
    RunQueue(actor);
    FieldActor *made = actor->next;
    ASSERT_NE(made, later);
    EXPECT_EQ(made->next, later) << "linked right behind its maker";
    EXPECT_EQ(made->type, 2) << "low byte of the type";
    EXPECT_EQ(made->sub, 4);
    // The x value does not fit in 16 bits, so a cut operand would show here, while type and
    // subtype are cut to their low bytes (0x102 to 2, 0x104 to 4).
    EXPECT_EQ(made->position.vx, 0x100000);
    EXPECT_EQ(made->position.vy, 2);
    EXPECT_EQ(made->position.vz, 3);
}

} // namespace

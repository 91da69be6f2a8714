// Script opcodes of actor motion: walking to a point or to another actor,
// turning to an angle, yaw sums and the motion-vector setter.
#include "game/render/view_state.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/scripts/script_interp.h"
#include "support/script_scene.h"

#include <gtest/gtest.h>

namespace
{

using rt::Imm;
using rt::Script;
using rt::Var;

constexpr int32_t Units(int32_t n)
{
    // The shift is done unsigned because shifting a negative signed value left was undefined
    // before C++20. Units(-7) gives the bits 0xFFF90000, which is -7.0 with 16 fraction bits.
    return int32_t(uint32_t(n) << 16);
}

class MotionOps : public rt::ScriptScene
{
  protected:
    void LoadOne(uint32_t opcode, std::initializer_list<rt::Operand> operands)
    {
        // LoadMarked puts a marker behind the instruction that sets var 40 to 1. The tests read
        // var 40 to see whether the instruction let the script go on (1) or still holds it (0).
        LoadMarked(opcode, operands);
    }
    // A walker with a step length of 16 units a frame (speed 16.0, scale 1.0).
    static void SetPace(FieldActor *a)
    {
        // Speed has 16 fraction bits and scale has 12, so 4096 is a scale of 1.0 and the step
        // stays 16 units.
        a->speed = Units(16);
        a->scale = 4096;
    }
    // The flag belongs to the thread at the head of queue 2. It is set while an instruction such
    // as a walk or a turn is spread over several frames.
    static bool Busy(const FieldActor *a) { return a->queues[2]->flags & SCRIPT_NODE_BUSY; }
};

TEST_F(MotionOps, WalkToAPointAlreadyThereContinuesAndKeepsTheScratchWords)
{
    LoadOne(68, {Imm(Units(5)), Imm(Units(-7)), Imm(64)});
    FieldActor *a = Spawn(1);
    a->position.vx = Units(5);
    a->position.vz = Units(-7);
    ScriptNode *n = a->queues[2];
    // Four distinct patterns, so any write shows. A walk that is over before it starts must not
    // touch the scratch words of its thread.
    n->scratch_a = 0xA1A1A1A1;
    n->scratch_b.raw = 0xB2B2B2B2B2B2B2B2;
    n->scratch_c = 0x3C3C3C3C;
    n->scratch_d = 0x4D4D4D4D;
    RunQueue(a);
    EXPECT_EQ(g_ScriptVariableBank[40], 1u);
    EXPECT_EQ(n->scratch_a, 0xA1A1A1A1u);
    EXPECT_EQ(n->scratch_b.raw, 0xB2B2B2B2B2B2B2B2u);
    EXPECT_EQ(n->scratch_c, 0x3C3C3C3C);
    EXPECT_EQ(n->scratch_d, 0x4D4D4D4D);
    EXPECT_FALSE(Busy(a));
}

TEST_F(MotionOps, WalkToAPointTurnsOrKeepsTheYaw)
{
    // Target straight down z from the start: heading 0, so the walk runs
    // along -z at 16 units a frame; 10 units away it arrives.
    struct Case {
        // The step is the most the yaw may change in a pass. From 300 toward heading 0, a step of
        // 100 gives 200 and a step of 4096 gets there at once, while 0 means no turning at all.
        const char *name;
        int32_t start_z, step;
        int16_t expected_yaw;
        int32_t expected_vz;
        bool arrived;
    } cases[] = {
        {"step 0 keeps the yaw", 0, 0, 300, Units(-16), false},
        {"a full step turns onto the heading", 0, 4096, 0, Units(-16), false},
        {"a small step turns part way", 0, 100, 200, 0, false},
        {"close enough arrives", Units(-90), 0, 300, 0, true},
    };
    for (const Case &c : cases) {
        LoadOne(68, {Imm(0), Imm(Units(-100)), Imm(uint32_t(c.step))});
        FieldActor *a = Spawn(1);
        SetPace(a);
        a->position.vz = c.start_z;
        a->rotation.vy = 300;
        RunQueue(a);
        EXPECT_EQ(a->rotation.vy, c.expected_yaw) << c.name;
        // The part-way turn has expected_vz 0 only as a mark that its velocity is not checked: at
        // yaw 200 the walk is not along -z. For the arrived case 0 is a real expectation.
        if (c.expected_vz != 0 || c.arrived) { // along the heading 0: no x part
            EXPECT_EQ(a->velocity.vx, 0) << c.name;
            EXPECT_EQ(a->velocity.vz, c.expected_vz) << c.name;
        }
        EXPECT_EQ(g_ScriptVariableBank[40], c.arrived ? 1u : 0u) << c.name;
        EXPECT_EQ(Busy(a), !c.arrived) << c.name;
        if (c.arrived) {
            // It started 10 units short, which is less than one step of 16, so it is put on the
            // target instead of walking past it.
            EXPECT_EQ(a->position.vz, Units(-100)) << c.name;
        }
    }
}

TEST_F(MotionOps, WalkToAPointEndsExactlyOnTheTarget)
{
    LoadOne(68, {Imm(Units(100)), Imm(Units(-100)), Imm(4096)});
    FieldActor *a = Spawn(1);
    SetPace(a);
    int frames = 0;
    // The limit of 40 passes lets a walk that never arrives fail the checks below instead of
    // looping forever.
    for (; frames < 40 && g_ScriptVariableBank[40] == 0; ++frames) {
        RunQueue(a);
        // The velocity is added after the arriving pass as well, so the exact position checked
        // below also proves that arriving sets the velocity to zero.
        a->position.vx += a->velocity.vx; // the actor update's step
        a->position.vz += a->velocity.vz;
    }
    EXPECT_EQ(g_ScriptVariableBank[40], 1u);
    EXPECT_EQ(a->position.vx, Units(100));
    EXPECT_EQ(a->position.vz, Units(-100));
    // 11.3125 units a frame on each axis (16 x rsin(512) / 4096); after 8
    // frames 9 and 10 units remain, within one step: the ninth pass arrives.
    EXPECT_EQ(frames, 9);
}

TEST_F(MotionOps, WalkToAnotherActorEndsWhenItDiesOrWhenStandingOnIt)
{
    // The operands name the other actor by type 2 and subtype 0, followed by the largest turn in a
    // pass.
    LoadOne(54, {Imm(2), Imm(0), Imm(4096)});
    FieldActor *walker = Spawn(1);
    FieldActor *other = Spawn(2);
    SetPace(walker);
    other->position.vz = Units(-200);
    RunQueue(walker);
    ASSERT_TRUE(Busy(walker));
    EXPECT_EQ(walker->velocity.vz, Units(-16));
    // The test moves the walker by one step itself, since no actor update runs here.
    walker->position.vz = Units(-16);
    // The death of the target ends the walk where the walker stands. It is not moved onto the
    // target, as the unchanged z of -16 shows.
    other->flags |= ACTOR_DEAD;
    RunQueue(walker);
    EXPECT_EQ(g_ScriptVariableBank[40], 1u);
    EXPECT_FALSE(Busy(walker));
    EXPECT_EQ(walker->position.vz, Units(-16));
    EXPECT_EQ(walker->position.vx, 0);

    LoadOne(54, {Imm(2), Imm(0), Imm(4096)});
    // Loading starts a new scene, so both pointers have to be taken again. The walker gets no pace
    // this time, because standing on the target is enough to end the walk.
    walker = Spawn(1);
    other = Spawn(2);
    other->position = walker->position;
    RunQueue(walker);
    EXPECT_EQ(g_ScriptVariableBank[40], 1u);
    EXPECT_FALSE(Busy(walker));
}

TEST_F(MotionOps, TurnTowardAPointStartedOnItEndsAtOnce)
{
    LoadOne(184, {Imm(Units(3)), Imm(Units(4)), Imm(16)});
    FieldActor *a = Spawn(1);
    a->position.vx = Units(3);
    a->position.vz = Units(4);
    // A zero distance has no heading, so the yaw must stay as it is and not turn toward some
    // default angle.
    a->rotation.vy = 1000;
    RunQueue(a);
    EXPECT_EQ(g_ScriptVariableBank[40], 1u);
    EXPECT_FALSE(Busy(a));
    EXPECT_EQ(a->rotation.vy, 1000);
}

TEST_F(MotionOps, TurnToAnAngleTakesTheShorterWayThroughZero)
{
    LoadOne(118, {Imm(4000), Imm(50)});
    FieldActor *a = Spawn(1);
    a->rotation.vy = 100;
    // 100 -> 4000 is 196 downward: 50, 0, 4046, then lands on 4000.
    const int16_t expected[] = {50, 0, 4046, 4000};
    for (int16_t yaw : expected) {
        // Checked before each pass, so var 40 may only change in the pass that lands. From 4046
        // only 46 are left, less than the step of 50, so the yaw stops on 4000 instead of going on
        // to 3996.
        EXPECT_EQ(g_ScriptVariableBank[40], 0u);
        RunQueue(a);
        EXPECT_EQ(a->rotation.vy, yaw);
    }
    EXPECT_EQ(g_ScriptVariableBank[40], 1u);
    EXPECT_FALSE(Busy(a));
}

TEST_F(MotionOps, YawSumWrapsOnce)
{
    // One turn is 4096. 4000 + 200 = 4200 loses a turn and gives 104, and 100 - 200 = -100 gains
    // one and gives 3996. A sum of exactly 4096 is not above a turn and is kept.
    struct Case {
        const char *name;
        int16_t yaw;
        int32_t add;
        int16_t expected;
    } cases[] = {
        {"past a turn", 4000, 200, 104},
        {"below zero", 100, -200, 3996},
        {"a whole turn stays", 4000, 96, 4096},
        {"inside", 10, 20, 30},
    };
    for (const Case &c : cases) {
        LoadOne(196, {Imm(uint32_t(c.add))});
        FieldActor *a = Spawn(1);
        a->rotation.vy = c.yaw;
        RunQueue(a);
        EXPECT_EQ(a->rotation.vy, c.expected) << c.name;
    }
}

TEST_F(MotionOps, SettingThePlayerPositionMarksTheViewDirty)
{
    struct Case {
        const char *name;
        uint32_t which;
        bool dirty;
    } cases[] = {{"position", 0, true}, {"velocity", 2, false}};
    for (const Case &c : cases) {
        LoadOne(11, {Imm(c.which), Imm(Units(1)), Imm(Units(2)), Imm(Units(3))});
        FieldActor *player = Spawn(0);
        ASSERT_EQ(player->type, 0);
        // Cleared after the spawn and just before the pass, so the bit seen below can only come
        // from the opcode.
        g_GameAreas.g_GeomScroll->flags &= ~uint32_t(VIEW_DIRTY);
        RunQueue(player);
        EXPECT_EQ((g_GameAreas.g_GeomScroll->flags & VIEW_DIRTY) != 0, c.dirty) << c.name;
        const Vector &set = c.which == 0 ? player->position : player->velocity;
        EXPECT_EQ(set.vx, Units(1)) << c.name;
        EXPECT_EQ(set.vz, Units(3)) << c.name;
        if (c.which == 0) {
            // Setting the position also sets the previous position, so both ends of this frame's
            // move are the new point.
            EXPECT_EQ(player->previous_position.vx, Units(1)) << c.name;
        }
    }
    g_GameAreas.g_GeomScroll->flags &= ~uint32_t(VIEW_DIRTY);
}

// The square x, z in -100..100 stored in the script after the instruction,
// its marker and a wait, as the operands of a last instruction never run.
class PolygonOps : public MotionOps
{
  protected:
    // Opcode 172 or 227 with (t, n), or 226 testing (0, 0) into var[41].
    FieldActor *LoadList(uint32_t opcode, uint32_t n)
    {
        const uint32_t operands = opcode == 226 ? 5 : 2;
        // Byte offset of the first vertex: this instruction, the marker (16), the wait (12) and
        // the first two words of the last instruction (8). That is 52 for opcodes 172 and 227 and
        // 64 for 226. It must be changed together with the instructions below.
        const uint32_t list = (8 + 4 * operands) + 16 + 12 + 8;
        Script s;
        if (opcode == 226)
            s.Op(opcode, {Imm(0), Imm(0), Imm(n), Imm(rt::At(list)), Var(41)});
        else
            s.Op(opcode, {Imm(rt::At(list)), Imm(n)});
        s.Op(10, {Var(40), Imm(1)});
        s.Op(2, {Imm(0)});
        // Four vertices as x, z pairs in order around the square. The wait 0 in front keeps the
        // cursor from coming here.
        s.Op(76, {Imm(Units(-100)), Imm(Units(-100)), Imm(Units(100)), Imm(Units(-100)),
                  Imm(Units(100)), Imm(Units(100)), Imm(Units(-100)), Imm(Units(100))});
        StartScene();
        g_ScriptVariableBank[40] = 0;
        Load({s, s, s});
        // Drops what an earlier list left behind. Without it the walls bound by opcode 172 would
        // still stop the player in the check of opcode 227.
        Entity_ResetStateGlobals();
        return Spawn(1);
    }
    // The player of radius 10 that moved from (50, 0) to (95, 20) this frame.
    FieldActor *MovedPlayer()
    {
        FieldActor *p = Spawn(0);
        // The collision response takes no argument and works on the actor in this global.
        g_PlayerEntity = p;
        p->scale = 4096;
        // At x 95 a radius of 10 reaches to 105, past the edge at 100, while z 20 is far from the
        // other edges.
        p->render.radius = 10;
        p->previous_position = {Units(50), 0, 0, 0};
        p->position = {Units(95), 0, Units(20), 0};
        return p;
    }
};

TEST_F(PolygonOps, WallListHoldsThePlayerAndTheFloorPolygonDoesNot)
{
    // Opcode 172: the player walked into the edge x 100 diagonally and keeps
    // the move along it.
    RunQueue(LoadList(172, 4));
    EXPECT_EQ(g_ScriptVariableBank[40], 1u);
    FieldActor *p = MovedPlayer();
    Entity_ApplyCollisionResponse();
    // The x part of the move ran into the edge and goes back to its start at 50. The z part runs
    // along the edge and is kept.
    EXPECT_EQ(p->position.vx, Units(50));
    EXPECT_EQ(p->position.vz, Units(20));

    // Opcode 227 names the floor polygon for room effects, not a wall list.
    FieldActor *a = LoadList(227, 4);
    RunQueue(a);
    EXPECT_EQ(g_ScriptVariableBank[40], 1u);
    p = MovedPlayer();
    Entity_ApplyCollisionResponse();
    EXPECT_EQ(p->position.vx, Units(95)) << "no wall list is bound";
    EXPECT_EQ(p->position.vz, Units(20));
    ASSERT_NE(g_FloorPolygonVertices, nullptr);
    EXPECT_EQ(g_FloorPolygonVertexCount, 4);
    // Index 2 is the x of the second vertex, as the list holds x and z in turn.
    EXPECT_EQ(g_FloorPolygonVertices[2], Units(100));
    g_PlayerEntity = nullptr;
}

TEST_F(PolygonOps, AVertexListPastTheScriptBlockIsFatal)
{
    struct Case {
        const char *name;
        uint32_t opcode;
    };
    const Case cases[] = {{"172 wall list", 172}, {"226 point test", 226}, {"227 floor", 227}};
    for (const Case &c : cases) {
        // 1000 vertices of two words need 8000 bytes, while the list holds 32. The exit happens in
        // the child process, so the loop goes on with the next opcode.
        FieldActor *a = LoadList(c.opcode, 1000);
        EXPECT_EXIT(RunQueue(a), ::testing::ExitedWithCode(2), "outside the script block")
            << c.name;
    }
    RunQueue(LoadList(226, 4));
    EXPECT_EQ(g_ScriptVariableBank[41], 1u) << "(0, 0) lies inside the whole square";
}

} // namespace

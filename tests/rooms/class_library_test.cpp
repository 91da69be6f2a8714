// The room class library: the owner gates of the nine class rows for every
// owner status, closing and releasing the owner, and the argument store.
#include "fx_bench.h"

#include "game/effects/fx_owner.h"
#include "game/effects/fx_script.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/scripts/pm_runner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using fxtest::FakeActor;

// Drives the room class library's gated handlers and argument store through the effect runner.
// Each gate gets its own class whose draw and update lists hold counting handlers, so the two
// counters tell whether the gate let a frame through. A test puts one of these classes in the
// handler table, creates an instance with a fake owner, and steps it with Pm_Start for the draw
// and Pm_Exec for the update. It then reads the counters, the instance's state or the owner's
// fields. The counters are global, so a test zeroes them before the frames it measures.
int g_Drawn, g_Updated;

void Nothing(PmInstance *, FieldFxScriptSlot *, void *) {}
void Drawn(PmInstance *, FieldFxScriptSlot *, void *)
{
    ++g_Drawn;
}
void Updated(PmInstance *, FieldFxScriptSlot *, void *)
{
    ++g_Updated;
}

const FieldFxSlotHandler kInit[] = {Nothing, FieldFx_ListEnd()};
const FieldFxSlotHandler kDraw[] = {Drawn, FieldFx_ListEnd()};
const FieldFxSlotHandler kUpdate[] = {Updated, FieldFx_ListEnd()};
const uint16_t kSizes[] = {16, 0xFFFF};

// The gate is a template argument because a PmClass entry is a plain function pointer that
// receives only the instance, leaving no way to pass the gate at run time.
template <RoomLibGate G> int Draw(PmInstance *instance)
{
    return RoomLib_GatedDraw(instance, G, kDraw);
}
template <RoomLibGate G> int Update(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, G, kUpdate, kInit, kSizes);
}
template <RoomLibGate G>
constexpr PmClass kClass = {RoomLib_ClassNop0, RoomLib_PlantScript, RoomLib_Spawn6,   Draw<G>,
                            Update<G>,         RoomLib_CloseTarget, RoomLib_ClassNop6};

// The order has to follow the gate values, since tests pick a row by its ROOMGATE constant.
// kRowNames and the expectation table in the gate test are indexed by the same number.
const PmClass *const kRows[ROOMGATE_ROWS] = {
    &kClass<ROOMGATE_EFFECT_SEQUENCE>, &kClass<ROOMGATE_GLOW_ORB>,
    &kClass<ROOMGATE_THREE_PARTICLE>,  &kClass<ROOMGATE_DROP_FIELD>,
    &kClass<ROOMGATE_ORBIT_SET>,       &kClass<ROOMGATE_MOTION>,
    &kClass<ROOMGATE_PAIRED_GLOW>,     &kClass<ROOMGATE_FALLING_BURST>,
    &kClass<ROOMGATE_SCENE_CLASS>,
};
const char *const kRowNames[ROOMGATE_ROWS] = {"effect sequence", "glow orb",      "three-particle",
                                              "drop field",      "orbit set",     "motion",
                                              "paired glow",     "falling burst", "scene class"};

class RoomLib : public fxtest::EffectsTest
{
  protected:
    // Gives the instance an owner of status `status` (0..5).
    void SetStatus(PmInstance *instance, int status)
    {
        // Each case changes one thing on a freshly made live owner, so the actors must be rebuilt
        // before another status is set. A live owner needs no change and falls to the default.
        switch (status) {
        case FXOWNER_NONE:
            instance->owner = nullptr;
            break;
        case FXOWNER_NO_RECORD:
            owner_.actor.combat_record = nullptr;
            break;
        case FXOWNER_DEAD:
            owner_.enemy.hp = 0;
            break;
        case FXOWNER_STOCK:
            // This status comes from the instance's type rather than from the owner, so the class
            // under test must also be registered as type 14.
            instance->type = 14;
            break;
        case FXOWNER_PLAYER:
            instance->owner = &player_.actor;
            break;
        default:
            break;
        }
    }
    FakeActor owner_, player_;
};

// Each instance starts its slot under a live owner, then the owner takes
// the status under test: one frame later the slot is drawn and updated, or
// the instance closed, as the row says.
TEST_F(RoomLib, GatesOfTheNineRowsForEveryOwnerStatus)
{
    struct Row {
        // Indexed by the owner status, 0 to 5.
        bool runs[6];
        // Matters only for a status that does not run. The glow orb at status 0 has runs 0 and
        // closes true, so no draw, no update and a requested stop are expected; the scene class
        // runs at every status, so its true has no effect.
        bool closes;
    };
    const Row rows[ROOMGATE_ROWS] = {
        {{1, 1, 1, 1, 1, 1}, false}, {{0, 0, 0, 1, 0, 0}, true}, {{0, 0, 1, 1, 1, 1}, true},
        {{0, 0, 0, 1, 0, 0}, true},  {{0, 0, 0, 1, 0, 0}, true}, {{0, 0, 1, 1, 1, 1}, true},
        {{0, 0, 1, 1, 1, 1}, true},  {{0, 0, 1, 1, 1, 1}, true}, {{1, 1, 1, 1, 1, 1}, true},
    };
    for (int row = 0; row < ROOMGATE_ROWS; ++row)
        for (int status = 0; status < 6; ++status) {
            // Both actors are rebuilt on every pass because SetStatus damages them.
            fxtest::MakePlayer(&player_, 30);
            fxtest::MakeEnemy(&owner_, 5);
            g_PmCmdHandlerArray[20] = g_PmCmdHandlerArray[14] = kRows[row];
            const int s = Create(20, &owner_.actor);
            ASSERT_GE(s, 0);
            Pm_Start(s);
            Pm_Exec(s); // starts the slot
            SetStatus(Pm_Slot(s), status);
            // Confirms that the change really produced the status before the gate is judged by it.
            ASSERT_EQ(FieldFx_GetStatus(Pm_Slot(s)), status);
            // Drops whatever the starting frame counted, leaving exactly one measured frame.
            g_Drawn = g_Updated = 0;
            Pm_Start(s);
            Pm_Exec(s);
            const bool runs = rows[row].runs[status];
            const char *name = kRowNames[row];
            EXPECT_EQ(g_Drawn, runs ? 1 : 0) << name << ", status " << status;
            EXPECT_EQ(g_Updated, runs ? 1 : 0) << name << ", status " << status;
            const bool closed = !runs && rows[row].closes;
            EXPECT_EQ(Pm_Slot(s)->state == PM_STOP_REQUESTED, closed)
                << name << ", status " << status;
            // Stops the instance before the next pass creates its own. The owner is read from the
            // slot because SetStatus may have replaced it.
            Pm_Stop(s, Pm_Slot(s)->owner, 1);
        }
}

TEST_F(RoomLib, MotionWaitsWhileItsOwnerIdles)
{
    FakeActor f;
    fxtest::MakeEnemy(&f, 5);
    f.actor.action = 1;
    g_PmCmdHandlerArray[20] = kRows[ROOMGATE_MOTION];
    const int s = Create(20, &f.actor);
    g_Drawn = g_Updated = 0;
    for (int n = 0; n < 3; ++n) {
        Pm_Start(s);
        Pm_Exec(s);
    }
    EXPECT_EQ(g_Updated, 0);
    // Waiting is neither running the frames nor closing: the update count stays 0 and no stop is
    // requested.
    EXPECT_EQ(Pm_Slot(s)->state, PM_RUNNING);
    f.enemy.death_step = 1; // dying: the frames run again
    // This first call only starts the slot, which the waiting frames had not done, so the full
    // frame after it brings the count to 1 and not 2.
    Pm_Exec(s);
    Pm_Start(s);
    Pm_Exec(s);
    EXPECT_EQ(g_Updated, 1);
}

TEST_F(RoomLib, DropFieldDrawClearsTheDrivenBit)
{
    FakeActor f;
    fxtest::MakeEnemy(&f, 5);
    f.enemy.flags |= ENEMY_HOLD;
    g_PmCmdHandlerArray[20] = kRows[ROOMGATE_DROP_FIELD];
    const int s = Create(20, &f.actor);
    // Pm_Start alone, without Pm_Exec, so the change comes from the draw and not from the update.
    Pm_Start(s);
    EXPECT_EQ(f.enemy.flags & ENEMY_HOLD, 0u);
}

TEST_F(RoomLib, CloseReleasesOnlyOwnersWithARecordOfStatusTwoOrMore)
{
    struct Case {
        const char *name;
        int status;
        bool trigger_entry;
        bool released;
    };
    const Case cases[] = {
        {"alive", FXOWNER_ALIVE, true, true},
        {"dead", FXOWNER_DEAD, true, true},
        {"no trigger entry", FXOWNER_ALIVE, false, true},
        {"no record", FXOWNER_NO_RECORD, true, false},
        {"no owner", FXOWNER_NONE, true, false},
    };
    for (const Case &c : cases) {
        fxtest::MakePlayer(&player_, 30);
        fxtest::MakeEnemy(&owner_, 5);
        g_PmCmdHandlerArray[20] = kRows[ROOMGATE_GLOW_ORB];
        const int s = Create(20, &owner_.actor);
        SetStatus(Pm_Slot(s), c.status);
        // Set after the instance exists, just before the close. A release clears the high bits and
        // keeps the low ones: 0x3F000003 becomes 0x3.
        owner_.enemy.flags = 0x3F000003u;
        if (!c.trigger_entry) owner_.enemy.current = nullptr;
        Pm_Stop(s, nullptr, 1);
        EXPECT_EQ(owner_.enemy.flags, c.released ? 0x3u : 0x3F000003u) << c.name;
        // State 4 needs both a release and a current entry. Without the entry the flags are still
        // released, but the attack stays at 1.
        EXPECT_EQ(owner_.enemy.attacks[0].state, c.released && c.trigger_entry ? 4 : 1) << c.name;
    }
}

// The argument store takes both command forms alike: command 0 hands it the
// value, command 1 the operand's address, and either lands in variable n;
// an n outside 0..8 stores nothing. The result is 0 in every case.
TEST_F(RoomLib, ArgumentsAreStoredInBothCommandFormsForIndicesUpToEight)
{
    // Real storage, so that the address form hands over valid addresses.
    int32_t words[3] = {};
    const intptr_t address = reinterpret_cast<intptr_t>(&words[0]);
    const intptr_t script = reinterpret_cast<intptr_t>(&g_RoomScript);
    struct Case {
        const char *name;
        int command, n;
        // Wide enough for either a plain value or a pointer.
        intptr_t value;
        int variable; // the one variable that changes, -1 none
        int64_t expected;
    };
    const Case cases[] = {
        {"value form, n = 8", 0, 8, 77, 8, 77},
        {"value form, negative value", 0, 2, -5, 2, -5},
        {"value form, n = 0", 0, 0, 12, 0, 12},
        {"address form, n = 3", 1, 3, address, 3, address},
        {"address form, n = 8", 1, 8, address, 8, address},
        {"address form, n = 0 (after the status words)", 1, 0, address, 0, address},
        {"value form, n = 9", 0, 9, 55, -1, 0},
        {"address form, n = 9", 1, 9, address, -1, 0},
        {"value form, n = -1", 0, -1, 55, -1, 0},
    };
    g_PmCmdHandlerArray[20] = kRows[ROOMGATE_EFFECT_SEQUENCE];
    for (const Case &c : cases) {
        const int s = Create(20, nullptr);
        ASSERT_GE(s, 0) << c.name;
        // Points at the live variables, so the values before the command have to be copied to
        // compare against.
        const int64_t *vars = FieldFx_ScriptOf(Pm_Slot(s))->script.variables;
        int64_t before[10];
        std::copy(vars, vars + 10, before);
        // The address form also carries two further operands; the check below shows that they
        // reach no variable.
        const intptr_t b = c.command ? reinterpret_cast<intptr_t>(&words[1]) : 0;
        const intptr_t d = c.command ? reinterpret_cast<intptr_t>(&words[2]) : 0;
        EXPECT_EQ(Pm_SendCmd(s, c.command, c.n, c.value, b, d), 0) << c.name;
        for (int v = 0; v < 10; ++v)
            EXPECT_EQ(vars[v], v == c.variable ? c.expected : before[v])
                << c.name << ", variable " << v;
        // Variable 9 lies just past the last argument and holds the address of g_RoomScript, so
        // storing with n = 9 would overwrite it.
        EXPECT_EQ(vars[9], script) << c.name << ": the command table stays";
        Pm_Stop(s, nullptr, 1);
    }
}

TEST_F(RoomLib, EffectSequenceNeverEndsByItself)
{
    g_PmCmdHandlerArray[20] = kRows[ROOMGATE_EFFECT_SEQUENCE];
    const int s = Create(20, nullptr);
    // The sequence has no owner here, so neither a missing owner nor the passing of five frames
    // may stop it.
    for (int n = 0; n < 5; ++n) {
        Pm_Start(s);
        Pm_Exec(s);
    }
    EXPECT_EQ(Pm_Slot(s)->state, PM_RUNNING);
}

} // namespace

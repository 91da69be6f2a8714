// The configure hooks the room programs share: what each stores, what it
// hands back as the shared context, and an entry index from a room script
// that lies outside the target table.
#include "game/effects/field_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_hooks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The hooks write to globals, so the fixture saves four of them before each test and puts them
// back afterwards, which keeps one test's writes from reaching the next.
class RoomHooks : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_floor_ = g_RoomFloorY;
        saved_context_ = g_FieldFxTaskContext;
        saved_owner_ = g_FieldFxOwner;
        std::memcpy(saved_table_, RoomLib_SlotTable, sizeof saved_table_);
        // A known floor height; the slot and capture tests expect exactly -200 back as y.
        g_RoomFloorY = -200;
        g_FieldFxOwner = nullptr;
    }
    void TearDown() override
    {
        g_RoomFloorY = saved_floor_;
        g_FieldFxTaskContext = saved_context_;
        g_FieldFxOwner = saved_owner_;
        std::memcpy(RoomLib_SlotTable, saved_table_, sizeof saved_table_);
        // The script arguments and the spark capture are cleared to zero, not returned to the
        // values they had before the test.
        g_RoomScriptArg = 0;
        g_RoomScriptArgs[0] = g_RoomScriptArgs[1] = g_RoomScriptArgs[2] = 0;
        g_RoomSparkCapture = {};
    }

  private:
    int32_t saved_floor_ = 0;
    FieldFxTaskContext *saved_context_ = nullptr;
    PmInstance *saved_owner_ = nullptr;
    // Must match RoomLib_SlotTable in size, since both copies take their length from this array.
    RoomLibSlotEntry saved_table_[ROOMLIB_SLOT_ENTRIES] = {};
};

TEST_F(RoomHooks, SlotSetWritesTheTargetOrTheTwoValuesOfItsEntry)
{
    std::memset(RoomLib_SlotTable, 0, sizeof RoomLib_SlotTable);
    EXPECT_EQ(RoomLib_SlotSet(0, 3, 1200, -700), &RoomLib_SlotTable[3]);
    // Mode 1 on the entry just given a target: the checks below show that x, y and z survive it.
    EXPECT_EQ(RoomLib_SlotSet(1, 3, 40, 9), &RoomLib_SlotTable[3]);
    const RoomLibSlotEntry &e = RoomLib_SlotTable[3];
    EXPECT_EQ(e.x, 1200);
    // The height comes from g_RoomFloorY; neither call passes one.
    EXPECT_EQ(e.y, -200);
    EXPECT_EQ(e.z, -700);
    EXPECT_EQ(e.value_a, 40);
    EXPECT_EQ(e.value_b, 9);
    // Any mode but 1 sets the target.
    RoomLib_SlotSet(7, 0, 5, 6);
    EXPECT_EQ(RoomLib_SlotTable[0].x, 5);
    EXPECT_EQ(RoomLib_SlotTable[0].value_a, 0);
}

TEST_F(RoomHooks, SlotSetOutsideTheTableWritesNothing)
{
    std::memset(RoomLib_SlotTable, 0, sizeof RoomLib_SlotTable);
    const RoomLibSlotEntry before[ROOMLIB_SLOT_ENTRIES] = {};
    // -1 lies just below the table, and both modes must refuse it, as they must 8 and above.
    for (intptr_t n : {-1, 8, 9, 1000}) {
        EXPECT_EQ(RoomLib_SlotSet(0, n, 1, 2), nullptr) << n;
        EXPECT_EQ(RoomLib_SlotSet(1, n, 1, 2), nullptr) << n;
    }
    EXPECT_EQ(std::memcmp(RoomLib_SlotTable, before, sizeof before), 0);
}

TEST_F(RoomHooks, ArgumentHooksStoreAndReturnTheirWords)
{
    // The other arguments differ from 77, so storing the wrong one fails the next check.
    EXPECT_EQ(RoomLib_SetArg1(9, 77, 8, 7), &g_RoomScriptArg);
    EXPECT_EQ(g_RoomScriptArg, 77);
    EXPECT_EQ(RoomLib_SetArgs3(9, 10, -20, 30), g_RoomScriptArgs);
    EXPECT_EQ(g_RoomScriptArgs[0], 10);
    EXPECT_EQ(g_RoomScriptArgs[1], -20);
    EXPECT_EQ(g_RoomScriptArgs[2], 30);
}

TEST_F(RoomHooks, SetTaskVar0SetsCounterZeroOnlyForOne)
{
    // The context lives on the stack; TearDown replaces the global pointer to it once the test
    // body has ended.
    FieldFxTaskContext context = {};
    g_FieldFxTaskContext = &context;
    // The record words are returned even when the counter is left alone.
    EXPECT_EQ(RoomLib_SetTaskVar0(2, 0, 0, 0), g_RoomScriptRecordWords);
    EXPECT_EQ(context.counters[0], 0);
    // With 0 first and 1 in the remaining arguments, the counter stays 0, so only the first
    // argument decides.
    RoomLib_SetTaskVar0(0, 1, 1, 1);
    EXPECT_EQ(context.counters[0], 0);
    RoomLib_SetTaskVar0(1, 0, 0, 0);
    EXPECT_EQ(context.counters[0], 1);
    for (int i = 1; i < FIELDFX_COUNTERS; ++i)
        EXPECT_EQ(context.counters[i], 0) << i;
}

TEST_F(RoomHooks, CaptureTakesTheFloorHeightAndTheFixedRadius)
{
    EXPECT_EQ(RoomLib_CaptureFrameSample(0, 0, 0, 0), &g_RoomSparkCapture);
    EXPECT_EQ(g_RoomSparkCapture.y, -200);
    // All arguments were zero, so 1900 cannot come from them.
    EXPECT_EQ(g_RoomSparkCapture.radius, 1900);
}

} // namespace

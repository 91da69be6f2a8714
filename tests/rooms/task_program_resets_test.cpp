// What loading a room resets of the shared room task programs' statics:
// the per-table resets on installation and the spark barrage's per-room
// reset, both through the registry.
#include "game/rooms/room_grab_programs.h"
#include "game/rooms/room_hooks.h"
#include "game/rooms/room_programs.h"
#include "game/rooms/room_registry.h"
#include "game/runtime/pm_runner.h"
#include "support/task_program_statics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

struct Span {
    void *at;
    size_t bytes;
};

template <typename T> Span Of(T &x)
{
    return {&x, sizeof x};
}

// A colour track is rewound when its frame total reads 0 again.
Span Total(StockFxColorTrack &t)
{
    return {&t.head.total, sizeof t.head.total};
}
Span Total(RoomGrabColorTrack &t)
{
    return {&t.head.total, sizeof t.head.total};
}

void Dirty(const std::vector<Span> &spans)
{
    for (const Span &s : spans)
        std::memset(s.at, 0xA5, s.bytes);
}

bool Clear(const std::vector<Span> &spans)
{
    for (const Span &s : spans)
        for (size_t i = 0; i < s.bytes; ++i)
            if (static_cast<const uint8_t *>(s.at)[i] != 0) return false;
    return true;
}

std::vector<Span> BarrageState()
{
    return {Of(g_RoomScriptArgA),          Of(g_RoomScriptArgB),
            Of(g_RoomCometSparkTrail),     Total(g_RoomBouncingSparkColors),
            Total(g_RoomWaveSparkColors),  Total(g_RoomCometSparkColors),
            Total(g_RoomLiftedSparkColors)};
}

class TaskProgramResets : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::memcpy(classes_, g_PmCmdHandlerArray, sizeof classes_);
        std::memcpy(programs_, g_FieldFxTaskPrograms, sizeof programs_);
    }
    void TearDown() override
    {
        std::memcpy(g_PmCmdHandlerArray, classes_, sizeof classes_);
        std::memcpy(g_FieldFxTaskPrograms, programs_, sizeof programs_);
        roomtest::ResetTaskProgramStatics();
    }
    const PmClass *classes_[PM_CLASSES]{};
    const void *programs_[PM_TASK_PROGRAMS]{};
};

TEST_F(TaskProgramResets, InstallingEachProgramClearsExactlyItsOwnStatics)
{
    struct Case {
        const char *name;
        int room, slot;
        uint32_t address;
        std::vector<Span> own;
    };
    const std::vector<Span> burst_beam = {Of(g_RoomScriptArg), Of(g_RoomBurstOrbHeading),
                                          Of(g_RoomBeamSparkAsset), Of(RoomLib_SlotTable),
                                          Of(g_RoomSparkCapture)};
    const std::vector<Case> cases = {
        {"sound burst", 205, 116, 0x80192D04, {Of(g_RoomScriptArgs)}},
        {"homing flash", 162, 123, 0x80193254, {Of(g_RoomScriptArgs)}},
        {"orbit flares", 14, 115, 0x80193250, {Of(g_RoomScriptArgs)}},
        {"joint spray", 413, 135, 0x801931B8, {Of(g_RoomJointSprayArgs)}},
        {"jitter spark", 380, 126, 0x80192BC0, burst_beam},
        {"burst orb", 156, 129, 0x80192B08, burst_beam},
        {"beam spark", 291, 130, 0x80192B64, burst_beam},
        {"timed rings", 145, 187, 0x801932C0, {Total(RoomLib_TimedRenderTable)}},
        {"dropped flare", 126, 122, 0x8018FD00, {Of(g_RoomDroppedFlareArgs)}},
        {"line burst", 104, 136, 0x8018FE5C, {Of(RoomLib_SlotTable)}},
        {"homing bomb", 146, 166, 0x8019260C, {Of(g_RoomHomingLaunch)}},
        {"spark ring", 203, 142, 0x801940B8, {Of(g_RoomSparkSlot)}},
        {"burst spark", 231, 180, 0x801948BC, {Of(g_RoomSparkSlot)}},
        {"seeking trail",
         245,
         140,
         0x80195720,
         {Of(g_RoomSeekingTrailHistory), Of(g_RoomScatterTrailHistory),
          Total(g_RoomModelBurstColors), Total(g_RoomScatterBurstColors)}},
        {"grab class",
         269,
         77,
         0x801921C8,
         {Of(g_RoomGrabSweepSide), Of(g_RoomGrabSlot), Of(g_RoomGrabOrbitCentre),
          Of(g_RoomGrabPair), Total(g_RoomGrabTrailTrack)}},
        // Neither the scatter twin nor the grab rooms' programs reset
        // anything themselves.
        {"scatter trail", 397, 141, 0x801957E4, {}},
        {"ground sweep", 411, 137, 0x80192228, {}},
        {"spark barrage 124", 188, 124, 0x80195E84, {}},
    };
    for (const Case &c : cases) {
        std::vector<Span> others = BarrageState();
        for (const Case &o : cases)
            for (const Span &s : o.own) {
                bool mine = false;
                for (const Span &m : c.own)
                    mine |= m.at == s.at;
                if (!mine) others.push_back(s);
            }
        Dirty(c.own);
        Dirty(others);
        const void *table = SceneRoom_ResolveScriptDescriptor(c.room, c.slot, c.address);
        ASSERT_NE(table, nullptr) << c.name;
        SceneRoom_InstallAndResetScriptDescriptor(c.room, c.slot, table);
        EXPECT_TRUE(Clear(c.own)) << c.name;
        for (const Span &s : others)
            EXPECT_EQ(static_cast<const uint8_t *>(s.at)[0], 0xA5) << c.name << " left alone";
        // Dirtied pointers and tracks must not outlive the case.
        roomtest::ResetTaskProgramStatics();
    }
}

TEST_F(TaskProgramResets, TheBarrageRoomsResetTheirStateOnEveryLoad)
{
    const struct {
        int room;
        bool clears;
    } cases[] = {{188, true}, {390, true}, {187, false}, {389, false}, {245, false}};
    for (const auto &c : cases) {
        for (int visit = 0; visit < 2; ++visit) {
            Dirty(BarrageState());
            SceneRoom_ResetRoomOverlayState(c.room);
            EXPECT_EQ(Clear(BarrageState()), c.clears) << "room " << c.room << " visit " << visit;
        }
        roomtest::ResetTaskProgramStatics();
    }
}

} // namespace

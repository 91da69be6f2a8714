// What loading a room resets of the shared room task programs' statics:
// the per-table resets on installation and the spark barrage's per-room
// reset, both through the registry.
#include "game/rooms/tasks/room_grab_programs.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/room_registry.h"
#include "support/reset_check.h"
#include "support/task_program_statics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using roomtest::Clear;
using roomtest::Dirty;
using roomtest::Of;
using roomtest::Span;

// A colour track is rewound when its frame total reads 0 again.
Span Total(StockFxColorTrack &t)
{
    // Only this field is dirtied and checked, so the rest of the track keeps its contents.
    return {&t.head.total, sizeof t.head.total};
}
Span Total(RoomGrabColorTrack &t)
{
    return {&t.head.total, sizeof t.head.total};
}

// What the barrage programs keep between frames. The first test passes it as the shared spans that
// no install may touch, the second as the state that loading a barrage room clears.
std::vector<Span> BarrageState()
{
    return {Of(g_RoomScriptArgA),          Of(g_RoomScriptArgB),
            Of(g_RoomCometSparkTrail),     Total(g_RoomBouncingSparkColors),
            Total(g_RoomWaveSparkColors),  Total(g_RoomCometSparkColors),
            Total(g_RoomLiftedSparkColors)};
}

class TaskProgramResets : public roomtest::RoomTablesSaved
{
  protected:
    void ResetStatics() override { roomtest::ResetTaskProgramStatics(); }
};

TEST_F(TaskProgramResets, InstallingEachProgramClearsExactlyItsOwnStatics)
{
    // Three of the cases below own this same list. The line burst owns just RoomLib_SlotTable out
    // of it, so its install must clear that one and leave the other four as they were.
    const std::vector<Span> burst_beam = {Of(g_RoomScriptArg), Of(g_RoomBurstOrbHeading),
                                          Of(g_RoomBeamSparkAsset), Of(RoomLib_SlotTable),
                                          Of(g_RoomSparkCapture)};
    // Each row gives the name, room, slot, table address and own statics. With an empty list the
    // check for cleared bytes passes by itself, and the row tests that the install leaves
    // everything else alone.
    const std::vector<roomtest::InstallCase> cases = {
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
    roomtest::ExpectInstallsClearOwn(cases, BarrageState(), roomtest::ResetTaskProgramStatics);
}

TEST_F(TaskProgramResets, TheBarrageRoomsResetTheirStateOnEveryLoad)
{
    // Rooms 187 and 389 lie directly below the two that clear, so a room comparison that is off by
    // one shows up. Room 245 holds the seeking trail, which shares the file's programs but not
    // this state.
    const struct {
        int room;
        bool clears;
    } cases[] = {{188, true}, {390, true}, {187, false}, {389, false}, {245, false}};
    for (const auto &c : cases) {
        // The second visit dirties the state again, so a reset that ran just on the first load of
        // a room would fail here.
        for (int visit = 0; visit < 2; ++visit) {
            Dirty(BarrageState());
            SceneRoom_ResetRoomOverlayState(c.room);
            EXPECT_EQ(Clear(BarrageState()), c.clears) << "room " << c.room << " visit " << visit;
        }
        // The rooms that clear nothing leave 0xA5 in the arguments and track totals, which must
        // not reach the next case.
        roomtest::ResetTaskProgramStatics();
    }
}

} // namespace

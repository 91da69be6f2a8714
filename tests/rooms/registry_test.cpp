// The room-module registry: its rules as data, resolution by triple, and
// what installing and leaving a room does to the runner's tables.
#include "game/rooms/tasks/room_grab_programs.h"
#include "game/rooms/room_registry.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace
{

// Checks which script table a room, slot and address resolve to, and what installing that table
// changes. The rules are read from the same definition list into a vector, and the tests compare
// the registry's answers with it, for listed rooms and for those that must be refused. The install
// tests then write into the runner's global class and program tables, so their fixture saves and
// restores these around each test. The last part fills the grab programs' shared state and checks
// which installs clear it. That state is not covered by the fixture, so the test resets it itself.
struct Rule {
    int room, slot;
    uint32_t address;
    int id;
};

const std::vector<Rule> &Rules()
{
    // The macro turns each entry of the definition list into one initializer, so a rule added
    // there is tested here without further work. The vector is built once, on the first call.
    static const std::vector<Rule> rules = {
#define ROOM_MODULE(room, slot, console, id) {room, slot, console, id},
#include "game/rooms/room_modules.def"
    };
    return rules;
}

TEST(RoomRegistry, RulesCoverTheRoomsOncePerSlot)
{
    std::set<int> rooms;
    std::set<std::pair<int, int>> room_slots;
    std::set<std::tuple<int, int, uint32_t>> triples;
    for (const Rule &r : Rules()) {
        rooms.insert(r.room);
        // insert reports false in second when the room and slot are already present, so a room
        // can't have two rules for one slot, even with different addresses.
        EXPECT_TRUE(room_slots.insert({r.room, r.slot}).second)
            << "room " << r.room << " slot " << r.slot << " listed twice";
        triples.insert({r.room, r.slot, r.address});
        EXPECT_TRUE((r.slot >= 8 && r.slot <= 84) || (r.slot >= 115 && r.slot <= 188))
            << "slot " << r.slot;
    }
    // These totals are fixed by hand and must be changed together with the definition list. They
    // catch an entry that is lost or added by accident, which the loop above can't notice.
    EXPECT_EQ(Rules().size(), 552u);
    EXPECT_EQ(triples.size(), 552u);
    EXPECT_EQ(rooms.size(), 185u);
}

TEST(RoomRegistry, EachPairOfSlotAndAddressNamesOnlyItsRooms)
{
    // Rooms may share a slot and address, so the rules are grouped by that pair. Each group then
    // lists the rooms that may use it and the id each one gets.
    std::map<std::pair<int, uint32_t>, std::map<int, int>> by_pair; // room -> id
    for (const Rule &r : Rules())
        by_pair[{r.slot, r.address}][r.room] = r.id;
    for (const auto &[pair, rooms] : by_pair)
        for (int room = 1; room <= 450; ++room) {
            // Rooms 1 to 450 are all tried against every pair, not just the listed ones. A room
            // outside the group must give -1, which shows that a rule doesn't leak to its
            // neighbours.
            const auto it = rooms.find(room);
            const int expected = it == rooms.end() ? -1 : it->second;
            ASSERT_EQ(SceneRoom_FindRuleTable(room, pair.first, pair.second), expected)
                << "room " << room << " slot " << pair.first << " address " << std::hex
                << pair.second;
            if (expected < 0) {
                // A refused room must also get no table, so that the lookup by id and the resolved
                // pointer agree.
                ASSERT_EQ(SceneRoom_ResolveScriptDescriptor(room, pair.first, pair.second),
                          nullptr);
            }
        }
}

TEST(RoomRegistry, EdgeRows)
{
    // Rows picked to show that room, slot and address must all match. Address 0x80193250 gives one
    // id for slot 75 of room 167 and another for slot 115 of room 14, but slot 115 of room 167 is
    // refused. The masked rows test both sides of a boundary, with 400 accepted and 401 not. Slot
    // 189 is one past the highest slot allowed to a rule.
    struct Case {
        const char *name;
        int room, slot;
        uint32_t address;
        int id;
    } cases[] = {
        {"418 slot 47 with slot 46's address", 418, 47, 0x801986AC, -1},
        {"418 slot 47 with its own address", 418, 47, 0x80198760, SceneE08Class1},
        {"418 slot 46", 418, 46, 0x801986AC, SceneE08Class0},
        {"418 slot 49", 418, 49, 0x80198A48, SceneE08Class3},
        {"shared address, slot 75 of 167", 167, 75, 0x80193250, RoomActorClassE},
        {"shared address, slot 115 of 14", 14, 115, 0x80193250, RoomOrbitFlareEffects},
        {"shared address, slot 115 of 167", 167, 115, 0x80193250, -1},
        {"slot 78 of 428", 428, 78, 0x80194090, RoomActorClassD},
        {"slot 70 of 14", 14, 70, 0x8019316C, RoomActorClassD},
        {"masked range keeps 400", 400, 75, 0x80193174, RoomActorClassE},
        {"masked range drops 401", 401, 75, 0x80193174, -1},
        {"masked range keeps 435", 435, 70, 0x8019313C, RoomActorClassD},
        {"room 418 slot 70", 418, 70, 0x80198AE4, RoomActorClassD},
        {"room 418 slot 75", 418, 75, 0x80198B1C, RoomActorClassE},
        {"slot never named", 14, 13, 0x8019316C, -1},
        {"slot past the programs", 14, 189, 0x8019316C, -1},
        {"room 0", 0, 70, 0x8019316C, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SceneRoom_FindRuleTable(c.room, c.slot, c.address), c.id) << c.name;
}

TEST(RoomRegistry, EveryRuleResolvesToItsWrittenTable)
{
    // Every table is written: no listed room is refused for a missing one.
    for (const Rule &r : Rules())
        EXPECT_NE(SceneRoom_ResolveScriptDescriptor(r.room, r.slot, r.address), nullptr)
            << "room " << r.room << " slot " << r.slot;
}

class RoomInstall : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The tables hold plain pointers, so a byte copy is enough to save them. The local arrays
        // must keep the same length as the global ones, since their size sets how much is copied.
        std::memcpy(classes_, g_PmCmdHandlerArray, sizeof classes_);
        std::memcpy(programs_, g_FieldFxTaskPrograms, sizeof programs_);
        block_ = g_GameStateBlock;
    }
    void TearDown() override
    {
        std::memcpy(g_PmCmdHandlerArray, classes_, sizeof classes_);
        std::memcpy(g_FieldFxTaskPrograms, programs_, sizeof programs_);
        g_GameStateBlock = block_;
    }
    const PmClass *classes_[PM_CLASSES]{};
    // Indexed from 0, while slots for task programs start at PM_TASK_CLASS; the tests add that
    // offset to get the slot number.
    const void *programs_[PM_TASK_PROGRAMS]{};
    uint32_t block_ = 0;
};

TEST_F(RoomInstall, EveryRuleWritesOnlyItsSlotAndLeavingClearsIt)
{
    // Only the addresses of these two objects matter. One stands for what was there before and the
    // other for what is installed, so each entry can be told apart by pointer.
    static const PmClass stock{};
    static const PmClass marker{};
    for (const Rule &r : Rules()) {
        // Both tables are refilled for every rule, because the unload at the end of the previous
        // round left null entries behind.
        for (const PmClass *&c : g_PmCmdHandlerArray)
            c = &stock;
        for (const void *&p : g_FieldFxTaskPrograms)
            p = &stock;
        SceneRoom_InstallAndResetScriptDescriptor(r.room, r.slot, &marker);
        // Every entry is checked, not just the one for the slot, so a write to a wrong index or to
        // the wrong table fails here.
        for (int c = 0; c < PM_CLASSES; ++c)
            ASSERT_EQ(g_PmCmdHandlerArray[c], c == r.slot ? &marker : &stock)
                << "room " << r.room << " slot " << r.slot << " class " << c;
        for (int p = 0; p < PM_TASK_PROGRAMS; ++p)
            ASSERT_EQ(g_FieldFxTaskPrograms[p], p + PM_TASK_CLASS == r.slot ? &marker : &stock)
                << "room " << r.room << " slot " << r.slot << " program " << p + PM_TASK_CLASS;

        g_GameStateBlock = 0; // the scene's classes were never set up
        ASSERT_EQ(Asset_UnloadTableEntries(), 0);
        // Leaving clears the whole range of room slots, 8 to 84 and 115 upward, and not only the
        // slot just installed. Entries outside it must keep their stock pointer.
        for (int c = 0; c < PM_CLASSES; ++c)
            ASSERT_EQ(g_PmCmdHandlerArray[c], c >= 8 && c <= 84 ? nullptr : &stock) << c;
        for (int p = 0; p < PM_TASK_PROGRAMS; ++p)
            ASSERT_EQ(g_FieldFxTaskPrograms[p], p + PM_TASK_CLASS >= 115 ? nullptr : &stock)
                << p + PM_TASK_CLASS;
    }
}

} // namespace

namespace
{

// Leaves the grab programs' state as a visit to a grab room would.
void DirtyGrabPrograms()
{
    // Each value differs from 0, so a reset that misses one of these fields is caught by
    // GrabProgramsClear.
    g_RoomGrabSlot = 7;
    g_RoomGrabPair[0] = 3, g_RoomGrabPair[1] = -4;
    g_RoomGrabSweepSide = 2;
    g_RoomGrabOrbitCentre[0] = 10, g_RoomGrabOrbitCentre[1] = -20, g_RoomGrabOrbitCentre[2] = 30;
    uint8_t rgb[3];
    // Sampling makes the track work out its timing and store it, for example a total of 24, which
    // leaves the track in a used state.
    FieldFx_SampleColorTrack(&g_RoomGrabTrailTrack.head, rgb, 12);
}

bool GrabProgramsClear()
{
    const RoomGrabColorTrack &t = g_RoomGrabTrailTrack;
    // Only the timing of each key has to be 0. Nothing else in a key is compared, and the track
    // still yields its colours after a reset.
    bool keys_clear = true;
    for (const FieldFxColorKey &k : t.keys)
        keys_clear = keys_clear && k.frames == 0 && k.start == 0;
    return g_RoomGrabSlot == 0 && g_RoomGrabPair[0] == 0 && g_RoomGrabPair[1] == 0 &&
           g_RoomGrabSweepSide == 0 && g_RoomGrabOrbitCentre[0] == 0 &&
           g_RoomGrabOrbitCentre[1] == 0 && g_RoomGrabOrbitCentre[2] == 0 && t.head.total == 0 &&
           t.head.key_count == 0 && keys_clear;
}

TEST_F(RoomInstall, InstallingTheGrabClassClearsTheGrabProgramsState)
{
    // Slot 77 is tried in two rooms, and both installs must clear the state. The other two rows
    // install different classes, which must leave it as it was.
    struct Case {
        const char *name;
        int room, slot;
        uint32_t address;
        bool clears;
    } cases[] = {
        {"grab class of room 269", 269, 77, 0x801921C8, true},
        {"grab class of room 411", 411, 77, 0x801921C8, true},
        {"class E of room 14", 14, 75, 0x801931A4, false},
        {"floor walker of room 145", 145, 79, 0x80193264, false},
    };
    for (const Case &c : cases) {
        // The state is dirtied again for each row, since a row that clears would otherwise let the
        // next one start clean. The assert below proves that there is something to clear.
        DirtyGrabPrograms();
        ASSERT_FALSE(GrabProgramsClear()) << c.name;
        const void *table = SceneRoom_ResolveScriptDescriptor(c.room, c.slot, c.address);
        ASSERT_NE(table, nullptr) << c.name;
        SceneRoom_InstallAndResetScriptDescriptor(c.room, c.slot, table);
        EXPECT_EQ(GrabProgramsClear(), c.clears) << c.name;
    }
    // The last row leaves the state dirty on purpose, so it is reset here before the track is
    // sampled afresh.
    RoomEffect_GrabResetPrograms();
    // A rewound track derives its frames again: frame 8 starts the second key.
    uint8_t rgb[3];
    FieldFx_SampleColorTrack(&g_RoomGrabTrailTrack.head, rgb, 8);
    EXPECT_EQ(g_RoomGrabTrailTrack.head.total, 24);
    EXPECT_EQ(rgb[0], 200);
    EXPECT_EQ(rgb[1], 200);
    EXPECT_EQ(rgb[2], 0);
    // The sampling above filled in the track's timing again, and the fixture's teardown doesn't
    // touch it, so it is reset for whatever test runs next.
    RoomEffect_GrabResetPrograms();
}

} // namespace

// Rooms 5, 23 and 123: program 117's wait for its signal, the orbiters'
// gather, the cross flare's wrapping grey, how often each joint beacon
// strikes, the running points' wrap, the pulse ring's hit and track choice,
// and the module resets of a room load.
#include "fx_bench.h"
#include "support/task_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_prim.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/m005/room_m005.h"
#include "game/rooms/m023/room_m023.h"
#include "game/rooms/m086/room_m086.h"
#include "game/rooms/m089/room_m089.h"
#include "game/rooms/m123/room_m123.h"
#include "game/rooms/room_registry.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/libgpu.h"

#include <cstring>
#include <sstream>
#include <string>

namespace fxtest
{
namespace
{

enum : uint32_t { kPlayerHit = 0x4000, kHoldOne = 1u << 24 };

// The shared words and the three modules' statics as a test found them.
struct Saved {
    int16_t words[ROOMLIB_RECORD_WORDS];
    int32_t arg;
    FieldFxColorTrack *track;
    void Take()
    {
        std::memcpy(words, g_RoomScriptRecordWords, sizeof words);
        arg = g_RoomScriptArg;
        track = g_RoomM123SelectedColorTrack;
    }
    void Put() const
    {
        RoomM005_ResetModule();
        RoomM023_ResetModule();
        RoomM123_ResetModule();
        std::memcpy(g_RoomScriptRecordWords, words, sizeof words);
        g_RoomScriptArg = arg;
        g_RoomM123SelectedColorTrack = track;
    }
};

class JointRooms : public TaskBench
{
  protected:
    void SetUp() override
    {
        TaskBench::SetUp();
        saved_.Take();
        enemy_.enemy.flags = kHoldOne;
    }
    void TearDown() override
    {
        saved_.Put();
        TaskBench::TearDown();
    }
    Saved saved_{};
};

struct Orbiter {
    int16_t x, y, z, intensity, angle, radius, mode, counter;
};

// An orbiting spark is freed on the 33rd update after the signal: the
// first switches it to gathering, 32 more bring it in. Without the signal
// it keeps circling.
TEST_F(JointRooms, GatheredOrbitersAreFreed32FramesAfterTheSignal)
{
    for (int signal : {0, 1}) {
        context_.counters[0] = uint16_t(signal);
        Orbiter p = {0, 0, 0, 0, 100, 300, 0, 0};
        int freed = 0;
        for (int u = 1; u <= 60 && !freed; ++u) {
            g_FieldFxCurrentAge = u;
            if (RoomM005_FxOrbiter(FIELDFX_UPDATE, &p, nullptr)) freed = u;
        }
        EXPECT_EQ(freed, signal ? 33 : 0) << "signal " << signal;
        EXPECT_EQ(p.mode, signal) << "signal " << signal;
    }
    context_.counters[0] = 0;
}

// The twin flares hand the shape primitive a brightness of 0..4096, which
// keeps the low 8 bits: their grey wraps.
TEST_F(JointRooms, CrossFlareTwinGreyKeepsTheLowEightBitsOfItsBrightness)
{
    const int twin_clut = GetClut(16, g_FieldFxPaletteTable[3]);
    for (int age : {3, 9, 17}) {
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        Init(RoomM005_CrossFlare);
        g_FieldFxCurrentAge = age;
        RoomM005_CrossFlare(FIELDFX_DRAW, state_, nullptr);
        const int b = rsin(age * 2048 / 34) & 0xFF;
        char want[32];
        std::snprintf(want, sizeof want, "rgb %06x", b << 16 | b << 8 | b);
        char clut[16];
        std::snprintf(clut, sizeof clut, "clut %04x", twin_clut);
        std::istringstream dump(DumpOrderingTable(g_ActiveDrawSlot));
        int twins = 0;
        for (std::string line; std::getline(dump, line);) {
            if (line.find(clut) == std::string::npos) continue;
            ++twins;
            EXPECT_NE(line.find(want), std::string::npos) << "age " << age << ": " << line;
        }
        EXPECT_GT(twins, 0) << "age " << age;
    }
}

// The player stands halfway along the beam; the owner's hold count is put
// back to 1 before every update.
TEST_F(JointRooms, Room5BeaconStrikesAgainEachTimeTheHoldCountIsOneRooms23And123Once)
{
    const struct {
        const char *name;
        FieldFxTaskHandler beacon;
        uint32_t struck; // the owner's flag word after a strike from hold count 1
        int hits;
    } cases[] = {
        {"room 5", RoomM005_JointBeacon, 0x91000000, 6},
        {"room 23", RoomM023_JointBeacon, 0x91000000, 1},
        {"room 123", RoomM123_JointBeacon, 0x91000000, 1},
    };
    for (const auto &c : cases) {
        PlaceActor(player_, 0, 0, 30000);
        Init(c.beacon);
        Update(c.beacon, 1);
        const auto *s = reinterpret_cast<const int16_t *>(state_);
        // Origin and end are its first six words.
        PlaceActor(player_, (s[0] + s[3]) / 2, (s[1] + s[4]) / 2, (s[2] + s[5]) / 2);
        int hits = 0;
        for (int age = 2; age <= 7; ++age) {
            enemy_.enemy.flags = kHoldOne;
            player_.player.status = 0;
            Update(c.beacon, age);
            if (player_.player.status & kPlayerHit) {
                ++hits;
                EXPECT_EQ(enemy_.enemy.flags, c.struck) << c.name;
            }
        }
        EXPECT_EQ(hits, c.hits) << c.name;
    }
}

struct TriangleRecord {
    int16_t kind, counter, phase;
};

TEST_F(JointRooms, RunningPointsWrapAroundTheTriangle)
{
    const struct {
        int16_t kind, phase, after;
    } cases[] = {
        {1, 12287, 511}, {1, 11776, 0}, {1, 0, 512}, {1, 8000, 8512}, {0, 12287, 12287},
    };
    for (const auto &c : cases) {
        TriangleRecord r = {c.kind, 0, c.phase};
        RoomM123_JointTriangleCallback(FIELDFX_UPDATE, &r, nullptr);
        EXPECT_EQ(r.phase, c.after) << "kind " << c.kind << " phase " << c.phase;
    }
}

// Age 32 strikes the whole room (the player is far away) only when the
// held owner's hold count is exactly 1.
TEST_F(JointRooms, PulseRingStrikesAtAge32OnlyFromHoldCount1)
{
    const struct {
        const char *name;
        int age;
        uint8_t held;
        uint32_t flags, after;
    } cases[] = {
        {"count 1", 32, 1, kHoldOne | 0x40, 0xA1000040},
        {"count 1 keeps bit 24", 32, 1, kHoldOne, 0xA1000000},
        {"count 33", 32, 1, 33u << 24, 33u << 24},
        {"count 0", 32, 1, 0, 0},
        {"not held", 32, 0, kHoldOne, kHoldOne},
        {"age 31", 31, 1, kHoldOne, kHoldOne},
        {"age 33", 33, 1, kHoldOne, kHoldOne},
    };
    PlaceActor(player_, 20000, 0, 20000);
    for (const auto &c : cases) {
        Init(RoomM123_PulseRing);
        context_.held = c.held;
        enemy_.enemy.flags = c.flags;
        player_.player.status = 0;
        EXPECT_EQ(Update(RoomM123_PulseRing, c.age), 2) << c.name;
        EXPECT_EQ(enemy_.enemy.flags, c.after) << c.name;
        EXPECT_EQ((player_.player.status & kPlayerHit) != 0, c.after != c.flags) << c.name;
    }
    context_.held = 1;
}

struct Ring {
    int16_t x, y, z, hidden, counter;
};

// Value 1 = 1 picks track 1, anything else track 0; a ring drawn before
// any configure command takes track 0's colour.
TEST_F(JointRooms, PulseRingTrackOneOnlyForValue1AndTrackZeroWithoutAConfigure)
{
    for (intptr_t v : {1, 0, 2, -1, 257}) {
        EXPECT_EQ(RoomM123_SelectSlotPointer(1, v, 0, 0), &g_RoomM123SelectedColorTrack);
        EXPECT_EQ(g_RoomM123SelectedColorTrack,
                  v == 1 ? &g_RoomM123PulseColorTrack1.head : &g_RoomM123PulseColorTrack0.head)
            << v;
    }
    auto outer = [&](FieldFxColorTrack *selected) {
        g_RoomM123SelectedColorTrack = selected;
        g_Frame.Clear();
        g_DrawPacketOffset = 0;
        g_FieldFxCurrentAge = 12;
        Ring r = {0, 0, -500, 0, 0};
        RoomM123_PulseRingCallback(FIELDFX_DRAW, &r, nullptr);
        return DumpOrderingTable(g_ActiveDrawSlot);
    };
    const std::string none = outer(nullptr);
    EXPECT_FALSE(none.empty());
    EXPECT_EQ(none, outer(&g_RoomM123PulseColorTrack0.head));
    EXPECT_NE(none, outer(&g_RoomM123PulseColorTrack1.head));
}

// Each (room, slot, address) of the five rooms through the registry: the
// room-123 slot-73 reset and the table resets clear what a visit left;
// room 123's programs have no table reset of their own.
TEST_F(JointRooms, ALoadOfTheRoomsClearsTheirModuleState)
{
    const void *classes[PM_CLASSES];
    std::memcpy(classes, g_PmCmdHandlerArray, sizeof classes);
    const void *programs[PM_TASK_PROGRAMS];
    std::memcpy(programs, g_FieldFxTaskPrograms, sizeof programs);
    FieldFxModel model{};
    const struct {
        int room, slot;
        uint32_t address;
        const void *table;
    } loads[] = {
        {5, 117, 0x80190B44, &g_RoomM005Effects},
        {23, 118, 0x80190720, &g_RoomM023Effects},
        {89, 119, 0x80194128, &g_RoomM089Program},
        {86, 120, 0x80190AEC, &g_RoomM086SeekerProgram},
        {86, 121, 0x80190B3C, &g_RoomM086GlintProgram},
        {123, 73, 0x80195454, nullptr},
        {123, 143, 0x801955D4, &g_RoomM123PulseRingEffects},
    };
    for (const auto &l : loads) {
        for (int16_t &w : g_RoomScriptRecordWords)
            w = 7;
        g_RoomScriptArg = 9;
        g_RoomM005BeaconModel0 = g_RoomM023BeaconModel = g_RoomM123BeaconModel1 = &model;
        g_RoomM005BeaconCenter = {1, 2, 3, 0};
        g_RoomM123SelectedColorTrack = &g_RoomM123PulseColorTrack1.head;
        g_RoomM123SwirlSpeed = 5;
        RoomM089_SetAnchor(1, 10, 20, 30);
        g_RoomM089CoreModel = g_RoomM086SeekerModelB = &model;
        RoomM086_SetControllerParams(2, 6, 0, 0);
        RoomM086_SetBounceGlintParams(1, 0, 1, 2);
        SceneRoom_ResetRoomOverlayState(l.room);
        const void *table = SceneRoom_ResolveScriptDescriptor(l.room, l.slot, l.address);
        ASSERT_NE(table, nullptr) << l.room << "/" << l.slot;
        if (l.table) {
            EXPECT_EQ(table, l.table) << l.room << "/" << l.slot;
        }
        SceneRoom_InstallAndResetScriptDescriptor(l.room, l.slot, table);
        const std::string at = std::to_string(l.room) + "/" + std::to_string(l.slot);
        switch (l.room) {
        case 5:
        case 23:
            for (int16_t w : g_RoomScriptRecordWords)
                EXPECT_EQ(w, 0) << at;
            EXPECT_EQ(l.room == 5 ? g_RoomM005BeaconModel0 : g_RoomM023BeaconModel, nullptr) << at;
            if (l.room == 5) {
                EXPECT_EQ(g_RoomM005BeaconCenter.vz, 0) << at;
            }
            EXPECT_EQ(g_RoomScriptArg, 9) << at;
            break;
        case 89:
            EXPECT_EQ(g_RoomM089Anchor.z, 0) << at;
            EXPECT_EQ(g_RoomM089CoreModel, nullptr) << at;
            break;
        case 86:
            EXPECT_EQ(g_RoomM086ControllerParams.count, 0) << at;
            EXPECT_EQ(g_RoomM086BounceGlintParams.size, 0) << at;
            EXPECT_EQ(g_RoomM086SeekerModelB, nullptr) << at;
            break;
        default:
            if (l.slot != 73) {
                EXPECT_EQ(g_RoomM123SwirlSpeed, 5) << at;
                EXPECT_EQ(g_RoomScriptArg, 9) << at;
                break;
            }
            EXPECT_EQ(g_RoomScriptRecordWords[0], 0) << at;
            EXPECT_EQ(g_RoomScriptRecordWords[1], 7) << at << ": only the first word is its";
            EXPECT_EQ(g_RoomScriptArg, 0) << at;
            EXPECT_EQ(g_RoomM123SelectedColorTrack, nullptr) << at;
            EXPECT_EQ(g_RoomM123BeaconModel1, nullptr) << at;
            EXPECT_EQ(g_RoomM123SwirlSpeed, 0) << at;
            break;
        }
    }
    RoomM086_ResetModule();
    RoomM089_ResetModule();
    std::memcpy(g_PmCmdHandlerArray, classes, sizeof classes);
    std::memcpy(g_FieldFxTaskPrograms, programs, sizeof programs);
}

} // namespace
} // namespace fxtest

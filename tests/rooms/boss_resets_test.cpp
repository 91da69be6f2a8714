// The resets of rooms 418, 430 and 432 as the registry runs them: room
// 418's module on every load of the room, room 432's with its slot 75,
// and the hover orb's statics with its program.
#include "game/rooms/m418/room_m418.h"
#include "game/rooms/m430/room_m430.h"
#include "game/rooms/m432/room_m432.h"
#include "game/rooms/room_registry.h"
#include "game/runtime/scripts/pm_runner.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Checks which registry calls put the boss rooms' static data back to its starting values. Each
// test dirties some statics, makes one registry call and looks at whether they were restored or
// left alone. Two routes are covered: the reset on loading a room, and a script descriptor that is
// resolved by room, slot and address and then installed. The fixture saves the global class and
// program tables before each test and puts them back afterwards, along with the modules' statics,
// so the tests do not depend on their order.
class BossResets : public ::testing::Test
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
        SceneE08_ResetModule();
        SceneE22_ResetModule();
        SceneE20_ResetHoverOrb();
    }
    static void DirtyE22()
    {
        g_SceneE22BurstAnchor = {1, 2, 3, 0};
        g_SceneE22BlastTarget = {4, 5, 6, 0, 7};
        // Any non-null address will do, as the pointer is only compared with null and not followed
        // here.
        g_SceneE22BoltModel = reinterpret_cast<FieldFxModel *>(&g_SceneE22BlastTarget);
    }
    static bool E22Clear()
    {
        return g_SceneE22BurstAnchor.vx == 0 && g_SceneE22BlastTarget.x == 0 &&
               g_SceneE22BlastTarget.radius == 0 && g_SceneE22BoltModel == nullptr;
    }
    static void DirtyE08()
    {
        // The values written here differ from the ones E08Reset expects, for example a scale of 5
        // against 1224, so a skipped reset shows.
        g_SceneE08GlowRingsSprite.cell = 9;
        g_SceneE08PlayerOrbRamp[0].r = 1;
        g_SceneE08ScreenFadeColor[1] = 3;
        g_SceneE08LayeredSpriteScale = 5;
        g_SceneE08LimbBeamAngles[4] = 77;
        g_SceneE08GlowModel = reinterpret_cast<FieldFxModel *>(&g_SceneE08LayeredSpriteScale);
    }
    static bool E08Reset()
    {
        // Several starting values are not zero, so clearing the module to zero would not pass. The
        // last two fields are not touched by DirtyE08 and check the starting values alone.
        return g_SceneE08GlowRingsSprite.cell == 0 && g_SceneE08PlayerOrbRamp[0].r == 255 &&
               g_SceneE08ScreenFadeColor[1] == 255 && g_SceneE08LayeredSpriteScale == 1224 &&
               g_SceneE08LimbBeamAngles[4] == 0 && g_SceneE08GlowModel == nullptr &&
               g_SceneE08SpinningGlowRamp[1].g == 90 && g_SceneE08ArmGlowTailColor[0] == 64;
    }
    const PmClass *classes_[PM_CLASSES]{};
    const void *programs_[PM_TASK_PROGRAMS]{};
};

TEST_F(BossResets, SlotSeventyFiveResetsRoom432sModuleOnlyInRoom432)
{
    const struct {
        const char *name;
        int room;
        uint32_t address;
        bool clears;
    } cases[] = {
        {"room 432", 432, 0x801990F8, true},
        {"room 418", 418, 0x80198B1C, false},
        {"room 429", 429, 0x8019B28C, false},
    };
    for (const auto &c : cases) {
        // Dirtied on every pass, because the room 432 pass leaves the statics cleared.
        DirtyE22();
        const void *table = SceneRoom_ResolveScriptDescriptor(c.room, 75, c.address);
        // A null table would make the rooms that must not clear pass for the wrong reason.
        ASSERT_NE(table, nullptr) << c.name;
        SceneRoom_InstallAndResetScriptDescriptor(c.room, 75, table);
        EXPECT_EQ(E22Clear(), c.clears) << c.name;
    }
}

TEST_F(BossResets, LoadingRoom418ResetsItsModuleAndNoOtherRoomDoes)
{
    for (int room : {418, 417, 432, 430}) {
        DirtyE08();
        SceneRoom_ResetRoomOverlayState(room);
        // For the other three rooms the dirty values have to survive the call.
        EXPECT_EQ(E08Reset(), room == 418) << "room " << room;
    }
}

TEST_F(BossResets, RoomTablesResolveAndTheHoverOrbTableClearsItsStatics)
{
    const struct {
        int room, slot;
        uint32_t address;
        // Null where the address does not belong to the slot: room 418's slot 47 asked with slot
        // 46's address finds nothing.
        const void *table;
    } cases[] = {
        {418, 46, 0x801986AC, &g_SceneE08Classes[0]},
        {418, 47, 0x80198760, &g_SceneE08Classes[1]},
        {418, 48, 0x80198914, &g_SceneE08Classes[2]},
        {418, 49, 0x80198A48, &g_SceneE08Classes[3]},
        {418, 47, 0x801986AC, nullptr},
        {430, 188, 0x80190824, &g_SceneE20HoverOrbProgram},
        {432, 149, 0x801991F0, &g_SceneE22LinkBeamProgramA},
        {432, 150, 0x80199330, &g_SceneE22EmberDriftProgram},
        {432, 151, 0x801993B8, &g_SceneE22EmberColumnProgram},
        {432, 162, 0x801994B4, &g_SceneE22SwirlBoltProgram},
        {432, 163, 0x80199254, &g_SceneE22LinkBeamProgramB},
        {432, 165, 0x801992B0, &g_SceneE22RingBurstProgram},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SceneRoom_ResolveScriptDescriptor(c.room, c.slot, c.address), c.table)
            << "room " << c.room << " slot " << c.slot;

    g_SceneE20EffectSlots[3].pending = 1;
    g_SceneE20HoverOrbHitCooldown = 50;
    // Installs the same program that the table above resolves for room 430, slot 188.
    SceneRoom_InstallAndResetScriptDescriptor(430, 188, &g_SceneE20HoverOrbProgram);
    EXPECT_EQ(g_SceneE20EffectSlots[3].pending, 0);
    EXPECT_EQ(g_SceneE20HoverOrbHitCooldown, 0);
}

} // namespace

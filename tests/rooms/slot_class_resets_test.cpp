// What loading a room resets of the slot-script classes' statics: the
// per-table resets on installation and the motion module's per-room
// reset, both through the registry.
#include "game/rooms/slots/room_drop_field.h"
#include "game/rooms/slots/room_effect_sequence.h"
#include "game/rooms/slots/room_falling_burst.h"
#include "game/rooms/slots/room_glow_orb.h"
#include "game/rooms/slots/room_ground_eruption.h"
#include "game/rooms/slots/room_motion.h"
#include "game/rooms/slots/room_orbit_set.h"
#include "game/rooms/slots/room_paired_glow.h"
#include "game/rooms/room_registry.h"
#include "game/rooms/slots/room_three_particle.h"
#include "game/rooms/slots/room_twelve.h"
#include "support/reset_check.h"
#include "support/slot_class_statics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using roomtest::Clear;
using roomtest::Dirty;
using roomtest::Of;
using roomtest::Span;

// Lists the motion module's statics once for both tests: the first hands them to the install check
// separately from the rows' own lists, the second dirties them and asks whether a room load
// cleared them. A static left out here goes unnoticed by the second test.
std::vector<Span> MotionState()
{
    return {Of(g_RoomMotionGlyph), Of(g_RoomMotionGlyphs), Of(g_RoomMotionTrailA__motion),
            Of(g_RoomMotionTrailB)};
}

class SlotClassResets : public roomtest::RoomTablesSaved
{
  protected:
    // The install check below is given this same function, so the fixture and the check share one
    // definition of the reset state.
    void ResetStatics() override { roomtest::ResetSlotClassStatics(); }
};

TEST_F(SlotClassResets, InstallingEachTableClearsExactlyItsOwnStatics)
{
    // The span list ending each row is what that table is expected to clear, so a static added to
    // a slot class must be added to its row as well.
    const std::vector<roomtest::InstallCase> cases = {
        {"twelve elements",
         167,
         11,
         0x801931B0,
         {Of(RoomLib_TwelveEffectPrimaryPacket), Of(RoomLib_TwelveEffectSecondaryPacket)}},
        {"orbit set",
         186,
         36,
         0x80194214,
         {Of(g_RoomOrbitSpritePacket), Of(g_RoomOrbitParticlePacket), Of(g_RoomOrbitBurstPacket),
          Of(g_RoomOrbitShadowPacket)}},
        {"ground eruption",
         141,
         37,
         0x80192040,
         {Of(g_RoomEruptionGlowPacket), Of(g_RoomEruptionDebrisPacket),
          Of(g_RoomEruptionShadowPacket), Of(g_RoomEruptionRingPacket)}},
        {"falling burst",
         137,
         40,
         0x80190E84,
         {Of(g_RoomFallingBurstShadow), Of(g_RoomFallingBurstShimmer), Of(g_RoomFallingBurstSprite),
          Of(g_RoomFallingBurstPulse), Of(g_RoomFallingBurstParticle)}},
        {"paired glow", 107, 35, 0x801935DC, {Of(g_RoomPairedGlowPacket__paired)}},
        {"three-particle",
         65,
         10,
         0x80190024,
         {Of(RoomLib_ThreeParticlePacket), Of(RoomLib_ThreeParticleFloorPacket)}},
        {"glow orb",
         34,
         8,
         0x8018FF7C,
         {Of(g_RoomGlowOrbOwner), Of(g_RoomGlowOrbAxes), Of(g_RoomGlowOrbOrigin),
          Of(g_RoomGlowOrbSprite), Of(g_RoomGlowOrbFlashSprite)}},
        {"effect sequence",
         49,
         14,
         0x80192BCC,
         {Of(g_EffectSequenceModel), Of(g_EffectSequenceGlowSprite),
          Of(g_EffectSequenceGlowSpriteSecondary), Of(g_EffectSequenceFinalGlowSprite),
          Of(g_EffectSequenceSparkleSprite)}},
        {"drop field",
         174,
         9,
         0x80196E30,
         {Of(g_RoomDropFieldModel), Of(g_RoomDropFieldRings), Of(g_RoomDropFieldSpinSprite),
          Of(g_RoomDropFieldModelSprite), Of(g_RoomDropFieldDoubleSprite),
          Of(g_RoomDropFieldParticleSprite), Of(g_RoomDropFieldQuadSprite),
          Of(g_RoomDropFieldDropSprite), Of(g_RoomDropFieldMotionSprite)}},
        // The motion module's statics belong to its rooms' own reset.
        {"motion", 75, 12, 0x80193F74, {}},
    };
    // The motion spans go in separately because no row claims them. The reset is passed uncalled,
    // for the helper to run.
    roomtest::ExpectInstallsClearOwn(cases, MotionState(), roomtest::ResetSlotClassStatics);
}

TEST_F(SlotClassResets, TheMotionRoomsResetItsGlyphsAndTrailsOnEveryLoad)
{
    struct Case {
        int room;
        bool clears;
    };
    // The false rows sit beside true ones: 74 is just below 75, 81 lies between 80 and 82, and 418
    // is just below 419. A reset keyed on a range such as 80 to 82 would fail at 81.
    const Case cases[] = {{75, true},  {80, true},  {82, true},   {419, true}, {420, true},
                          {74, false}, {81, false}, {418, false}, {186, false}};
    for (const Case &c : cases) {
        // Dirtied anew for each room, since a clearing load leaves the spans clear: without this,
        // 74 would inherit the cleared state from 420 and fail.
        Dirty(MotionState());
        SceneRoom_ResetRoomOverlayState(c.room);
        // Checks both directions: after loading 75 the spans must read clear, after 81 they must
        // not.
        EXPECT_EQ(Clear(MotionState()), c.clears) << "room " << c.room;
        // The same room entered again starts from the cleared state too.
        if (c.clears) {
            // Without dirtying again, the second check would pass on the first load's result, even
            // if a repeated load of the same room skipped the reset.
            Dirty(MotionState());
            SceneRoom_ResetRoomOverlayState(c.room);
            EXPECT_TRUE(Clear(MotionState())) << "room " << c.room << " again";
        }
    }
}

} // namespace

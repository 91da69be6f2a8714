/*
 * Runs the reset functions of ten slot-script classes one after another, so that a test can put
 * all their module statics back with a single call. The list is kept by hand: a further class is
 * covered once its reset is added here.
 */
#include "slot_class_statics.h"

#include "game/rooms/slots/room_drop_field.h"
#include "game/rooms/slots/room_effect_sequence.h"
#include "game/rooms/slots/room_falling_burst.h"
#include "game/rooms/slots/room_glow_orb.h"
#include "game/rooms/slots/room_ground_eruption.h"
#include "game/rooms/slots/room_motion.h"
#include "game/rooms/slots/room_orbit_set.h"
#include "game/rooms/slots/room_paired_glow.h"
#include "game/rooms/slots/room_three_particle.h"
#include "game/rooms/slots/room_twelve.h"

namespace roomtest
{

void ResetSlotClassStatics()
{
    RoomLib_TwelveEffectReset();
    RoomEffect_OrbitSetReset();
    RoomEffect_GroundEruptionReset();
    RoomLib_PairedGlowReset();
    RoomEffect_FallingBurstReset();
    RoomLib_ThreeParticleReset();
    RoomEffect_GlowOrbReset();
    RoomEffect_MotionReset();
    RoomEffect_EffectSequenceReset();
    RoomEffect_DropFieldReset();
}

} // namespace roomtest

// The effect-sequence class: dresses a monster's body in glows. A
// controller reads the mode (variable 0) and, on a timeline of its own age,
// starts glows on the owner's joints; other modes add an effect model and
// rising puffs on joint 13. It has no owner gate, never ends by itself and
// is freed only when the room script stops it. Game thread only.
#pragma once

#include "game/effects/fx_model.h"
#include "game/effects/fx_sprite.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

extern const PmClass g_RoomEffectSequenceHandlers;
/// The effect model (room-pack key 0x498704), or null.
extern FieldFxModel *g_EffectSequenceModel;
extern FieldFxGlowSprite g_EffectSequenceGlowSprite;
extern FieldFxGlowSprite g_EffectSequenceGlowSpriteSecondary;
extern FieldFxGlowSprite g_EffectSequenceFinalGlowSprite;
extern FieldFxGlowSprite g_EffectSequenceSparkleSprite;

/// Slot data of a joint glow (types 1 to 4); a puff (type 6) uses the
/// first nine fields.
struct RoomSequenceGlow {
    int16_t puff[3];
    int16_t puff_velocity[3];
    int16_t puff_brightness, puff_size;
    int16_t sparkle[3];
    int16_t sparkle_intensity, sparkle_frames;
    int16_t countdown; // -1: endless
    int16_t visible, scale, intensity, frame, joint;
    int32_t ramp_time;
    int16_t base_scale; // type 4
};

/// Installing the class forgets the model and clears the four records.
void RoomEffect_EffectSequenceReset(void);

int RoomEffect_EffectSequenceRegister(PmInstance *instance);
int RoomEffect_EffectSequenceStart(PmInstance *instance);
/// Stop: returns 0; neither the owner nor its record is touched.
int RoomEffect_EffectSequenceNop5(PmInstance *instance);
int RoomEffect_EffectSequenceNop6(void);

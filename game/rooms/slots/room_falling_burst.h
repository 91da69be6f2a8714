// The falling-burst class: glowing blobs drop from the owner's joint 5 and
// stretch as they fall; each landing leaves a spreading ground pulse that
// hits a player standing in it, a flat shimmer and six splashing droplets.
// A thrown blob follows 40 frames after the volley; hits reach the battle
// through the controller's re-arm timer. Game thread only.
#pragma once

#include "game/effects/fx_sprite.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

extern const PmClass g_RoomFallingBurstHandlers;
extern FieldFxGlowSprite g_RoomFallingBurstSprite;
extern FieldFxGlowSprite g_RoomFallingBurstShadow;
extern FieldFxGlowSprite g_RoomFallingBurstShimmer;
extern FieldFxGlowSprite g_RoomFallingBurstPulse;
extern FieldFxGlowSprite g_RoomFallingBurstParticle;

/// Slot data of the ground pulse.
struct RoomFallingPulse {
    int16_t at[3];
    int16_t size, intensity;
};

/// Installing the class clears its five sprite records.
void RoomEffect_FallingBurstReset(void);

int RoomLib_PlantScript__falling(PmInstance *instance);
int RoomLib_RegisterDrawList__falling(PmInstance *instance);
int RoomLib_RegisterPairedTables__falling(PmInstance *instance);

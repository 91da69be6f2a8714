// The three-particle class: a monster throws debris. 41 frames after the
// start a triplet of glowing clumps leaves the owner (ahead and at plus and
// minus a spread angle), swelling and rising; 8 frames later a plainer
// triplet follows. A clump that reaches the player before it has stopped
// reports a hit, which the controller turns into a battle hit at most once
// per re-arm period. Game thread only.
#pragma once

#include "game/effects/fx_sprite.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

extern const PmClass g_RoomThreeParticleHandlers;
extern FieldFxGlowSprite RoomLib_ThreeParticlePacket;
extern FieldFxGlowSprite RoomLib_ThreeParticleFloorPacket;

/// Slot data of one triplet.
struct RoomThreeTriplet {
    int16_t live, speed, change, limit, kind;
    int8_t keep_life;
    int8_t jitter[3];
    uint8_t moving[3], stopped[3], glow[3], delay[3], brightness[3];
    int16_t life[3], size[3], halo[3];
    int32_t at[3][3]; // 16.16
    int16_t angles[3][3];
    int16_t dir[3][3]; // 4096 = one unit
};

/// Installing the class clears both sprite records.
void RoomLib_ThreeParticleReset(void);

int RoomLib_ThreeParticleNop1(void);
int RoomLib_ThreeParticlePlantScript(PmInstance *instance);
int RoomLib_ThreeParticleSpawn6(PmInstance *instance, int mode, int n, intptr_t value, intptr_t,
                                intptr_t);
int RoomLib_ThreeParticleRegister(PmInstance *instance);
int RoomLib_ThreeParticleStart(PmInstance *instance);
int RoomLib_ThreeParticleClose(PmInstance *instance);
int RoomLib_ThreeParticleNop0(void);

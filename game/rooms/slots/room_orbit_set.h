// The orbit-set class: a ground burst under a live monster. Twenty frames
// after the start two sprays of eight sparks leave the floor and fall back
// in a spreading ring; with variable 0 set, eight tumbling chunks are
// thrown up and four glows slide out sideways as well. Game thread only.
#pragma once

#include "game/effects/fx_sprite.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

extern const PmClass g_RoomOrbitSetHandlers;
extern FieldFxGlowSprite g_RoomOrbitParticlePacket;
extern FieldFxGlowSprite g_RoomOrbitBurstPacket;
extern FieldFxGlowSprite g_RoomOrbitShadowPacket;
extern FieldFxGlowSprite g_RoomOrbitSpritePacket;

/// Installing the class clears its four sprite records.
void RoomEffect_OrbitSetReset(void);

int RoomEffect_OrbitSetNop0(void);
int RoomEffect_OrbitSetPlantScript(PmInstance *instance);
int RoomEffect_OrbitSetSpawn6(PmInstance *instance, int mode, int n, intptr_t value, intptr_t,
                              intptr_t);
int RoomEffect_OrbitSetRegister(PmInstance *instance);
int RoomEffect_OrbitSetStart(PmInstance *instance);
int RoomEffect_OrbitSetClose(PmInstance *instance);
int RoomEffect_OrbitSetNop6(void);

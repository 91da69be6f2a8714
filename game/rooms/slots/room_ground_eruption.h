// The ground-eruption class: the ground bursts at a point. A flat shock
// ring widens and fades, sixteen sparks fly out and sink, seven burning
// fragments shoot up with fading tails and fall back, and while the ring
// lives a player inside its radius is struck at most once per interval.
// Game thread only.
#pragma once

#include "game/effects/fx_sprite.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

extern const PmClass g_RoomGroundEruptionHandlers;
extern FieldFxGlowSprite g_RoomEruptionRingPacket;
extern FieldFxGlowSprite g_RoomEruptionDebrisPacket;
extern FieldFxGlowSprite g_RoomEruptionGlowPacket;
extern FieldFxGlowSprite g_RoomEruptionShadowPacket;

/// Installing the class clears its four sprite records.
void RoomEffect_GroundEruptionReset(void);

int RoomEffect_GroundEruptionNop0(void);
int RoomEffect_GroundEruptionPlantScript(PmInstance *instance);
int RoomEffect_GroundEruptionSpawn6(PmInstance *instance, int mode, int n, intptr_t value, intptr_t,
                                    intptr_t);
/// Draw pass while the owner status is 3.
int RoomEffect_GroundEruptionRegister(PmInstance *instance);
/// Update pass and script while the owner status is 3; otherwise, or once
/// both are over, released as by RoomEffect_GroundEruptionRelease.
int RoomEffect_GroundEruptionStart(PmInstance *instance);
/// State 4; for an owner status of 2 or more the owner's hold count is
/// cleared (its trigger entry is left as it is). Returns 0.
int RoomEffect_GroundEruptionRelease(PmInstance *instance);
int RoomEffect_GroundEruptionNop6(void);

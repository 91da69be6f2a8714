// Room 318's eight fight programs: a fan of sparks sweeping round an actor
// with a spiral of drops (168), a shaking sweep of spinning flares on the
// player (169), star flares and a shaking burst (170), a swelling ember
// burst at an actor (171), a rising or sinking column (172), an ember
// fountain then spiral (173), a flash at the player gated by a player state
// bit or a time limit (174) and twin ribbons until the room script stops
// them (175). Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/fx_model.h"
#include "game/effects/fx_pool.h"

#include <cstdint>

struct FieldActor;

/// The actor an effect is anchored at.
struct RoomM318ActorParams {
    int32_t sub, type;
};
/// The rising column's settings.
struct RoomM318ColumnParams {
    int32_t upward, frames, height, lift;
};

extern RoomM318ActorParams g_RoomM318ActorParams;
extern RoomM318ActorParams g_RoomM318EmberBurstParams;
extern RoomM318ColumnParams g_RoomM318RisingColumnParams;
/// The twin ribbons stop once it is non-zero.
extern int32_t g_RoomM318ScriptArg2;
/// Where the next star flare sits around the owner; kept across runs.
extern int32_t g_RoomM318StarFlarePhase;
extern FieldFxCallbackList *g_RoomM318FanSweepSparkPool;
extern FieldFxModel *g_RoomM318EmberSpiralModel;
extern SVector g_RoomM318FanSweepAnchor;
extern SVector g_RoomM318ShakeSweepAnchor;
extern SVector g_RoomM318RisingColumnAnchor;
extern SVector g_RoomM318CrossFlashAnchor;
extern SVector g_RoomM318EmberFountainAnchor;

/// Clears the module's statics and g_RoomScriptArg (on entering room 318).
void RoomM318_ResetModule(void);

/// The first live enemy with a battle record whose sub and type bytes match
/// `params`, or null (after printing the lookup error).
FieldActor *RoomM318_FindActor(const RoomM318ActorParams *params);

void *RoomM318_SetActorParams(intptr_t command, intptr_t x, intptr_t y, intptr_t z);
void *RoomM318_SetEmberBurstParams(intptr_t command, intptr_t x, intptr_t y, intptr_t z);
/// Command 1: upward flag := x; others: frames, height, lift := x, y, z.
void *RoomM318_SetRisingColumnParams(intptr_t command, intptr_t x, intptr_t y, intptr_t z);
void *RoomM318_GetActorParams(intptr_t command, intptr_t x, intptr_t y, intptr_t z);
void *RoomM318_SetScriptArg2(intptr_t command, intptr_t x, intptr_t y, intptr_t z);

int RoomM318_FanSweep(int phase, void *state, void *shared);
int RoomM318_FanSweepSpark(int phase, void *data, void *shared);
int RoomM318_FanSweepTrailCallback(int phase, void *data, void *shared);
int RoomM318_SpiralDrop(int phase, void *state, void *shared);
int RoomM318_SpiralDropSparkCallback(int phase, void *data, void *shared);
int RoomM318_ShakeSweep(int phase, void *state, void *shared);
int RoomM318_ShakeSweepParticleCallback(int phase, void *data, void *shared);
int RoomM318_ArcingSparks(int phase, void *state, void *shared);
int RoomM318_ArcingSparkCallback(int phase, void *data, void *shared);
int RoomM318_StarFlare(int phase, void *state, void *shared);
int RoomM318_ShakeBurst(int phase, void *state, void *shared);
int RoomM318_ShakeBurstParticleCallback(int phase, void *data, void *shared);
int RoomM318_EmberBurst(int phase, void *state, void *shared);
int RoomM318_EmberBurstParticleCallback(int phase, void *data, void *shared);
int RoomM318_RisingColumn(int phase, void *state, void *shared);
int RoomM318_RisingColumnParticleCallback(int phase, void *data, void *shared);
int RoomM318_EmberFountain(int phase, void *state, void *shared);
int RoomM318_EmberFountainParticleCallback(int phase, void *data, void *shared);
int RoomM318_EmberSpiral(int phase, void *state, void *shared);
int RoomM318_EmberSpiralParticleCallback(int phase, void *data, void *shared);
int RoomM318_PlayerGate(int phase, void *state, void *shared);
int RoomM318_FlashBurst(int phase, void *state, void *shared);
int RoomM318_FlashBurstParticleCallback(int phase, void *data, void *shared);
int RoomM318_CrossFlash(int phase, void *state, void *shared);
int RoomM318_CrossFlashParticleCallback(int phase, void *data, void *shared);
int RoomM318_TwinRibbon(int phase, void *state, void *shared);
int RoomM318_TwinRibbonPulseCallback(int phase, void *data, void *shared);

extern const FieldFxTaskProgram g_RoomM318FanSweepEffects;
extern const FieldFxTaskProgram g_RoomM318ShakeSweepEffects;
extern const FieldFxTaskProgram g_RoomM318ShakeBurstEffects;
extern const FieldFxTaskProgram g_RoomM318EmberBurstEffects;
extern const FieldFxTaskProgram g_RoomM318RisingColumnEffects;
extern const FieldFxTaskProgram g_RoomM318EmberFountainEffects;
extern const FieldFxTaskProgram g_RoomM318FlashEffects;
extern const FieldFxTaskProgram g_RoomM318TwinRibbonEffects;

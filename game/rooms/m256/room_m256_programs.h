// Room 256's task programs: the scatter of burning drops that roll on the
// floor and throw off sparks (with a swirl of sparks at the monster's
// joint), and the homing trails with their model pulse. Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/fx_model.h"

#include <cstdint>

enum { ROOMM256_TRAILS = 3, ROOMM256_HISTORY = 17 };

extern int32_t g_RoomM256TrailTurnScale;
extern int32_t g_RoomM256TrailConfig;
extern int32_t g_RoomM256ScatterConfig;
/// Point histories of the trail heads, entry 0 the newest.
extern SVector g_RoomM256TrailHistory[ROOMM256_TRAILS][ROOMM256_HISTORY];
extern FieldFxModel *g_RoomM256TrailModel;
extern FieldFxModel *g_RoomM256PulseModel;
extern int16_t g_RoomM256PulseCenter[3];
extern SVector g_RoomM256PulseAngles;
extern int16_t g_RoomM256PulseBrightness;

/// Clears the module's statics (run when room 256 installs class slot 75).
void RoomM256_ResetModule(void);

/// Returns the scatter program's shared context.
void *RoomM256_ScatterConfigure(intptr_t command, intptr_t x, intptr_t y, intptr_t z);
/// Turn scale := x when above 512, else 512; returns the trail context.
void *RoomM256_SetTrailTurnScale(intptr_t command, intptr_t x, intptr_t y, intptr_t z);

int RoomM256_ScatterDropEmitter(int phase, void *state, void *shared);
int RoomM256_ScatterDropCallback(int phase, void *data, void *shared);
int RoomM256_SwirlSparkEmitter(int phase, void *state, void *shared);
int RoomM256_SwirlSparkCallback(int phase, void *data, void *shared);
int RoomM256_TrailEmitter(int phase, void *state, void *shared);
int RoomM256_TrailCallback(int phase, void *data, void *shared);
int RoomM256_ModelPulse(int phase, void *state, void *shared);
int RoomM256_ModelPulseParticleCallback(int phase, void *data, void *shared);

extern const FieldFxTaskProgram g_RoomM256ScatterEffects;
extern const FieldFxTaskProgram g_RoomM256TrailEffects;

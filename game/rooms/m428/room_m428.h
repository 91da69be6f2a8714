// Scene room 428's module: three task programs staging an enemy's powers
// around it (a spinning shell with flanks and expanding rings, pulsing
// rings, and rising particles with wave rings that keep its animation
// looping). The registry resets the module each time room 428 loads.
// Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/fx_model.h"

#include <cstdint>

extern const FieldFxTaskProgram g_SceneE18ShellProgram;
extern const FieldFxTaskProgram g_SceneE18PulseProgram;
extern const FieldFxTaskProgram g_SceneE18WaveProgram;

/// The shell and flank models of the room pack (null when absent).
extern FieldFxModel *g_SceneE18ShellModel;
extern FieldFxModel *g_SceneE18FlankModel;
/// Live flanks and expanding rings of the shell program.
extern int16_t g_SceneE18FlankRemaining;
extern int16_t g_SceneE18ExpandingRingRemaining;
/// Set by the wave rings after their last: the rising particles stop.
extern uint8_t g_SceneE18RisingStop;

/// Clears the module statics above.
void SceneE18_ResetModule(void);

int SceneE18_SpinShell(int phase, void *state, void *shared);
int SceneE18_FlankEmitter(int phase, void *state, void *shared);
int SceneE18_FlankParticleCallback(int phase, void *data, void *shared);
int SceneE18_ExpandingRingEmitter(int phase, void *state, void *shared);
int SceneE18_ExpandingRingCallback(int phase, void *data, void *shared);
int SceneE18_PulseRingEmitter(int phase, void *state, void *shared);
int SceneE18_PulseRingCallback(int phase, void *data, void *shared);
int SceneE18_RisingParticleEmitter(int phase, void *state, void *shared);
int SceneE18_RisingParticleCallback(int phase, void *data, void *shared);
int SceneE18_WaveRingEmitter(int phase, void *state, void *shared);
int SceneE18_WaveRingCallback(int phase, void *data, void *shared);

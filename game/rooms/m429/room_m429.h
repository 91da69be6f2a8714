// Scene room 429's module: the boss's grab class and its task programs
// (ground blast, homing shots with a spin-ray burst, ember flare, orbit
// trail, glint ribbons, twin glows and jitter sparks), the module statics
// they share and the configure hooks of the programs. The registry resets
// the module each time room 429 loads. Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/fx_model.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/libgte.h"

#include <cstdint>

extern const PmClass g_SceneE19GrabClass;
extern const FieldFxTaskProgram g_SceneE19BlastProgram;
extern const FieldFxTaskProgram g_SceneE19HomingProgram;
extern const FieldFxTaskProgram g_SceneE19EmberProgram;
extern const FieldFxTaskProgram g_SceneE19OrbitProgram;
extern const FieldFxTaskProgram g_SceneE19GlintRibbonProgram;
extern const FieldFxTaskProgram g_SceneE19TwinGlowProgram;
extern const FieldFxTaskProgram g_SceneE19JitterSparkProgram;

/// Glow level of the blast's rising glows.
extern int32_t g_SceneE19BlastGlow;
/// The two values the homing program's configure hook keeps.
extern int16_t g_SceneE19HomingBurstParams[2];
/// The spin-ray burst's origin, written by its draw.
extern int16_t g_SceneE19SpinRayOrigin[3];
/// The orbit-trail burst centre, written by its draw.
extern int16_t g_SceneE19OrbitTrailCenter[3];
/// The blast's five room-pack models (null when the pack lacks one).
extern FieldFxModel *g_SceneE19BlastModel0, *g_SceneE19BlastModel1, *g_SceneE19BlastModel2,
    *g_SceneE19BlastModel3, *g_SceneE19BlastModel4;

/// Clears the module statics above.
void SceneE19_ResetModule(void);

// The grab class's handlers (scene init, create, command, draw, update,
// stop, scene exit).
int SceneE19_GrabNop0(void);
/// Create: waits for the seize animation; status byte 1 := 255.
int SceneE19_GrabInit(PmInstance *instance);
/// Command 25 with mode 1 keeps the out flag and writes 1 through it.
int SceneE19_GrabConfigure(PmInstance *instance, int mode, int command, intptr_t x, intptr_t y,
                           intptr_t z);
int SceneE19_GrabNop3(PmInstance *instance);
/// Stop: out flag 0, state 4; a pinned player is let go where it stands.
int SceneE19_GrabRelease(PmInstance *instance);
int SceneE19_GrabNop6(void);

/// The configure hooks: they keep nothing and hand every task the glow
/// level's address.
void *SceneE19_BlastConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *SceneE19_EmberFlareConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *SceneE19_OrbitTrailConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *SceneE19_GlintRibbonConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *SceneE19_TwinGlowConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *SceneE19_JitterSparkConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/// Keeps b and c as the homing burst's two values; returns their address.
void *SceneE19_SetHomingBurstParams(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

// Task handlers and pool callbacks.
int SceneE19_Blast(int phase, void *state, void *shared);
int SceneE19_BlastGlowCallback(int phase, void *data, void *shared);
int SceneE19_HomingBurst(int phase, void *state, void *shared);
int SceneE19_HomingParticleCallback(int phase, void *data, void *shared);
int SceneE19_SpinRayBurst(int phase, void *state, void *shared);
int SceneE19_SpinRayCallback(int phase, void *data, void *shared);
int SceneE19_EmberFlare(int phase, void *state, void *shared);
int SceneE19_EmberFlareParticleCallback(int phase, void *data, void *shared);
int SceneE19_OrbitTrailBurst(int phase, void *state, void *shared);
int SceneE19_OrbitTrailParticleCallback(int phase, void *data, void *shared);
int SceneE19_GlintRibbon(int phase, void *state, void *shared);
int SceneE19_GlintRibbonSparkCallback(int phase, void *data, void *shared);
int SceneE19_TwinGlow(int phase, void *state, void *shared);
int SceneE19_TwinGlowSparkCallback(int phase, void *data, void *shared);
int SceneE19_JitterSparkSpawner(int phase, void *state, void *shared);
int SceneE19_JitterSparkCallback(int phase, void *data, void *shared);

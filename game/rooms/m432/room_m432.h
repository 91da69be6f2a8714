// Room 432's module: the monster's task programs (link beams between its
// joints, ember drift and ember column around the player, a ring burst on
// the player held back by a player gate, and the swirl-bolt attack) and
// the statics they share. Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "lumo/libgte.h"

#include <cstdint>

struct FieldFxModel;

/// Where the swirl bolt strikes and how far its quake blast reaches.
struct SceneE22BlastTargetRecord {
    int16_t x, y, z, pad;
    int32_t radius;
};

/// The quake blast's task state: its position and its updates so far.
struct SceneE22QuakeBlastState {
    int16_t x, y, z, counter;
    int32_t spare[3];
};
static_assert(sizeof(SceneE22QuakeBlastState) == 20);

enum : uint32_t {
    SCENE_E22_BOLT_MODEL_KEY = 0xC54C4704,
    SCENE_E22_QUAKE_MODEL0_KEY = 0xC58C4704,
    SCENE_E22_QUAKE_MODEL1_KEY = 0xC5CC4704,
    SCENE_E22_PLAYER_GATE_BIT = 0x10000000, // the player's record: show the ring burst
};

/// The position of the last ring burst drawn (the shared context of every
/// program but the swirl bolt, and the centre of the burst's rays).
extern SVector g_SceneE22BurstAnchor;
/// The swirl bolt's shared context.
extern SceneE22BlastTargetRecord g_SceneE22BlastTarget;
/// Effect models from the room pack (null when absent).
extern FieldFxModel *g_SceneE22BoltModel;
extern FieldFxModel *g_SceneE22QuakeModel0;
extern FieldFxModel *g_SceneE22QuakeModel1;

extern const FieldFxTaskProgram g_SceneE22LinkBeamProgramA;   // 149
extern const FieldFxTaskProgram g_SceneE22LinkBeamProgramB;   // 163
extern const FieldFxTaskProgram g_SceneE22EmberDriftProgram;  // 150
extern const FieldFxTaskProgram g_SceneE22EmberColumnProgram; // 151
extern const FieldFxTaskProgram g_SceneE22RingBurstProgram;   // 165
extern const FieldFxTaskProgram g_SceneE22SwirlBoltProgram;   // 162

/// Configure hooks: the first three ignore their values and return the
/// burst anchor; the blast target's takes the player's position (a = 1)
/// or the radius b (other a; 1 below 2) and returns the blast target.
void *SceneE22_GetBurstAnchor(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *SceneE22_EmberDriftConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *SceneE22_EmberColumnConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *SceneE22_ConfigureBlastTarget(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

/// Task handlers.
int SceneE22_LinkBeam(int phase, void *state, void *shared);
int SceneE22_EmberDrift(int phase, void *state, void *shared);
int SceneE22_EmberColumn(int phase, void *state, void *shared);
int SceneE22_RingBurst(int phase, void *state, void *shared);
int SceneE22_PlayerGate(int phase, void *state, void *shared);
int SceneE22_SwirlRing(int phase, void *state, void *shared);
int SceneE22_TwistModel(int phase, void *state, void *shared);
int SceneE22_SweepBolt(int phase, void *state, void *shared);
int SceneE22_QuakeBlast(int phase, void *state, void *shared);

/// Clears the anchor, the blast target and the three model pointers;
/// installing slot 75 of room 432 runs it.
void SceneE22_ResetModule(void);

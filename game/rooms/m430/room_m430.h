// Room 430's module: task program 188, a glowing orb that hovers around the
// room turned toward the player and, when the room script commands one of
// its four effect slots, flies to the commanded point, shoots a beam at the
// commanded target and hits the player there. Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/fx_prim.h"

#include <cstdint>

struct FieldFxModel;

/// One commanded effect slot (20 bytes).
struct SceneE20EffectSlot {
    int16_t target[3]; // 0  where the beam will point
    int16_t orb[3];    // 6  where the orb will fly
    int32_t duration;  // 12 frames of the commanded flight
    int32_t pending;   // 16 1 while a command waits for the orb
};
static_assert(sizeof(SceneE20EffectSlot) == 20);

enum { SCENE_E20_EFFECT_SLOTS = 4, SCENE_E20_ORB_MODEL_KEY = 0xC5543704 };

/// The orb's states.
enum {
    SCENE_E20_CHOOSE,    // picks a hover point
    SCENE_E20_HOVER,     // flies there
    SCENE_E20_PAUSE,     // 4 frames; takes a pending command at the end
    SCENE_E20_COMMANDED, // flies to the commanded point
    SCENE_E20_SHOT,      // the beam reaches the target in 4 frames
    SCENE_E20_IMPACT,    // 8 frames that may hit the player
    SCENE_E20_FADING,    // 32 frames, then the program ends
    SCENE_E20_BEAM_HISTORY = 6,
};

/// The controller's state (196 bytes in the program record).
struct SceneE20HoverOrb {
    int16_t pos[3], look[3], target[3], dest[3], start[3];
    int16_t target_end[3], target_start[3], head[3], tail[3];
    int16_t state, counter, brightness, duration;
    int16_t pad;
    FieldFxTrailEntry history[SCENE_E20_BEAM_HISTORY + 1];
};
static_assert(sizeof(SceneE20HoverOrb) <= 196);

extern const FieldFxTaskProgram g_SceneE20HoverOrbProgram;
/// The commanded slots; the last one commanded is the instance's shared context.
extern SceneE20EffectSlot g_SceneE20EffectSlots[SCENE_E20_EFFECT_SLOTS];
/// Frames until the orb may hit again.
extern int32_t g_SceneE20HoverOrbHitCooldown;
/// The orb model from the room pack, or null.
extern FieldFxModel *g_SceneE20HoverOrbModel;

/// Configure hook: fills slot `index` (0..3) by command `type` and returns
/// it; null (nothing changed) for another index.
void *SceneE20_CommandEffectSlot(intptr_t type, intptr_t index, intptr_t value, intptr_t val);
/// The orb's task handler.
int SceneE20_HoverOrbController(int phase, void *state, void *shared);
/// The orb's flare and spark particles.
int SceneE20_FlareParticle(int phase, void *data, void *shared);
/// Installing the program clears the slots, the cooldown and the model.
void SceneE20_ResetHoverOrb(void);

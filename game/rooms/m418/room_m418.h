// Room 418's module: the four slot-script classes of its monster (46: a
// burst of glow rings and falling sparks; 47: seven orbs flung at the
// player; 48: beams that may turn into a long binding attack; 49: a volley
// thrown along the floor), their shared script context, hit relay, sprite
// records, colour ramps and the module reset. Game thread only.
#pragma once

#include "game/effects/fx_script.h"
#include "game/effects/fx_sprite.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

struct FieldActor;
struct FieldFxModel;

/// The data of every class's type-0 slot (48 bytes; 56 with the hit fields
/// of classes 47 and 49).
struct SceneE08Context {
    FieldActor *owner;    // 0
    Matrix anchor;        // 8  the owner's joint 0 when the slot started
    int32_t preset;       // 40 sprite texture preset
    int16_t hit_cooldown; // 44 classes 47 and 49
    int16_t hit_countdown;
    int16_t hit_request;
};
static_assert(sizeof(SceneE08Context) == 56);

enum { SCENE_E08_HIT_COOLDOWN = 30, SCENE_E08_GLOW_MODEL_KEY = 0x10D8704 };

/// Class 46's spark cluster (type 2): 30 sparks and the count still to finish.
struct SceneE08ClusterSpark {
    int16_t x, y, z, scale, angle, intensity;
    uint8_t kind, palette, live, frame, delay, pad; // kind: 68, 76 or 88 (its cell code)
};
static_assert(sizeof(SceneE08ClusterSpark) == 18);
struct SceneE08SparkCluster {
    SceneE08ClusterSpark sparks[30];
    int16_t left;
};
static_assert(sizeof(SceneE08SparkCluster) <= 602);

/// Class 47's player orb (type 2).
struct SceneE08PlayerOrb {
    int32_t start[3], target[3];
    SVector streak[3], floor[3], glow[8]; // streak: P0, middle, P1
    int16_t ramp_time, step, delay, flying, points, intensity;
};
static_assert(sizeof(SceneE08PlayerOrb) <= 172);

/// Class 48's ring effect (type 4): the disk's and the rim's scales.
struct SceneE08RingEffect {
    int32_t disk, rim;
};

/// Rows 0..3: classes 46 to 49.
extern const PmClass g_SceneE08Classes[4];

/// Sprite records (set by the context inits, fields overwritten by draws).
extern FieldFxGlowSprite g_SceneE08GlowRingsSprite;
extern FieldFxGlowSprite g_SceneE08ParticleClusterSprite;
extern FieldFxGlowSprite g_SceneE08GlowSpritesSprite;
extern FieldFxGlowSprite g_SceneE08RingSpritesFlashSprite;
extern FieldFxGlowSprite g_SceneE08RingSpritesGlowSprite;
extern FieldFxGlowSprite g_SceneE08PlayerOrbPointSprite;
extern FieldFxGlowSprite g_SceneE08GlowModelHaloSprite;
extern FieldFxGlowSprite g_SceneE08TrailGlowSpriteRecord;
extern FieldFxGlowSprite g_SceneE08TrailGlowFloorSprite;
extern FieldFxGlowSprite g_SceneE08LayeredSpriteStorage;
extern FieldFxGlowSprite g_SceneE08SpinningGlowStorage;
extern FieldFxGlowSprite g_SceneE08ArmGlowSprite;
/// The ring burst's two shared rings and the ring effect's disk and rim.
extern FieldFxRing g_SceneE08RingSpritesOuterRing, g_SceneE08RingSpritesInnerRing;
extern FieldFxRing g_SceneE08RingEffectDisk, g_SceneE08RingEffectRim;
/// Colour ramps and constants the reset restores.
extern FieldFxColorRamp g_SceneE08GlowRingsGlowRamp[4], g_SceneE08GlowRingsRingRamp[4];
extern FieldFxColorRamp g_SceneE08PlayerOrbRamp[5];
extern FieldFxColorRamp g_SceneE08RadialRibbonsRamp[5], g_SceneE08SpiralRibbonsRamp[5];
extern FieldFxColorRamp g_SceneE08LimbBeamsHeadRamp[5], g_SceneE08LimbBeamsTailRamp[5];
extern FieldFxColorRamp g_SceneE08SpinningGlowRamp[3];
extern uint8_t g_SceneE08ScreenFadeColor[3];
extern uint8_t g_SceneE08ArmGlowHeadColor[3], g_SceneE08ArmGlowTailColor[3];
extern int32_t g_SceneE08LayeredSpriteScale;
extern SVector g_SceneE08GlowRingsRotationSeed, g_SceneE08PlayerOrbRotationSeed;
/// Class 48's limb-beam tables and the centre of its effects.
extern int16_t g_SceneE08LimbBeamAngles[10];
extern int16_t g_SceneE08LimbBeamOffsets[10][4];
extern int16_t g_SceneE08SlotsCentre[2];
/// The rising effect model of class 48 (null without the room pack's key).
extern FieldFxModel *g_SceneE08GlowModel;

/// Puts every static of the module back to its initial value; runs on
/// every load of room 418, before the classes are installed.
void SceneE08_ResetModule(void);

/// Class 46's draw and update.
int SceneE08_RegisterDrawList(PmInstance *instance);
int SceneE08_StartModule(PmInstance *instance);

// Shared by the class files.
/// The type-0 slot's init: context, anchor, preset; hit fields when `hits`.
SceneE08Context *SceneE08_InitContextData(PmInstance *instance, void *data, bool hits);
/// The type-0 slot's update: the hit relay (classes 47 and 49), then the
/// slot ends itself once it is the last one left after the script.
void SceneE08_UpdateContextData(PmInstance *instance, FieldFxScriptSlot *slot, void *data,
                                bool hits);
/// The running instance's context.
SceneE08Context *SceneE08_Context(void);
/// Sprite state of every draw: the context's preset, cell w x h, 16-colour
/// mode, blend mode 2.
void SceneE08_Sprites(int w, int h);
/// Draws `sprite` camera-facing (facing 1) or world-oriented at (x, y, z).
void SceneE08_Glow(const FieldFxGlowSprite *sprite, const Matrix &rotation, int sx, int sy, int sz,
                   int32_t x, int32_t y, int32_t z, int facing);
/// Requests a hit through the running instance's relay.
void SceneE08_RequestHit(void);
/// Room-pack sound `id` (tag 0), made only with a room pack.
void SceneE08_Sound(int id);
/// Empty slot handler.
void SceneE08_Nop(PmInstance *, FieldFxScriptSlot *, void *);
/// Class operations of rows 2 and 3 (create, draw, update) and the reset
/// of those classes' statics.
int SceneE08_SlotsPlantScript(PmInstance *instance);
int SceneE08_SlotsRegister(PmInstance *instance);
int SceneE08_SlotsStart(PmInstance *instance);
int SceneE08_LayeredSpritePlantScript(PmInstance *instance);
int SceneE08_LayeredSpriteRegister(PmInstance *instance);
int SceneE08_LayeredSpriteStart(PmInstance *instance);
void SceneE08_ResetBinding(void);

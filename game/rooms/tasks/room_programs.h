// The task programs the room library shares among many rooms' monsters:
// spark barrages, the homing bomb and flash, burst orbs and beams, sprays
// and flares, seeking trails, spark rings and timed rings, ground sweeps.
// The registry installs them per room and runs the resets below when it
// does. Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/stock_fx.h"

#include <cstdint>

// --- spark ring, burst spark, sound burst, timed rings ---
extern const FieldFxTaskProgram g_RoomSparkRingProgram;
extern const FieldFxTaskProgram g_RoomBurstSparkProgram;
extern const FieldFxTaskProgram g_RoomSoundBurstProgram;
extern const FieldFxTaskProgram g_RoomTimedSpawnProgram;
/// The burst spark's projectile speed.
extern int32_t g_RoomSparkSlot;
extern StockFxColorTrack g_RoomSparkRingColorRamp;
extern StockFxColorTrack RoomLib_TimedRenderTable;
void *RoomEffect_SetSparkSlot(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/// g_RoomSparkSlot := 0.
void RoomEffect_SparkSlotReset(void);
/// g_RoomScriptArgs := 0.
void RoomLib_ScriptArgsReset(void);
/// RoomLib_TimedRenderTable rewound.
void RoomLib_TimedRenderReset(void);

// --- ground sweep, orbit trail, rising spray (grab rooms) ---
extern const FieldFxTaskProgram g_RoomGroundSweepProgram;
extern const FieldFxTaskProgram g_RoomOrbitTrailProgram;
extern const FieldFxTaskProgram g_RoomRisingSprayProgram;
void *RoomEffect_GrabSetSlot(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *RoomEffect_GrabGetSlot(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *RoomEffect_GrabSetPair(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

// --- burst orb, beam spark, jitter spark, line burst ---
extern const FieldFxTaskProgram g_RoomBurstOrbProgram;
extern const FieldFxTaskProgram g_RoomBeamSparkProgram;
extern const FieldFxTaskProgram g_RoomJitterSparkProgram;
extern const FieldFxTaskProgram g_RoomLineBurstProgram;
struct FieldFxModel;
/// The beam spark's effect model (null when the room pack has none).
extern FieldFxModel *g_RoomBeamSparkAsset;
/// The orb heading, rewritten every frame by the orb controller.
extern int16_t g_RoomBurstOrbHeading;
/// RoomLib_SlotTable := 0.
void RoomLib_SlotTableReset(void);
/// The burst orb's, beam's and jitter spark's words := 0.
void RoomEffect_BurstBeamReset(void);

// --- joint spray, orbit flares, dropped flare ---
extern const FieldFxTaskProgram g_RoomJointSprayProgram;
extern const FieldFxTaskProgram g_RoomOrbitFlareEffects;
extern const FieldFxTaskProgram g_RoomDroppedFlareProgram;
/// Seeker speed and direction spread.
extern int32_t g_RoomJointSprayArgs[2];
/// Throw speed and size (4096 = 1).
extern int32_t g_RoomDroppedFlareArgs[2];
void *RoomEffect_SetJointSprayArgs(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *RoomEffect_DroppedFlareSetArgs(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void RoomEffect_JointSprayReset(void);
void RoomEffect_DroppedFlareReset(void);

// --- homing flash ---
extern const FieldFxTaskProgram g_RoomHomingFlashProgram;
extern StockFxColorTrack g_RoomFlashColorRamp;

// --- seeking and scatter trails ---
extern const FieldFxTaskProgram g_RoomSeekingTrailProgram;
extern const FieldFxTaskProgram g_RoomScatterTrailProgram;
/// Two rows of 25 points each (a trail uses 24).
extern SVector g_RoomSeekingTrailHistory[2][25];
extern SVector g_RoomScatterTrailHistory[2][25];
/// The two bursts' model colours.
extern StockFxColorTrack g_RoomModelBurstColors, g_RoomScatterBurstColors;
void *RoomEffect_SeekingTrailHistory(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *RoomEffect_ScatterTrailHistory(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/// Both twins' histories, layers, anchors and models := 0, tracks rewound.
void RoomEffect_SeekingTrailReset(void);

// --- homing bomb ---
extern const FieldFxTaskProgram g_RoomHomingProgram;
/// Launch values: speed, deceleration, speed factor; vertical velocity,
/// gravity, rebound factor; blast radius, blast interval (and a spare).
extern int32_t g_RoomHomingLaunch[9];
void *RoomEffect_HomingProjectileConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/// The launch values := 0.
void RoomEffect_HomingReset(void);

// --- spark barrages (rooms 188 and 390) ---
extern const FieldFxTaskProgram g_RoomSparkBarrageProgram124;
extern const FieldFxTaskProgram g_RoomSparkBarrageProgram125;
extern const FieldFxTaskProgram g_RoomSparkBarrageProgram127;
extern int32_t g_RoomScriptArgA, g_RoomScriptArgB;
/// The comet arc's four points, rebuilt by every arc draw.
extern SVector g_RoomCometSparkTrail[4];
extern StockFxColorTrack g_RoomBouncingSparkColors, g_RoomWaveSparkColors, g_RoomCometSparkColors,
    g_RoomLiftedSparkColors;
void *RoomLib_SetArgA(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *RoomLib_SetArgB(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/// The barrage words and trail := 0, its four tracks rewound.
void RoomEffect_SparkBarrageReset(void);

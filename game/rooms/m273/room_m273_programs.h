// Room 273's fight programs: the hand-landing flash (type 167), the grab
// (type 183), the hand trails (type 184), the sweep (type 185) and the sway
// (type 186). Each program is a controller that follows the monster's
// animation and raises a done or stopped flag, emitters that own particle
// pools and end once that flag is up and their pool is empty, and the
// pools' callbacks. The tasks talk only through the statics below, which
// RoomM273_ResetModule clears. Sines and cosines come from g_RoomM273Trig.
// Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/fx_model.h"
#include "game/effects/fx_pool.h"
#include "lumo/libgte.h"

#include <cstdint>

enum {
    ROOMM273_SPLASH_LIST = 12,
    ROOMM273_LANDING_LIST = 8,
};

// ---- grab programs ----------------------------------------------------

extern FieldFxModel *g_RoomM273GrabModel;
extern FieldFxCallbackList *g_RoomM273GrabModelRingPool;
extern FieldFxCallbackList *g_RoomM273GrabSparkPool;
extern int16_t g_RoomM273GrabColorIndex;
extern uint8_t g_RoomM273GrabEffectStopped;
extern uint8_t g_RoomM273HoldFlareSpawned;
extern uint8_t g_RoomM273PlayerPulseSpawned;
extern int16_t g_RoomM273PlayerTrailBurstsLeft;
extern int16_t g_RoomM273PlayerTrailDelay;

extern const uint8_t g_RoomM273GrabColors[4][3];
extern const uint8_t g_RoomM273StarBurstColors[4][3];
extern const uint8_t g_RoomM273BlackColor[3];
/// Lying flat on the floor, composed with the view.
extern const SVector g_RoomM273FloorRotation;

/// The grab colour; an index outside 0..3 takes entry 0.
const uint8_t *RoomM273_GrabColor(void);

/// grab colour index := c (the command's y); returns &g_RoomM273GrabModel.
void *RoomM273_GrabEffectConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

int RoomM273_GrabPlacementFanEmitter(int phase, void *state, void *shared);
int RoomM273_GrabPlacementScaledFanEmitter(int phase, void *state, void *shared);
int RoomM273_GrabPlayerPulseEmitter(int phase, void *state, void *shared);
int RoomM273_GrabPlacementFanCallback(int phase, void *data, void *shared);
int RoomM273_GrabPlacementScaledFanCallback(int phase, void *data, void *shared);
int RoomM273_GrabPlayerPulseCallback(int phase, void *data, void *shared);

int RoomM273_GrabEffectController(int phase, void *state, void *shared);
int RoomM273_GrabHoldFlareEmitter(int phase, void *state, void *shared);
int RoomM273_GrabModelEmitter(int phase, void *state, void *shared);
int RoomM273_GrabPlayerStreakEmitter(int phase, void *state, void *shared);
int RoomM273_GrabPlayerTrailEmitter(int phase, void *state, void *shared);
int RoomM273_GrabStarBurstEmitter(int phase, void *state, void *shared);
int RoomM273_GrabHoldFlareCallback(int phase, void *data, void *shared);
int RoomM273_GrabModelCallback(int phase, void *data, void *shared);
int RoomM273_GrabModelRingCallback(int phase, void *data, void *shared);
int RoomM273_GrabPlayerStreakCallback(int phase, void *data, void *shared);
int RoomM273_GrabPlayerTrailCallback(int phase, void *data, void *shared);
int RoomM273_GrabStarBurstCallback(int phase, void *data, void *shared);
int RoomM273_GrabSparkTriangleCallback(int phase, void *data, void *shared);

extern const FieldFxTaskProgram g_RoomM273GrabPlacementEffects;
extern const FieldFxTaskProgram g_RoomM273GrabEffects;

/// Clears the grab programs' statics.
void RoomM273_ResetGrabPrograms(void);

// ---- hand-trail program ------------------------------------------------

/// The hand-trail program's shared record.
struct RoomM273HandTrailState {
    int16_t a[3];                             // 0  hand point A (joint 13)
    int16_t b[3];                             // 6  hand point B (joint 18)
    int16_t hit[3];                           // 12 where the hit flash goes
    int16_t hit_pending;                      // 18
    int32_t base;                             // 20 the owner's 16.16 y at the start
    int16_t landing_x[ROOMM273_LANDING_LIST]; // 24
    int16_t landing_y[ROOMM273_LANDING_LIST]; // 40
    int16_t landing_z[ROOMM273_LANDING_LIST]; // 56
    int16_t landing_count;                    // 72
    int16_t spin_repeats;                     // 74
    int16_t hit_height;                       // 76
    int16_t target_turn;                      // 78
    int16_t turn_rate;                        // 80
    int16_t turn_step;                        // 82
    int16_t frame_counter;                    // 84
    int16_t turn_limit;                       // 86
    uint8_t done;                             // 88
    uint8_t kind;                             // 89
};

extern RoomM273HandTrailState g_RoomM273HandTrailState;
extern int16_t g_RoomM273HandTrailCooldown;
extern uint16_t g_RoomM273HandTrailPhase;
extern FieldFxCallbackList *g_RoomM273HandTrailLandingFanPool;
extern FieldFxCallbackList *g_RoomM273HandRingBandPool;
/// (0, 0, z): the distance a trail drop moves per frame.
extern SVector g_RoomM273HandTrailDropOffset;

/// kind := b (the command's x) with its turn set-up; returns the state.
void *RoomM273_HandTrailConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

int RoomM273_HandTrailController(int phase, void *state, void *shared);
int RoomM273_HandTrailEmitter(int phase, void *state, void *shared);
int RoomM273_HandTrailLandingEmitter(int phase, void *state, void *shared);
int RoomM273_HandTrailHitEmitter(int phase, void *state, void *shared);
int RoomM273_HandGlowEmitter(int phase, void *state, void *shared);
int RoomM273_HandTrailCallback(int phase, void *data, void *shared);
int RoomM273_HandTrailLandingPulseCallback(int phase, void *data, void *shared);
int RoomM273_HandTrailLandingFanCallback(int phase, void *data, void *shared);
int RoomM273_HandTrailHitCallback(int phase, void *data, void *shared);
int RoomM273_PulseSpriteCallback(int phase, void *data, void *shared);
int RoomM273_HandRingBandCallback(int phase, void *data, void *shared);

extern const FieldFxTaskProgram g_RoomM273HandTrailEffects;

/// Clears the hand-trail program's statics.
void RoomM273_ResetHandTrail(void);

// ---- sweep and sway programs -------------------------------------------

/// The sweep program's shared record.
struct RoomM273SweepState {
    int16_t hit[3];                                 // 0  where the hit flash goes
    int16_t hit_pending;                            // 6
    int16_t splash_x[ROOMM273_SPLASH_LIST];         // 8
    int16_t splash_y[ROOMM273_SPLASH_LIST];         // 32
    int16_t splash_z[ROOMM273_SPLASH_LIST];         // 56
    int16_t splash_count;                           // 80
    int16_t repeats;                                // 82
    int16_t direction_row;                          // 84 0 or 1
    int16_t sweep_divisor;                          // 86
    int16_t sweep_counter;                          // 88
    int16_t drop_base_yaw;                          // 90
    int16_t hit_height;                             // 92
    int16_t flash_frame;                            // 94
    int16_t turn_per_frame;                         // 96
    uint8_t fire, done, rising_active, arc_stopped; // 98
};

/// A point of the sway (its hand index in the fourth word).
struct RoomM273SwayPoint {
    int16_t x, y, z, index;
};

/// A shard's landing: bit 0 asks for a ground ring, bit 1 for a burst.
struct RoomM273SwayLanding {
    int16_t x, y, z, flags;
};

/// The sway program's shared record.
struct RoomM273SwayStorage {
    FieldFxCallbackList *trail_pool;     // 0
    RoomM273SwayPoint a, b;              // 8  joints 25 and 36
    RoomM273SwayLanding landing[2];      // 24 by hand index
    int16_t mode, frame, previous;       // 40 the owner's, this update
    int16_t repeats;                     // 46
    int16_t turn_frames, turn_direction; // 48
    int16_t hit_cooldown;                // 52
    uint8_t done;                        // 54
};

extern SVector g_RoomM273SweepPoint;
extern int16_t g_RoomM273SweepRisingDelay;
extern RoomM273SweepState g_RoomM273SweepState;
extern RoomM273SwayStorage g_RoomM273SwayStorage;
extern uint8_t g_RoomM273SwayPointerSpawned;
extern FieldFxModel *g_RoomM273SwayRingModel;

/// repeats := b, divisor := 6b + 6, direction row and flash frame by c
/// (any non-zero c is row 1); returns &g_RoomM273SweepPoint.
void *RoomM273_SweepConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/// repeats := b; returns the sway storage.
void *RoomM273_SwayConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

/// The drop emitter's elevation toward the player, clamped to 384..768.
int RoomM273_SweepElevation(void);

int RoomM273_SweepController(int phase, void *state, void *shared);
int RoomM273_SweepDropEmitter(int phase, void *state, void *shared);
int RoomM273_SweepSplashEmitter(int phase, void *state, void *shared);
int RoomM273_SweepDropHitEmitter(int phase, void *state, void *shared);
int RoomM273_SweepRisingEmitter(int phase, void *state, void *shared);
int RoomM273_SweepFlashEmitter(int phase, void *state, void *shared);
int RoomM273_SweepArcEmitter(int phase, void *state, void *shared);
int RoomM273_SweepDropCallback(int phase, void *data, void *shared);

int RoomM273_SwayController(int phase, void *state, void *shared);
int RoomM273_SwayShardEmitter(int phase, void *state, void *shared);
int RoomM273_SwayGroundEmitter(int phase, void *state, void *shared);
int RoomM273_SwayGroundRingEmitter(int phase, void *state, void *shared);
int RoomM273_SwayBurstEmitter(int phase, void *state, void *shared);
int RoomM273_SwayPointerEmitter(int phase, void *state, void *shared);
int RoomM273_SwayShardCallback(int phase, void *data, void *shared);
int RoomM273_SwayShardTrailCallback(int phase, void *data, void *shared);
int RoomM273_SwayGroundRingCallback(int phase, void *data, void *shared);

extern const FieldFxTaskProgram g_RoomM273SweepEffects;
extern const FieldFxTaskProgram g_RoomM273SwayEffects;

/// Clears the sweep and sway programs' statics.
void RoomM273_ResetSweepSway(void);

// ---- shared by the programs -------------------------------------------

namespace m273fx
{
/// A sprite set-up: cell size (its step is size / 16), palette, half-cell
/// flag, page slot, shape, depth offset, cell width x height.
struct Look {
    int16_t cell, palette, half, slot, shape, depth, w, h;
};
/// 16/2/0/2/0/0/16x16, 32/3/0/3/0/0/32x32 and 32/3/1/11/0/0/32x32.
extern const Look kLook16, kLook32, kLook32B;
/// Writes the sprite state in full.
void Settings(int cell, int palette, int half, int page_slot, int shape, int depth, int w, int h);
void Settings(const Look &look);
/// The phases of a one-pool emitter other than its update: init lays the
/// pool of `count` records of `size` bytes and returns its bytes; draw
/// writes `look` (nothing when null). 0 for any other phase.
int EmitterPhase(int phase, int count, int size, FieldFxPoolCallback callback, const Look *look);
/// Lays the task's pool and a second pool after it (*second): their bytes,
/// or the first failure.
int TwoPools(int count, int size, FieldFxPoolCallback callback, FieldFxCallbackList **second,
             int second_count, int second_size, FieldFxPoolCallback second_callback);
/// Draws `model` (null: nothing) turned about Y by `yaw` and scaled
/// (sx, sy, sz) at `at`: semi-transparent on page slot 11 with `clut`, its
/// colours scaled by n / 128 for the draw.
void DrawModel(FieldFxModel *model, int yaw, int sx, int sy, int sz, const SVector &at, int clut,
               int n);
/// A rising record's update: ends (1) past age `life`, else y -= speed
/// and speed += 1 (0).
int Rise(int16_t &y, int16_t &speed, int life);
/// sin and cos of g_RoomM273Trig.
int Sin(int a);
int Cos(int a);
/// The player's whole-unit world position lies within XZ distance r of
/// (x, z); false without a player.
bool PlayerWithinXZ(int x, int z, int r);
/// Marks the player struck and the owner as the striker.
void Strike(void);
} // namespace m273fx

// Room 350's monster attack programs: the hand sweep (type 155), the orb
// throw (type 156), the sweeping area (type 158), the drops (type 159), the rush (type
// 160) and the body rings (type 161). Each program is a controller that follows the owner's
// animation and raises the module's done flag, emitters that own particle
// pools and end once done and empty, and the pools' callbacks; tasks talk
// only through the statics below. Game thread only.
#pragma once

#include "game/effects/field_fx.h"
#include "lumo/libgte.h"

#include <cstdint>

struct FieldActor;

/// The orb program's shared context.
struct RoomM350OrbData {
    SVector spawn;          // 0  the orb spawn point, followed every update
    void *impacts[4];       // 8  orb records that asked for an impact flash
    SVector trail[8];       // 40 orb positions recorded this frame
    FieldActor *hand_actor; // 104
    int16_t repeats;        // 112 animation repeats left
    int16_t impact_count;   // 114
    int16_t trail_count;    // 116
    int16_t live_orbs;      // 118
    uint8_t done;           // 120 1 once the controller has finished
};

/// The area program's shared context.
struct RoomM350AreaData {
    Matrix zone;       // 0  about y by the zone yaw, at the owner's (x, 0, z)
    int16_t repeats;   // 32 animation repeats left
    int16_t start_yaw; // 34 configure value 2
    uint8_t done;      // 36 1 once the controller has finished
    uint8_t inside;    // 37 1 while the player is known to stand in the zone
    uint8_t pulse;     // 38 a player pulse asked for on entering the zone
    uint8_t tracking;  // 39 configure value 1: the zone aims its sweep at the player
};

/// Byte offsets of the drop program's event flags.
enum { M350_FLARE = 0, M350_FIRE = 1, M350_SPLASH = 2, M350_HIT_FLASH = 3, M350_BURSTS = 5 };

/// The drop program's shared context.
struct RoomM350DropData {
    SVector trail[4];     // 0  drop positions recorded this frame
    uint8_t events[8];    // 32 request flags and the burst pairs, by M350_*
    int16_t trail_count;  // 40
    int16_t repeats;      // 42 configure value 1
    int16_t splash[2];    // 44 x, z of the splash asked for
    int16_t hit_flash[3]; // 48 where the hit flash was asked for
    int16_t push;         // 54 frames of owner recoil left
    int16_t cooldown;     // 56 frames during which drops cannot hit
    uint8_t done;         // 58 1 once the controller has finished
};

/// A band end of the rush's hit test.
struct RoomM350BandEnd {
    int16_t x, z, valid;
};

/// The rush program's shared context.
struct RoomM350RushData {
    Matrix charge;                  // 0  about y by owner yaw + 2048, no translation
    int16_t flare[3];               // 32 midpoint of the owner's joints 11 and 15
    RoomM350BandEnd a, b;           // 38 owner position plus and minus the lateral vector
    RoomM350BandEnd prev_a, prev_b; // 50 the ends of the previous test
    int16_t repeats;                // 62 configure value 1
    int16_t bearing;                // 64 from the player to the owner, 0..4095
    uint8_t done;                   // 66
    uint8_t hit;                    // 67 1 after the current charge has hit the player
};

/// The hand actor the hand program's configure found (null when none).
extern FieldActor *g_RoomM350HandActor;
/// Hand points A and B, recomputed by the hand controller every update.
extern SVector g_RoomM350HandPoints[2];
/// 1 once the hand controller has finished.
extern uint8_t g_RoomM350HandSweepDone;
/// 1 when a sweep-trap record hit the player; the hit emitter consumes it.
extern uint8_t g_RoomM350HandSweepHit;
/// Animation repeats left of the hand sweep.
extern int16_t g_RoomM350HandSweepRepeats;
/// The trap quad; corners 2 and 3 get their z from every hit test.
extern SVector g_RoomM350HandSweepTrapCorners[4];
extern RoomM350OrbData g_RoomM350OrbData;
extern RoomM350AreaData g_RoomM350AreaData;
/// The drop state (its trail positions first).
extern RoomM350DropData g_RoomEffectTrailPositions;
extern RoomM350RushData g_RoomM350RushData;
/// 1 once the body program's ring emitter has finished.
extern uint8_t g_RoomM350BodyRingDone;

/// Colours (RGB) and the ground-fan tilt.
extern const uint8_t g_RoomM350BlackColor[4];
extern const uint8_t g_RoomM350GlowSpriteColor[3];
extern const SVector g_RoomM350StarFanTilt;

/// Zeroes the module state and writes the four trap corners again.
void RoomM350_ResetModule(void);

/// Configure hooks: the first live actor of type b and sub c becomes the
/// hand actor; they return the program's shared context.
void *RoomM350_HandConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
void *RoomM350_OrbConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/// tracking := low byte of b, start yaw := c; returns &g_RoomM350AreaData.
void *RoomM350_AreaConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/// repeats := b; returns the drop state.
void *RoomM350_DropConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

/// repeats := b; returns &g_RoomM350RushData.
void *RoomM350_RushConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

/// The rising hit flash of the hand and drop programs: freed after age
/// 15, rises faster by `rise_step` each update, drawn size x size in
/// `colour` with the falling C64 intensity.
int RoomM350_RiseFlash(int phase, void *data, int size, int rise_step, const uint8_t *colour);

int RoomM350_HandSweepController(int phase, void *state, void *shared);
int RoomM350_HandSparkEmitter(int phase, void *state, void *shared);
int RoomM350_HandPulseEmitter(int phase, void *state, void *shared);
int RoomM350_HandGlowEmitter(int phase, void *state, void *shared);
int RoomM350_HandSweepTrapEmitter(int phase, void *state, void *shared);
int RoomM350_HandSweepHitEmitter(int phase, void *state, void *shared);
int RoomM350_HandFlashEmitter(int phase, void *state, void *shared);
int RoomM350_HandSweepTrapCallback(int phase, void *data, void *shared);

int RoomM350_OrbController(int phase, void *state, void *shared);
int RoomM350_OrbHandSparkEmitter(int phase, void *state, void *shared);
int RoomM350_OrbBurstEmitter(int phase, void *state, void *shared);
int RoomM350_OrbEmitter(int phase, void *state, void *shared);
int RoomM350_OrbImpactEmitter(int phase, void *state, void *shared);
int RoomM350_OrbTrailEmitter(int phase, void *state, void *shared);
int RoomM350_OrbTableFlashEmitter(int phase, void *state, void *shared);
int RoomM350_OrbCallback(int phase, void *data, void *shared);

int RoomM350_AreaController(int phase, void *state, void *shared);
int RoomM350_AreaSparkEmitter(int phase, void *state, void *shared);
int RoomM350_AreaZoneEmitter(int phase, void *state, void *shared);
int RoomM350_AreaDropletEmitter(int phase, void *state, void *shared);
int RoomM350_AreaPlayerPulseEmitter(int phase, void *state, void *shared);

int RoomM350_DropController(int phase, void *state, void *shared);
int RoomM350_DropEmitter(int phase, void *state, void *shared);
int RoomM350_DropFlareEmitter(int phase, void *state, void *shared);
int RoomM350_DropSplashEmitter(int phase, void *state, void *shared);
int RoomM350_DropHitEmitter(int phase, void *state, void *shared);
int RoomM350_DropTrailEmitter(int phase, void *state, void *shared);
int RoomM350_DropBurstEmitter(int phase, void *state, void *shared);
int RoomM350_DropCallback(int phase, void *data, void *shared);

int RoomM350_RushController(int phase, void *state, void *shared);
int RoomM350_RushFlareEmitter(int phase, void *state, void *shared);
int RoomM350_RushCloudEmitter(int phase, void *state, void *shared);
int RoomM350_BodyDebrisEmitter(int phase, void *state, void *shared);
int RoomM350_BodyRingEmitter(int phase, void *state, void *shared);
int RoomM350_BodyRingCallback(int phase, void *data, void *shared);

/// The program records.
extern const FieldFxTaskProgram g_RoomM350HandEffects;
extern const FieldFxTaskProgram g_RoomM350OrbEffects;
extern const FieldFxTaskProgram g_RoomM350AreaEffects;
extern const FieldFxTaskProgram g_RoomM350DropEffects;
extern const FieldFxTaskProgram g_RoomM350RushEffects;
extern const FieldFxTaskProgram g_RoomM350BodyEffects;

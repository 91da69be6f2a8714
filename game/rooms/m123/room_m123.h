// Room 123's programs: the joint program (type 128: a triangle of glowing
// lines between three joints, a glow burst, the joint beacon and a swirl),
// the pulse ring (type 143: rings over the floor ending in a hit) and the
// wave burst (type 144: rising sparks at one of two joints). Game thread
// only.
#pragma once

#include "game/effects/field_fx.h"
#include "game/effects/fx_model.h"
#include "game/effects/stock_fx.h"
#include "lumo/libgte.h"

#include <cstdint>

extern FieldFxModel *g_RoomM123BeaconModel0, *g_RoomM123BeaconModel1;
extern SVector g_RoomM123GlowBurstCenter;
extern SVector g_RoomM123GlowBurstAngles; // look angles, pad: the flag
extern SVector g_RoomM123SwirlOrigin;
extern SVector g_RoomM123SwirlAngles;
extern int16_t g_RoomM123SwirlBrightness;
extern int16_t g_RoomM123SwirlSpeed; // 4096 = full speed
/// The pulse ring's shared context: null until a configure command.
extern FieldFxColorTrack *g_RoomM123SelectedColorTrack;
extern StockFxColorTrack g_RoomM123GlowColorTrack, g_RoomM123GlowBurstColorTrack,
    g_RoomM123BeaconColorTrack, g_RoomM123PulseColorTrack0, g_RoomM123PulseColorTrack1,
    g_RoomM123WaveColorTrack;

/// Track 1 when value 1 is 1, else track 0; returns
/// &g_RoomM123SelectedColorTrack.
void *RoomM123_SelectSlotPointer(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/// Zeroes the module's statics and its shared words and rewinds its tracks.
void RoomM123_ResetModule(void);

int RoomM123_JointTriangleEmitter(int phase, void *state, void *shared);
int RoomM123_JointTriangleCallback(int phase, void *data, void *shared);
int RoomM123_GlowBurst(int phase, void *state, void *shared);
int RoomM123_GlowBurstParticleCallback(int phase, void *data, void *shared);
int RoomM123_JointBeacon(int phase, void *state, void *shared);
int RoomM123_JointSwirl(int phase, void *state, void *shared);
int RoomM123_JointSwirlParticleCallback(int phase, void *data, void *shared);
int RoomM123_PulseRing(int phase, void *state, void *shared);
int RoomM123_PulseRingCallback(int phase, void *data, void *shared);
int RoomM123_WaveBurst(int phase, void *state, void *shared);
int RoomM123_WaveCallback(int phase, void *data, void *shared);

extern const FieldFxTaskProgram g_RoomM123JointEffects;
extern const FieldFxTaskProgram g_RoomM123PulseRingEffects;
extern const FieldFxTaskProgram g_RoomM123WaveBurstEffects;

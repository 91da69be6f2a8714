// The state the grab rooms' ground sweep, orbit trail and rising spray
// programs share (the programs themselves come with those rooms' effects).
// The registry clears it whenever it installs the grab class. Game thread.
#pragma once

#include "game/effects/fx_prim.h"

#include <cstdint>

/// A colour track with room for its keys and the end key.
struct RoomGrabColorTrack {
    FieldFxColorTrack head;
    FieldFxColorKey keys[4];
};

/// The ground sweep's speed (the sweep's and the orbit trail's shared context).
extern int32_t g_RoomGrabSlot;
/// The rising spray's droplet speed and yaw spread.
extern int32_t g_RoomGrabPair[2];
/// 0 or 2: successive sweeps start on alternate sides.
extern int32_t g_RoomGrabSweepSide;
/// The orbit-trail burst centre (s16 x, y, z) its records are drawn around.
extern int16_t g_RoomGrabOrbitCentre[3];
/// The orbit trail's streak colours.
extern RoomGrabColorTrack g_RoomGrabTrailTrack;

/// Clears the statics above and rewinds the trail track.
void RoomEffect_GrabResetPrograms(void);

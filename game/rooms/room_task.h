// Pieces the room task programs share: the hit and acknowledge steps of
// the hold handshake, joint points and look angles of the owner, the
// sprite set-ups they write, their sounds and the random terms with a
// divisor that a room script may set to 0 (the drawing helpers are
// stockfx's). Valid only inside a task
// handler or pool callback (they read the current-task globals). Game
// thread only.
#pragma once

#include "game/effects/fx_prim.h"
#include "lumo/libgte.h"

#include <cstdint>

namespace roomtask
{

/// When the running instance holds its owner and the owner's hold count
/// is exactly 1: the player struck (0x4000), the owner's bit 31 and hold
/// count `hold`. True when it landed.
bool Hit(int hold);
/// When the instance holds its owner and its trigger status is 1, 2.
void Acknowledge(void);
/// The owner's joint `joint` point at offset (x, y, z), world units.
SVector JointPoint(int joint, int x, int y, int z);
/// The owner's joint-0 look angles (pitch, yaw, 0).
SVector LookAngles(void);
/// The second look angle of the owner's joint 0.
int LookYaw(void);
/// FieldFx_IsPlayerWithinRadius, false without a player.
bool PlayerWithin(const SVector &at, int radius);

/// Cell size, step, width and height of 16, 32 or 64.
void Cell(int size);
/// Palette, half-cell addressing and g_FieldFxTpageTable[page].
void Page(int palette, int half, int page);
/// GetClut(x, entry n of g_FieldFxPaletteTable).
int ClutRow(int x, int n);
/// Room sound `id` at the owner with its voice tag: the handle or -1.
int Sound(int id);
/// Room-pack entry `id` without position (pan 128, volume 127) when a
/// room pack is loaded: the handle; `missing` without a pack.
int TableSound(int id, int voice, int missing = -1);
/// Stops the sound `handle` unless it is -1.
void StopSound(int handle);

/// rand % n for n > 0; rand itself when n is 0 (no division by zero).
int RandMod(int n);

} // namespace roomtask

namespace roomtask
{

/// The 20-byte particle record of the burst-orb, beam and spray programs.
struct Particle {
    int16_t x, y, z, word;     // word: the jitter spark's phase, the dropped ember's vy
    int16_t vx, vy, vz, accel; // accel: the falling point's fall acceleration
    int16_t kind, timer;
    SVector at() const { return {x, y, z, 0}; }
};
static_assert(sizeof(Particle) == 20);

/// Takes a record and writes position, velocity, kind and timer 0 (the
/// other words keep what the record held).
Particle *SpawnParticle(const SVector &at, int vx, int vy, int vz, int kind);
/// Moved by its velocity, x and z damped by num / den, vy + gravity after
/// the move, and reversed when the moved y is at or below the floor.
void MoveDampBounce(Particle *p, int num, int den, int gravity);

} // namespace roomtask

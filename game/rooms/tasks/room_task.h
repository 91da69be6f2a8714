// Pieces the room task programs share: the owner and its hold handshake
// (hit and trigger acknowledge), joint points and look angles of the owner,
// the sprite set-ups they write, their sounds, the 20-byte particle record
// and the random terms with a divisor that a room script may set to 0 (the
// drawing helpers are stockfx's). Valid only inside a task handler or pool
// callback (they read the current-task globals). Game thread only.
#pragma once

#include "game/effects/fx_prim.h"
#include "lumo/libgte.h"

#include <cstdint>

struct FieldActor;

namespace roomtask
{

/// The owner of the instance being run, or null.
FieldActor *Owner(void);
/// True when the running instance holds its owner.
bool Held(void);
/// When the running instance holds its owner and the owner's hold count
/// is exactly 1: the player struck (0x4000) and the owner's flag word :=
/// (word & ~clear) | bits. True when it landed.
bool Hit(uint32_t clear, uint32_t bits);
/// Hit with the owner's bit 31 and hold count `hold`.
bool Hit(int hold);
/// The actor's trigger status 1 becomes 2 (actors with a battle record).
void Acknowledge(FieldActor *a);
/// When the instance holds its owner: its trigger status 1 becomes 2.
void Acknowledge(void);
/// Joint `joint` of `a` at offset (x, y, z), world units; 0 without an actor.
SVector JointPoint(const FieldActor *a, int joint, int x, int y, int z);
/// The owner's joint `joint` point at offset (x, y, z).
SVector JointPoint(int joint, int x, int y, int z);
/// The owner's joint-0 look angles (pitch, yaw, 0).
SVector LookAngles(void);
/// The second look angle of the owner's joint 0.
int LookYaw(void);
/// FieldFx_IsPlayerWithinRadius, false without a player.
bool PlayerWithin(const SVector &at, int radius);
/// The owner's battle-record hit points, or 0 without one.
int32_t OwnerLife(void);
/// A point at `length` along `angles` (pitch, yaw) from `from`.
SVector Along(const SVector &from, const int16_t angles[3], int length);

/// Cell size, step, width and height.
void Cells(int cell, int step, int w, int h);
/// Cell size, step, width and height of 16, 32 or 64.
void Cell(int size);
/// Palette, half-cell addressing and g_FieldFxTpageTable[page]; a page
/// below 0 keeps the page.
void Page(int palette, int half, int page);
/// Square cells of `cell` with `step`, palette, half-cell flag and page
/// (below 0 keeps the page).
void Params(int cell, int step, int palette, int half, int page = -1);
/// The whole sprite set-up (with stockfx::Shape).
void Sprites(int cell, int step, int palette, int half, int page, int shape, int depth, int w,
             int h);
/// GetClut(x, entry n of g_FieldFxPaletteTable).
int ClutRow(int x, int n);
/// n on even ages, n x num / den on odd ones.
int OddDim(int n, int num, int den);

/// Room sound `id` at the owner with its voice tag: the handle or -1.
int Sound(int id);
/// Room-pack entry `id` without position (pan 128, volume 127) when a
/// room pack is loaded: the handle; `missing` without a pack.
int TableSound(int id, int voice, int missing = -1);
/// Stops the sound `handle` unless it is -1.
void StopSound(int handle);

/// rand % n for n > 0; rand itself when n is 0 (no division by zero).
int RandMod(int n);

/// The 20-byte particle record of the task programs.
struct Particle {
    int16_t x, y, z, word;     // word: a phase, a dropped ember's vy or a length, by program
    int16_t vx, vy, vz, accel; // velocity (or angles, by kind); accel: a fall acceleration
    int16_t kind, timer;
    SVector at() const { return {x, y, z, 0}; }
};
static_assert(sizeof(Particle) == 20);

/// Takes a record and writes position, velocity, kind and timer 0 (the
/// other words keep what the record held); null when the pool is full.
Particle *SpawnParticle(const SVector &at, int vx, int vy, int vz, int kind);
/// The same with `word`, and accel 0.
Particle *SpawnParticle(const SVector &at, int vx, int vy, int vz, int kind, int word);
/// At or below the room floor.
bool OnFloor(const Particle *p);
/// Moved by its velocity, x and z damped by num / den.
void MoveDamp(Particle *p, int num, int den);
/// MoveDamp, vy + gravity after the move, and reversed when the moved y is
/// on the floor.
void MoveDampBounce(Particle *p, int num, int den, int gravity);

} // namespace roomtask

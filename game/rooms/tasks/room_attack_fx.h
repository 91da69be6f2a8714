// What the attack programs of the later rooms (the room-350 family and
// rooms 404, 349, 5, 23, 123, 86 and 89) share: owner animation reads,
// the finishing trigger status, the attack mark, player hits, the quad
// inside test, random directions and the pulse intensities. Game thread.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

struct FieldActor;

namespace attackfx
{

/// One random byte (0..255).
int R8(void);
/// (r8 << 8) | r8, the first draw the high byte.
int R16(void);
/// The rotation RotMatrixYXZ(r8·16, r8·16, 0) (x drawn first) applied to
/// (0, 0, length).
SVector RandomOffset(int length);

/// Integer part of the owner's 16.16 frame, as u16.
int Frame(const FieldActor *a);
/// The animation has just reached frame k: frame > k - 1 and the previous
/// frame value below k·65536.
bool Crossing(const FieldActor *a, int k);
/// Sends the animation back to whole frame k.
void RepeatFrom(FieldActor *a, int k);
/// Trigger-status byte := 4.
void FinishStatus(FieldActor *a);
/// Sets bit 0x40000000 of the owner's battle-record flag word.
void AttackMark(FieldActor *a);
/// The player's action mode above 3.
bool PlayerActing(void);
/// The translation of the actor's world matrix.
SVector WorldPosition(const FieldActor *a);
/// Joint n's translation.
SVector Joint(const FieldActor *a, int joint);
/// FieldFx_VecToAngle(player position, owner position).
int Bearing(const FieldActor *owner);
/// owner yaw := FieldFx_TurnToward(yaw, target, rate).
void Turn(FieldActor *owner, int target, int rate);
/// Sound `id` at the point with the owner's voice tag (owners that may
/// make sounds only): the driver's handle, 0 for an owner that makes no
/// sound, -1 when none was played.
int Sound(int id, const SVector &at);

/// N(a, b, c) of the GTE's normal clipping on (x, z) pairs.
int64_t NormalXZ(int ax, int az, int bx, int bz, int cx, int cz);
/// (x, z) inside the quad c0..c3: N(P, c[i+1], c[i]) >= 0 for every edge,
/// so a point on an edge is inside.
bool InsideQuad(int x, int z, const SVector corners[4]);

/// Pulse intensities of the callbacks.
int P128(int age);
int P256(int age);
int C64(int age);

/// Shape setups: cell size, step, palette, half-cell flag, page slot; shape
/// and depth 0, cells square.
enum Setup { S16, S32, S32B };
void SetUp(Setup s, int depth = 0);
/// The shape parameters field by field (cell w = h = cell size).
void Shapes(int cell, int step, int palette, int half, int page_slot, int depth);

} // namespace attackfx

// Pieces the boss rooms' task programs share: the shape-parameter set-up
// they write before each draw, the hold-to-hit handshake with the owner,
// the trigger acknowledge of a freshly started attack, the odd-age dimming
// and the room-pack sounds. Game thread only.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

/// One particle record of the boss programs (20 bytes).
struct RoomTaskParticle {
    int16_t x, y, z; // 0
    int16_t length;  // 6 (a pad word for some kinds)
    int16_t a, b, c; // 8 velocity or angles, by kind
    int16_t kind;    // 14
    int16_t counter; // 16 updates so far
    int16_t spare;   // 18
};
static_assert(sizeof(RoomTaskParticle) == 20);

/// A free record of the running task's pool set to `kind` at `at` with
/// (a, b, c) and `length`, counter 0; null when the pool is full.
RoomTaskParticle *RoomTask_Spawn(int kind, const SVector &at, int a, int b, int c, int length = 0);
/// The record's position.
SVector RoomTask_At(const RoomTaskParticle *p);
/// Shape parameters: cell size (also the cell's width and height), cell
/// step, palette, flag (bit 3 cells), and the effect page
/// g_FieldFxTpageTable[page] (page < 0 keeps the page).
void RoomTask_Params(int cell, int step, int palette, int flag, int page = -1);
/// Shape and depth offset.
void RoomTask_Shape(int shape, int depth);
/// The held owner's hit: when the instance holds its owner and the owner's
/// hold count is exactly 1, the player's record gets the struck bit and
/// the owner the hold count `hold` and its bit 31. 1 when it struck.
int RoomTask_HeldOwnerHit(int hold);
/// When the instance holds its owner and the owner's current trigger
/// status is 1, it becomes 2.
void RoomTask_AcknowledgeTrigger(void);
/// 1 when the running instance holds its owner.
bool RoomTask_Held(void);
/// n on even ages, n x num / den on odd ones.
int RoomTask_OddDim(int n, int num, int den);
/// Room-pack entry `id` through the sound driver with `tag`, pan 128,
/// volume 127; nothing without a room pack.
void RoomTask_PackSound(int id, int tag);
/// A point at `length` along `angles` (pitch, yaw) from `from`.
SVector RoomTask_Along(const SVector &from, const int16_t angles[3], int length);
/// The owner's battle-record hit points, or 0 without one.
int32_t RoomTask_OwnerLife(void);

// What the joint beacons of rooms 5, 23 and 123 share (a beam grown from
// one of the owner's joints along its head's look angles, drawn with room
// effect models, that hurts the player standing in its band), and the model
// passes that rooms 86 and 89 draw the same way. Valid only
// inside a task handler (they read the current-task globals). Game thread.
#pragma once

#include "game/effects/fx_model.h"
#include "lumo/libgte.h"

#include <cstdint>

namespace jointbeacon
{

/// The model under `key` in the room pack with its texture shift set to
/// (du, dv); null when the room has none.
FieldFxModel *Load(uint32_t key, int du = 0, int dv = 0);
/// The texture page of page slot `slot` or-ed with semi-transparency `semi`.
int ModelPage(int slot, int semi);
/// GetClut(x, g_FieldFxPaletteTable[3] + k): the models' palette.
int ModelClut(int x, int k);
/// The owner's joint-0 matrix times `turn` (`yxz` picks RotMatrixYXZ over
/// RotMatrix; null for none), translated to `at`.
Matrix Frame(const SVector &at, const SVector *turn, bool yxz);
/// RotMatrixYXZ(ax, ay, az) scaled per axis, translated to `at`.
Matrix Turned(int ax, int ay, int az, int sx, int sy, int sz, const SVector &at);
/// `m` scaled per axis.
Matrix Scaled(Matrix m, int sx, int sy, int sz);

/// A model colour operation applied for one draw.
struct Colours {
    enum Kind { Keep, Scale, Shift, Set } kind;
    int a, b, c; // Scale: a / 128; Shift: deltas; Set: the colour
    int scale;   // Set: then scaled by scale / 128 (128 keeps it)
};
/// Draws `model` (null: nothing) under `m` on `tpage`, `clut`, semi-
/// transparent or not, its colours changed by `op` for this draw only.
void Pass(FieldFxModel *model, const Matrix &m, int tpage, int clut, int semi, const Colours &op);

/// end := origin + the look angles' vector of `length`. When the player
/// stands in the band of half width `half` and `armed`, the held owner's
/// hold-count hit writes (flags & ~clear) | bits. True when the player
/// was found in the band (whether or not it was armed or struck).
bool Strike(const SVector &origin, SVector *end, const SVector &look, int length, int half,
            bool armed, uint32_t clear, uint32_t bits);

} // namespace jointbeacon

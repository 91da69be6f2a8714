// Small pieces the room-256 and room-318 fight programs share: owner joint
// look angles, a vector along angles, the partial sprite set-ups they
// write, pages by slot and the effect models they draw. Valid only inside a
// task handler or pool callback. Game thread only.
#pragma once

#include "game/effects/fx_model.h"
#include "lumo/libgte.h"

#include <cstdint>

namespace fightfx
{

/// One random number (0..32767).
int R(void);
/// The owner's joint `joint` look angles (pitch, yaw, 0), 0 without one.
SVector Look(int joint);
/// FieldFx_AnglesToVector(angles, length).
SVector Along(SVector angles, int length);
/// The effect page of page slot `slot`.
uint16_t PageOf(int slot);
/// Cell size (square cells, step size / 16), palette and page slot.
void Cells(int size, int palette, int page_slot);
/// Rotation YXZ(angles) scaled per axis at `at`.
Matrix Placed(const SVector &angles, int sx, int sy, int sz, const SVector &at);
/// `model` (null: nothing) semi-transparent on `page_slot`'s page with
/// `clut`, the view loaded; its colours set to `tint` when given, scaled by
/// n / 128 for the draw and restored after.
void DrawModel(FieldFxModel *model, const Matrix &m, int page_slot, int clut, int n,
               const uint8_t *tint);

} // namespace fightfx

// The console SDK's geometry calls that the field effects and the model
// renderer use beside the core GTE library: each runs one GTE command over
// the registers it loads. Game thread only; the GTE registers are shared.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

/// Depth-cue coefficient DQA (control register 27) = v.
void SetDQA(int32_t v);
/// Depth-cue offset DQB (control register 28) = v.
void SetDQB(int32_t v);
/// Sets DQA and DQB for fog from `near` to `far` at projection distance h;
/// does nothing when far - near < 100 or h is 0.
void SetFogNearFar(int32_t near_z, int32_t far_z, int32_t h);
/// m2's rotation = m0's rotation x m1's rotation (shift 12, saturated), one
/// MVMVA per column; m2's translation is untouched and m0 stays loaded.
/// Returns m2 (which may alias m1).
Matrix *MulMatrix0(const Matrix *m0, const Matrix *m1, Matrix *m2);
/// m's rotation = the loaded rotation x m's rotation. Returns m.
Matrix *MulRotMatrix(Matrix *m);
/// out = (a x p0 + b x p1) >> 12 per component through GPF and GPL,
/// saturated to 16 bits (p0, p1: 4096 = 1.0).
void LoadAverageShort12(const SVector *a, const SVector *b, int32_t p0, int32_t p1, SVector *out);
/// c2's r, g, b = the low 8 bits of (c0 x p0 + c1 x p1) >> 12; its code byte
/// is not written.
void LoadAverageCol(const uint8_t *c0, const uint8_t *c1, int32_t p0, int32_t p1, uint8_t *c2);
/// out = m's rotation x v (shift 12, saturated); m's rotation stays loaded,
/// its translation is ignored. Returns out.
SVector *ApplyMatrixSV(const Matrix *m, const SVector *v, SVector *out);

// Internals shared by the sprite and strip drawing of fx_sprite*.cpp: the
// sprite-state textured quad and the caller-matrix set-up.
#pragma once

#include "lumo/libgpu.h"
#include "lumo/libgte.h"

#include <cstdint>

namespace fxsprite
{

/// u, v of the top-left texel of cell byte `cell` (no V base).
struct CellUv {
    uint8_t u, v;
};
inline CellUv CellOf(int cell)
{
    return {uint8_t((cell & 15) * 16), uint8_t(cell & 0xF0)};
}

/// A textured flat quad of the sprite state: code, page, CLUT from the CLUT
/// byte, the colour scaled by the intensity, corners (u, v) .. (u + UMax,
/// v + VExtent).
void FillQuad(PolyFT4 *p, const uint8_t rgb[3], int intensity, int clut_byte, CellUv uv);
/// The GTE rotation and translation for a record placed by `m` (see
/// FieldFx_DrawGlowSprite). False without a field view.
bool LoadPlacement(Matrix *m, int view_relative);
/// out = a x b (3 x 3, 4096 = 1).
void MulRotation(const Matrix *a, const Matrix *b, Matrix *out);
/// The ordering-table entry `slot` when it lies in lo..4095, else null.
PrimTag *Entry(int32_t slot, int32_t lo);

} // namespace fxsprite

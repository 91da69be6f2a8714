// Small pieces the boss-scene task programs share beyond roomtask's: their
// texture pages and a model drawn with a YXZ rotation
// and per-axis scale. Game thread only.
#pragma once

#include "game/effects/fx_model.h"
#include "lumo/libgte.h"

#include <cstdint>

namespace scenefx
{

/// Texture pages of g_FieldFxTpageTable: the 4-bit and 8-bit page at (832, 256).
enum { kPage4 = 1, kPage8 = 3 };

/// A model with semi-transparency rate 1 on `tpage_slot`'s page and `clut`:
/// rotation YXZ (ax, ay, az) scaled by (sx, sy, sz) / 4096 at `at`, colours
/// scaled by s / 128 for the draw. A null model draws nothing.
void Model(FieldFxModel *model, int page, int clut, int ax, int ay, int az, int sx, int sy, int sz,
           const SVector &at, int s);
/// A point a short away from the view: (x, y, z) with a zero pad.
inline SVector At(int x, int y, int z)
{
    return {int16_t(x), int16_t(y), int16_t(z), 0};
}
inline SVector At(const int16_t p[3])
{
    return At(p[0], p[1], p[2]);
}

} // namespace scenefx

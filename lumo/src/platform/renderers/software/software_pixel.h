// Software rasteriser internals shared by the primitive decoder and the
// rasteriser proper.
#pragma once

#include "platform/renderers/software/software.h"

#include <cstdint>

/// Draws a w x h rectangle at (x, y) (offset applied), clipped to the
/// drawing area and VRAM; textured rectangles start at (u0, v0) and use the
/// state's texture page. Never dithered.
void RasterRectangle(int32_t x, int32_t y, int32_t w, int32_t h, bool textured, bool raw, bool semi,
                     int r, int g, int b, int u0, int v0, uint32_t clut);

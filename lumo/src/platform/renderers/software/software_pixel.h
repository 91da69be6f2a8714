// Software rasteriser internals shared by the primitive decoder, the
// primitive setup and the pixel pipeline.
#pragma once

#include "platform/renderers/software/software.h"

#include <cstdint>

/// Draws a w x h rectangle at (x, y) (offset applied), clipped to the
/// drawing area and VRAM; textured rectangles start at (u0, v0) and use the
/// state's texture page. Never dithered.
void RasterRectangle(int32_t x, int32_t y, int32_t w, int32_t h, bool textured, bool raw, bool semi,
                     int r, int g, int b, int u0, int v0, uint32_t clut);

/// Texture coordinates and colours in 20.12 fixed point, at a pixel or as a
/// step from one pixel to the next; only bits 12-19 of each count.
struct Attributes {
    uint32_t u, v, r, g, b;
};

/// How a primitive's pixels are made.
struct PixelMode {
    bool textured, raw, semi, dither;
    bool shaded; // the colour comes from the attributes, else from r, g, b
    uint32_t texture_page, clut;
    int r, g, b;
};

/// What a primitive fixes for all its pixels, resolved once from the mode
/// and the rasteriser state. Pixels are drawn in batches of up to eight, so
/// per-pixel values are kept once for each lane.
struct PixelState {
    const uint16_t *clut_row; // the CLUT's VRAM row
    int clut_x;
    // Pixels drawn together read all their texels before writing; 1 when the
    // primitive reads texels or CLUT entries from where it draws, so that
    // every pixel sees the ones drawn before it.
    int batch;
    alignas(16) int16_t page_column[8]; // the page's x, in bytes below 15-bit texels
    alignas(16) int16_t and_u[8], or_u[8], and_v[8], or_v[8]; // texture window, page y in or_v
    alignas(16) int16_t mask_or[8];       // 0x8000 when drawing sets the mask bit
    alignas(16) int16_t check_mask[8];    // all ones when pixels with the mask bit are kept
    alignas(16) int16_t r[8], g[8], b[8]; // the colour when it is not shaded
    // Per attribute (u, v, r, g, b): its offsets at the even and the odd
    // pixels of a batch from the first, and its step from batch to batch.
    alignas(16) uint32_t even[5][4], odd[5][4], step[5][4];
};

/// Draws n pixels of row y from column x rightwards (already clipped), the
/// attributes starting at a.
typedef void (*SpanFn)(const PixelState &ps, int x, int y, int n, const Attributes &a);

/// Fills *ps for a primitive whose pixels lie within the box (x0, y0) to
/// (x1, y1), its attributes stepping by d from one pixel to the next, and
/// returns the span function for its mode.
SpanFn PreparePixels(const PixelMode &mode, int x0, int y0, int x1, int y1, const Attributes &d,
                     PixelState *ps);

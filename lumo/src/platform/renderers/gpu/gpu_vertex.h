// The GPU backend's vertex record: one primitive vertex exactly as the
// drawing programs read it from the vertex buffer (136 bytes, little-endian,
// copied byte for byte).
#pragma once

#include <cstddef>
#include <cstdint>

/// Texture word bits (the 16-bit field at offset 10).
enum {
    GPU_TEXWORD_PAGE = 0x01FF,    // x base, y base, blend mode, colour depth
    GPU_TEXWORD_MODEL = 0x1000,   // every vertex has a precise model position
    GPU_TEXWORD_POLYGON = 0x2000, // offsets 20 to 39 and 80 to 135 are filled
    GPU_TEXWORD_DITHER = 0x4000,
    GPU_TEXWORD_UNTEXTURED = 0x8000,
};

/// Transparency markers (the fourth colour byte).
enum { GPU_MARK_OPAQUE = 0xFF, GPU_MARK_SEMI = 0x80, GPU_MARK_SEMI_NEXT = 0x81 };

struct GpuVertex {
    int16_t x, y;                 // 0: VRAM position before the drawing offset
    uint16_t u, v, clut, texword; // 4: texel coordinates, CLUT (0xFFFF untextured), texture word
    uint8_t r, g, b, mark;        // 12: colour and transparency marker
    uint8_t twin[4];              // 16: AND u, AND v, OR u, OR v
    float polygon_uv[2];          // 20: attribute plane u, v at this vertex
    float polygon_rgb[3];         // 28: attribute plane colour, 0..255
    float pgxp[3];                // 40: precise x, y, w (w <= 0: none)
    float atlas_bounds[4];        // 52: texel clamp box: lowest u, v, highest u, v
    float hd[3];                  // 68: HD u, v (0..1) and HD mode
    int32_t gradient_uv[4];       // 80: du/dx, du/dy, dv/dx, dv/dy in 1/4096
    int32_t gradient_rg[4];       // 96: dr/dx, dr/dy, dg/dx, dg/dy in 1/4096
    int32_t gradient_b[2];        // 112: db/dx, db/dy in 1/4096
    int16_t coverage_ab[4];       // 120: x0, y0, x1, y1 of the triangle
    int16_t coverage_c[4];        // 128: x2, y2, orientation, doubled area (capped 32767)
};
static_assert(sizeof(GpuVertex) == 136, "the vertex buffer's stride");
static_assert(offsetof(GpuVertex, u) == 4 && offsetof(GpuVertex, r) == 12 &&
                  offsetof(GpuVertex, twin) == 16 && offsetof(GpuVertex, polygon_uv) == 20 &&
                  offsetof(GpuVertex, polygon_rgb) == 28 && offsetof(GpuVertex, pgxp) == 40 &&
                  offsetof(GpuVertex, atlas_bounds) == 52 && offsetof(GpuVertex, hd) == 68 &&
                  offsetof(GpuVertex, gradient_uv) == 80 &&
                  offsetof(GpuVertex, gradient_rg) == 96 &&
                  offsetof(GpuVertex, gradient_b) == 112 &&
                  offsetof(GpuVertex, coverage_ab) == 120 && offsetof(GpuVertex, coverage_c) == 128,
              "the attribute offsets the pipelines declare");

/// The batch arrays and their GPU buffers.
enum { GPU_BATCH_VERTICES = 4096, GPU_BATCH_INDICES = 6144 };

/// The two uniform blocks of the primitive programs.
struct GpuVertexUniforms {
    float draw_offset[4]; // offset x, offset y, flags (1 precise, 2 in-between), high resolution
    float widescreen[4];  // x scale, centre x, field shift x, field shift y
};
struct GpuPassMode {
    uint32_t kind;  // 0 composite, 1 mask, 2 shader blend
    uint32_t scale; // the pass's scale
    uint32_t one;   // 1
    uint32_t flags; // 1 model filtering, 2 dithering switched off
    // Where the blend snapshot's first texel sits in the target: a snapshot
    // holds only the part of the target a group blends over.
    uint32_t snapshot_origin[4]; // x, y, 0, 0
};
static_assert(sizeof(GpuVertexUniforms) == 32 && sizeof(GpuPassMode) == 32, "uniform blocks");

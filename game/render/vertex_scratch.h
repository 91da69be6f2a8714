// The per-vertex scratch tables shared by every model in turn: projection
// writes word v + 3 (screen XY in A, depth in B), lighting word v (textured
// colour in A, Gouraud colour in B). Game thread only.
#pragma once

#include <cstdint>

enum : uint32_t { RENDER_SCRATCH_WORDS = 65541 };

/// Table A: packed screen XY of vertex v at v + 3, then its textured colour at v.
extern uint32_t g_RenderClutLookupTable[RENDER_SCRATCH_WORDS];
/// Table B: depth of vertex v at v + 3, then its Gouraud colour at v.
extern uint32_t g_RenderVertexWorkWords[RENDER_SCRATCH_WORDS];

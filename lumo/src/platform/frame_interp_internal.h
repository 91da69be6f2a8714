// What the GPU backend asks of frame interpolation: the in-between target
// and the pairing of each queued primitive with its previous frame. Game
// thread only.
#pragma once

#include "platform/renderers/gpu/gpu_vertex.h"

#include <SDL3/SDL.h>

#include <cstdint>

/// The in-between target when interpolation is on and its scale equals the
/// internal scale; null otherwise.
SDL_GPUTexture *FrameInterp_Target(void);
/// Pairs the primitive whose command word sits at `packet` with its previous
/// frame and moves its `count` in-between copies (precise x, y and w) to the
/// midpoint when it continues; `precise` says whether precise geometry is in
/// use for drawing.
void FrameInterp_PairPrimitive(const uint64_t *packet, GpuVertex *copies, int count, bool precise);

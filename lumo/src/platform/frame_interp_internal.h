// What the GPU backend and presentation ask of frame interpolation: the
// in-between target, the pairing of each queued primitive with its previous
// frame, and the in-between present. Game thread only.
#pragma once

#include "platform/renderers/gpu/gpu_vertex.h"

#include <SDL3/SDL.h>

#include <cstdint>

/// The in-between target when interpolation is in effect and its scale
/// equals the internal scale; null otherwise.
SDL_GPUTexture *FrameInterp_Target(void);
/// Pairs the primitive whose command word sits at `packet` with its previous
/// frame and moves its `count` in-between copies (precise x, y and w) to the
/// midpoint when it continues; `precise` says whether precise geometry is in
/// use for drawing.
void FrameInterp_PairPrimitive(const uint64_t *packet, GpuVertex *copies, int count, bool precise);
/// Ends 60 Hz presentation for this frame (a failed in-between pass).
void FrameInterp_DropFrame(void);
/// The in-between decision of one present (not offscreen): true when this
/// vblank shows the in-between frame, whose rows start at *y.
bool FrameInterp_PresentDecision(int *y);
/// True while the picture last presented is the in-between frame (its
/// target still there): captures then take that frame.
bool FrameInterp_ShowingInBetween(void);
/// The VRAM row of the frame buffer prepared for the in-between present.
int FrameInterp_PreparedY(void);
/// The state reset: nothing drawn is remembered, nothing prepared.
void FrameInterp_ResetState(void);
/// Releases the interpolation textures (platform stop and target rebuilds).
void FrameInterp_Release(void);
/// The pair a registered packet address or a queue copy maps to (a live
/// slot), or -1 (tests).
int FrameInterp_LookupPair(const void *address);
int FrameInterp_LookupQueue(const void *copy);
/// Sets the serial of the last registration (tests).
void FrameInterp_SetSerial(uint32_t serial);
/// Primitives interpolated in this frame.
uint32_t FrameInterp_Count(void);

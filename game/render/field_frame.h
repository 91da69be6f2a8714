// Line models, the field frame's preparation and update, and the screen-fade
// tile.
#pragma once

#include "lumo/libgpu.h"

#include <cstdint>

/// Initialises the two fade tiles, their draw-mode packets and the fade
/// state (start-up and soft reset); 0.
int CdRom_InitScreenState(void);
/// Prepares the field view and the background packets at scene start: 0,
/// or -2 when the background or the mesh buffer is missing, the entries
/// exceed the packet budget, or the background cannot be prepared.
int Render_PrepareFrame(void);
/// One frame of the field background; 0.
int Render_Update(void);
/// Steps the screen fade and links its tile into the active ordering table; 0.
int Render_SetCDDCSlot(void);
/// Draws a line model as coloured edges into `arena` (at most `arena_size`
/// bytes), linked into `table`; the bytes used, 0 when a pointer is null or
/// no camera matrix is set. Position: three 16.16 values.
uint64_t Render_DrawWireframeModel(const uint8_t *model, const int32_t *position, int32_t scale,
                                   int32_t angle, PrimTag *table, uint8_t *arena,
                                   uint64_t arena_size);

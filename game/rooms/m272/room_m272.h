// Room 272's VRAM snapshot class: a create in phase 0 saves a strip of
// video memory and parks a block elsewhere; a create in phase 1 puts both
// back and shows the display again. The command sets the phase. Game
// thread only.
#pragma once

#include "game/runtime/scripts/pm_runner.h"

#include "lumo/libgpu.h"

#include <cstdint>

enum { ROOMM272_REC_PIXELS = 320 * 64 };

extern const PmClass g_RoomM272Handlers;
/// The saved strip (0, 448, 320, 64), the block parked in phase 0 and the
/// place it is parked at.
extern const Rect RoomM272_BlobA;
extern const Rect RoomM272_BlobB;
extern const Rect RoomM272_BlobC;
/// The saved strip's pixels.
extern uint16_t RoomM272_Rec[ROOMM272_REC_PIXELS];
/// 0 snapshot, 1 restore; any other value makes a create do nothing.
extern int32_t g_RoomM272Phase;

/// Create: takes the snapshot (phase 0) or restores it (phase 1). Returns 0.
int RoomM272_Cinematic(PmInstance *instance);
/// Command: phase := x whatever the mode and command. Returns 0.
int RoomM272_SetPhase(PmInstance *instance, int mode, int command, intptr_t x, intptr_t y,
                      intptr_t z);
/// Room 272's load reset: phase 0 and a black strip.
void RoomM272_Reset(void);

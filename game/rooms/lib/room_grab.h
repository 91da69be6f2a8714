// The room grab class: a monster seizes the player with a separate hand
// actor when its seize animation starts and the player is close to the
// hand, holds the player through its squeeze animation, hits once and puts
// the player down at the hand. Each frame its update runs the current step.
// Game thread only.
#pragma once

#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

extern const PmClass g_RoomGrabHandlers;

int RoomEffect_GrabNop0(void);
/// Create: waits for the seize animation; status byte 1 := 255.
int RoomEffect_GrabInit(PmInstance *instance);
/// Command 512 binds the hand (type x, sub-type y); command 25 with mode 1
/// keeps the out flag and writes 1 through it. Returns 0.
int RoomEffect_GrabConfigure(PmInstance *instance, int mode, int command, intptr_t x, intptr_t y,
                             intptr_t z);
int RoomEffect_GrabNop3(PmInstance *instance);
/// Update: runs the current step. Returns 0.
int RoomEffect_GrabUpdate(PmInstance *instance);
/// Stop (and the end of every hold): out flag 0, state 4, and a pinned
/// player is released and put down at the hand. Returns 0.
int RoomEffect_GrabRelease(PmInstance *instance);
int RoomEffect_GrabNop6(void);

// The window class: an actor controller for a thrown object attached to its
// thrower (the owner's parent). Armed by the thrower's animation, the object
// leaves from beside the thrower, flies spinning along an out-and-back loop
// to a target, strikes the player once when it passes close and is caught
// by the thrower, whose animation it drives meanwhile. Game thread only.
#pragma once

#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

extern const PmClass g_RoomWindowClassHandlers;

int RoomLib_WindowClassNop0(void);
int RoomLib_InitWindowClass(PmInstance *instance);
/// Commands as the actor controllers take them; returns 0.
int RoomLib_ConfigureWindowClass(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                                 intptr_t z);
int RoomLib_WindowClassNop3(PmInstance *instance);
int RoomLib_UpdateWindowClass(PmInstance *instance);
int RoomLib_ReleaseWindowClass(PmInstance *instance);
int RoomLib_WindowClassNop6(void);

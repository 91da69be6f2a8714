// The floor-walker class: an actor controller for a small creature that a
// carrier holds at its joint 4 and then throws; released, it hops around the
// walkable floor polygon in straight lines, bouncing on the room floor with
// a squash, reflecting off the polygon's edges and turning to the player
// when stuck. It dies with its carrier. Game thread only.
#pragma once

#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

extern const PmClass g_RoomFloorWalkerHandlers;

/// The first edge of the walkable floor polygon (previous vertex p, vertex
/// i) that whole-unit (x, z) lies outside of; false when it is inside or
/// the room has no polygon.
bool RoomLib_FloorEdgeBlocked(int32_t x, int32_t z, int *p_out, int *i_out);
/// `heading` mirrored about edge (p, i), 12 bits.
uint16_t RoomLib_ReflectOffEdge(uint16_t heading, int p, int i);

int RoomLib_HandlerGNop0(void);
int RoomLib_InitHandlerG(PmInstance *instance);
/// Commands as the actor controllers take them; returns 0.
int RoomLib_ConfigureHandlerG(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                              intptr_t z);
int RoomLib_HandlerGNop3(PmInstance *instance);
int RoomLib_UpdateHandlerG(PmInstance *instance);
int RoomLib_ReleaseHandlerG(PmInstance *instance);
int RoomLib_HandlerGNop6(void);

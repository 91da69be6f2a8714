// The room actor controllers of the shared room library: class D (an
// elliptic out-and-back loop), class E (a straight or eased move), classes B
// and C (ballistic jumps with an optional hold at the top) and class A (a
// push of the player), as the six rows of g_RoomActorClassTable. Each class
// drives its owner once per frame; see room_controller.h for what they
// share. Game thread only.
#pragma once

#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

/// Rows D, D, E, B, C, A.
extern const PmClass g_RoomActorClassTable[6];
enum { ROOM_ACTOR_D = 0, ROOM_ACTOR_E = 2, ROOM_ACTOR_B = 3, ROOM_ACTOR_C = 4, ROOM_ACTOR_A = 5 };

/// The operations of each class (create, command, update, stop; the
/// others do nothing). Commands take (get flag, command number, x, y, z)
/// and return 0; reporting commands answer only to get flag 1.
int RoomLib_HandlerDNop0(void);
int RoomLib_InitHandlerD(PmInstance *instance);
int RoomLib_ConfigureHandlerD(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                              intptr_t z);
int RoomLib_HandlerDNop3(PmInstance *instance);
int RoomLib_UpdateHandlerD(PmInstance *instance);
int RoomLib_ReleaseHandlerD(PmInstance *instance);
int RoomLib_HandlerDNop6(void);

int RoomLib_HandlerENop0(void);
int RoomLib_InitHandlerE(PmInstance *instance);
int RoomLib_ConfigureHandlerE(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                              intptr_t z);
int RoomLib_HandlerENop3(PmInstance *instance);
int RoomLib_UpdateHandlerE(PmInstance *instance);
int RoomLib_ReleaseHandlerE(PmInstance *instance);
int RoomLib_HandlerENop6(void);

int RoomLib_HandlerBNop0(void);
int RoomLib_InitHandlerB(PmInstance *instance);
int RoomLib_ConfigureHandlerB(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                              intptr_t z);
int RoomLib_HandlerBNop3(PmInstance *instance);
int RoomLib_UpdateHandlerB(PmInstance *instance);
int RoomLib_ReleaseHandlerB(PmInstance *instance);
int RoomLib_HandlerBNop6(void);

int RoomLib_HandlerCNop0(void);
int RoomLib_InitHandlerC(PmInstance *instance);
int RoomLib_ConfigureHandlerC(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                              intptr_t z);
int RoomLib_HandlerCNop3(PmInstance *instance);
int RoomLib_UpdateHandlerC(PmInstance *instance);
int RoomLib_ReleaseHandlerC(PmInstance *instance);
int RoomLib_HandlerCNop6(void);

int RoomLib_HandlerANop0(void);
int RoomLib_InitHandlerA(PmInstance *instance);
int RoomLib_ConfigureHandlerA(PmInstance *instance, int get, int number, intptr_t x, intptr_t y,
                              intptr_t z);
int RoomLib_HandlerANop3(PmInstance *instance);
int RoomLib_UpdateHandlerA(PmInstance *instance);
int RoomLib_ReleaseHandlerA(PmInstance *instance);
int RoomLib_HandlerANop6(void);

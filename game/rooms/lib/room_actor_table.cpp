// The class table of the room actor controllers.
#include "game/rooms/lib/room_actors.h"

// Pastes a class letter into seven handler names to make one row, so a class needs functions under
// all seven names.
#define ROOM_ACTOR_ROW(L)                                                                          \
    {                                                                                              \
        RoomLib_Handler##L##Nop0, RoomLib_InitHandler##L, RoomLib_ConfigureHandler##L,             \
            RoomLib_Handler##L##Nop3, RoomLib_UpdateHandler##L, RoomLib_ReleaseHandler##L,         \
            RoomLib_Handler##L##Nop6                                                               \
    }

// The row order has to agree with the ROOM_ACTOR_* indices; D fills rows 0 and 1.
const PmClass g_RoomActorClassTable[6] = {
    ROOM_ACTOR_ROW(D), ROOM_ACTOR_ROW(D), ROOM_ACTOR_ROW(E),
    ROOM_ACTOR_ROW(B), ROOM_ACTOR_ROW(C), ROOM_ACTOR_ROW(A),
};

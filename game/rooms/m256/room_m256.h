// Room 256's swing class: once the monster starts its swinging animation,
// one joint turns through three eased segments set by the room script, and
// the animation loops until the last segment ends. Game thread only.
#pragma once

#include "game/rooms/lib/room_controller.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

/// The swing instance's private state.
struct RoomM256SwingState {
    PmInstance header;    // 0
    RoomStep step;        // 16 first: RoomLib_UpdateCallback calls it
    RoomScriptWord flag;  // 24 1 while bound and swinging, 0 at the end
    uint8_t started;      // 48 the current segment has begun
    int16_t index;        // 50 segment 0..2
    int16_t angles[4];    // 52 angles 0 and 3 are 0
    int16_t durations[3]; // 60
    int16_t start;        // 66
    int16_t delta;        // 68
    int16_t frame;        // 70
    int16_t duration;     // 72
};
static_assert(sizeof(RoomM256SwingState) <= PM_SMALL_SLOT_BYTES);

extern const PmClass g_RoomM256SwingClass;

int RoomM256_SwingNop0(void);
/// Create: waits for the swinging animation (mode 11). Returns 0.
int RoomM256_SwingInit(PmInstance *instance);
/// Command 257: durations := (x, y, z); 256: angles 1, 2 := x, y; 25 with
/// mode 1 binds the flag and writes 1. Returns 0.
int RoomM256_SwingConfigure(PmInstance *instance, int mode, int command, intptr_t x, intptr_t y,
                            intptr_t z);
int RoomM256_SwingNop3(PmInstance *instance);
/// Stop: clears the joint override, state 4, flag 0. Returns 0.
int RoomM256_SwingRelease(PmInstance *instance);
int RoomM256_SwingNop6(void);

void RoomM256_SwingAwaitMode(PmInstance *instance);
void RoomM256_SwingStep(PmInstance *instance);

/// The eased angle of a segment at `frame` of `duration` (0 gives phase 0).
int RoomM256_SwingAngle(int start, int delta, int frame, int duration);

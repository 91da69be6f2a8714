// The configure hooks that many room task programs share, and the module
// words they hand to their tasks as the shared context. A room script sends
// command 0 with four values; the hook stores what its programs need and
// returns the address every task of the instance then reads. Game thread
// only.
#pragma once

#include <cstdint>

/// One entry of the beam/burst target table: the target point, then two
/// values the script sets for the effect (pulse length, strike interval).
struct RoomLibSlotEntry {
    int16_t x, y, z, spare;
    int32_t value_a, value_b;
};
static_assert(sizeof(RoomLibSlotEntry) == 16);

/// A captured point on the floor and a radius (the jitter spark's disc).
struct RoomSparkCapture {
    int16_t x, y, z, spare;
    int32_t radius;
};

enum { ROOMLIB_SLOT_ENTRIES = 8, ROOMLIB_RECORD_WORDS = 10 };

/// One s32 the room programs configure (a throw speed, an age limit...).
extern int32_t g_RoomScriptArg;
/// Three s32 values of the programs that take three.
extern int32_t g_RoomScriptArgs[3];
/// s16 words the room programs of one room share among their tasks.
extern int16_t g_RoomScriptRecordWords[ROOMLIB_RECORD_WORDS];
extern RoomLibSlotEntry RoomLib_SlotTable[ROOMLIB_SLOT_ENTRIES];
extern RoomSparkCapture g_RoomSparkCapture;

/// g_RoomScriptArg := b; returns its address.
void *RoomLib_SetArg1(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/// When a is 1, counter 0 of the instance being configured := 1; returns
/// g_RoomScriptRecordWords.
void *RoomLib_SetTaskVar0(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/// Entry n: mode 1 sets value A := c and value B := d, any other mode the
/// target (c, g_RoomFloorY, d). Returns the entry's address; an n outside
/// the table writes nothing and returns null.
void *RoomLib_SlotSet(intptr_t mode, intptr_t n, intptr_t c, intptr_t d);
/// g_RoomSparkCapture := (owner aim x, g_RoomFloorY, owner aim z, 1900),
/// the owner being that of the instance being configured; returns its
/// address.
void *RoomLib_CaptureFrameSample(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/// g_RoomScriptArgs := (b, c, d); returns their address.
void *RoomLib_SetArgs3(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

// Room 273's monster classes: the grab class seizes the player in the
// monster's hand, squeezes and puts the player down; the oscillation class
// bobs the monster, reports the player's bearing and distance to the room
// script and picks the monster's next move by weight. Also the module's
// sine/cosine table and its reset, which every room-273 program relies on.
// Game thread only.
#pragma once

#include "game/rooms/lib/room_controller.h"
#include "game/runtime/scripts/pm_runner.h"

#include "lumo/libgte.h"

#include <cstdint>

enum {
    ROOMM273_TRIG_ENTRIES = 4096,
    ROOMM273_WEIGHT_ROWS = 8,
    ROOMM273_BANDS = 3,
    ROOMM273_QUARTERS = 4,
    ROOMM273_RESULTS = 7,
};

/// The grab instance's private state.
struct RoomM273GrabState {
    PmInstance header;       // 0
    RoomStep step;           // 16  first: RoomLib_UpdateCallback calls it
    RoomScriptWord out;      // 24  1 bound, 3 missed, 2 held, 0 over
    int16_t hold_repeats;    // 48  squeeze loops left
    Matrix attach;           // 52  the player's matrix relative to the hand joint
    int32_t descent_step;    // 84  16.16 added to the monster's y per frame
    int32_t grab_x;          // 88  16.16, where the player was seized
    int32_t grab_z;          // 92
    uint16_t descent_frames; // 96
    uint8_t player_down;     // 98  the player's death during the hold was dealt with
    uint8_t pinned;          // 99
    uint8_t selection;       // 100 written into the trigger entry at squeeze frame 1
};
static_assert(sizeof(RoomM273GrabState) <= PM_SMALL_SLOT_BYTES);

/// The oscillation instance's private state.
struct RoomM273OscillationState {
    PmInstance header;       // 0
    RoomScriptWord bearing;  // 16
    RoomScriptWord distance; // 40
    RoomScriptWord flag;     // 64
    int32_t frame;           // 88
    int32_t base;            // 92  16.16
    int16_t enabled;         // 96
    int16_t amplitude;       // 98
    int16_t period;          // 100 frames
};
static_assert(sizeof(RoomM273OscillationState) <= PM_SMALL_SLOT_BYTES);

extern const PmClass g_RoomM273GrabClass;
extern const PmClass g_RoomM273OscillationClass;

/// Sine and cosine of the angles 0..4095, filled by the module reset.
extern int16_t g_RoomM273Trig[ROOMM273_TRIG_ENTRIES][2];
/// The trigger-entry selection for command 29's index 0..3.
extern const uint8_t g_RoomM273GrabSelectionByIndex[4];
/// [row][band][quarter][result] percentages of the move choice.
extern const uint8_t g_RoomM273ActionWeights[ROOMM273_WEIGHT_ROWS][ROOMM273_BANDS]
                                            [ROOMM273_QUARTERS][ROOMM273_RESULTS];

/// sin(a) and cos(a) from the table (a AND 0xFFF).
inline int RoomM273_Sin(int a)
{
    return g_RoomM273Trig[a & 0xFFF][0];
}
inline int RoomM273_Cos(int a)
{
    return g_RoomM273Trig[a & 0xFFF][1];
}

int RoomM273_GrabNop0(void);
/// Create: waits for the seize animation; status byte 1 := 255; builds the
/// attach matrix. Returns 0.
int RoomM273_GrabInit(PmInstance *instance);
/// Command 29: hold repeats := x, selection := entry y (0..3; another y
/// keeps the selection). Command 25 with mode 1 binds the out flag and
/// writes 1. Returns 0.
int RoomM273_GrabConfigure(PmInstance *instance, int mode, int command, intptr_t x, intptr_t y,
                           intptr_t z);
int RoomM273_GrabNop3(PmInstance *instance);
/// Stop and every end of the grab: trigger state 4, out flag 0, state 4; a
/// pinned player is released and put down. Returns 0.
int RoomM273_GrabRelease(PmInstance *instance);
int RoomM273_GrabNop6(void);

/// The grab steps.
void RoomLib_GrabAwaitStance(PmInstance *instance);
void RoomLib_GrabOnApproach(PmInstance *instance);
void RoomM273_GrabHoldStep(PmInstance *instance);
void RoomM273_GrabWaitRelease(PmInstance *instance);
/// Puts a held player back on the floor: at the hand point when it lies in
/// the floor polygon, else where the player was seized.
void RoomM273_ReturnPlayerToPlacement(FieldActor *monster, RoomM273GrabState *grab);

int RoomM273_OscillationNop0(void);
/// Create: disabled, no pointers bound. Returns 0.
int RoomM273_OscillationInit(PmInstance *instance);
/// Commands 0 (enable, restart) and 1 (amplitude, period, base) take
/// values; the pointer commands 2 to 5 act only when sent as command 1
/// (operand addresses). Returns 0.
int RoomM273_OscillationConfigure(PmInstance *instance, int mode, int command, intptr_t x,
                                  intptr_t y, intptr_t z);
int RoomM273_OscillationNop3(PmInstance *instance);
/// Update: bobs the owner and reports bearing and distance. Returns 0.
int RoomM273_OscillationUpdate(PmInstance *instance);
/// Stop: flag 0, state 4. Returns 0.
int RoomM273_OscillationRelease(PmInstance *instance);
int RoomM273_OscillationNop6(void);

/// The move choice of the cell picked by row, distance and bearing, for the
/// random byte r: 0..6 (6 for a row without weights).
int RoomM273_ChooseAction(int row, int32_t distance, int32_t bearing, int r);

/// Clears the statics of the room-273 programs and fills g_RoomM273Trig
/// (run when the room installs the oscillation class).
void RoomM273_ResetModule(void);

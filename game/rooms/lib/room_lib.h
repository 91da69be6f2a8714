// The room class library: the class-level handlers that the slot-script
// room classes share (no-ops, planting the command script, storing an
// argument, closing the instance and releasing its owner) and the owner
// gates of their draw and update handlers, one row per class kind. Also the
// update handler of the step-driven room classes. Game thread only.
#pragma once

#include "game/effects/fx_script.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

/// The gate rows of the slot-script room classes.
enum RoomLibGate : uint8_t {
    ROOMGATE_EFFECT_SEQUENCE, // always runs, never closes
    ROOMGATE_GLOW_ORB,        // live non-player owner only
    ROOMGATE_THREE_PARTICLE,  // owner with a record (dead or alive) or the player
    ROOMGATE_DROP_FIELD,      // as glow orb; drawing clears the owner's bit 30
    ROOMGATE_ORBIT_SET,       // as glow orb
    ROOMGATE_MOTION,          // as three-particle; waits while the owner idles
    ROOMGATE_PAIRED_GLOW,     // as three-particle
    ROOMGATE_FALLING_BURST,   // as three-particle
    ROOMGATE_SCENE_CLASS,     // always runs, closes when the script is over
    ROOMGATE_ROWS,
};

/// The effect-sequence class's script: start a slot of type 0, end.
extern const FieldFxScriptTable g_RoomScript;

/// Scene init and scene exit of the classes: nothing.
int RoomLib_ClassNop0(void);
int RoomLib_ClassNop6(void);
/// Create: resets the script state (holding a live non-player owner) and
/// plants g_RoomScript. Returns 0.
int RoomLib_PlantScript(PmInstance *instance);
/// Plants `script` as RoomLib_PlantScript does.
void RoomLib_PlantTable(PmInstance *instance, const FieldFxScriptTable *script);
/// Command: script variable `n` (0..8) := `value` whatever the mode (in the
/// address form `value` is the operand's address); an `n` outside 0..8
/// stores nothing. Returns 0 in every case.
int RoomLib_Spawn6(PmInstance *instance, int mode, int n, intptr_t value, intptr_t, intptr_t);
/// Stop: state 4; for an owner with a battle record whose status is 2 or
/// more, clears its hold count and marks its trigger entry finished.
/// Returns 0.
int RoomLib_CloseTarget(PmInstance *instance);
/// The gated draw handler of row `gate`: the draw pass when the gate
/// passes. Returns 0.
int RoomLib_GatedDraw(PmInstance *instance, RoomLibGate gate, const FieldFxSlotHandler *draw_list);
/// The gated update handler of row `gate`: the update pass and a script
/// call when the gate passes; closes the instance (as RoomLib_CloseTarget)
/// when the gate fails or both say the effect is over. Returns 0.
int RoomLib_GatedUpdate(PmInstance *instance, RoomLibGate gate,
                        const FieldFxSlotHandler *update_list, const FieldFxSlotHandler *init_list,
                        const uint16_t *size_table);

/// Update of the step-driven classes: calls the step handler kept first in
/// the instance's private part (when set). Returns 0.
int RoomLib_UpdateCallback(PmInstance *instance);

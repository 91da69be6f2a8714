// The slot-script machine shared by the slot-script effect classes: a
// script of 32-bit command words starts up to 64 slots, each with an init,
// draw and update handler chosen by its slot type and a block of the
// instance's 2060-byte data area. Game thread only.
#pragma once

#include "game/runtime/scripts/pm_runner.h"

#include <cstddef>
#include <cstdint>

enum {
    FIELDFX_SCRIPT_SLOTS = 64,
    FIELDFX_SCRIPT_DATA = 2060,
    FIELDFX_SCRIPT_REGISTERS = 16,
    FIELDFX_SCRIPT_VARIABLES = 11,
    FIELDFX_NO_SLOT_REGISTER = 14, // set to 1 when a start finds no free slot
    FIELDFX_TABLE_VARIABLE = 9,    // the class's command table
    FIELDFX_CONTEXT_VARIABLE = 10, // the class handlers' context
};

/// Slot states.
enum : uint8_t { FXSLOT_FREE = 0, FXSLOT_LIVE = 1, FXSLOT_DYING = 2 };

/// One slot of a script instance.
struct FieldFxScriptSlot {
    uint8_t type;   // 0 index into the class's lists and size table
    uint8_t state;  // 1 FXSLOT_*
    uint16_t age;   // 2 update passes since the start
    int16_t offset; // 4 start of the slot's block in the data area
};
static_assert(sizeof(FieldFxScriptSlot) == 6);

/// The script state of an instance.
struct FieldFxScriptState {
    uint16_t wait;                               // 0 calls left to skip
    int16_t pc;                                  // 2 next word
    int16_t data_used;                           // 4 bytes handed out since the restart
    uint8_t live;                                // 6 slots in state 1 or 2
    uint8_t end;                                 // 7 1 once the end word ran
    int32_t registers[FIELDFX_SCRIPT_REGISTERS]; // 8
    int64_t variables[FIELDFX_SCRIPT_VARIABLES]; // 72 0..8 arguments, 9 table, 10 context
};
static_assert(sizeof(FieldFxScriptState) == 160);

/// A slot-script instance: header, script state, slots, data area.
struct FieldFxScriptInstance {
    PmInstance header;                             // 0
    FieldFxScriptState script;                     // 16
    FieldFxScriptSlot slots[FIELDFX_SCRIPT_SLOTS]; // 176
    alignas(8) uint8_t data[FIELDFX_SCRIPT_DATA];  // 560
};
static_assert(sizeof(FieldFxScriptInstance) - sizeof(PmInstance) <= 5104,
              "a script instance fits a large slot");

/// A class's command words; the pc reads the end word outside them.
struct FieldFxScriptTable {
    const uint32_t *words;
    int32_t count;
};

/// Slot handler: init, draw or update of one slot.
using FieldFxSlotHandler = void (*)(PmInstance *instance, FieldFxScriptSlot *slot, void *data);
/// The all-ones entry that ends a handler list.
inline FieldFxSlotHandler FieldFx_ListEnd(void)
{
    return reinterpret_cast<FieldFxSlotHandler>(~uintptr_t(0));
}

/// Command words.
enum : uint32_t {
    FXSCRIPT_END = 0xFFFFFFFF,
    FXSCRIPT_NOP = 0xFFFFFFFE,
    FXSCRIPT_KILL_ALL = 0xFFFFFFFD,
};

/// The instance whose pass runs, and its parts.
extern FieldFxScriptState *g_FieldFxScriptState;
extern FieldFxScriptSlot *g_FieldFxSlotTable;
extern PmInstance *g_FieldFxScriptObject;
extern uint8_t *g_FieldFxScriptData;
extern const FieldFxScriptTable *g_FieldFxCommandTable;

/// The script part of an instance.
inline FieldFxScriptInstance *FieldFx_ScriptOf(PmInstance *instance)
{
    return reinterpret_cast<FieldFxScriptInstance *>(instance);
}

/// Resets the instance's script (arguments 0 and 1, state, slots, data)
/// and holds a live owner (hold count 1): the variable-9 cell, where the
/// caller stores its FieldFxScriptTable's address.
int64_t *FieldFx_GetSlot(PmInstance *instance);
/// Variable `index` (0..8) := value: 0, or -1 (nothing changed).
int FieldFx_Spawn6(PmInstance *instance, int command, int index, int64_t value);
/// One script call: 0, or -1 when the script has ended with no slot live.
int FieldFx_RunScript(PmInstance *instance, const FieldFxSlotHandler *init_list,
                      const uint16_t *size_table);
/// Starts a slot of type `type`: its data, or null (refused; register 14
/// is 1 when no slot was free).
void *FieldFx_StartSlot(PmInstance *instance, int type, const uint16_t *size_table,
                        const FieldFxSlotHandler *init_list);
/// Update pass: 0, or -1 when the instance should stop.
int FieldFx_UpdateSlots(PmInstance *instance, const FieldFxSlotHandler *update_list);
/// Draw pass; 0.
int FieldFx_Register(PmInstance *instance, const FieldFxSlotHandler *draw_list);

/// The stock update operation: update pass, then script call; state 4
/// when either says -1. 0.
int FieldFx_ScriptClassUpdate(PmInstance *instance, const FieldFxSlotHandler *update_list,
                              const FieldFxSlotHandler *init_list, const uint16_t *size_table);
/// The stock command operation: FieldFx_Spawn6 with (a, b); always 0.
int FieldFx_ScriptClassCommand(PmInstance *instance, int command, int a, intptr_t b, intptr_t c,
                               intptr_t d);
/// The stock stop operation: state 4; 0.
int FieldFx_ScriptClassStop(PmInstance *instance);

/// Register n (0..15) of the running script, or null.
int32_t *FieldFx_RegPtr(int n);
/// Variable n (0..10) of the running script, or null.
int64_t *FieldFx_VarPtr(int n);
/// Variable 10 := p.
void FieldFx_SetScriptContext(void *p);
/// Variable 10.
void *FieldFx_GetScriptContext(void);
/// 1 when exactly one slot is live and the script has ended.
int FieldFx_IsLastSlotHalted(void);

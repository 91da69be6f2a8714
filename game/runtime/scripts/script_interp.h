// The field script interpreter: runs the threads of one actor queue through
// the table of opcode handlers, resolves operand addressing, and ends the
// program on a fatal script error. The handlers' helpers live here too.
#pragma once

#include <array>
#include <cstdint>

struct FieldActor;
struct ScriptNode;

/// An opcode handler: the operand pointers and their count; > 0 continue,
/// 0 yield, < 0 fatal error.
using ScriptOpHandler = int32_t (*)(uint32_t **operands, int count);

enum { SCRIPT_OPCODES = 8192, SCRIPT_MAX_OPERANDS = 15 };

/// The opcode table (every 13-bit opcode; unbound slots hold the unbound handler).
extern const std::array<ScriptOpHandler, SCRIPT_OPCODES> g_ScriptQueueOpcodeHandlers;
/// The thread being run; the caller sets it to a queue's first thread. Game thread.
extern ScriptNode *g_ScriptNodePool;
/// The running thread's instruction pointer; handlers read and move it. Game thread.
extern uint8_t *g_ScriptCursorValue;

/// Runs the queue from g_ScriptNodePool for g_CurrentEntity; leaves
/// g_ScriptNodePool null.
void Script_RunQueue(void);

/// Helpers of the opcode handlers.
/// The instruction t 2-byte units from the current actor's script base; a
/// target outside the room's script block is a fatal script error.
uint8_t *Script_Target(int32_t t);
/// The retry idiom: the same instruction runs again next frame. Returns 0.
int32_t Script_Retry(int count);
/// Writes the fatal error line of an instruction that does not lie wholly
/// inside the script block (its byte offset from the actor's script base)
/// and ends the program with status 2.
[[noreturn]] void Script_FailOutsideBlock(const FieldActor *actor, int64_t script_byte);

// The script opcode handlers, declared from the one list of bound opcodes.
#pragma once

#include <cstdint>

#define SCRIPT_OPCODE(number, handler) int32_t handler(uint32_t **operands, int count);
#include "game/runtime/scripts/script_opcodes.def"
#undef SCRIPT_OPCODE

/// Bound opcodes in the list.
enum {
    SCRIPT_BOUND_OPCODES = 0
#define SCRIPT_OPCODE(number, handler) +1
#include "game/runtime/scripts/script_opcodes.def"
#undef SCRIPT_OPCODE
};

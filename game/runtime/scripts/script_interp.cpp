// The field script interpreter.
#include "game/runtime/scripts/script_interp.h"

#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_ops.h"
#include "game/runtime/scripts/script_threads.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Script_RunQueue walks one actor's queue and gives a turn to each runnable thread whose wait
// count reaches 0. RunThread then decodes instructions, turns their operands into pointers and
// calls handlers from the table until one yields. The caller sets g_CurrentEntity and
// g_ScriptNodePool first, as handlers act on both. Bad addresses, unbound opcodes and negative
// results print a line and end the program.
ScriptNode *g_ScriptNodePool;
// Loaded from the thread when its turn starts and saved back when it yields; during a handler it
// already points past the instruction.
uint8_t *g_ScriptCursorValue;

namespace
{

// The instruction being run, for the unbound-opcode line.
uint32_t s_opcode;

// Where operands of modes 5 to 7 and indices past their array point: one
// word per operand, zeroed before each use, so it reads 0 and keeps nothing.
uint32_t s_void[SCRIPT_MAX_OPERANDS];

[[noreturn]] void EndProgram(void)
{
    // _Exit does not flush the standard streams, so the error line could be lost without this.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(2);
}

int64_t ScriptByte(const FieldActor *actor, const uint8_t *at)
{
    // Subtracts integers, because the address may lie outside the block, where pointer subtraction
    // is undefined.
    return int64_t(reinterpret_cast<uintptr_t>(at)) -
           int64_t(reinterpret_cast<uintptr_t>(actor ? actor->script_base : nullptr));
}

int32_t Script_UnboundOpcode(uint32_t **, int)
{
    const FieldActor *actor = g_CurrentEntity;
    std::fprintf(stderr,
                 "Unbound original script opcode %u (scene=%08x actor=%u:%u script_byte=%llu)\n",
                 s_opcode, g_SceneDispatchToken, actor ? actor->type : 0u, actor ? actor->sub : 0u,
                 static_cast<unsigned long long>(ScriptByte(actor, g_ScriptCursorValue)));
    EndProgram();
}

constexpr std::array<ScriptOpHandler, SCRIPT_OPCODES> BuildTable()
{
    std::array<ScriptOpHandler, SCRIPT_OPCODES> table{};
    // Every slot gets a handler before the bindings are applied, so the 13-bit opcode can index
    // the table without a null check.
    for (ScriptOpHandler &h : table)
        h = Script_UnboundOpcode;
#define SCRIPT_OPCODE(number, handler) table[number] = handler;
#include "game/runtime/scripts/script_opcodes.def"
#undef SCRIPT_OPCODE
    return table;
}

static_assert(SCRIPT_BOUND_OPCODES == 220, "flow (37), actor-state (67), motion (33), game (35), "
                                           "sound (1) and scene (47) opcodes");

// True when `bytes` bytes at `at` lie inside the script block, on a word.
bool InBlock(const uint8_t *at, uint32_t bytes)
{
    const uintptr_t base = reinterpret_cast<uintptr_t>(g_ScriptBlockBase);
    const uintptr_t p = reinterpret_cast<uintptr_t>(at);
    // The offset is tested first so that the last subtraction cannot wrap. In a 100-byte block, 8
    // bytes at offset 96 fail because only 4 are left.
    return g_ScriptBlockBase && p >= base && (p & 3) == 0 && p - base <= g_ScriptBlockBytes &&
           bytes <= g_ScriptBlockBytes - (p - base);
}

uint32_t *Operand(FieldActor *actor, unsigned mode, uint32_t *word, int k)
{
    const uint32_t v = *word;
    switch (mode) {
    case 0:
        // An immediate operand is the word in the script itself, so a handler that writes to it
        // changes the script data.
        return word;
    case 1:
        if (v < 56) return &actor->locals[v];
        break;
    case 2:
        if (v < 512) return &g_ScriptVariableBank[v];
        break;
    case 3:
        if (v < 16) return &g_ScriptOperandTable[v];
        break;
    case 4:
        if (v < 64) return &g_ScriptNodeActiveFlags[v];
        break;
    default:
        break;
    }
    // Each operand position has its own word, so two unresolved operands of one instruction do not
    // overwrite each other.
    s_void[k] = 0;
    return &s_void[k];
}

// Runs one thread until it yields.
void RunThread(FieldActor *actor, ScriptNode *node)
{
    uint32_t *operands[SCRIPT_MAX_OPERANDS];
    g_ScriptCursorValue = node->ip;
    for (;;) {
        uint8_t *at = g_ScriptCursorValue;
        // The two header words must be checked before they are read; the full length is known only
        // once the operand count is decoded, hence the second check.
        if (!InBlock(at, 8)) Script_FailOutsideBlock(actor, ScriptByte(actor, at));
        uint32_t *words = reinterpret_cast<uint32_t *>(at);
        const uint32_t w0 = words[0], w1 = words[1];
        const int n = int((w0 >> 13) & 15);
        if (!InBlock(at, 8 + 4 * uint32_t(n)))
            Script_FailOutsideBlock(actor, ScriptByte(actor, at));
        // Moved before the handler runs, so that a jump can replace it. An instruction with 3
        // operands takes 20 bytes.
        g_ScriptCursorValue = at + 8 + 4 * n;
        for (int k = 0; k < n; ++k) {
            // Modes take three bits each: operands 0 to 4 use bits 17 to 31 of the first word,
            // operand 5 starts at bit 0 of the second.
            const unsigned mode = k < 5 ? (w0 >> (17 + 3 * k)) & 7 : (w1 >> (3 * (k - 5))) & 7;
            operands[k] = Operand(actor, mode, &words[2 + k], k);
        }
        // Operands the instruction lacks read 0, never the last instruction's.
        for (int k = n; k < SCRIPT_MAX_OPERANDS; ++k) {
            s_void[k] = 0;
            operands[k] = &s_void[k];
        }
        s_opcode = w0 & 0x1FFF;
        const int32_t result = g_ScriptQueueOpcodeHandlers[s_opcode](operands, n);
        if (result > 0) continue;
        if (result < 0) {
            std::fprintf(stderr, "Original script opcode %u failed: %d\n", s_opcode, result);
            EndProgram();
        }
        // After Script_Retry this is the same instruction again; otherwise it is the next one or a
        // jump target.
        node->ip = g_ScriptCursorValue;
        return;
    }
}

} // namespace

constinit const std::array<ScriptOpHandler, SCRIPT_OPCODES> g_ScriptQueueOpcodeHandlers =
    BuildTable();

void Script_RunQueue(void)
{
    FieldActor *actor = g_CurrentEntity;
    while (ScriptNode *node = g_ScriptNodePool) {
        const bool runnable =
            !(node->flags & (SCRIPT_NODE_DEAD | SCRIPT_NODE_HELD)) &&
            ((node->flags & SCRIPT_NODE_ALWAYS) ||
             (!(actor->flags & ACTOR_SCRIPTS_PAUSED) &&
              (!(g_GameStateBlock & STATE_PLAYER_SCRIPTS_ONLY) || actor == g_PlayerEntity)));
        // The wait is counted only while the thread is runnable, so a pause does not use it up. 1
        // runs now, 2 on the next visit, and 0 sleeps.
        if (runnable && node->wait != 0 && --node->wait == 0) RunThread(actor, node);
        // Read after the turn, so a thread inserted behind this one runs now.
        g_ScriptNodePool = node->next;
    }
}

uint8_t *Script_Target(int32_t t)
{
    const FieldActor *actor = g_CurrentEntity;
    // Doubled in 64 bits, so that a large t cannot overflow before the range check.
    const int64_t offset = 2 * int64_t(t);
    const uintptr_t base = reinterpret_cast<uintptr_t>(actor->script_base);
    const uintptr_t block = reinterpret_cast<uintptr_t>(g_ScriptBlockBase);
    const int64_t in_block = int64_t(base - block) + offset;
    // Only the 8 header bytes are checked here; RunThread checks the operands. With the script
    // base at 0x100 in the block, t = 6 gives 0x10C, which passes if 8 bytes remain.
    if (!actor->script_base || !g_ScriptBlockBase || in_block < 0 ||
        in_block + 8 > int64_t(g_ScriptBlockBytes) || (in_block & 3))
        Script_FailOutsideBlock(actor, offset);
    return g_ScriptBlockBase + in_block;
}

int32_t Script_Retry(int count)
{
    // Undoes the advance made by RunThread, so count must be the one the handler received and the
    // cursor must not have been moved since.
    g_ScriptCursorValue -= 8 + 4 * count;
    g_ScriptNodePool->wait = 1;
    return 0;
}

void Script_FailOutsideBlock(const FieldActor *actor, int64_t script_byte)
{
    std::fprintf(stderr,
                 "Script instruction outside the script block (scene=%08x actor=%u:%u "
                 "script_byte=%lld)\n",
                 g_SceneDispatchToken, actor ? actor->type : 0u, actor ? actor->sub : 0u,
                 static_cast<long long>(script_byte));
    EndProgram();
}

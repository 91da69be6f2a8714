// Script opcodes of the script machine itself: jumps and branches, waits,
// ending and spawning threads, holding and restarting them, entry points,
// actor events, pad tests and the arithmetic, bit, fixed-point and
// trigonometric operations on script words.
#include "game/runtime/int_math.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/pad.h"
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_ops.h"
#include "game/runtime/scripts/script_threads.h"
#include "lumo/libgte.h"
#include "lumo/lumo_gte.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <bit>
#include <climits>

namespace
{

// Each handler works through operand pointers on the running thread, g_ScriptNodePool, and its
// actor, g_CurrentEntity. The interpreter has already moved g_ScriptCursorValue past the
// instruction, so a jump only overwrites it and an untaken branch falls through. Returning 1 goes
// on with the next instruction, while 0 ends the thread's turn. Threads are steered through their
// flags, wait count and restart entry, which Script_RunQueue reads before it gives a turn.
// Arithmetic goes through Evaluate, which covers the cases where plain C++ operators would be
// undefined.
int32_t S(const uint32_t *p)
{
    return int32_t(*p);
}

// Every thread of the actor's three queues, in order.
template <typename Fn> void ForEachThread(FieldActor *actor, Fn fn)
{
    for (ScriptNode *head : actor->queues)
        for (ScriptNode *node = head; node; node = node->next)
            fn(node);
}

// Needs a restart entry, which Release checks first. The wait is 1 because the scheduler counts
// down before it tests for 0; a wait of 0 would leave the thread asleep. Clearing the busy mark
// makes a two-pass opcode begin again at its first pass.
void Restart(ScriptNode *node)
{
    node->ip = node->restart_ip;
    node->wait = 1;
    node->flags &= uint16_t(~(SCRIPT_NODE_BUSY | SCRIPT_NODE_HELD));
}

// Release of a held thread: it resumes, from its restart entry when it has one.
void Release(ScriptNode *node)
{
    // Without a restart entry the thread keeps its instruction pointer and wait count, and goes on
    // where it was held.
    node->flags &= uint16_t(~SCRIPT_NODE_HELD);
    if (node->restart_ip) Restart(node);
}

// A zero divisor gives 0 instead of a trap. Division by -1 negates in unsigned arithmetic, since
// the minimum divided by -1 overflows. Other quotients truncate towards zero: -7 / 2 is -3.
int32_t Divide(int32_t a, int32_t b)
{
    if (b == 0) return 0;
    if (b == -1) return int32_t(0u - uint32_t(a)); //! the minimum stays itself
    return a / b;
}

// A zero divisor returns the dividend. The -1 case is answered apart because the minimum % -1 is
// undefined in C++. The remainder takes the dividend's sign: -7 % 3 is -1.
int32_t Modulo(int32_t a, int32_t b)
{
    if (b == 0) return a;
    if (b == -1) return 0;
    return a % b;
}

// Operators of opcode 9; false for an operator that writes nothing.
bool Evaluate(uint32_t op, int32_t a, int32_t b, int32_t *out)
{
    // Unsigned copies make sums, products, negation and left shifts wrap at 32 bits, where signed
    // overflow would be undefined: 0x7FFFFFFF + 1 gives 0x80000000.
    const uint32_t ua = uint32_t(a), ub = uint32_t(b);
    switch (op) {
    case 0:
        *out = int32_t(ua + ub);
        return true;
    case 1:
        *out = int32_t(ua - ub);
        return true;
    case 2:
        *out = a | b;
        return true;
    case 3:
        *out = a & b;
        return true;
    case 4:
        *out = a ^ b;
        return true;
    // Logical, so the result is 0 or 1: 4 and 2 give 1 here but 6 in case 2.
    case 5:
        *out = a || b;
        return true;
    case 6:
        *out = a && b;
        return true;
    case 7:
        *out = !a;
        return true;
    case 8:
        *out = ~a;
        return true;
    case 9:
        *out = a > b;
        return true;
    case 10:
        *out = a < b;
        return true;
    case 11:
        *out = a == b;
        return true;
    case 12:
        *out = a >= b;
        return true;
    case 13:
        *out = a <= b;
        return true;
    case 14:
        *out = a != b;
        return true;
    case 15:
        *out = int32_t(ua * ub);
        return true;
    case 16:
        *out = Divide(a, b);
        return true;
    // Only the low five bits of the count are used, so a shift by 33 is a shift by 1.
    case 17:
        *out = int32_t(ua << (ub & 31));
        return true;
    case 18:
        *out = a >> (ub & 31);
        return true;
    case 19:
        *out = a;
        return true;
    case 20:
        *out = Math_FixedMul(a, b);
        return true;
    case 21:
        *out = Math_FixedDivide(a, b);
        return true;
    case 22:
        *out = Modulo(a, b);
        return true;
    case 23:
        *out = int32_t(0u - ua);
        return true;
    default:
        return false;
    }
}

// The payload of hook 19: the copies of lo and hi a mod may change.
struct ScriptRandomPayload {
    // Both point at the handler's locals, so a mod changes the range of this draw without writing
    // to the script's operands.
    int32_t *lo;
    int32_t *hi;
    uint8_t *cursor;
};

} // namespace

int32_t Script_JumpToEntityOffset(uint32_t **op, int)
{
    // The operand counts 2-byte units from the actor's script base: 6 means byte 12.
    g_ScriptCursorValue = Script_Target(S(op[0]));
    return 1;
}

int32_t Entity_MarkCurrentDead(uint32_t **, int)
{
    g_CurrentEntity->flags |= ACTOR_DEAD;
    return 0;
}

int32_t Entity_SetCurrentNodeActive(uint32_t **op, int)
{
    // The wait drops by one each time the scheduler finds the thread runnable: 1 resumes on the
    // next visit, 3 on the third. 0 sleeps until something else sets the count.
    g_ScriptNodePool->wait = int32_t(*op[0] & 0xFFFF);
    return 0;
}

int32_t Entity_MarkNodeFree(uint32_t **, int)
{
    const ScriptNode *running = g_ScriptNodePool;
    // The walk only sets flags and unlinks nothing, so the next pointers stay valid; the scheduler
    // skips dead threads.
    ForEachThread(g_CurrentEntity, [&](ScriptNode *node) {
        if (node != running) node->flags |= SCRIPT_NODE_DEAD;
    });
    return 1;
}

int32_t Script_JumpIfZero(uint32_t **op, int)
{
    if (*op[0] == 0) g_ScriptCursorValue = Script_Target(S(op[1]));
    return 1;
}

int32_t Script_EvalExpr(uint32_t **op, int)
{
    // The result is computed before it is stored, so the destination may also be a source. An
    // unknown operator leaves the destination as it was.
    int32_t value;
    if (Evaluate(*op[0], S(op[2]), S(op[3]), &value)) *op[1] = uint32_t(value);
    return 1;
}

int32_t Script_AssignValue(uint32_t **op, int)
{
    *op[0] = *op[1];
    return 1;
}

int32_t Script_DispatchCmd(uint32_t **op, int)
{
    // Held, newly pressed, released: every bit of the mask.
    const uint32_t *const kWords[3] = {&g_FieldPadBits, &g_FieldPadPressed, &g_FieldPadReleased};
    // Both are copied before the result is written, as the operands may share a word. For the
    // first three words the result is 1 only when all mask bits are set.
    const uint32_t which = *op[0], mask = *op[1];
    if (which < 3) {
        *op[2] = (*kWords[which] & mask) == mask;
    } else if (which == 3) {
        if ((g_FieldPadBits & mask) != mask) {
            *op[2] = 0;
        } else if (mask == 0x80000000u) {
            *op[2] = g_FieldPadHeldFrameCounts[31];
        } else {
            // The coprocessor's leading-zero counter picks the button.
            Lumo_GteDataWrite(30, int32_t(mask));
            // Mask 0x4000 has 17 leading zeros, so 31 - 17 picks entry 14; with several buttons
            // the highest bit counts. The top bit is handled above because this register counts
            // leading ones for a negative value.
            const uint32_t zeros = uint32_t(Lumo_GteDataRead(31));
            *op[1] = zeros;
            *op[2] = g_FieldPadHeldFrameCounts[(31 - zeros) & 31];
        }
    }
    return 1;
}

int32_t Script_SpawnChildNode(uint32_t **op, int)
{
    uint8_t *entry = Script_Target(S(op[0]));
    ScriptNode *running = g_ScriptNodePool;
    const bool contact = (running->flags & SCRIPT_NODE_CONTACT) != 0;
    ScriptNode *node = Script_AllocNode(entry, contact ? nullptr : running);
    // With no node to be had the turn ends here, already past this instruction.
    if (!node) return 0;
    if (contact) Script_PushQueueHead(g_CurrentEntity, 2, node);
    return 1;
}

int32_t Entity_SelectFieldSetter(uint32_t **op, int)
{
    const int32_t t = S(op[1]);
    uint8_t *entry = nullptr;
    const uint32_t which = *op[0];
    // An unknown selector is ignored before its target is resolved, so it cannot raise a target
    // error.
    if (which < 1 || which > 3) return 1;
    // A negative target clears the entry. For selector 3 that means a later Release resumes the
    // thread in place.
    if (t >= 0) entry = Script_Target(t);
    if (which == 1) g_CurrentEntity->contact_script = entry;
    if (which == 2) g_CurrentEntity->event_script = entry;
    if (which == 3) g_ScriptNodePool->restart_ip = entry;
    return 1;
}

int32_t Entity_FindNodeById(uint32_t **op, int)
{
    const uint16_t id = uint16_t(*op[0]);
    // The running thread is tested first, so it wins over another with the same id, and its turn
    // must end at once. Otherwise the first match in queue order is marked, and an id not found
    // changes nothing.
    if (id == g_ScriptNodePool->id) {
        g_ScriptNodePool->flags |= SCRIPT_NODE_DEAD;
        return 0;
    }
    for (ScriptNode *head : g_CurrentEntity->queues)
        for (ScriptNode *node = head; node; node = node->next)
            if (node->id == id) {
                node->flags |= SCRIPT_NODE_DEAD;
                return 1;
            }
    return 1;
}

int32_t Entity_GetCurrentNodeId(uint32_t **op, int)
{
    *op[0] = g_ScriptNodePool->id;
    return 1;
}

int32_t Script_Random(uint32_t **op, int)
{
    int32_t lo = S(op[1]), hi = S(op[2]);
    ScriptRandomPayload payload = {&lo, &hi, g_ScriptCursorValue};
    // The hook runs before the bounds are compared, so a mod that makes them equal selects the
    // draw without a range.
    vq_hook_dispatch(VQ_HOOK_SCRIPT_RANDOM, &payload);
    *op[0] = lo == hi ? Draw_FlushPrimQueue() : uint32_t(Draw_PackPrimColor(lo, hi));
    return 1;
}

int32_t Script_PlayFieldSfx(uint32_t **op, int)
{
    Script_QueueFieldSfx(int(*op[2] & 0xFF), int(*op[1] & 0xFF), int(*op[0] & 0xFFFF),
                         g_CurrentEntity->serial, 0);
    return 1;
}

int32_t Script_CondBranch(uint32_t **op, int)
{
    if (*op[0] != *op[1]) g_ScriptCursorValue = Script_Target(S(op[2]));
    return 1;
}

int32_t Script_GetNodeTarget14(uint32_t **op, int)
{
    *op[0] = g_ScriptNodePool->scratch_a;
    return 1;
}

int32_t Entity_MarkCurrentNodeFree(uint32_t **, int)
{
    g_ScriptNodePool->flags |= SCRIPT_NODE_DEAD;
    return 0;
}

int32_t Script_GetNodeTargets18_1C(uint32_t **op, int)
{
    *op[0] = uint32_t(g_ScriptNodePool->scratch_b.raw);
    *op[1] = uint32_t(g_ScriptNodePool->scratch_c);
    return 1;
}

int32_t Script_ClearBit(uint32_t **op, int)
{
    *op[0] &= ~(1u << (*op[1] & 31));
    return 1;
}

// Stores the bit in its own place, not 1: bit 3 of 0x0C gives 8. Scripts must compare the result
// with zero.
int32_t Script_TestBit(uint32_t **op, int)
{
    *op[2] = *op[0] & (1u << (*op[1] & 31));
    return 1;
}

int32_t Script_SetBit(uint32_t **op, int)
{
    *op[0] |= 1u << (*op[1] & 31);
    return 1;
}

// The opcodes that do nothing.
#define NOOP_OPCODE(handler)                                                                       \
    int32_t handler(uint32_t **, int)                                                              \
    {                                                                                              \
        return 1;                                                                                  \
    }
// Operands are still skipped, because the cursor moved past them before the call.
NOOP_OPCODE(Script_Noop)
NOOP_OPCODE(Script_Noop1)
NOOP_OPCODE(Script_Noop2)
NOOP_OPCODE(Script_Noop3)
NOOP_OPCODE(Script_Noop4)
#undef NOOP_OPCODE

int32_t Entity_MarkAnimPending(uint32_t **, int)
{
    const ScriptNode *running = g_ScriptNodePool;
    // A held thread keeps its wait count as well as its place, since the scheduler tests the flag
    // before counting down.
    ForEachThread(g_CurrentEntity, [&](ScriptNode *node) {
        if (node != running) node->flags |= SCRIPT_NODE_HELD;
    });
    return 1;
}

int32_t Entity_AdvancePendingAnim(uint32_t **, int)
{
    ForEachThread(g_CurrentEntity, [](ScriptNode *node) {
        if (node->flags & SCRIPT_NODE_HELD) Release(node);
    });
    return 1;
}

int32_t Entity_MarkNodeAnimPendingById(uint32_t **op, int)
{
    const uint32_t id = *op[0];
    for (ScriptNode *head : g_CurrentEntity->queues)
        for (ScriptNode *node = head; node; node = node->next)
            if (node->id == id) {
                // Only the first match is held. If that is the running thread, it still finishes
                // its turn, as the flag is read only before a turn starts.
                node->flags |= SCRIPT_NODE_HELD;
                return 1;
            }
    return 1;
}

int32_t Entity_AdvanceNodeById(uint32_t **op, int)
{
    const uint32_t id = *op[0];
    ForEachThread(g_CurrentEntity, [&](ScriptNode *node) {
        // Every match is released, held or not, so a thread with a restart entry is sent back to
        // it even if it was running normally.
        if (node->id == id) Release(node);
    });
    return 1;
}

int32_t Script_SetNodeFlag80(uint32_t **, int)
{
    // Lets the thread run while its actor's scripts are paused or only the player's may run; a
    // dead or held mark still stops it.
    g_ScriptNodePool->flags |= SCRIPT_NODE_ALWAYS;
    return 1;
}

int32_t GameTime_ConvertSecondsToHMS(uint32_t **op, int)
{
    // Counts 60 ticks a second, so 3600 a minute and 216000 an hour. 230645 gives 1 hour, 4
    // minutes and 4 seconds; the last 5 ticks are dropped.
    const int32_t v = S(op[0]);
    *op[1] = uint32_t(v / 216000);
    *op[2] = uint32_t((v % 216000) / 3600);
    *op[3] = uint32_t((v % 3600) / 60);
    return 1;
}

// rsin takes 4096 units a turn and returns 4096 for one; times 16 that is 16.16 fixed point. An
// angle of 1024 gives 65536.
int32_t Script_GetSin(uint32_t **op, int)
{
    *op[1] = uint32_t(rsin(S(op[0])) * 16);
    return 1;
}

int32_t Script_GetCos(uint32_t **op, int)
{
    *op[1] = uint32_t(rcos(S(op[0])) * 16);
    return 1;
}

// The first operand is y and the second x; the angle has 4096 units a turn, so equal positive
// values give 512.
int32_t Script_GetAtan2(uint32_t **op, int)
{
    *op[2] = uint32_t(ratan2(S(op[0]), S(op[1])));
    return 1;
}

int32_t Script_GetSqrt(uint32_t **op, int)
{
    *op[1] = uint32_t(Math_IntSqrt(S(op[0])));
    return 1;
}

int32_t Entity_PopCount(uint32_t **op, int)
{
    *op[1] = uint32_t(std::popcount(*op[0]));
    return 1;
}

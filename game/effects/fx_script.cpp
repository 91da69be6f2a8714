// The slot-script machine: the command interpreter, slot starts into the
// data area and the slot passes.
#include "game/effects/fx_script.h"

#include "game/effects/fx_math.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_record.h"
#include "game/runtime/actors/combat_records.h"

#include <cstdio>
#include <cstring>

// Runs effect scripts and manages the slots they start. Setup clears the instance and returns the
// cell for the command table, which must be filled before the first script call. After that the
// class update runs the update pass, which ages and frees slots, and then the script, which starts
// new ones; a separate pass draws. These globals point at the current instance's parts and are set
// as a pass begins, because the register, variable and context helpers work through them. The
// instance is asked to stop once the script has ended and its last slot is gone.
FieldFxScriptState *g_FieldFxScriptState;
FieldFxScriptSlot *g_FieldFxSlotTable;
PmInstance *g_FieldFxScriptObject;
uint8_t *g_FieldFxScriptData;
const FieldFxScriptTable *g_FieldFxCommandTable;

namespace
{

enum : uint8_t { kTriggerFired = 1, kTriggerRunning = 2 };
enum { kUntriggeredType = 36 };
// Words one call may run before it yields, so a script that jumps in a
// circle without a wait cannot hang the frame.
constexpr int kWordsPerCall = 4096;

void Point(PmInstance *instance)
{
    FieldFxScriptInstance *s = FieldFx_ScriptOf(instance);
    g_FieldFxScriptState = &s->script;
    g_FieldFxSlotTable = s->slots;
    g_FieldFxScriptObject = instance;
    g_FieldFxScriptData = s->data;
    g_FieldFxCommandTable =
        reinterpret_cast<const FieldFxScriptTable *>(s->script.variables[FIELDFX_TABLE_VARIABLE]);
}

// The list entry of a slot type; the end mark for a type at or past the
// list's end, so no list is read beyond its mark.
FieldFxSlotHandler Entry(const FieldFxSlotHandler *list, int type)
{
    for (int i = 0; i < type; ++i)
        if (list[i] == FieldFx_ListEnd()) return FieldFx_ListEnd();
    return list[type];
}

// A type's data size: the size table has one entry per list entry before
// the mark; a type naming the mark itself has none.
int SizeOf(const FieldFxSlotHandler *init_list, const uint16_t *size_table, int type)
{
    return Entry(init_list, type) == FieldFx_ListEnd() ? 0 : size_table[type];
}

// Entries before the list's end mark.
int ListLength(const FieldFxSlotHandler *list)
{
    int n = 0;
    while (n < 256 && list[n] != FieldFx_ListEnd())
        ++n;
    return n;
}

// Ranges are half open: 16 bytes at 0 and a block at 16 merely touch, and an empty block overlaps
// nothing.
bool Overlaps(int a, int a_size, int b, int b_size)
{
    return a_size > 0 && b_size > 0 && a < b + b_size && b < a + a_size;
}

uint32_t WordAt(const FieldFxScriptState *s)
{
    const FieldFxScriptTable *t =
        reinterpret_cast<const FieldFxScriptTable *>(s->variables[FIELDFX_TABLE_VARIABLE]);
    if (!t || !t->words || s->pc < 0 || s->pc >= t->count) return FXSCRIPT_END;
    return t->words[s->pc];
}

// An index past the end falls to the last variable, the context: 200 becomes 10.
int VariableIndex(uint32_t word)
{
    const uint32_t n = word & 0xFFFF;
    return n < FIELDFX_SCRIPT_VARIABLES ? int(n) : FIELDFX_SCRIPT_VARIABLES - 1;
}

// Frees slots at once, without the dying state or a last update; data_used stays as it is.
void KillAll(FieldFxScriptInstance *s)
{
    for (FieldFxScriptSlot &slot : s->slots) {
        if (slot.state != FXSLOT_LIVE && slot.state != FXSLOT_DYING) continue;
        slot.state = FXSLOT_FREE;
        if (s->script.live) --s->script.live;
    }
}

enum Step { kGoOn, kEndCall };

// One word other than the end word; the pc moves on afterwards.
Step Execute(PmInstance *instance, uint32_t word, const FieldFxSlotHandler *init_list,
             const uint16_t *size_table)
{
    FieldFxScriptInstance *s = FieldFx_ScriptOf(instance);
    FieldFxScriptState &st = s->script;
    const int16_t value = int16_t(word & 0xFFFF);
    const int reg = (word >> 16) & 0xF;
    if (word == FXSCRIPT_NOP) return kGoOn;
    if (word == FXSCRIPT_KILL_ALL) {
        KillAll(s);
        return kGoOn;
    }
    // Words are decoded by ever shorter prefixes: 16 bits, then 12, then 4. 0x00010005 starts type
    // 5, 0x0013000A sets register 3 to 10, and 0x13FB000A jumps by -5 if register 3 equals 10. A
    // word that matches nothing does nothing.
    switch (word >> 16) {
    case 1:
        // The result is dropped, so a script can notice a refused start only through register 14,
        // which is set when no slot was free.
        FieldFx_StartSlot(instance, int(word & 0xFF), size_table, init_list);
        return kGoOn;
    case 2:
        // A wait of 3 makes the next three calls return early; the fourth runs the following word.
        st.wait = uint16_t(word);
        return kEndCall;
    default:
        break;
    }
    switch (word >> 20) {
    case 1:
        st.registers[reg] = value;
        return kGoOn;
    case 2:
        st.registers[reg] = WrapAdd(st.registers[reg], value);
        return kGoOn;
    case 3:
        st.registers[reg] = WrapSub(st.registers[reg], value);
        return kGoOn;
    case 4:
        st.registers[reg] = int32_t(uint64_t(st.variables[VariableIndex(word)]));
        return kGoOn;
    case 5:
        st.variables[VariableIndex(word)] = st.registers[reg];
        return kGoOn;
    default:
        break;
    }
    const int top = int(word >> 28);
    const int offset = int8_t((word >> 16) & 0xFF);
    const int32_t compared = st.registers[(word >> 24) & 0xF];
    const bool jump =
        top == 3 || (top == 2 && compared != value) || (top == 1 && compared == value);
    // The caller adds 1 afterwards, so offsets count from the following word: 0 simply goes on and
    // -1 repeats this word.
    if (jump) st.pc = int16_t(st.pc + offset);
    return kGoOn;
}

} // namespace

int64_t *FieldFx_GetSlot(PmInstance *instance)
{
    FieldFxScriptInstance *s = FieldFx_ScriptOf(instance);
    instance->arg_a = 0;
    instance->arg_b = 0;
    std::memset(&s->script, 0, sizeof s->script);
    std::memset(s->slots, 0, sizeof s->slots);
    std::memset(s->data, 0, sizeof s->data);
    Point(instance);
    if (FieldFx_GetStatus(instance) == FXOWNER_ALIVE) {
        FieldFxRecord r;
        if (FieldFx_ReadRecord(instance->owner, &r)) FieldFx_SetHoldCount(&r, 1);
    }
    return &s->script.variables[FIELDFX_TABLE_VARIABLE];
}

// Indices stop at 8 so that a command cannot replace the table or the context. Of the
// current-instance globals this moves just the script state; the others keep the instance they
// had.
int FieldFx_Spawn6(PmInstance *instance, int, int index, int64_t value)
{
    if (!instance || index < 0 || index > 8) return -1;
    g_FieldFxScriptState = &FieldFx_ScriptOf(instance)->script;
    g_FieldFxScriptState->variables[index] = value;
    return 0;
}

int FieldFx_RunScript(PmInstance *instance, const FieldFxSlotHandler *init_list,
                      const uint16_t *size_table)
{
    Point(instance);
    FieldFxScriptState &st = FieldFx_ScriptOf(instance)->script;
    if (st.wait != 0) {
        --st.wait;
        return 0;
    }
    for (int words = 0; words < kWordsPerCall; ++words) {
        const uint32_t word = WordAt(&st);
        if (word == FXSCRIPT_END) {
            // The pc stays on the end word, so later calls come back here and report -1 once the
            // last slot is gone.
            st.end = 1;
            return st.live == 0 ? -1 : 0;
        }
        const Step step = Execute(instance, word, init_list, size_table);
        // Steps past a wait word too, before the break; otherwise the same wait would start over
        // forever.
        st.pc = int16_t(st.pc + 1);
        if (step == kEndCall) break;
    }
    return 0;
}

// The refusals come before the slot is written, so a refused start leaves the slots and data_used
// as they were.
void *FieldFx_StartSlot(PmInstance *instance, int type, const uint16_t *size_table,
                        const FieldFxSlotHandler *init_list)
{
    if (!instance || !size_table || !init_list || !g_FieldFxScriptState || type < 0 || type > 255)
        return nullptr;
    // A type past the end mark has no list entries at all.
    if (type > ListLength(init_list)) return nullptr;
    FieldFxScriptInstance *s = FieldFx_ScriptOf(instance);
    FieldFxScriptState &st = s->script;
    // A type equal to the list length names the mark itself: it is accepted and takes a slot with
    // no data and no init call.
    const int size = SizeOf(init_list, size_table, type);
    if (size > FIELDFX_SCRIPT_DATA || st.data_used > FIELDFX_SCRIPT_DATA) return nullptr;
    FieldFxScriptSlot *slot = nullptr;
    for (FieldFxScriptSlot &x : s->slots)
        if (x.state == FXSLOT_FREE) {
            slot = &x;
            break;
        }
    if (!slot) {
        st.registers[FIELDFX_NO_SLOT_REGISTER] = 1;
        return nullptr;
    }
    const int status = FieldFx_GetStatus(instance);
    if (status != FXOWNER_ALIVE && status != FXOWNER_STOCK && status != FXOWNER_PLAYER)
        return nullptr;
    if (st.live > FIELDFX_SCRIPT_SLOTS - 1) return nullptr;
    // The data area is handed out as a ring. With 2000 bytes used, 59 more go at 2000, but 60
    // would end at 2060 and so start again at 0.
    const int offset = st.data_used + size > FIELDFX_SCRIPT_DATA - 1 ? 0 : st.data_used;
    // A block may not be laid over a live slot's block.
    for (const FieldFxScriptSlot &x : s->slots)
        if (x.state != FXSLOT_FREE &&
            Overlaps(offset, size, x.offset, SizeOf(init_list, size_table, x.type)))
            return nullptr;
    // Slot, data_used and live are settled before init runs, so a start made from init gets
    // another slot and block.
    slot->state = FXSLOT_LIVE;
    slot->type = uint8_t(type);
    slot->age = 0;
    slot->offset = int16_t(offset);
    st.data_used = int16_t(offset + size);
    st.live++;
    // The block is not cleared here: once the ring has come round, it can hold an earlier slot's
    // bytes until init writes it.
    void *data = s->data + offset;
    const FieldFxSlotHandler init = Entry(init_list, type);
    if (init != FieldFx_ListEnd()) init(instance, slot, data);
    return data;
}

int FieldFx_UpdateSlots(PmInstance *instance, const FieldFxSlotHandler *update_list)
{
    Point(instance);
    FieldFxScriptInstance *s = FieldFx_ScriptOf(instance);
    FieldFxScriptState &st = s->script;
    instance->arg_b = st.live;
    const int status = FieldFx_GetStatus(instance);
    FieldFxRecord r{};
    const bool record = status == FXOWNER_ALIVE && FieldFx_ReadRecord(instance->owner, &r);
    if (record && instance->type != kUntriggeredType && r.trigger && *r.trigger == kTriggerFired)
        *r.trigger = kTriggerRunning;
    int result = 0;
    for (FieldFxScriptSlot &slot : s->slots) {
        if (slot.state == FXSLOT_LIVE) {
            const FieldFxSlotHandler update = Entry(update_list, slot.type);
            if (update == FieldFx_ListEnd())
                std::printf("error : update thread not found\n");
            else
                update(instance, &slot, s->data + slot.offset);
            // Counted after the handler, which therefore sees age 0 on its first update.
            slot.age++;
        }
        // A fresh test rather than an else, so a slot that its own update marks as dying is freed
        // in the same pass.
        if (slot.state == FXSLOT_DYING && st.live > 0) {
            slot.state = FXSLOT_FREE;
            st.live--;
            if (st.live == 0 && st.end) result = -1;
        }
    }
    // With a reaction-timer bit set, a selected trigger status of 0 stops the instance even while
    // slots are live.
    if (record && (*r.flags & ENEMY_REACTION_TIMERS)) {
        const uint8_t *selected = FieldFx_SelectedTrigger(&r);
        if (selected && *selected == 0) result = -1;
    }
    return result;
}

int FieldFx_Register(PmInstance *instance, const FieldFxSlotHandler *draw_list)
{
    Point(instance);
    FieldFxScriptInstance *s = FieldFx_ScriptOf(instance);
    for (FieldFxScriptSlot &slot : s->slots) {
        // Dying slots are skipped, so a slot is no longer drawn once it is marked.
        if (slot.state != FXSLOT_LIVE) continue;
        const FieldFxSlotHandler draw = Entry(draw_list, slot.type);
        if (draw == FieldFx_ListEnd())
            std::printf("error : service thread not found\n");
        else
            draw(instance, &slot, s->data + slot.offset);
    }
    return 0;
}

int FieldFx_ScriptClassUpdate(PmInstance *instance, const FieldFxSlotHandler *update_list,
                              const FieldFxSlotHandler *init_list, const uint16_t *size_table)
{
    // Updating first means a slot the script starts here gets its first update in the next call.
    // Both results are 0 or -1, so their OR is -1 when either is.
    const int r1 = FieldFx_UpdateSlots(instance, update_list);
    const int r2 = FieldFx_RunScript(instance, init_list, size_table);
    if ((r1 | r2) == -1) instance->state = PM_STOP_REQUESTED;
    return 0;
}

int FieldFx_ScriptClassCommand(PmInstance *instance, int command, int a, intptr_t b, intptr_t,
                               intptr_t)
{
    FieldFx_Spawn6(instance, command, a, b);
    return 0;
}

int FieldFx_ScriptClassStop(PmInstance *instance)
{
    instance->state = PM_STOP_REQUESTED;
    return 0;
}

// The pointer leads into whichever instance was made current last, so it has to be fetched anew in
// each pass.
int32_t *FieldFx_RegPtr(int n)
{
    if (!g_FieldFxScriptState || n < 0 || n >= FIELDFX_SCRIPT_REGISTERS) return nullptr;
    return &g_FieldFxScriptState->registers[n];
}

int64_t *FieldFx_VarPtr(int n)
{
    if (!g_FieldFxScriptState || n < 0 || n >= FIELDFX_SCRIPT_VARIABLES) return nullptr;
    return &g_FieldFxScriptState->variables[n];
}

void FieldFx_SetScriptContext(void *p)
{
    g_FieldFxScriptState->variables[FIELDFX_CONTEXT_VARIABLE] = int64_t(intptr_t(p));
}

void *FieldFx_GetScriptContext(void)
{
    return reinterpret_cast<void *>(
        intptr_t(g_FieldFxScriptState->variables[FIELDFX_CONTEXT_VARIABLE]));
}

// live includes the calling handler's own slot, so 1 tells a live slot's handler that its slot is
// the last one left.
int FieldFx_IsLastSlotHalted(void)
{
    return g_FieldFxScriptState->live == 1 && g_FieldFxScriptState->end == 1;
}

// The effect machines on hostile command words: the slot-script
// interpreter (any 32-bit words, any slot types, handlers that die at
// random) and the task-program runner (any op, a, b, handlers that carve
// pools of any size). Everything must stay inside the instance.
#include "game/effects/field_fx.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_script.h"
#include "game/runtime/actors/combat_records.h"
#include "game/runtime/actors/actors.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// Every byte the run uses comes from this one cursor, including those the handlers take while the
// interpreter runs them, so adding or removing a Byte() call anywhere shifts the meaning of all
// later input.
const uint8_t *s_in;
size_t s_left;

// Past the end it gives 0 and leaves the cursor alone, so callers may go on asking. Loops that
// draw from it therefore need limits of their own.
uint8_t Byte(void)
{
    if (!s_left) return 0;
    --s_left;
    return *s_in++;
}

FieldActor s_owner;
EnemyCombatRecord s_record;

// A cleared large slot of `type` owned by an enemy with its current
// trigger entry.
PmInstance *FreshInstance(int type, uint8_t action, int32_t hp)
{
    // One static slot serves each run: the returned pointer stays good until the next call clears
    // it. The alignment is needed because the bytes are used as a PmInstance.
    alignas(16) static uint8_t slot[PM_LARGE_SLOT_BYTES];
    std::memset(slot, 0, sizeof slot);
    auto *p = reinterpret_cast<PmInstance *>(slot);
    // Both records are reset before the pointers between them are set, since the reset would wipe
    // those pointers.
    s_owner = FieldActor{};
    s_record = EnemyCombatRecord{};
    s_owner.combat_record = &s_record;
    s_owner.action = action;
    s_record.hp = hp;
    s_record.current = &s_record.attacks[0];
    p->owner = &s_owner;
    p->type = uint8_t(type);
    return p;
}

// --- Slot scripts ---

void ScriptUpdate(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    // Only the first byte is touched, because the smallest size in kSizes is a single byte.
    auto *d = static_cast<uint8_t *>(data);
    d[0]++;
    if (Byte() & 1) slot->state = FXSLOT_DYING;
    // Handlers read their script's registers and variables.
    if (int32_t *r = FieldFx_RegPtr(Byte() % 17)) *r += 1;
}
void ScriptTouch(PmInstance *, FieldFxScriptSlot *, void *data)
{
    static_cast<uint8_t *>(data)[0] = 1;
}
const FieldFxSlotHandler kInits[] = {ScriptTouch, ScriptTouch, ScriptTouch, ScriptTouch,
                                     FieldFx_ListEnd()};
const FieldFxSlotHandler kDraws[] = {ScriptTouch, ScriptTouch, ScriptTouch, ScriptTouch,
                                     FieldFx_ListEnd()};
const FieldFxSlotHandler kUpdates[] = {ScriptUpdate, ScriptUpdate, ScriptUpdate, ScriptUpdate,
                                       FieldFx_ListEnd()};
// One size for each of the four handlers in the lists above, so the tables must grow together.
const uint16_t kSizes[] = {1, 700, 2060, 24};

void RunScript(void)
{
    PmInstance *p = FreshInstance(30, 2, 5);
    std::vector<uint32_t> words;
    const int count = Byte();
    // Stops when fewer than four bytes are left, so no word is padded. The low byte comes first:
    // 01 02 03 04 gives 0x04030201.
    for (int i = 0; i < count && s_left >= 4; ++i) {
        uint32_t w = 0;
        for (int b = 0; b < 4; ++b)
            w |= uint32_t(Byte()) << (8 * b);
        words.push_back(w);
    }
    // The table only points into the vector, and the slot gets the address of this local, so words
    // must not grow from here on and both must outlive the loop.
    const FieldFxScriptTable table = {words.data(), int32_t(words.size())};
    *FieldFx_GetSlot(p) = int64_t(intptr_t(&table));
    // The limit of 64 calls ends scripts that never ask to stop.
    for (int call = 0; call < 64 && p->state != PM_STOP_REQUESTED; ++call) {
        s_record.flags = uint32_t(Byte()) << 21 | (Byte() & 1 ? 0x800 : 0);
        FieldFx_Register(p, kDraws);
        FieldFx_ScriptClassUpdate(p, kUpdates, kInits, kSizes);
        FieldFx_Spawn6(p, 0, Byte() % 12, Byte());
    }
}

// --- Task programs ---

int TaskPool(int phase, void *, void *)
{
    return phase == FIELDFX_UPDATE ? Byte() & 1 : 0;
}

int TaskHandler(int phase, void *state, void *)
{
    // The first byte picks the outcome: below 64 returns 0, 64 to 127 returns -1, and the rest
    // build a pool. With 0x83, bit 0 adds 256 to the third argument and bit 1 asks for a second
    // list.
    if (phase == FIELDFX_INIT) {
        if (state) static_cast<uint8_t *>(state)[0] = 1;
        const uint8_t kind = Byte();
        if (kind < 64) return 0;
        if (kind < 128) return -1;
        const int first = FieldFx_InitCallbackList(g_FieldFxActiveTaskSlot->pool, Byte(),
                                                   Byte() | (kind & 1) << 8, TaskPool);
        if (first < 0 || !(kind & 2)) return first;
        FieldFxCallbackList *second = nullptr;
        const int more = FieldFx_AllocCallbackList(&second, first, Byte(), Byte(), TaskPool);
        return more < 0 ? -1 : first + more;
    }
    if (phase == FIELDFX_UPDATE) {
        // The pool can be null here, since the init phase may return without making one.
        if (g_FieldFxActiveTaskSlot->pool && (Byte() & 1))
            FieldFx_AcquireCallbackSlot(g_FieldFxActiveTaskSlot->pool);
        if (Byte() & 1) g_FieldFxTaskContext->counters[Byte() % FIELDFX_COUNTERS] = Byte();
        return Byte() & 3;
    }
    return 0;
}

void RunTasks(void)
{
    const uint8_t action = Byte() & 3;
    PmInstance *p = FreshInstance(120, action, Byte() & 1);
    std::vector<FieldFxTaskCommand> list;
    const int count = Byte();
    for (int i = 0; i < count && s_left >= 6; ++i) {
        // A command uses five bytes while the loop asks for six, so at least one is left for the
        // handler table.
        FieldFxTaskCommand c;
        c.op = int16_t(Byte() % 8);
        c.a = int16_t(Byte() | Byte() << 8);
        c.b = int16_t(Byte() | Byte() << 8);
        list.push_back(c);
    }
    // The closing zero command must be added before data() is taken below, because push_back may
    // move the storage.
    list.push_back({0, 0, 0});
    FieldFxTaskProgram program{};
    for (int n = 0; n < FIELDFX_TASKS; ++n) {
        // A byte whose low three bits are zero leaves the handler empty, as does input that has
        // run out.
        program.handlers[n] = (Byte() & 7) ? TaskHandler : nullptr;
        program.state_sizes[n] = uint16_t(Byte() * 20);
    }
    program.commands = list.data();
    g_FieldFxTaskPrograms[0] = &program;
    FieldFx_BindTaskProgram(p, 0);
    FieldFx_InitTaskContext(p);
    p->state = PM_RUNNING;
    for (int frame = 0; frame < 64 && p->state == PM_RUNNING; ++frame) {
        s_record.attacks[0].state = Byte() & 3;
        FieldFx_DrawTasks(p);
        FieldFx_UpdateTasks(p);
    }
    // The program and its command list are locals, so the globals must drop them before this
    // returns.
    g_FieldFxTaskPrograms[0] = nullptr;
    g_FieldFxTaskContext = nullptr;
    g_FieldFxActiveTaskSlot = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    s_in = data;
    s_left = size;
    if (Byte() & 1)
        RunTasks();
    else
        RunScript();
    return 0;
}

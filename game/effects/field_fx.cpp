// The task-program class: binding, the per-frame command list, the task
// spawns into the instance's arena, the owner hold and the task passes.
#include "game/effects/field_fx.h"

#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/view_state.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/game_state.h"
#include "game/sound/sound_music.h"
#include "lumo/libgpu.h"
#include "lumo/libgte.h"
#include "lumo/pgxp.h"

#include <cstdio>
#include <cstring>

// Runs small command programs that spawn tasks, then updates and draws those tasks frame by frame.
// Binding stores the program in the instance, the context reset empties the slots and the arena,
// and the configure hook supplies the shared pointer handed to the handlers. An update runs
// commands first, then the owner checks, then the task pass, so a task spawned by a command can
// get its first update in the same frame. The update, draw and configure entry points store their
// instance in the globals below; the spawn and owner helpers read them and so act on the instance
// entered last.
PmInstance *g_FieldFxOwner;
FieldFxTaskContext *g_FieldFxTaskContext;
FieldFxTaskSlot *g_FieldFxActiveTaskSlot;
int32_t g_FieldFxCurrentAge;
uint16_t g_FieldFxTpageTable[4];
uint16_t g_FieldFxPaletteTable[8] = {456, 463, 470, 471, 471, 0, 0, 0};
int32_t g_FieldFxAltPaletteFlag;
uint16_t g_FieldFxLoadedTexturePage;
FieldFxModel *g_FieldFxModel6DEAE684;
FieldFxModel *g_FieldFxSpinModel;
FieldFxModel *g_FieldFxTwinModelA;
FieldFxModel *g_FieldFxTwinModelB;
FieldFxModel *g_FieldFxModel83ACD504;
FieldFxModel *g_FieldFxGlintModel;

const PmClass g_FieldFxTaskClass = {
    FieldFx_InitEffectResources,
    FieldFx_InitTaskContext,
    FieldFx_InitTaskProgram,
    FieldFx_DrawTasks,
    FieldFx_UpdateTasks,
    FieldFx_CloseTaskOwner,
    nullptr,
};

namespace
{

enum : uint32_t {
    kStartupBlobBytes = sizeof g_StartupResourceBlob,
};
enum { kActing = 2 };

struct ModelKey {
    FieldFxModel **model;
    uint32_t key;
};
const ModelKey kSharedModels[] = {
    {&g_FieldFxModel6DEAE684, 0x6DEAE684}, {&g_FieldFxSpinModel, 0x8AB5B684},
    {&g_FieldFxTwinModelA, 0x5AB32504},    {&g_FieldFxTwinModelB, 0x5AB32104},
    {&g_FieldFxModel83ACD504, 0x83ACD504}, {&g_FieldFxGlintModel, 0x57E8EB04},
};

// Leaves ctx->live to the caller. The arena pointer does not move back either: zero bytes only
// makes FreeUntil ignore the block, so the space of an ended task is normally reached again after
// a spawn wraps to the arena start.
void FreeSlot(FieldFxTaskSlot *slot)
{
    slot->handler = FIELDFX_FREE_TASK;
    slot->age = 0;
    slot->bytes = 0;
    slot->state = nullptr;
    slot->pool = nullptr;
}

void Enter(PmInstance *instance)
{
    g_FieldFxOwner = instance;
    g_FieldFxTaskContext = FieldFx_TaskContextOf(instance);
}

// The end of the free space that starts at `at`: the arena end or the
// first live block behind `at`; null when a live block covers `at` itself.
const uint8_t *FreeUntil(const FieldFxTaskContext *ctx, const uint8_t *at)
{
    const uint8_t *limit = ctx->arena + FIELDFX_ARENA_BYTES;
    for (const FieldFxTaskSlot &s : ctx->slots) {
        if (s.handler == FIELDFX_FREE_TASK || s.bytes == 0) continue;
        const uint8_t *begin = static_cast<const uint8_t *>(s.state);
        // The range is half-open: with a live block of 64 bytes at offset 0, offset 63 yields null
        // while offset 64 counts as free.
        if (begin <= at && at < begin + s.bytes) return nullptr;
        if (begin >= at && begin < limit) limit = begin;
    }
    return limit;
}

// Ends the hold that FXOP_HOLD_OWNER began. The held flag is cleared even when the owner's record
// cannot be read, so the release runs once per hold.
void ReleaseHold(FieldFxTaskContext *ctx, PmInstance *instance)
{
    FieldFxRecord r;
    if (FieldFx_ReadRecord(instance->owner, &r)) {
        FieldFx_SetHoldCount(&r, 0);
        if (r.trigger) *r.trigger = 4;
    }
    ctx->held = 0;
}

bool BadCounter(int index)
{
    return index < 0 || index >= FIELDFX_COUNTERS;
}

// kNext goes on to the next command in the same frame. kStop ends the commands but still lets the
// owner checks and tasks run. kFail makes the update return -1 before both.
enum Flow { kNext, kStop, kFail };

// One command; the pointer has already moved past it.
Flow RunCommand(FieldFxTaskContext *ctx, PmInstance *instance, const FieldFxTaskCommand &c)
{
    switch (c.op) {
    case FXOP_END:
        // Stepping back keeps the pointer on this command, so it is read again each frame until
        // the last task has ended. Commands run before the task pass, so the stop request comes in
        // a later update than the one that freed that task.
        --ctx->command;
        if (ctx->live == 0) {
            instance->state = PM_STOP_REQUESTED;
            if (ctx->held) ReleaseHold(ctx, instance);
        }
        return kStop;
    case FXOP_SET_COUNTER:
        if (BadCounter(c.a)) return kFail;
        ctx->counters[c.a] = uint16_t(c.b);
        return kNext;
    case FXOP_SPAWN:
        // The result is dropped: a refused spawn does not hold up the program.
        FieldFx_SpawnTask(c.a);
        return kNext;
    case FXOP_COUNT_DOWN:
        // Here b names the counter, whereas the other counter commands use a. A counter of 1
        // reaches 0 and gives kStop; 0 wraps to 65535 and gives kFail.
        if (BadCounter(c.b)) return kFail;
        if (--ctx->counters[c.b] != 0) return kFail;
        return kStop;
    case FXOP_WAIT:
        // With b == 1 this polls counter a: while it is 0 the pointer steps back and the same
        // command is tried again next frame.
        if (c.b == 1) {
            if (BadCounter(c.a)) return kFail;
            if (ctx->counters[c.a] != 0) return kNext;
            --ctx->command;
            return kStop;
        }
        // A wait of 3 lets the next command run three updates later; 0 and 1 both resume at the
        // next update. Tasks keep running meanwhile.
        ctx->wait = uint16_t(c.a);
        return kStop;
    case FXOP_HOLD_OWNER: {
        FieldFxRecord r;
        const bool record = FieldFx_ReadRecord(instance->owner, &r);
        // a == 0 starts the hold and marks it even without a readable record. Other values only
        // advance a trigger from 1 to 2, and leave other trigger states alone.
        if (c.a == 0) {
            if (record) FieldFx_SetHoldCount(&r, 1);
            ctx->held = 1;
        } else if (ctx->held && record && r.trigger && *r.trigger == 1) {
            *r.trigger = 2;
        }
        return kNext;
    }
    default:
        return kNext;
    }
}

// Owner checks of a held instance: false when the tasks freeze this frame.
bool CheckOwner(PmInstance *instance)
{
    FieldFxRecord r;
    if (!FieldFx_ReadRecord(instance->owner, &r)) return true;
    const uint32_t hold = FieldFx_HoldCount(&r);
    // Counts down to 1 and stays there; the 0 that ends the hold is written by ReleaseHold.
    if (hold >= 2) FieldFx_SetHoldCount(&r, hold - 1);
    const bool idle_trigger = r.trigger && *r.trigger == 0;
    if (FieldFx_HoldCount(&r) != 0 && idle_trigger && r.hp <= 0)
        instance->state = PM_STOP_REQUESTED;
    if (idle_trigger) {
        if (*r.flags & ENEMY_REACTION_TIMERS) instance->state = PM_STOP_REQUESTED;
        // Freezing skips the handlers and their ages, but this frame's commands have already run.
        // A stop requested above does not freeze the tasks by itself.
        if (instance->owner->action < kActing) return false;
    }
    return true;
}

void LoadViewMatrix(void)
{
    if (!g_GeomScroll.camera) return;
    SetRotMatrix(g_GeomScroll.camera);
    SetTransMatrix(g_GeomScroll.camera);
}

} // namespace

// Touches only the program and command pointers, which FieldFx_InitTaskContext leaves alone. It
// has to precede command 0 of FieldFx_InitTaskProgram, which takes the configure hook from the
// bound program.
int FieldFx_BindTaskProgram(PmInstance *instance, int program)
{
    if (program < 0 || program >= PM_TASK_PROGRAMS) return -1;
    const auto *p = static_cast<const FieldFxTaskProgram *>(g_FieldFxTaskPrograms[program]);
    if (!p) {
        std::printf("TS No Thread No.%d\n", program);
        return -1;
    }
    FieldFxTaskContext *ctx = FieldFx_TaskContextOf(instance);
    ctx->program = p;
    ctx->command = p->commands;
    return 0;
}

int FieldFx_InitEffectResources(void)
{
    g_FieldFxTpageTable[0] = GetTPage(0, 0, 896, 256);
    g_FieldFxTpageTable[1] = GetTPage(0, 0, 832, 256);
    g_FieldFxTpageTable[2] = GetTPage(1, 0, 896, 256);
    g_FieldFxTpageTable[3] = GetTPage(1, 0, 832, 256);
    const LoadedPack startup = {g_StartupResourceBlob, kStartupBlobBytes};
    for (const ModelKey &m : kSharedModels)
        *m.model = reinterpret_cast<FieldFxModel *>(
            const_cast<uint8_t *>(Asset_FindTable08ByU32Key(&startup, m.key)));
    // Scrolls and colour edits are written into the block's own copy.
    FieldFx_UploadEffectImage(0);
    return 0;
}

int FieldFx_InitTaskContext(PmInstance *instance)
{
    FieldFxTaskContext *ctx = FieldFx_TaskContextOf(instance);
    instance->arg_a = 1;
    instance->arg_b = 0;
    // These two fields must change together: FieldFx_SpawnTask refuses to work unless arena_next
    // equals arena + arena_used.
    ctx->arena_used = 0;
    ctx->arena_next = ctx->arena;
    ctx->live = 0;
    ctx->held = 0;
    ctx->wait = 0;
    // No configure has run yet: handlers read a null context as all-zero
    // arguments rather than a previous instance's pointer.
    ctx->shared = nullptr;
    std::memset(ctx->counters, 0, sizeof ctx->counters);
    for (FieldFxTaskSlot &s : ctx->slots)
        FreeSlot(&s);
    return 0;
}

int FieldFx_InitTaskProgram(PmInstance *instance, int command, int a, intptr_t b, intptr_t c,
                            intptr_t d)
{
    if (command != 0) return 0;
    // Entered before the hook runs, so the hook can use the owner and context globals.
    Enter(instance);
    FieldFxTaskContext *ctx = g_FieldFxTaskContext;
    if (ctx->program && ctx->program->configure) ctx->shared = ctx->program->configure(a, b, c, d);
    return 0;
}

int FieldFx_CloseTaskOwner(PmInstance *instance)
{
    instance->state = PM_STOP_REQUESTED;
    return 0;
}

// Places the state block behind the previous one, or at the arena start when the tail is too
// short, then calls the handler's INIT phase, which reports how many bytes it used behind the
// state. The new slot stays the active one on success.
int FieldFx_SpawnTask(int n)
{
    FieldFxTaskContext *ctx = g_FieldFxTaskContext;
    if (!ctx || n < 0 || n >= FIELDFX_TASKS || !ctx->program || !ctx->program->handlers[n])
        return -1;
    FieldFxTaskSlot *slot = nullptr;
    // The lowest free slot wins, and passes go in slot order. A task spawned from a handler during
    // the update pass is therefore updated in that same pass if it lands in a later slot.
    for (FieldFxTaskSlot &s : ctx->slots)
        if (s.handler == FIELDFX_FREE_TASK) {
            slot = &s;
            break;
        }
    if (!slot) return -1;
    // Rounds up to a multiple of 8 so pools behind the state start aligned: 20 becomes 24.
    const int size = (ctx->program->state_sizes[n] + 7) & ~7;
    if (size > FIELDFX_ARENA_BYTES || ctx->arena_used > FIELDFX_ARENA_BYTES ||
        ctx->arena_next != ctx->arena + ctx->arena_used)
        return -1;
    // Padding is needed after a handler returned a size that is not a multiple of 8; an address
    // ending in 4 gets 4 bytes.
    int pad = int((8 - (reinterpret_cast<uintptr_t>(ctx->arena_next) & 7)) & 7);
    uint8_t *next = ctx->arena_next;
    int used = ctx->arena_used;
    // With 4800 bytes used, 56 remain, so a 64-byte state goes to the arena start. No padding is
    // needed there because the arena itself is aligned to 8.
    if (pad + size > FIELDFX_ARENA_BYTES - used) {
        pad = 0;
        next = ctx->arena;
        used = 0;
    }
    uint8_t *state = next + pad;
    // A block may not be laid over a live task's state or pools.
    const uint8_t *limit = FreeUntil(ctx, state);
    if (!limit || size > limit - state) return -1;

    FieldFxTaskSlot *const previous_active = g_FieldFxActiveTaskSlot;
    uint8_t *const previous_next = ctx->arena_next;
    const uint16_t previous_used = ctx->arena_used;
    ctx->live++;
    slot->handler = uint16_t(n);
    slot->age = 0;
    slot->bytes = uint32_t(size);
    slot->state = state;
    // Set before INIT so the handler can find the space behind its state through the active slot;
    // cleared again below if it used none.
    slot->pool = reinterpret_cast<FieldFxCallbackList *>(state + size);
    ctx->arena_next = next;
    ctx->arena_used = uint16_t(used + pad + size);
    g_FieldFxActiveTaskSlot = slot;
    g_FieldFxSpawnLimit = limit;
    const int r = ctx->program->handlers[n](FIELDFX_INIT, state, ctx->shared);
    g_FieldFxSpawnLimit = nullptr;
    // Rejects a refusal, a size past the arena end and a size reaching into a live block. The
    // rollback restores the old arena position too, so a failed wrap leaves no trace.
    if (r < 0 || r > FIELDFX_ARENA_BYTES - ctx->arena_used || r > limit - (state + size)) {
        FreeSlot(slot);
        ctx->live--;
        ctx->arena_next = previous_next;
        ctx->arena_used = previous_used;
        g_FieldFxActiveTaskSlot = previous_active;
        return -1;
    }
    if (r == 0) slot->pool = nullptr;
    // Now includes the pools, so FreeUntil protects them as well as the state.
    slot->bytes = uint32_t(size + r);
    ctx->arena_next = state + size + r;
    ctx->arena_used = uint16_t(ctx->arena_used + r);
    return pad + size + r;
}

int FieldFx_UpdateTasks(PmInstance *instance)
{
    Enter(instance);
    FieldFxTaskContext *ctx = g_FieldFxTaskContext;
    bool commands = true;
    // The update that brings the wait to 0 already runs commands again.
    if (ctx->wait != 0 && --ctx->wait != 0) commands = false;
    while (commands && ctx->command) {
        // The pointer moves on before the command runs; commands that must repeat step it back
        // themselves.
        const FieldFxTaskCommand c = *ctx->command++;
        const Flow f = RunCommand(ctx, instance, c);
        if (f == kFail) return -1;
        if (f == kStop) break;
    }
    if (ctx->held) {
        if (!CheckOwner(instance)) return 0;
        // The flag is global, so it is set again for each held instance here and in the draw pass.
        // Instances without a hold leave it as it was.
        g_FieldFxAltPaletteFlag = Asset_SearchByKeyType(instance->type);
    }
    for (FieldFxTaskSlot &s : ctx->slots) {
        if (s.handler == FIELDFX_FREE_TASK) continue;
        g_FieldFxActiveTaskSlot = &s;
        // Ages rise after the handler and pool have run, so the first update sees age 0.
        g_FieldFxCurrentAge = s.age;
        const int r = ctx->program->handlers[s.handler](FIELDFX_UPDATE, s.state, ctx->shared);
        int live = 0;
        if (s.pool) live = FieldFx_UpdateCallbackList(s.pool);
        s.age++;
        // A result of 1 ends the task even if its pool still has live records; 2 waits until the
        // pool pass reports none.
        if (r == 1 || (r == 2 && s.pool && live == 0)) {
            FreeSlot(&s);
            ctx->live--;
        }
    }
    return 0;
}

int FieldFx_DrawTasks(PmInstance *instance)
{
    Enter(instance);
    FieldFxTaskContext *ctx = g_FieldFxTaskContext;
    if (ctx->held) g_FieldFxAltPaletteFlag = Asset_SearchByKeyType(instance->type);
    // Must be switched off again after the loop, so do not return from inside it.
    Lumo_GteSetPgxpEffectMode(1);
    for (FieldFxTaskSlot &s : ctx->slots) {
        if (s.handler == FIELDFX_FREE_TASK) continue;
        // Reloaded for each task because handlers and pool callbacks can leave another matrix in
        // the GTE, as FieldFx_RotateVector does.
        LoadViewMatrix();
        g_FieldFxActiveTaskSlot = &s;
        g_FieldFxCurrentAge = s.age;
        ctx->program->handlers[s.handler](FIELDFX_DRAW, s.state, ctx->shared);
        if (s.pool) FieldFx_DrawCallbackList(s.pool);
    }
    Lumo_GteSetPgxpEffectMode(0);
    Lumo_GteClearPgxpMatrix();
    return 0;
}

int FieldFx_PlaySoundAtOwner(int id, int voice_tag)
{
    const FieldActor *owner = g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
    if (!owner || !owner->render.bones) return -1;
    const Matrix &m = owner->render.bones[0];
    return Asset_Find08w(id, voice_tag, int16_t(m.t[0]), int16_t(m.t[1]), int16_t(m.t[2]));
}

int FieldFx_GetOwnerProgress(void)
{
    FieldFxRecord r;
    if (!g_FieldFxOwner || !FieldFx_ReadRecord(g_FieldFxOwner->owner, &r)) return 128;
    // A voice of 40 is returned as is; 70 gives 128, the same as a missing owner or record.
    return r.voice <= 64 ? r.voice : 128;
}

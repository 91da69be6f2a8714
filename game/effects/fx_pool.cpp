// Particle pools of the task arena.
#include "game/effects/fx_pool.h"

#include "game/effects/field_fx.h"

#include <cstring>

// Runs lists of equal-sized particle records in memory the caller supplies, laid out as a header
// followed by the records. A list must be initialised before use; acquiring then marks a free
// record live, an update pass calls the callback and ages or frees each live record, and a draw
// pass calls it without changing age or live flag. Blocks in the task arena are checked against
// its free space first.
const uint8_t *g_FieldFxSpawnLimit;

namespace
{

FieldFxPoolRecord *RecordAt(FieldFxCallbackList *list, int32_t i)
{
    return reinterpret_cast<FieldFxPoolRecord *>(reinterpret_cast<uint8_t *>(list + 1) +
                                                 int64_t(i) * list->stride);
}

// A block inside the current arena (or starting at its end while one of
// its tasks is active) must end inside it, and while a task is being
// initialised inside the free space the runner found for it.
bool FitsArena(const uint8_t *at, int64_t bytes)
{
    const FieldFxTaskContext *ctx = g_FieldFxTaskContext;
    if (!ctx) return true;
    const uint8_t *begin = ctx->arena, *end = ctx->arena + FIELDFX_ARENA_BYTES;
    const bool own_slot = g_FieldFxActiveTaskSlot >= ctx->slots &&
                          g_FieldFxActiveTaskSlot < ctx->slots + FIELDFX_TASKS;
    const bool inside = (at >= begin && at < end) || (at == end && own_slot);
    // A block elsewhere has no limit known here, so its size is left to the caller.
    if (!inside) return true;
    const uint8_t *limit = g_FieldFxSpawnLimit ? g_FieldFxSpawnLimit : end;
    return bytes <= limit - at;
}

template <int Phase> int Pass(FieldFxCallbackList *list)
{
    // Saved and restored so that a pass started inside a callback leaves the outer record's age in
    // place.
    const int32_t saved = g_FieldFxCurrentAge;
    void *shared = g_FieldFxTaskContext ? g_FieldFxTaskContext->shared : nullptr;
    int visited = 0;
    // A record acquired by a callback during the pass is visited in the same pass if it lies
    // further on, otherwise in the next.
    for (int32_t i = 0; i < list->count; ++i) {
        FieldFxPoolRecord *r = RecordAt(list, i);
        if (!r->live) continue;
        ++visited;
        g_FieldFxCurrentAge = r->age;
        const int rc = list->callback(Phase, r + 1, shared);
        // Only updates act on the result: nonzero frees the record. The age rises after the call,
        // so the first update sees 0.
        if (Phase == FIELDFX_UPDATE) {
            if (rc != 0)
                r->live = 0;
            else
                r->age = int16_t(uint16_t(r->age) + 1);
        }
    }
    g_FieldFxCurrentAge = saved;
    return visited;
}

} // namespace

int FieldFx_InitCallbackList(void *list, int32_t size, int32_t count, FieldFxPoolCallback callback)
{
    if (!list || (reinterpret_cast<uintptr_t>(list) & 7) || size < 0 || count < 0) return -1;
    if (size > INT32_MAX - 15) return -1;
    // Rounds size up to a multiple of 8 and adds 8 for the record's head: 20 gives 32.
    const int32_t stride = (size + 15) & ~7;
    // Keeps 16 + stride * count within int32_t; stride is at least 8, so the division is valid.
    if (0x7FFFFFEF / stride < count) return -1;
    const int32_t bytes = 16 + stride * count;
    if (!FitsArena(static_cast<const uint8_t *>(list), bytes)) return -1;
    auto *l = static_cast<FieldFxCallbackList *>(list);
    l->stride = stride;
    l->count = count;
    l->callback = callback;
    // Only the live flags are cleared; payloads keep their old bytes.
    for (int32_t i = 0; i < count; ++i)
        RecordAt(l, i)->live = 0;
    return bytes;
}

int FieldFx_AllocCallbackList(FieldFxCallbackList **out, int32_t offset, int32_t size,
                              int32_t count, FieldFxPoolCallback callback)
{
    if (!out || offset < 0 || !g_FieldFxActiveTaskSlot || !g_FieldFxActiveTaskSlot->pool) return -1;
    uint8_t *at = reinterpret_cast<uint8_t *>(g_FieldFxActiveTaskSlot->pool) + offset;
    if (reinterpret_cast<uintptr_t>(at) & 7) return -1;
    const int rc = FieldFx_InitCallbackList(at, size, count, callback);
    // On failure *out keeps its former value, so the result must be checked.
    if (rc >= 0) *out = reinterpret_cast<FieldFxCallbackList *>(at);
    return rc;
}

void *FieldFx_AcquireCallbackSlot(FieldFxCallbackList *list)
{
    for (int32_t i = 0; i < list->count; ++i) {
        FieldFxPoolRecord *r = RecordAt(list, i);
        if (r->live) continue;
        // The payload is not cleared, so the caller has to fill it in before the next pass.
        r->live = 1;
        r->age = 0;
        return r + 1;
    }
    return nullptr;
}

int FieldFx_UpdateCallbackList(FieldFxCallbackList *list)
{
    return Pass<FIELDFX_UPDATE>(list);
}

int FieldFx_DrawCallbackList(FieldFxCallbackList *list)
{
    return Pass<FIELDFX_DRAW>(list);
}

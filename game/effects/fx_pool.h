// Particle pools: fixed arrays of equal records sharing one callback, carved
// from a task's arena while the task is initialised. Game thread only.
#pragma once

#include <cstdint>

/// Pool callback: phase 1 returns non-zero when the record ends; phase 2's
/// result is ignored.
using FieldFxPoolCallback = int (*)(int phase, void *data, void *shared);

/// A pool; `count` records of `stride` bytes follow the header.
struct FieldFxCallbackList {
    int32_t stride;               // 0  8-byte record header + data, rounded up to 8
    int32_t count;                // 4
    FieldFxPoolCallback callback; // 8
};
static_assert(sizeof(FieldFxCallbackList) == 16);

/// The header of each record; the data follows it.
struct FieldFxPoolRecord {
    int16_t live; // 0 free, non-zero live
    int16_t age;  // frames live
    int32_t spare;
};
static_assert(sizeof(FieldFxPoolRecord) == 8);

/// Lays out a pool of `count` records of `size` data bytes at `list`: the
/// block size 16 + stride x count, or -1 (nothing written) for a null or
/// misaligned list, negative or overflowing sizes, or a block that would
/// leave the current task's free arena space.
int FieldFx_InitCallbackList(void *list, int32_t size, int32_t count, FieldFxPoolCallback callback);
/// As FieldFx_InitCallbackList at the active task's pool pointer + `offset`;
/// on success *out := the list (untouched on failure).
int FieldFx_AllocCallbackList(FieldFxCallbackList **out, int32_t offset, int32_t size,
                              int32_t count, FieldFxPoolCallback callback);
/// The data of the first free record, now live at age 0; null when none.
void *FieldFx_AcquireCallbackSlot(FieldFxCallbackList *list);
/// Update pass: the records that were live when visited.
int FieldFx_UpdateCallbackList(FieldFxCallbackList *list);
/// Draw pass: the live records drawn.
int FieldFx_DrawCallbackList(FieldFxCallbackList *list);

/// Set by the task runner while a task's init handler runs: the end of the
/// free arena space behind its state block (null otherwise), so a pool
/// cannot be laid over a live task's block.
extern const uint8_t *g_FieldFxSpawnLimit;

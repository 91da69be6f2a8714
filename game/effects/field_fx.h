// The field effects engine's task-program class: effect types 85 to 188 run
// a program of commands that spawns up to eight tasks (handler functions
// with state blocks carved from a per-instance arena), updates and draws
// them once per frame and keeps the owner-hold handshake with the actor
// that created the effect. Game thread only; nothing is locked.
#pragma once

#include "game/runtime/scripts/pm_runner.h"

#include <cstddef>
#include <cstdint>

struct FieldFxCallbackList;
struct FieldFxModel;

enum {
    FIELDFX_TASKS = 8,
    FIELDFX_COUNTERS = 7,
    FIELDFX_ARENA_BYTES = 4856,
    FIELDFX_FREE_TASK = 0xFFFF,
};

/// Task handler phases (also the phases of pool callbacks).
enum { FIELDFX_INIT = 0, FIELDFX_UPDATE = 1, FIELDFX_DRAW = 2 };

/// Phase 0: extra arena bytes used after the state block (negative
/// refuses the task); phase 1: 1 ends the task, 2 ends it once its pool is
/// empty; phase 2: ignored.
using FieldFxTaskHandler = int (*)(int phase, void *state, void *shared);
/// Command 0's hook: the shared context every handler of the instance gets.
using FieldFxConfigureHook = void *(*)(intptr_t a, intptr_t b, intptr_t c, intptr_t d);

/// One command of a program: op, a, b (see FieldFx_UpdateTasks).
struct FieldFxTaskCommand {
    int16_t op, a, b;
};

/// Task-program command ops.
enum {
    FXOP_END = 0,
    FXOP_SET_COUNTER = 1,
    FXOP_SPAWN = 2,
    FXOP_COUNT_DOWN = 3,
    FXOP_WAIT = 4,
    FXOP_HOLD_OWNER = 5,
};

/// A task program (read-only data).
struct FieldFxTaskProgram {
    FieldFxTaskHandler handlers[FIELDFX_TASKS]; // may be null
    uint16_t state_sizes[FIELDFX_TASKS];        // state bytes of each handler
    FieldFxConfigureHook configure;             // may be null
    const FieldFxTaskCommand *commands;         // ended by FXOP_END
};

/// One task of an instance.
struct FieldFxTaskSlot {
    uint16_t handler;          // 0  0..7, FIELDFX_FREE_TASK when free
    uint16_t age;              // 2  frames since the spawn
    uint32_t bytes;            // 4  arena bytes of state and pools (kept so no
                               //    later spawn is laid over a live block)
    void *state;               // 8
    FieldFxCallbackList *pool; // 16 the first pool, or null
};
static_assert(sizeof(FieldFxTaskSlot) == 24);

/// The private part of a task-program instance.
struct FieldFxTaskContext {
    const FieldFxTaskCommand *command;             // 0   next command
    uint8_t *arena_next;                           // 8   == arena + arena_used
    void *shared;                                  // 16  configure hook's result (null before)
    uint8_t live;                                  // 24  used task slots
    uint8_t held;                                  // 25  1 while the owner is held
    uint16_t wait;                                 // 26  frames left of a wait
    uint16_t arena_used;                           // 28  bytes handed out since the last wrap
    uint16_t counters[FIELDFX_COUNTERS];           // 30
    FieldFxTaskSlot slots[FIELDFX_TASKS];          // 48
    const FieldFxTaskProgram *program;             // 240
    alignas(8) uint8_t arena[FIELDFX_ARENA_BYTES]; // 248
};

/// A task-program instance: the slot header, then the context.
struct FieldFxTaskInstance {
    PmInstance header;       // 0
    FieldFxTaskContext task; // 16
};
static_assert(offsetof(FieldFxTaskContext, slots) == 48 &&
              offsetof(FieldFxTaskContext, arena) == 248);
static_assert(sizeof(FieldFxTaskInstance) == PM_LARGE_SLOT_BYTES,
              "header, context and arena fill a large slot exactly");

/// The task-program instance being configured, updated or drawn.
extern PmInstance *g_FieldFxOwner;
/// Its context.
extern FieldFxTaskContext *g_FieldFxTaskContext;
/// The task whose handler runs now.
extern FieldFxTaskSlot *g_FieldFxActiveTaskSlot;
/// Age of the task, or inside a pool pass of the pool record, being run.
extern int32_t g_FieldFxCurrentAge;
/// The task-program class (class 85).
extern const PmClass g_FieldFxTaskClass;
/// Texture-page words of the effect images: 4-bit at (896, 256) and
/// (832, 256), 8-bit at the same two places.
extern uint16_t g_FieldFxTpageTable[4];
/// CLUT rows of the effect palettes by palette number.
extern uint16_t g_FieldFxPaletteTable[8];
/// The alternate-palette switch of held instances (1, 0 or -1).
extern int32_t g_FieldFxAltPaletteFlag;
/// Which effect image is in VRAM at (896, 256).
extern uint16_t g_FieldFxLoadedTexturePage;
/// The six shared effect models of the start-up block (null when absent).
extern FieldFxModel *g_FieldFxModel6DEAE684;
extern FieldFxModel *g_FieldFxSpinModel;
extern FieldFxModel *g_FieldFxTwinModelA;
extern FieldFxModel *g_FieldFxTwinModelB;
extern FieldFxModel *g_FieldFxModel83ACD504;
extern FieldFxModel *g_FieldFxGlintModel;

/// The context of a task-program instance.
inline FieldFxTaskContext *FieldFx_TaskContextOf(PmInstance *instance)
{
    return &reinterpret_cast<FieldFxTaskInstance *>(instance)->task;
}

/// Binds task program `program` (below 104) to an effect-module instance: 0,
/// or -1 ("TS No Thread No.%d") when the program number is out of range or
/// its entry is empty.
int FieldFx_BindTaskProgram(PmInstance *instance, int program);
/// Class slot 0: texture pages, the six shared models, effect image 0.
int FieldFx_InitEffectResources(void);
/// Class slot 1: resets the context (program and command pointer stay).
int FieldFx_InitTaskContext(PmInstance *instance);
/// Class slot 2: command 0 runs the configure hook with the four values; 0.
int FieldFx_InitTaskProgram(PmInstance *instance, int command, int a, intptr_t b, intptr_t c,
                            intptr_t d);
/// Class slot 3: draws every live task; 0.
int FieldFx_DrawTasks(PmInstance *instance);
/// Class slot 4: commands, owner checks and the task pass; 0, or -1 for a
/// bad counter index or a still-running count-down.
int FieldFx_UpdateTasks(PmInstance *instance);
/// Class slot 5: asks for the stop (state 4); releases nothing; 0.
int FieldFx_CloseTaskOwner(PmInstance *instance);
/// Spawns task `n` in the current context: the arena bytes taken, or -1 with
/// the context unchanged.
int FieldFx_SpawnTask(int n);
/// Plays room sound `id` at the owner's first joint: the handle or -1.
int FieldFx_PlaySoundAtOwner(int id, int voice_tag);
/// The owner's sound voice tag (1..64), else 128.
int FieldFx_GetOwnerProgress(void);

// The effect-module (Pm) runner: instances of effect classes in 22 fixed
// slots (11 large, 11 small), their per-frame draw and update passes,
// creation, commands, state access, the stop functions and the per-scene
// set-up and tear-down of the classes. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct FieldActor;

enum {
    PM_SLOTS = 22,
    PM_LARGE_SLOTS = 11,
    PM_FIRST_SMALL_SLOT = 11,
    PM_LARGE_SLOT_BYTES = 5120,
    PM_SMALL_SLOT_BYTES = 272,
    PM_CLASSES = 86,
    PM_TASK_CLASS = 85,     // the class every task-program type runs under
    PM_TASK_PROGRAMS = 104, // types 85 to 188
    PM_MAX_TYPE = 191,
};

/// Instance states.
enum : uint8_t {
    PM_FREE = 0,
    PM_CREATED = 1,
    PM_RUNNING = 2,
    PM_STOP_REQUESTED = 4,
    PM_STOPPING = 5,
    PM_PARKED = 6, // set by a class: neither run nor stopped
};

/// The head of every slot; the class's private state follows it.
struct PmInstance {
    uint8_t state;     // 0x00
    uint8_t type;      // 0x01 effect type; 255 in a free slot
    uint8_t arg_a;     // 0x02 0 at creation, 255 in a free slot
    uint8_t arg_b;     // 0x03 as arg_a
    uint32_t age;      // 0x04 updates run
    FieldActor *owner; // 0x08 the creating actor, may be null
};
static_assert(sizeof(PmInstance) == 16 && offsetof(PmInstance, owner) == 8);

/// An effect class: seven operations in this order, any of them null.
struct PmClass {
    int (*scene_init)(void);
    int (*create)(PmInstance *instance);
    /// Command `command`/`sub` with three further arguments (pointers to
    /// int32 for command 1, sub-command 0); the result goes to the sender.
    int (*command)(PmInstance *instance, int command, int sub, intptr_t a, intptr_t b, intptr_t c);
    int (*draw)(PmInstance *instance);
    int (*update)(PmInstance *instance);
    int (*stop)(PmInstance *instance);
    int (*scene_exit)(void);
};

/// The class of each effect type below 85 and the task-program class (85).
/// Entries 0 to 7 and 85 stay bound; 8 to 84 are bound by room loading and
/// cleared at scene tear-down.
extern const PmClass *g_PmCmdHandlerArray[PM_CLASSES];
/// The task programs of types 85 to 188 at index type - 85; 85 to 114 stay
/// bound, 115 to 188 are bound per room.
extern const void *g_FieldFxTaskPrograms[PM_TASK_PROGRAMS];
/// The class table, the large slot area and the small slot area.
extern void *g_PmTables[3];

/// The instance in slot 0..21 (null past 21).
PmInstance *Pm_Slot(int slot);

/// Creates an instance of effect type `type` owned by `owner`: the slot, or
/// -7 (type above 191), -14 (texture pack failed), -8 (no class or task
/// program), -1 (class without create), -3 (no free slot).
int Scene_LoadRoomAssets(int type, FieldActor *owner);
/// The first free slot for a class index (small slots for 70..84), or -1.
int FindSlot(int class_index);
/// Sends a command: the class's result, or -10, -11, -12, -1.
int Pm_SendCmd(int slot, int command, int sub, intptr_t a, intptr_t b, intptr_t c);
/// Gets (get non-zero: `value` is an int32_t pointer) or sets (0..5) the
/// state; the state, or -13 (slot), -15 (class missing). Types of 85 and up,
/// a freed slot's 255 among them, go to the task class: a freed slot reads 0.
int Pm_SetGetState(int slot, int get, intptr_t value);
/// The draw step of a slot: draw's result, 0, or -16, -17, -18, -1.
int Pm_Start(int slot);
/// The update step of a slot: update's result, 0, or -19, -20, -21, -1.
int Pm_Exec(int slot);
/// Stops a slot's instance (another owner's only with `force`): stop's
/// result, 0, or -22, -23, -24, -1.
int Pm_Stop(int slot, FieldActor *owner, int force);
/// Stops every instance of an actor: 0, -25 (null), or a stop's code.
int Scene_FreeEntityTable(FieldActor *owner);
/// Stops the large-slot instances of the stock classes and stock programs.
int Pm_StopAll(void);
/// Stops every large-slot instance.
int Pm_StopLowerHalf(void);
/// Stops every small-slot instance.
int Pm_StopUpperHalf(void);
/// Lower then upper half; the upper half's result.
int Pm_StopAllBoth(void);

/// Runs the small slots of the frame (draw, then update).
void Pm_RunBatch(void);
/// Runs the large slots of the frame (draw, then update).
void Pm_RunPrimary(void);
/// Scene set-up of the effect classes (once per scene).
void Pm_InitScene(void);
/// One step of loading the effect texture pack: 1 busy, 0 done, -1 failed.
int Asset_LoadTimTextures(int flag);
/// Scene tear-down of the effect classes: 0, or -1 when set-up had run and
/// the room pack is missing.
int Asset_UnloadTableEntries(void);
/// Installs a room module's class table (slots up to 84) or task program
/// (85 to 188). Other slots are refused.
void Pm_InstallModule(int slot, const void *table);

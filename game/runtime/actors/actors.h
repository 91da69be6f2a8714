// Field actors: the pool of 14 actor records, the free and live lists, the
// 16-block model-data area, actor creation from a two-byte descriptor, the
// per-type callbacks that run an actor's scripts and integrate its motion,
// the per-frame actor pass and the collection of dead actors.
#pragma once

#include "game/runtime/render_record.h"
#include "lumo/libgte.h"

#include <cstddef>
#include <cstdint>

struct ScriptNode;
struct FieldActor;

using ActorCallback = void (*)(FieldActor *actor);
/// Contact callback: the actor, its attachment group that touched, the other
/// actor and the other's group.
using ContactCallback = void (*)(FieldActor *actor, int group, FieldActor *other, int other_group);

/// One field actor. Positions 16.16, angles 4096 a turn, scales 4096 = 1.0.
struct FieldActor {
    void *combat_record;              // 0    the player's CombatRecord or an enemy's record
    FieldActor *next;                 // 8    live list, or free list
    FieldActor *previous;             // 16
    uint8_t type;                     // 24   0 is the player
    uint8_t sub;                      // 25
    uint8_t action;                   // 26
    uint8_t last_frame;               // 27
    uint16_t step_limit;              // 28
    uint16_t stop_frame;              // 30
    int32_t frame;                    // 32   16.16 frames
    int32_t previous_frame;           // 36
    int32_t frame_step;               // 40
    int32_t speed;                    // 44
    uint16_t serial;                  // 48
    uint16_t scale;                   // 50
    Vector position;                  // 52
    SVector rotation;                 // 68
    Vector previous_position;         // 76
    SVector previous_rotation;        // 92
    Vector displacement;              // 100
    Vector velocity;                  // 116
    Vector acceleration;              // 132
    Vector gravity;                   // 148
    uint32_t flags;                   // 164  FieldActorFlags
    uint8_t *script_base;             // 168
    ScriptNode *queues[3];            // 176  the second holds the touch threads
    uint32_t locals[56];              // 200
    FieldActor *parent;               // 424
    ActorCallback type_callback;      // 432
    ContactCallback contact_callback; // 440
    uint32_t spare;                   // 448
    uint8_t *event_script;            // 456
    uint8_t *contact_script;          // 464
    const uint8_t *floor;             // 472
    const uint8_t *previous_floor;    // 480
    uint8_t *model;                   // 488
    uint8_t *animation;               // 496
    RenderObject render;              // 504
    uint8_t *model_block;             // 776
    uint8_t shadow_bone;              // 784
    uint8_t shadow_intensity;         // 785
};
static_assert(sizeof(FieldActor) == 792);
static_assert(offsetof(FieldActor, flags) == 164 && offsetof(FieldActor, locals) == 200 &&
              offsetof(FieldActor, render) == 504 && offsetof(FieldActor, model_block) == 776);

/// FieldActorFlags.
enum : uint32_t {
    ACTOR_AIRBORNE = 0x2,
    ACTOR_WRAPPED = 0x8,
    ACTOR_DEAD = 0x10,
    ACTOR_NO_CONTACT = 0x20,
    ACTOR_NOT_DRAWN = 0x40,
    ACTOR_NO_FLOOR = 0x80,
    ACTOR_ANIM_FROZEN = 0x100,
    ACTOR_STOP_AT_FRAME = 0x200,
    ACTOR_NO_SHADOW = 0x400,
    ACTOR_SCRIPTS_PAUSED = 0x1000,
    ACTOR_POSITION_FROM_RENDER = 0x2000,
    ACTOR_NO_MODEL_MATRIX = 0x10000,
    ACTOR_INTERRUPT_A = 0x40000, // interrupts a driving controller once (FXGATE_INTERRUPT_A)
    ACTOR_INTERRUPT_B = 0x80000, // the same for FXGATE_INTERRUPT_B
    ACTOR_PASSES_ACTIONS = 0x100000,
    ACTOR_FOLLOWS_PARENT_ANIM = 0x200000,
    ACTOR_COPIES_PARENT = 0x400000,
    ACTOR_ADVANCED = 0x800000,
    ACTOR_CREATED = 0x10000000,
    ACTOR_POSED_NOT_DRAWN = 0x20000000,
    ACTOR_NO_PRIMITIVES = 0x40000000,
};

enum { ENTITY_POOL_SIZE = 14, ENTITY_TYPES = 13, MODEL_BLOCKS = 16, MODEL_BLOCK_BYTES = 36800 };

/// The 14 actor records. Game thread.
extern FieldActor g_EntityPool[ENTITY_POOL_SIZE];
/// First free record; the free list runs through next. Game thread.
extern FieldActor *g_EntityFreeListHead;
/// First actor of the live list. Game thread.
extern FieldActor *g_FieldActorListHead;
/// Live actors. Game thread.
extern uint16_t g_EntityFreePoolCount;
/// The player (type 0) or null. Game thread.
extern FieldActor *g_PlayerEntity;
/// The actor whose scripts or callbacks run now. Game thread.
extern FieldActor *g_CurrentEntity;
/// Serial number given to the next actor made; reset to 1 at scene start.
/// Game thread.
extern uint32_t g_EntitySerialCounter;

/// One model-data allocation: its block count and first block (null: free).
struct EntityAllocation {
    uint32_t blocks;
    uint8_t *block;
};
/// The model-data area's 16 entries. Game thread.
extern EntityAllocation g_EntityAllocationTable[MODEL_BLOCKS];

/// A type's callbacks: run once per frame, and on contact.
struct ActorTypeCallbacks {
    ActorCallback type_callback;
    ContactCallback contact_callback;
};
extern const ActorTypeCallbacks g_FieldActorTypeCallbacks[ENTITY_TYPES];

/// Empties every actor pool (start-up and soft reset).
void Entity_ResetAllPools(void);
/// Puts every actor slot of the scene back on the free list (scene start).
void Entity_InitFreePool(void);
/// A block of the model-data area for `size` bytes, or null.
uint8_t *Entity_AllocBlock(uint32_t size);
/// Frees a block of the model-data area; a pointer no entry holds is ignored.
void Entity_FreeAllocationBlock(const uint8_t *block);
/// Creates an actor from descriptor {type, sub} linked after `after` (at the
/// head when null); `full` builds the model's primitive buffers. The new
/// actor, or null when the descriptor is missing, the type is 13 or more,
/// no record is free or the model-data area has no room for its block.
FieldActor *Scene_LoadMap(const uint8_t *descriptor, FieldActor *after, int full);
/// Type callback of the player: scripts, action rules, motion.
void Entity_IntegratePositionFull(FieldActor *actor);
/// Type callback of the other types: scripts, then motion unless only the
/// player's scripts run.
void Entity_IntegratePositionConditional(FieldActor *actor);
/// The actor's model matrix (rotation, scale, whole-unit position), also
/// stored with the precision-geometry cache.
void Entity_BuildModelMatrix(FieldActor *actor);
/// One frame of every actor of the scene.
void Entity_FrameUpdate(void);
/// Collects the dead actors (and those whose parent is dead) at frame end.
void Entity_CollectGarbage(void);
/// Restarts every thread of the actor that has a restart entry.
void Entity_TickAnimSequences(FieldActor *actor);
/// First live actor of `type` and `sub` without the dead flag; type 0 is the
/// player. Null when none.
FieldActor *Entity_FindOther(int type, int sub);
/// True when the actor or its parent carries the dead flag: it is collected
/// at the end of the frame, with its threads.
bool Entity_IsDead(const FieldActor *actor);
/// The player's HP and maximum HP, for the automation's HP events: 0, or -1
/// when there is no player with a combat record.
int Entity_PlayerCombatHp(int *hp, int *max_hp);
/// Sets the player's HP (automation HP events); nothing without a player.
void Entity_SetPlayerCombatHp(int hp);

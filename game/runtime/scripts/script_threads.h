// Script threads, script blocks and actor events: the pool of 72 thread
// records that run the actors' field scripts, the table of script entry
// points built from the room's script block, the spawn list that creates a
// scene's first actors, and the queue of actor events that start event
// threads on other actors.
#pragma once

#include <cstddef>
#include <cstdint>

struct FieldActor;

/// One script thread.
struct ScriptNode {
    uint8_t *ip;         // 0   next instruction
    uint8_t *restart_ip; // 8   where a restart resumes; null: none
    uint16_t flags;      // 16  SCRIPT_NODE_*
    uint16_t id;         // 18
    uint32_t trigger;    // 20  event value, or the other actor's serial (contact)
    int32_t wait;        // 24  0 dormant, 1 runs this frame, n after n-1 frames
    uint32_t scratch_a;  // 28  event code, or scratch
    union {
        uint32_t value;
        FieldActor *actor;
        uint64_t raw;
    } scratch_b;       // 32  other actor's type (contact), or scratch
    int32_t scratch_c; // 40  other actor's subtype (contact), or scratch
    int32_t scratch_d; // 44
    ScriptNode *next;  // 48  next in the queue, or next free record
    ScriptNode *prev;  // 56  previous in the queue; null for the first
};
static_assert(sizeof(ScriptNode) == 64);
static_assert(offsetof(ScriptNode, scratch_b) == 32 && offsetof(ScriptNode, next) == 48);

/// ScriptNode flags.
enum : uint16_t {
    SCRIPT_NODE_CONTACT = 0x01,
    SCRIPT_NODE_EVENT = 0x04,
    SCRIPT_NODE_DEAD = 0x10,
    SCRIPT_NODE_BUSY = 0x20, // a multi-frame instruction is in progress
    SCRIPT_NODE_HELD = 0x40,
    SCRIPT_NODE_ALWAYS = 0x80, // runs while scripts are paused
};

enum { SCRIPT_NODES = 72, SCRIPT_EVENTS = 28 };

/// The script entry points of the room's script block (heap; the newest
/// one is owned here): the spawn list, then `count` script starts by type.
struct ScriptBlockTable {
    uint8_t *spawn_list;
    uint64_t count;
    uint8_t **Entries() { return reinterpret_cast<uint8_t **>(this + 1); }
};
static_assert(sizeof(ScriptBlockTable) == 16);

/// A request to start event threads on matching actors next frame.
struct ActorEvent {
    uint16_t type;
    uint8_t subtype;
    uint8_t code;
    uint32_t target; // 0: by type and subtype; else the serial id of one actor (low 8 bits)
    uint32_t value;
};
static_assert(sizeof(ActorEvent) == 12);

/// The thread records. Game thread.
extern ScriptNode g_ScriptNodes[SCRIPT_NODES];
/// First free record; the free list runs through next. Game thread.
extern ScriptNode *g_ScriptNodeFreeListHead;
/// The id given to the next thread; set to 1 at every scene start. Game thread.
extern uint16_t g_ScriptNodeSeqCounter;
/// Scratch words shared by all scripts (operand mode 3). Game thread.
extern uint32_t g_ScriptOperandTable[16];
/// Flag words shared by all scripts, cleared at scene start (operand mode 4).
extern uint32_t g_ScriptNodeActiveFlags[64];
/// The current script block table. Game thread.
extern ScriptBlockTable *g_SceneDataTable1;
/// The script block the current table was built from, and its size.
extern uint8_t *g_ScriptBlockBase;
extern uint32_t g_ScriptBlockBytes;
/// The queued actor events and their count. Game thread.
extern ActorEvent g_FieldSfxQueue[SCRIPT_EVENTS];
extern uint8_t g_FieldSfxQueueCount;

/// Empties the script-node pool (start-up and soft reset): no thread can be
/// allocated until the next scene start.
void Script_InitNodePool(void);
/// Chains the 72 records into the free list and clears the shared flag
/// words (scene start, after the sequence counter was set to 1).
void Script_InitNodeFreeList(void);
/// A thread starting at `entry`, linked right after `after` (no links when
/// null), or null when no record is free.
ScriptNode *Script_AllocNode(uint8_t *entry, ScriptNode *after);
/// Pushes a thread at the head of the actor's queue `queue`.
void Script_PushQueueHead(FieldActor *actor, int queue, ScriptNode *node);
/// Frees the dead threads, and every thread of a dead actor (one flagged
/// dead or whose parent is), at the end of the actor frame.
void Script_GarbageCollectNodes(void);
/// Builds the table of a script block of `size` bytes; the new table (now
/// current), or null with nothing changed when the block is null or
/// refused or the table cannot be allocated.
ScriptBlockTable *Script_RelocBlock(uint8_t *block, uint32_t size);
/// The script start of actor type `type` in the current table, or null.
uint8_t *Script_EntryOfType(int type);
/// Waits for drawing and creates the spawn list's actors in list order.
void Script_DrawSyncAndFlush(void);
/// Clears the actor event queue (start-up).
void Script_ClearSfxTable(void);
/// Appends an actor event; dropped when 28 are queued.
void Script_QueueFieldSfx(int code, int subtype, int type, uint32_t value, uint32_t target);
/// Starts the queued actor events and empties the queue (once per frame).
void Scene_UpdateEntityList(void);

// Script threads, the script block table, the spawn list and actor events.
#include "game/runtime/scripts/script_threads.h"

#include "game/runtime/actors/actors.h"
#include "game/runtime/scripts/script_interp.h"
#include "lumo/libgpu.h"

#include <cstdlib>
#include <cstring>
#include <vq/bytes_le.h>

// Keeps script threads in a fixed pool: records come off a free list, are linked into an actor's
// queues, and return to the list once they or their actor are dead. It also turns a raw script
// block into a checked table of entry pointers and creates a scene's first actors from the block's
// spawn list. Actor events wait in a small queue until Scene_UpdateEntityList starts threads for
// them on the matching actors. Script_InitNodeFreeList has to run before a thread can be
// allocated, since Script_InitNodePool leaves the free list empty.
ScriptNode g_ScriptNodes[SCRIPT_NODES];
ScriptNode *g_ScriptNodeFreeListHead;
uint16_t g_ScriptNodeSeqCounter;
uint32_t g_ScriptOperandTable[16];
uint32_t g_ScriptNodeActiveFlags[64];
ScriptBlockTable *g_SceneDataTable1;
uint8_t *g_ScriptBlockBase;
uint32_t g_ScriptBlockBytes;
ActorEvent g_FieldSfxQueue[SCRIPT_EVENTS];
uint8_t g_FieldSfxQueueCount;

namespace
{

// Starts an event thread on an actor with an event entry; a full pool loses
// the event for this actor.
void StartEventThread(FieldActor *actor, const ActorEvent &event)
{
    if (!actor->event_script) return;
    ScriptNode *node = Script_AllocNode(actor->event_script, nullptr);
    if (!node) return;
    node->flags |= SCRIPT_NODE_EVENT;
    node->trigger = event.value;
    node->scratch_a = event.code;
    // Pushing at the head means that, of several events for one actor in the same update, the last
    // one queued ends up first in queue 2.
    Script_PushQueueHead(actor, 2, node);
}

} // namespace

void Script_InitNodePool(void)
{
    std::memset(g_ScriptNodes, 0, sizeof g_ScriptNodes);
    g_ScriptNodeFreeListHead = nullptr;
    g_ScriptNodePool = nullptr;
    // Only the table is freed; for the script block itself just the pointer is dropped.
    std::free(g_SceneDataTable1);
    g_SceneDataTable1 = nullptr;
    g_ScriptBlockBase = nullptr;
    g_ScriptBlockBytes = 0;
    g_ScriptNodeSeqCounter = 0;
    g_ScriptCursorValue = nullptr;
    std::memset(g_ScriptOperandTable, 0, sizeof g_ScriptOperandTable);
}

void Script_InitNodeFreeList(void)
{
    g_ScriptNodePool = nullptr;
    // Only next is set here; Script_AllocNode writes prev for every record it hands out.
    for (int i = 0; i < SCRIPT_NODES; ++i)
        g_ScriptNodes[i].next = i + 1 < SCRIPT_NODES ? &g_ScriptNodes[i + 1] : nullptr;
    g_ScriptNodeFreeListHead = &g_ScriptNodes[0];
    std::memset(g_ScriptNodeActiveFlags, 0, sizeof g_ScriptNodeActiveFlags);
}

ScriptNode *Script_AllocNode(uint8_t *entry, ScriptNode *after)
{
    ScriptNode *node = g_ScriptNodeFreeListHead;
    if (!node) return nullptr;
    g_ScriptNodeFreeListHead = node->next;
    if (after) {
        node->prev = after;
        node->next = after->next;
        if (after->next) after->next->prev = node;
        after->next = node;
    } else {
        node->next = node->prev = nullptr;
    }
    // The scratch fields keep what the record's last thread left there, so the caller sets those
    // it needs, as StartEventThread does with scratch_a.
    node->ip = entry;
    node->restart_ip = nullptr;
    node->trigger = 0;
    node->wait = 1;
    node->flags = 0;
    node->id = g_ScriptNodeSeqCounter++;
    return node;
}

void Script_PushQueueHead(FieldActor *actor, int queue, ScriptNode *node)
{
    node->prev = nullptr;
    node->next = actor->queues[queue];
    if (node->next) node->next->prev = node;
    actor->queues[queue] = node;
}

void Script_GarbageCollectNodes(void)
{
    for (FieldActor *actor = g_FieldActorListHead; actor; actor = actor->next) {
        // An actor collected because its parent died loses its threads as
        // well; otherwise they would stay out of the free list until the
        // next scene.
        const bool actor_dead = Entity_IsDead(actor);
        // The head is taken by reference so that unlinking the first thread updates the actor's
        // own queue.
        for (ScriptNode *&head : actor->queues) {
            for (ScriptNode *node = head; node;) {
                // Read before the record is freed, because freeing reuses next as the free-list
                // link.
                ScriptNode *next = node->next;
                if (actor_dead || (node->flags & SCRIPT_NODE_DEAD)) {
                    if (node->prev)
                        node->prev->next = next;
                    else
                        head = next;
                    if (next) next->prev = node->prev;
                    node->prev = nullptr;
                    node->next = g_ScriptNodeFreeListHead;
                    g_ScriptNodeFreeListHead = node;
                }
                node = next;
            }
        }
    }
}

ScriptBlockTable *Script_RelocBlock(uint8_t *block, uint32_t size)
{
    if (!block || size < 8) return nullptr;
    const uint32_t spawn = vq::ReadU32(block), count = vq::ReadU32(block + 4);
    // Dividing the room behind the 8 header bytes avoids the overflow that 8 + 4 * count could
    // have: with size 20, at most (20 - 8) / 4 = 3 entries fit.
    if (spawn >= size || count > (size - 8) / 4) return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (vq::ReadU32(block + 8 + 4 * i) >= size) return nullptr;
    auto *table =
        static_cast<ScriptBlockTable *>(std::malloc(sizeof(ScriptBlockTable) + 8 * size_t(count)));
    if (!table) return nullptr;
    table->spawn_list = block + spawn;
    table->count = count;
    for (uint32_t i = 0; i < count; ++i)
        table->Entries()[i] = block + vq::ReadU32(block + 8 + 4 * i);
    // The old table goes only once the new one is complete, so a refused block leaves the current
    // one in use.
    std::free(g_SceneDataTable1);
    g_SceneDataTable1 = table;
    g_ScriptBlockBase = block;
    g_ScriptBlockBytes = size;
    return table;
}

uint8_t *Script_EntryOfType(int type)
{
    const ScriptBlockTable *table = g_SceneDataTable1;
    if (!table || type < 0 || uint64_t(type) >= table->count) return nullptr;
    return const_cast<ScriptBlockTable *>(table)->Entries()[type];
}

void Script_DrawSyncAndFlush(void)
{
    DrawSync(0);
    const ScriptBlockTable *table = g_SceneDataTable1;
    if (!table) return;
    // Entries that would run past the block are not read.
    const uint8_t *list = table->spawn_list;
    // The room is what follows the count byte. With a 20-byte block and the list at offset 15 it
    // is 20 - 15 - 1 = 4, so a count of 9 is cut to 2 entries of two bytes. Script_RelocBlock has
    // checked that the list starts inside the block, so the subtraction cannot go below zero.
    const size_t room = size_t(g_ScriptBlockBase + g_ScriptBlockBytes - list) - 1;
    const int count = list[0] <= room / 2 ? list[0] : int(room / 2);
    for (int i = 0; i < count; ++i)
        Scene_LoadMap(list + 1 + 2 * i, nullptr, 1);
}

void Script_ClearSfxTable(void)
{
    std::memset(g_FieldSfxQueue, 0, sizeof g_FieldSfxQueue);
    g_FieldSfxQueueCount = 0;
}

void Script_QueueFieldSfx(int code, int subtype, int type, uint32_t value, uint32_t target)
{
    if (g_FieldSfxQueueCount >= SCRIPT_EVENTS) return;
    ActorEvent &e = g_FieldSfxQueue[g_FieldSfxQueueCount++];
    e.type = uint16_t(type);
    e.subtype = uint8_t(subtype);
    e.code = uint8_t(code);
    e.target = target;
    e.value = value;
}

void Scene_UpdateEntityList(void)
{
    for (int i = 0; i < g_FieldSfxQueueCount; ++i) {
        const ActorEvent &e = g_FieldSfxQueue[i];
        if (e.target != 0) {
            for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
                // Only the first actor with this serial is tried; the event is spent even if that
                // actor has no event entry or no record is free.
                if (a->serial != (e.target & 0xFF)) continue;
                StartEventThread(a, e);
                break;
            }
            continue;
        }
        if (e.type > 255) continue;
        for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
            if (a->type == e.type && a->sub == e.subtype) StartEventThread(a, e);
    }
    // Starting a thread only links it and runs no script, so no event is added during the loop and
    // clearing the count loses none.
    g_FieldSfxQueueCount = 0;
}

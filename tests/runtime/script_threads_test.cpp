// Script threads: the script block table, the thread pool across scenes,
// actor events and the collection of dead threads.
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_threads.h"
#include "support/script_scene.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using rt::Imm;
using rt::Script;
using rt::Var;

// Copying the bytes allows any address and stores the value in the host's byte order.
void Put32(uint8_t *p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// A block is a spawn list offset, a count n, then n entry offsets. The count must fit in (size -
// 8) / 4, and each offset must be less than the size: in 16 bytes an entry at 12 passes and one at
// 16 doesn't. The 8-byte case shows that the spawn list may point inside the header.
TEST(ScriptBlock, RelocationAcceptsOnlyBlocksWhoseOffsetsFit)
{
    struct Case {
        const char *name;
        uint32_t size;
        uint32_t words[4];
        bool accepted;
    } cases[] = {
        {"8 bytes, n = 0, spawn list at 4", 8, {4, 0}, true},
        {"8 bytes, n = 0, spawn list at 8", 8, {8, 0}, false},
        {"16 bytes, n = 3: (16 - 8) / 4 is 2", 16, {12, 3, 8, 8}, false},
        {"16 bytes, n = 2", 16, {12, 2, 8, 12}, true},
        {"an entry offset at the size", 16, {12, 2, 8, 16}, false},
        {"shorter than the header", 7, {4, 0}, false},
    };
    // Static because the accepted table's pointers lead into this buffer, and the global keeps
    // that table after the test returns.
    alignas(8) static uint8_t block[64];
    alignas(8) static uint8_t first[8];
    // The smallest block that is accepted. It puts a real table in place before the cases run.
    Put32(first, 4);
    Put32(first + 4, 0);
    Script_InitNodePool();
    ScriptBlockTable *const kept = Script_RelocBlock(first, 8);
    ASSERT_NE(kept, nullptr);
    for (const Case &c : cases) {
        for (int i = 0; i < 4; ++i)
            Put32(block + 4 * i, c.words[i]);
        // Taken before the call, so a refused block can be shown to leave the global as it was.
        ScriptBlockTable *before = g_SceneDataTable1;
        ScriptBlockTable *table = Script_RelocBlock(block, c.size);
        EXPECT_EQ(table != nullptr, c.accepted) << c.name;
        if (table) {
            EXPECT_EQ(table->spawn_list, block + c.words[0]) << c.name;
            EXPECT_EQ(table->count, c.words[1]) << c.name;
            for (uint32_t i = 0; i < c.words[1]; ++i)
                EXPECT_EQ(table->Entries()[i], block + c.words[2 + i]) << c.name;
            EXPECT_EQ(g_SceneDataTable1, table) << c.name;
        } else {
            EXPECT_EQ(g_SceneDataTable1, before) << c.name << ": the previous table stays";
        }
    }
    EXPECT_EQ(Script_RelocBlock(nullptr, 8), nullptr);
}

// Setting up the pool alone gives no nodes; they become available once the free list is built. The
// loop builds it twice without freeing the first scene's nodes, as a change of scene would.
TEST(ScriptPool, NothingIsAllocatedBeforeTheFirstSceneAndIdsRestartAtOne)
{
    Script_InitNodePool();
    EXPECT_EQ(Script_AllocNode(nullptr, nullptr), nullptr) << "no free list before a scene";
    for (int scene = 0; scene < 2; ++scene) {
        // Ids are handed out from this counter, so setting it back to 1 is what gives both scenes
        // the ids 1 and 2.
        g_ScriptNodeSeqCounter = 1;
        Script_InitNodeFreeList();
        ScriptNode *first = Script_AllocNode(nullptr, nullptr);
        ScriptNode *second = Script_AllocNode(nullptr, first);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->id, 1) << "scene " << scene;
        EXPECT_EQ(second->id, 2) << "scene " << scene;
        EXPECT_EQ(first->next, second);
        EXPECT_EQ(second->prev, first);
        EXPECT_EQ(second->wait, 1);
    }
    // Starts at 2 for the nodes the second scene already holds. Reaching the full pool size shows
    // that the first scene's nodes were taken back by rebuilding the list.
    int allocated = 2;
    while (Script_AllocNode(nullptr, nullptr))
        ++allocated;
    EXPECT_EQ(allocated, SCRIPT_NODES) << "72 records, then null";
}

class ActorEvents : public rt::ScriptScene
{
};

// The event asks for sub 2 and type 3. Actor 0 fits and has an event entry, actor 1 fits but has
// none, actor 2 has the wrong sub and actor 3 the wrong type, so only actor 0 gets a thread.
TEST_F(ActorEvents, ReachOnlyMatchingActorsWithAnEventEntry)
{
    Script sleeper;
    sleeper.Op(2, {Imm(0)}); // wait 0
    Load({sleeper, sleeper, sleeper, sleeper, sleeper});
    struct Who {
        int type, sub;
        bool entry;
        bool started;
    } who[] = {{3, 2, true, true}, {3, 2, false, false}, {3, 1, true, false}, {4, 2, true, false}};
    FieldActor *actors[4];
    for (int i = 0; i < 4; ++i) {
        actors[i] = Spawn(who[i].type, who[i].sub);
        if (who[i].entry) actors[i]->event_script = block_ + starts_[3];
    }
    Script_QueueFieldSfx(9, 2, 3, 0x1234, 0);
    Scene_UpdateEntityList();
    // The update empties the queue, including when some actors didn't take the event.
    EXPECT_EQ(g_FieldSfxQueueCount, 0);
    for (int i = 0; i < 4; ++i) {
        ScriptNode *head = actors[i]->queues[2];
        // An event thread goes to the front of queue 2, so looking at the head is enough to find
        // it.
        const bool started = head && (head->flags & SCRIPT_NODE_EVENT);
        EXPECT_EQ(started, who[i].started) << i;
        if (!started) continue;
        EXPECT_EQ(head->scratch_a, 9u) << "the event code";
        EXPECT_EQ(head->trigger, 0x1234u) << "the event value";
        EXPECT_EQ(head->wait, 1);
        ASSERT_NE(head->next, nullptr) << "before the older main thread";
        EXPECT_EQ(head->next->prev, head);
        EXPECT_FALSE(head->next->flags & SCRIPT_NODE_EVENT);
    }

    // By serial: only the low 8 bits of the target are compared.
    Script_QueueFieldSfx(1, 0, 0, 0, 0x300 | actors[2]->serial);
    Scene_UpdateEntityList();
    // Actor 2 was passed over by type and sub above, so its event thread can only come from the
    // serial match.
    EXPECT_TRUE(actors[2]->queues[2]->flags & SCRIPT_NODE_EVENT);
    EXPECT_EQ(actors[2]->queues[2]->scratch_a, 1u);
}

// Nothing empties the queue here. Codes 0 to 27 fill its 28 places, and the last place still
// holding 27 shows that the extra event was dropped and replaced nothing.
TEST_F(ActorEvents, TheTwentyNinthIsDropped)
{
    for (int i = 0; i < SCRIPT_EVENTS + 1; ++i)
        Script_QueueFieldSfx(i, 0, 1, uint32_t(i), 0);
    EXPECT_EQ(g_FieldSfxQueueCount, SCRIPT_EVENTS);
    EXPECT_EQ(g_FieldSfxQueue[SCRIPT_EVENTS - 1].code, SCRIPT_EVENTS - 1);
}

class Collection : public rt::ScriptScene
{
};

// Op 32 ends the thread before the next op can set variable 3 to 1. The node returns to the free
// list, and the actor's queue becomes empty, by the time the collection has run.
TEST_F(Collection, ThreadFlaggedDeadFinishesItsTurnAndIsFreedTheSameFrame)
{
    Script s;
    s.Op(32);                   // end this thread
    s.Op(10, {Var(3), Imm(1)}); // not reached
    Load({s, s});
    FieldActor *actor = Spawn(1);
    // Counted after Spawn, when the actor's thread already has its node, so the expected gain of
    // one is that node alone.
    const int free_before = FreeNodes();
    RunQueue(actor);
    EXPECT_EQ(g_ScriptVariableBank[3], 0u);
    Script_GarbageCollectNodes();
    EXPECT_EQ(actor->queues[2], nullptr);
    EXPECT_EQ(FreeNodes(), free_before + 1);
}

} // namespace

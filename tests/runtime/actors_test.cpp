// Field actors: the pool, creation order, the model-data area and the
// collection of dead actors with their threads.
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "support/script_scene.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using rt::Imm;
using rt::Script;
using rt::Var;

// The smallest model: one group and no vertices or primitives (80 bytes),
// whose actor block is 144 bytes.
uint8_t *SmallModel()
{
    alignas(8) static uint8_t model[80];
    std::memset(model, 0, sizeof model);
    model[2] = 1;
    model[28 + 4] = 1;                      // the group is projected
    model[56 + 14] = model[56 + 15] = 0xFF; // its sphere has no attachment record
    return model;
}

class ActorPool : public rt::ScriptScene
{
};

TEST_F(ActorPool, TheFifteenthCreationIsRefusedAndChangesNothing)
{
    Load({Script{}, Script{}});
    for (int i = 0; i < ENTITY_POOL_SIZE; ++i)
        ASSERT_NE(Spawn(1), nullptr) << i;
    const FieldActor *head = g_FieldActorListHead;
    const uint32_t serial = g_EntitySerialCounter;
    EXPECT_EQ(Spawn(1), nullptr);
    EXPECT_EQ(g_FieldActorListHead, head);
    EXPECT_EQ(g_EntitySerialCounter, serial);
    EXPECT_EQ(g_EntityFreePoolCount, ENTITY_POOL_SIZE);
    const uint8_t big[2] = {13, 0};
    EXPECT_EQ(Scene_LoadMap(big, nullptr, 1), nullptr) << "type 13";
    EXPECT_EQ(Scene_LoadMap(nullptr, nullptr, 1), nullptr);
}

TEST_F(ActorPool, AnActorMadeBehindAnotherRunsAfterItInTheSameFrame)
{
    std::vector<Script> scripts(4);
    for (int type = 1; type <= 3; ++type) {
        // var 40 := var 40 x 10 + type, then wait 0.
        scripts[type].Op(9, {Imm(15), Var(40), Var(40), Imm(10)});
        scripts[type].Op(9, {Imm(0), Var(40), Var(40), Imm(uint32_t(type))});
        scripts[type].Op(2, {Imm(0)});
    }
    Load(scripts);
    FieldActor *first = Spawn(1);
    FieldActor *third = Spawn(3);
    FieldActor *second = Spawn(2, 0, third);
    EXPECT_EQ(g_FieldActorListHead, third);
    EXPECT_EQ(third->next, second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->previous, second);
    Entity_FrameUpdate();
    EXPECT_EQ(g_ScriptVariableBank[40], 321u) << "list order";
}

TEST_F(ActorPool, ModelBlocks)
{
    const uint8_t *area = g_GameState.work_areas.actor_models;
    uint8_t *a = Entity_AllocBlock(100);
    uint8_t *b = Entity_AllocBlock(100);
    uint8_t *c = Entity_AllocBlock(36800);
    EXPECT_EQ(a, area);
    EXPECT_EQ(b, area + 36800);
    EXPECT_EQ(c, area + 2 * 36800);
    Entity_FreeAllocationBlock(a);
    // 36801 bytes take two blocks, starting only where the next block is free
    // too: entry 0 is free but entry 1 is not; the scan then steps two entries
    // at a time past the taken ones (0, 2, 4), so the pair goes to 4 and 5.
    uint8_t *pair = Entity_AllocBlock(36801);
    EXPECT_EQ(pair, area + 4 * 36800);
    EXPECT_EQ(g_EntityAllocationTable[4].blocks, 2u);
    EXPECT_EQ(Entity_AllocBlock(36800), area) << "a single block fits in entry 0";
    EXPECT_EQ(Entity_AllocBlock(8 * 36800 + 1), nullptr) << "more than eight blocks";
    Entity_FreeAllocationBlock(area + 5); // no entry holds it: ignored
}

TEST_F(ActorPool, AFullModelAreaRefusesTheActorAsAFullPoolDoes)
{
    Load({Script{}, Script{}, Script{}});
    g_GameState.room_block_ptrs[2] = SmallModel();
    FieldActor *modelled = Spawn(2);
    ASSERT_NE(modelled, nullptr);
    EXPECT_TRUE(modelled->model_block);
    while (Entity_AllocBlock(1)) {
    }
    const FieldActor *head = g_FieldActorListHead;
    const FieldActor *free_head = g_EntityFreeListHead;
    const uint32_t serial = g_EntitySerialCounter;
    const int free_nodes = FreeNodes();
    EXPECT_EQ(Spawn(2), nullptr);
    EXPECT_EQ(g_FieldActorListHead, head);
    EXPECT_EQ(g_EntityFreeListHead, free_head);
    EXPECT_EQ(g_EntitySerialCounter, serial);
    EXPECT_EQ(g_EntityFreePoolCount, 1);
    EXPECT_EQ(FreeNodes(), free_nodes) << "no start thread was taken";
    EXPECT_NE(Spawn(1), nullptr) << "a type without a model needs no block";
}

TEST_F(ActorPool, ChildrenOfADeadParentGoWithTheirThreads)
{
    Script s;
    s.Op(2, {Imm(0)});
    Load({s, s, s, s});
    FieldActor *parent = Spawn(1);
    FieldActor *child = Spawn(2);
    FieldActor *grandchild = Spawn(3);
    FieldActor *bystander = Spawn(1);
    child->parent = parent;
    grandchild->parent = child;
    grandchild->flags |= ACTOR_FOLLOWS_PARENT_ANIM | ACTOR_COPIES_PARENT;
    // The child has a second thread.
    Script_AllocNode(block_ + starts_[2], child->queues[2]);
    ASSERT_EQ(FreeNodes(), SCRIPT_NODES - 5);
    parent->flags |= ACTOR_DEAD;
    Script_GarbageCollectNodes();
    Entity_CollectGarbage();
    EXPECT_EQ(g_EntityFreePoolCount, 2);
    EXPECT_EQ(g_FieldActorListHead, bystander);
    EXPECT_EQ(bystander->next, grandchild);
    EXPECT_EQ(grandchild->next, nullptr);
    EXPECT_EQ(FreeNodes(), SCRIPT_NODES - 2) << "the child's threads are free again";
    EXPECT_EQ(grandchild->parent, nullptr) << "no survivor points at a free record";
    EXPECT_FALSE(grandchild->flags & (ACTOR_FOLLOWS_PARENT_ANIM | ACTOR_COPIES_PARENT));
    EXPECT_EQ(child->queues[2], nullptr);
}

TEST_F(ActorPool, ThePlayersDeathClearsTheMovementLockBits)
{
    Load({Script{}});
    FieldActor *player = Spawn(0);
    ASSERT_EQ(g_PlayerEntity, player);
    g_FieldMoveLock = 0xFF;
    player->flags |= ACTOR_DEAD;
    Entity_CollectGarbage();
    EXPECT_EQ(g_PlayerEntity, nullptr);
    EXPECT_EQ(g_FieldMoveLock, 0xF2u);
    EXPECT_EQ(g_FieldActorListHead, nullptr);
}

TEST_F(ActorPool, CreationDefaults)
{
    Script sleeper;
    sleeper.Op(2, {Imm(0)});
    Load({sleeper, sleeper, sleeper});
    g_GameState.room_block_ptrs[2] = SmallModel();
    // 16-bit angles, bone 0 only, 8 frames: header plus six channels of 4 + 16 bytes.
    static uint8_t clip[12 + 6 * 20] = {2, 0, 8};
    g_GameState.room_block_ptrs[10 + 48 * 2 + 3] = clip; // the type's first action is 3
    FieldActor *player = Spawn(0);
    FieldActor *plain = Spawn(1, 6);
    FieldActor *modelled = Spawn(2);
    EXPECT_EQ(player->speed, 0x10000);
    EXPECT_NE(player->combat_record, nullptr);
    EXPECT_EQ(plain->speed, 0x50000);
    EXPECT_EQ(plain->combat_record, nullptr);
    EXPECT_EQ(plain->sub, 6);
    EXPECT_EQ(plain->flags, ACTOR_CREATED | 0xE0u) << "no model: not drawn, no contact, no floor";
    EXPECT_EQ(plain->serial, 2);
    EXPECT_EQ(plain->gravity.vy, 0x4000);
    EXPECT_EQ(plain->scale, 4096);
    EXPECT_EQ(plain->step_limit, 200);
    EXPECT_EQ(plain->shadow_intensity, 128);
    EXPECT_EQ(modelled->flags, ACTOR_CREATED);
    EXPECT_EQ(modelled->action, 3);
    EXPECT_EQ(modelled->last_frame, 7);
    EXPECT_EQ(modelled->animation, clip);
    EXPECT_EQ(modelled->render.model, SmallModel());
    EXPECT_EQ(modelled->model_block, g_GameState.work_areas.actor_models);
    Entity_FrameUpdate();
    EXPECT_FALSE(modelled->flags & ACTOR_CREATED) << "cleared at the end of the frame";
}

// The actor pass poses and draws every modelled actor but one whose draw
// mode says a room class draws it (the mirror's copy): only the drawn one
// takes the relight bit its flags 0x800 ask for after drawing.
TEST_F(ActorPool, TheActorPassLeavesAModelARoomClassDraws)
{
    Script sleeper;
    sleeper.Op(2, {Imm(0)});
    Load({sleeper, sleeper, sleeper});
    g_GameState.room_block_ptrs[2] = SmallModel();
    FieldActor *drawn = Spawn(2);
    FieldActor *left = Spawn(2);
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(left, nullptr);
    drawn->flags |= 0x800;
    left->flags |= 0x800;
    left->render.draw_mode = RENDER_DRAW_BY_ROOM_CLASS;
    Entity_FrameUpdate();
    EXPECT_NE(drawn->render.flags & RENDER_FLAG_RELIGHT, 0);
    EXPECT_EQ(left->render.flags & RENDER_FLAG_RELIGHT, 0);
}

} // namespace

// Enemy combat slots, typed combat-field access and the attack entries
// played step by step, on actors of the pool with hand-made animations.
#include "game/gameplay/battle/combat_fields.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/render/actor_shadow.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "host/game_areas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

constexpr int kEnemyType = 3;
// Frames count from 0, so the last one is 15. The window tests below depend on this number.
constexpr int kFrames = 16; // every action of the fixture runs 16 frames
// One whole frame in 16.16 fixed point; kF / 2 is half a frame.
constexpr int32_t kF = 0x10000;

// Gives each test an empty actor pool, free combat slots and a running battle. Nothing here
// advances time: a test sets an actor's previous and current frame by hand and calls the trigger
// again, which makes every step of an attack repeatable.
class CombatSlots : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The wind-up's end sound is placed through the renderer's view.
        ASSERT_EQ(Host_BindGameAreas(), 0);
        Reset();
        // Byte 2 of an animation is its frame count. The 20 actions of the enemy type share this
        // one block, so whichever action an attack starts runs equally long.
        animation_[2] = kFrames;
        for (int action = 0; action < 20; ++action)
            g_GameState.room_block_ptrs[10 + 48 * kEnemyType + action] = animation_;
        // Without this flag the trigger reports an attack as finished at once, and no attack could
        // be played.
        g_GameStateBlock |= STATE_BATTLE;
    }
    // The pointer table outlives the fixture while animation_ is a member of it, so the entries
    // must be cleared here or they would dangle after the test.
    void TearDown() override
    {
        for (int action = 0; action < 20; ++action)
            g_GameState.room_block_ptrs[10 + 48 * kEnemyType + action] = nullptr;
        g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
        Reset();
    }
    // Clears pool, slots and both counters together. Clearing the slots alone would leave actors
    // pointing at records that the next allocation hands to someone else.
    static void Reset()
    {
        std::memset(g_BattleEnemySlots, 0, sizeof g_BattleEnemySlots);
        std::memset(static_cast<void *>(g_EntityPool), 0, sizeof g_EntityPool);
        g_BattleLiveEnemyCount = 0;
        g_EntityInstanceCounter = 0;
        g_PlayerEntity = nullptr;
    }
    // Sets just the type, which selects the fixture's animations. The actor has no combat record
    // until Entity_AllocSlot gives it one.
    static FieldActor *Actor(int i)
    {
        FieldActor *a = &g_EntityPool[i];
        a->type = kEnemyType;
        return a;
    }
    // The actor's record pointer is untyped, since the player's actor carries a CombatRecord in
    // the same field. Use this for enemies, and only after an allocation, as the result is null
    // before it.
    static EnemyCombatRecord *Rec(FieldActor *a)
    {
        return static_cast<EnemyCombatRecord *>(a->combat_record);
    }
    // The animation frame moves from `prev` to `now` (16.16).
    static void Frames(FieldActor *a, int32_t prev, int32_t now)
    {
        a->previous_frame = prev;
        a->frame = now;
    }
    uint8_t animation_[8] = {};
};

TEST_F(CombatSlots, SevenSlotsThenTheEighthAllocationChangesNothing)
{
    for (int i = 0; i < ENEMY_SLOTS; ++i) {
        FieldActor *a = Actor(i);
        Entity_AllocSlot(a);
        ASSERT_EQ(a->combat_record, &g_BattleEnemySlots[i].record) << i;
        EXPECT_EQ(g_BattleEnemySlots[i].in_use, 1u) << i;
        // Slot i owns bit i, so slot 6 has 0x40. The instance number is separate: it starts at 1
        // and comes from a running counter, not from the slot.
        EXPECT_EQ(Rec(a)->slot_bit, 1u << i) << i;
        EXPECT_EQ(Rec(a)->instance, i + 1) << i;
        // An enemy that joins the fight starts with its first attack entry as the current one and
        // its action set to the idle action 2.
        EXPECT_EQ(Rec(a)->current, &Rec(a)->attacks[0]) << i;
        EXPECT_EQ(a->action, 2) << i;
    }
    EXPECT_EQ(g_BattleLiveEnemyCount, 7);
    FieldActor *eighth = Actor(7);
    // With the slots used up the call leaves the actor as it was: no record, action still 0, and
    // neither counter moves.
    Entity_AllocSlot(eighth);
    EXPECT_EQ(eighth->combat_record, nullptr);
    EXPECT_EQ(eighth->action, 0);
    EXPECT_EQ(g_BattleLiveEnemyCount, 7);
    EXPECT_EQ(g_EntityInstanceCounter, 7);
}

TEST_F(CombatSlots, AFreshRecordHoldsTheInitialValues)
{
    FieldActor *a = Actor(0);
    // Any action other than 2 would do; it shows that this kind of allocation does not force the
    // idle action.
    a->action = 9;
    a->flags = 0x2000; // takes a record without joining the fight
    Entity_AllocSlot(a);
    const EnemyCombatRecord *r = Rec(a);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(g_BattleLiveEnemyCount, 0);
    EXPECT_EQ(a->action, 9);
    EXPECT_EQ(r->current, nullptr);
    EXPECT_EQ(r->idle_action, 2);
    for (const EnemyAttackEntry &e : r->attacks) {
        // Both playback rates start at 1.0, so an entry whose rates are not set plays at normal
        // speed.
        EXPECT_EQ(e.start_rate, 0x10000u);
        EXPECT_EQ(e.follow_rate, 0x10000u);
    }
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(r->attack_extras[i][k], i < 2 ? -1 : 0) << i << "," << k;
    EXPECT_EQ(r->bonus_item_extra, -1);
    EXPECT_EQ(r->death_sound_on, 1);
    EXPECT_EQ(r->death_fade_on, 1);
    EXPECT_EQ(r->saved_anim_state, 1);
    EXPECT_EQ(r->saved_rate, 0x10000u);
    // Bits 20 and 22 are set. Read as the five-bit reach field at bits 19-23 this is 0x500000 >>
    // 19 = 10; the two-bit fields below it start at 0.
    EXPECT_EQ(r->resistances, 0x500000u);
    EXPECT_EQ(r->hp, 0);
}

TEST_F(CombatSlots, FreeingGivesTheSlotBackAndClearsThePointer)
{
    FieldActor *a = Actor(0), *b = Actor(1);
    Entity_AllocSlot(a);
    Entity_AllocSlot(b);
    Battle_SlotFree(a);
    EXPECT_EQ(a->combat_record, nullptr);
    EXPECT_EQ(g_BattleEnemySlots[0].in_use, 0u);
    EXPECT_EQ(g_BattleEnemySlots[1].in_use, 1u);
    FieldActor *c = Actor(2);
    Entity_AllocSlot(c);
    // The search takes the lowest free slot, so the gap at 0 is filled before slot 2 is touched.
    EXPECT_EQ(c->combat_record, &g_BattleEnemySlots[0].record);
}

TEST_F(CombatSlots, ABattleEndLeavesNoActorSharingARecordWithTheNext)
{
    FieldActor *a = Actor(0), *b = Actor(1);
    Entity_AllocSlot(a);
    Entity_AllocSlot(b);
    // The actors remain in the pool after a battle. If their pointers survived, actor 0 and the
    // first enemy of the next battle would both write to slot 0.
    Battle_ClearMotionTable();
    EXPECT_EQ(a->combat_record, nullptr);
    EXPECT_EQ(b->combat_record, nullptr);
    // The second battle.
    FieldActor *c = Actor(2), *d = Actor(3);
    Entity_AllocSlot(c);
    Entity_AllocSlot(d);
    for (int i = 0; i < ENTITY_POOL_SIZE; ++i)
        for (int k = i + 1; k < ENTITY_POOL_SIZE; ++k)
            if (g_EntityPool[i].combat_record) {
                // Comparing with actors that have no record does no harm: the left side is known
                // to be non-null, so a null on the right counts as different.
                EXPECT_NE(g_EntityPool[i].combat_record, g_EntityPool[k].combat_record)
                    << i << " and " << k;
            }
}

TEST_F(CombatSlots, EnemyFieldReads)
{
    struct Case {
        const char *name;
        bool record;
        int32_t hp;
        int type;
        // Two failures are told apart: a readable field without a record gives 0, and a number
        // that has no readable field gives -1000, with or without a record. Negative HP also reads
        // as 0.
        int32_t expected;
    };
    const Case cases[] = {
        {"hp -1 reads 0", true, -1, 44, 0},        {"hp 30", true, 30, 44, 30},
        {"no record, hp", false, 0, 44, 0},        {"no record, level", false, 0, 41, 0},
        {"no record, type 130", false, 0, 130, 0}, {"no record, type 99", false, 0, 99, -1000},
        {"type 99", true, 5, 99, -1000},           {"type 42 is write-only", true, 5, 42, -1000},
    };
    for (const Case &c : cases) {
        // Actor 0 is used again for each case, so the record of the case before must go, or the
        // cases without one would find it.
        Reset();
        FieldActor *a = Actor(0);
        if (c.record) {
            Entity_AllocSlot(a);
            Rec(a)->hp = c.hp;
        }
        EXPECT_EQ(Battle_GetEnemyContextField(a, c.type), c.expected) << c.name;
    }
    EXPECT_EQ(Battle_GetEnemyContextField(nullptr, 44), 0);
    EXPECT_EQ(Battle_GetEnemyContextField(nullptr, 99), -1000);
}

TEST_F(CombatSlots, EnemyFieldWritesCutToTheirFields)
{
    struct Case {
        const char *name;
        int type;
        int32_t value;
        // Each case brings its own reader, a plain function pointer made from a lambda without
        // captures, because the fields differ in width and several share one word.
        uint32_t (*read)(const EnemyCombatRecord &);
        // Values are cut to the width of the field, not clamped. Reach has five bits, so 33 & 0x1F
        // = 1; the instant-kill field has two, so 6 & 3 = 2; a drop item of 0x106 leaves 6. Field
        // 80 depends on the value: 1 and 3 set the distances 400 and 20, while 4 is stored as the
        // kind and leaves the distance alone.
        uint32_t expected;
    };
    const Case cases[] = {
        {"100 with 6: instant-kill field 2", 100, 6,
         [](const EnemyCombatRecord &r) { return r.resistances & 3; }, 2},
        {"108 with 1: frost field", 108, 1,
         [](const EnemyCombatRecord &r) { return (r.resistances >> 16) & 3; }, 1},
        {"110 with 33: reach 1", 110, 33,
         [](const EnemyCombatRecord &r) { return (r.resistances >> 19) & 0x1F; }, 1},
        {"109 with 3: bit 18", 109, 3,
         [](const EnemyCombatRecord &r) { return (r.resistances >> 18) & 1; }, 1},
        {"40 cut to 16 bits", 40, 0x12345,
         [](const EnemyCombatRecord &r) { return uint32_t(r.exp_reward); }, 0x2345},
        {"74 poisoned from bit 0", 74, 3, [](const EnemyCombatRecord &r) { return r.flags; }, 0x10},
        {"81 knockback from bit 0", 81, 1, [](const EnemyCombatRecord &r) { return r.flags; },
         0x100000},
        {"80 with 1: distance 400", 80, 1,
         [](const EnemyCombatRecord &r) { return uint32_t(r.knockback_distance); }, 400},
        {"80 with 3: distance 20", 80, 3,
         [](const EnemyCombatRecord &r) { return uint32_t(r.knockback_distance); }, 20},
        {"80 with 4: kind 4", 80, 4,
         [](const EnemyCombatRecord &r) { return uint32_t(r.knockback_kind); }, 4},
        {"80 with 4 keeps the distance", 80, 4,
         [](const EnemyCombatRecord &r) { return uint32_t(r.knockback_distance); }, 123},
        {"92 drop item", 92, 0x106,
         [](const EnemyCombatRecord &r) { return uint32_t(r.drop_item); }, 6},
        {"124 bonus extra", 124, -2,
         [](const EnemyCombatRecord &r) { return uint32_t(uint16_t(r.bonus_item_extra)); }, 0xFFFE},
        {"99 writes nothing", 99, 7, [](const EnemyCombatRecord &r) { return r.flags; }, 0},
    };
    for (const Case &c : cases) {
        Reset();
        FieldActor *a = Actor(0);
        a->flags = 0x2000;
        Entity_AllocSlot(a);
        // A fresh record starts with resistance bits set. Clearing them makes the field that is
        // read back come from the write alone.
        Rec(a)->resistances = 0;
        // Differs from 400 and 20, so an unchanged distance can be recognised.
        Rec(a)->knockback_distance = 123;
        Entity_WriteFieldByCmd(a, c.type, c.value);
        EXPECT_EQ(c.read(*Rec(a)), c.expected) << c.name;
    }
    Entity_WriteFieldByCmd(nullptr, 44, 1); // nothing to write to
    FieldActor *bare = Actor(5);
    Entity_WriteFieldByCmd(bare, 44, 1);
    // Writing to an actor without a record is dropped; it does not allocate one.
    EXPECT_EQ(bare->combat_record, nullptr);
}

TEST_F(CombatSlots, FinishedByAFinishingShotReadsOnce)
{
    struct Case {
        const char *name;
        uint32_t flags;
        // Field 130 is read twice because reading it has a side effect: a successful read gives 1
        // and clears bit 24 of the resistances, so the second gives 0.
        int first, second;
        // The mark is consumed only if flag bits 18 and 19 are both set. With one of them the read
        // gives 0 and leaves bit 24 for later.
        bool bit_kept;
    };
    const Case cases[] = {
        {"both kind bits", 0xC0000, 1, 0, false},
        {"bit 18 only", 0x40000, 0, 0, true},
        {"bit 19 only", 0x80000, 0, 0, true},
    };
    for (const Case &c : cases) {
        Reset();
        FieldActor *a = Actor(0);
        Entity_AllocSlot(a);
        Rec(a)->resistances |= 1u << 24;
        Rec(a)->flags = c.flags;
        EXPECT_EQ(Battle_GetEnemyContextField(a, 130), c.first) << c.name;
        EXPECT_EQ(Battle_GetEnemyContextField(a, 130), c.second) << c.name;
        EXPECT_EQ((Rec(a)->resistances >> 24) & 1, c.bit_kept ? 1u : 0u) << c.name;
    }
}

TEST_F(CombatSlots, PlayerFields)
{
    CombatRecord player{};
    FieldActor *p = &g_EntityPool[13];
    p->combat_record = &player;
    // The player's field calls take no actor; they reach the record through this global. The
    // record is a local variable, and Reset in TearDown drops the pointer to it.
    g_PlayerEntity = p;
    struct Case {
        const char *name;
        int type;
        int32_t value;
        // Shows width and direction at once. 0x10005 comes back as 5 from a 16-bit field, 0xFFFF
        // as -1 from a signed one. A write-only field reads -1000, and the read-only maximum keeps
        // the 0 it was created with.
        int32_t read_back;
    };
    const Case cases[] = {
        {"HP cut to 16 bits", 4, 0x10005, 5},      {"level signed", 1, 0xFFFF, -1},
        {"energy 32 bits", 3, 0x123456, 0x123456}, {"gauge", 6, 9000, 9000},
        {"shown HP is write-only", 5, 7, -1000},   {"energy max is read-only", 13, 7, 0},
        {"type 23 reads nothing", 23, 7, -1000},
    };
    for (const Case &c : cases) {
        Battle_SetContextField(c.type, c.value);
        EXPECT_EQ(Battle_GetContextField(c.type), c.read_back) << c.name;
    }
    EXPECT_EQ(player.shown_hp, 7);
    // Fields 20, 21 and 22 are unpacked from this one status word, and field 21 can give more than
    // 0 or 1: here it reads 2.
    player.status = 0x200 | 0x80 | (1u << 29);
    EXPECT_EQ(Battle_GetContextField(20), 1);
    EXPECT_EQ(Battle_GetContextField(21), 2);
    EXPECT_EQ(Battle_GetContextField(22), 1);
    Battle_SetContextField(30, -3);
    Battle_SetContextField(31, 30);
    Battle_SetContextField(34, 0x1FF);
    // The value is stored low byte first: -3 is 0xFFFD in 16 bits, so byte 0 holds 0xFD and byte 1
    // holds 0xFF.
    EXPECT_EQ(player.popups[0], 0xFD);
    EXPECT_EQ(player.popups[1], 0xFF);
    EXPECT_EQ(player.popups[6], 30);
    EXPECT_EQ(player.popups[14], 0xFF);
    // Field 255 writes a room global instead of the record, cut to 16 signed bits: 0x1FFFE becomes
    // 0xFFFE, which is -2. Reset does not cover it, so the test restores it itself.
    const int32_t floor = g_RoomFloorY;
    Battle_SetContextField(255, 0x1FFFE);
    EXPECT_EQ(g_RoomFloorY, -2);
    g_RoomFloorY = floor;
}

TEST_F(CombatSlots, AttackEntryCommands)
{
    FieldActor *a = Actor(0);
    Entity_AllocSlot(a);
    EnemyCombatRecord *r = Rec(a);
    // A marker behind the extension rows; it must survive the writes to entries 3-5 further down.
    r->max_hp = 30;
    // A leftover state that setting up the entry has to reset to 0, or the new attack would start
    // in the middle.
    r->attacks[1].state = 4;
    // The last two arguments each carry two values, the low half first. 5 << 32 | 4 fills
    // extension values 2 and 3 with 4 and 5; 12 << 32 | 3 gives hit mode 3 and hit frame 12.
    Script_SetObjAnimEntry12(a, 1, 16, 6, 7, 100, -2, 3, uint64_t(5) << 32 | 4,
                             uint64_t(12) << 32 | 3);
    const EnemyAttackEntry &e = r->attacks[1];
    EXPECT_EQ(e.state, 0);
    EXPECT_EQ(e.effect, 16);
    EXPECT_EQ(e.start_action, 6);
    EXPECT_EQ(e.follow_action, 7);
    EXPECT_EQ(e.power, 100);
    EXPECT_EQ(e.hit_mode, 3);
    EXPECT_EQ(e.hit_frame, 12);
    const int8_t extras[4] = {-2, 3, 4, 5};
    EXPECT_EQ(std::memcmp(r->attack_extras[1], extras, 4), 0);
    // Entries 3-5 have no extension values: the fields after the block stay.
    for (int n = 3; n <= 6; ++n)
        Script_SetObjAnimEntry12(a, n, 1, 8, 9, 50, 0x11, 0x22, 0x3333, 0x4444);
    EXPECT_EQ(r->max_hp, 30);
    EXPECT_EQ(r->defense, 0);
    EXPECT_EQ(r->attacks[5].power, 50);
    Script_SetObjAnimEntry5(a, 2, 9, 10, 11, 77);
    EXPECT_EQ(r->attacks[2].start_action, 10);
    EXPECT_EQ(r->attacks[2].power, 77);
    Battle_SetEntryCoords(a, 2, 0x8000, 0x20000);
    // Despite the name of the call, the two values are the playback rates of the start and follow
    // actions, here 0.5 and 2.0.
    EXPECT_EQ(r->attacks[2].start_rate, 0x8000u);
    EXPECT_EQ(r->attacks[2].follow_rate, 0x20000u);
    Battle_SetEntryCoords(a, 6, 1, 1);                // ignored
    Script_SetObjAnimEntry5(Actor(5), 0, 1, 2, 3, 4); // no record: ignored
}

TEST_F(CombatSlots, AnAttackPlaysThroughWindUpAndFollowThrough)
{
    FieldActor *a = Actor(0);
    Entity_AllocSlot(a);
    EnemyCombatRecord *r = Rec(a);
    Script_SetObjAnimEntry5(a, 0, 1, 6, 7, 40);
    // The rates differ from each other and from 1.0, so frame_step shows which part of the attack
    // is playing: 0.5 for the wind-up, 1.5 for the follow-through.
    Battle_SetEntryCoords(a, 0, 0x8000, 0x18000);

    // Started from a hit reaction nothing happens.
    a->action = 1;
    EXPECT_EQ(Entity_TriggerAnimEvent(a, 0), 0);
    EXPECT_EQ(a->action, 1);
    EXPECT_EQ(r->attacks[0].state, 0);

    a->action = 2;
    // The first call just starts the attack and returns 0. The caller repeats the same call once a
    // frame until it returns 1.
    EXPECT_EQ(Entity_TriggerAnimEvent(a, 0), 0);
    EXPECT_EQ(a->action, 6);
    EXPECT_EQ(a->frame_step, 0x8000);
    EXPECT_EQ(r->current, &r->attacks[0]);

    Frames(a, 5 * kF, 6 * kF);
    EXPECT_EQ(Entity_TriggerAnimEvent(a, 0), 0) << "winding up";
    EXPECT_EQ(a->action, 6);
    Frames(a, 15 * kF, kF / 2); // the wind-up wraps: it ended
    EXPECT_EQ(Entity_TriggerAnimEvent(a, 0), 0);
    EXPECT_EQ(a->action, 7);
    EXPECT_EQ(a->frame_step, 0x18000);
    // State 1 marks the follow-through. The trigger keeps its place in the entry, so calls for one
    // attack must use the same entry number.
    EXPECT_EQ(r->attacks[0].state, 1);

    Frames(a, 3 * kF, 4 * kF);
    EXPECT_EQ(Entity_TriggerAnimEvent(a, 0), 0) << "following through";
    // The end is recognised without a wrap as well: the frame may run past 15 to 16.25 before the
    // animation code brings it back.
    Frames(a, 15 * kF, 16 * kF + kF / 4);
    EXPECT_EQ(Entity_TriggerAnimEvent(a, 0), 1) << "finished";
    EXPECT_EQ(a->action, 2);
    // Closing the attack restores speed 1.0 and the idle action and clears the current entry, so
    // the actor can start another one.
    EXPECT_EQ(a->frame_step, 0x10000);
    EXPECT_EQ(r->attacks[0].state, 0);
    EXPECT_EQ(r->current, nullptr);
}

TEST_F(CombatSlots, TriggerEdges)
{
    EXPECT_EQ(Entity_TriggerAnimEvent(nullptr, 0), 0);
    FieldActor *bare = Actor(5);
    // The result 1 means there is nothing to wait for, which also covers a missing record and no
    // running battle. A null actor and an entry number past 5 give 0 instead.
    EXPECT_EQ(Entity_TriggerAnimEvent(bare, 0), 1) << "no record";
    FieldActor *a = Actor(0);
    Entity_AllocSlot(a);
    EXPECT_EQ(Entity_TriggerAnimEvent(a, 6), 0) << "entry 6";
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
    EXPECT_EQ(Entity_TriggerAnimEvent(a, 0), 1) << "no battle";
}

TEST_F(CombatSlots, WindUpEndsWhenTheWindowPassesTheLastFrame)
{
    struct Case {
        const char *name;
        // The step from prev to now is the window tested. It ends the wind-up when it wraps or
        // gets past frame 15 as a whole: 15.0 to 16.0 does, 14.5 to 15.5 does not, since frame 15
        // is still showing.
        int32_t prev, now;
        bool ended;
    };
    const Case cases[] = {
        {"14.5 to 1.2 wraps past 15", 14 * kF + kF / 2, kF + kF / 5, true},
        {"15.0 to 16.0 reaches past 15", 15 * kF, 16 * kF, true},
        {"13.0 to 14.5", 13 * kF, 14 * kF + kF / 2, false},
        {"14.5 to 15.5 stays on 15", 14 * kF + kF / 2, 15 * kF + kF / 2, false},
    };
    for (const Case &c : cases) {
        Reset();
        FieldActor *a = Actor(0);
        Entity_AllocSlot(a);
        Script_SetObjAnimEntry5(a, 0, 1, 6, 7, 40);
        // This call starts the wind-up; the second one, after the frames are set, judges the
        // window.
        Entity_TriggerAnimEvent(a, 0);
        ASSERT_EQ(a->action, 6) << c.name;
        Frames(a, c.prev, c.now);
        Entity_TriggerAnimEvent(a, 0);
        EXPECT_EQ(a->action, c.ended ? 7 : 6) << c.name;
    }
}

TEST_F(CombatSlots, HitFrameAndHitInterruptFollowThrough)
{
    FieldActor *a = Actor(0);
    Entity_AllocSlot(a);
    EnemyCombatRecord *r = Rec(a);
    // The last argument holds hit mode 1 in its low half and hit frame 10 in its high half.
    Script_SetObjAnimEntry12(a, 1, 1, 8, 9, 40, 0, 0, 0, uint64_t(10) << 32 | 1);
    Entity_TriggerAnimEvent(a, 1);
    Frames(a, 15 * kF, 0);
    Entity_TriggerAnimEvent(a, 1);
    ASSERT_EQ(a->action, 9);
    // The window from 10 to 11 passes the hit frame, which moves the entry from state 1 to state 3
    // without ending the attack.
    Frames(a, 10 * kF, 11 * kF);
    EXPECT_EQ(Entity_TriggerAnimEvent(a, 1), 0);
    EXPECT_EQ(r->attacks[1].state, 3) << "hit frame 10 passed";
    // A shot lands during an attack of a standalone enemy still winding.
    r->attacks[1].state = 1;
    // Flag 0x2000 together with state 1 cuts the follow-through short. Frame 12 is well before the
    // end at 15, so the result 1 can come only from this interruption.
    r->flags |= 0x2000;
    Frames(a, 11 * kF, 12 * kF);
    EXPECT_EQ(Entity_TriggerAnimEvent(a, 1), 1) << "closed at once";
    EXPECT_EQ(a->action, 2);
}

} // namespace

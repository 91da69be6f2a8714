// Actor contact: which pairs touch, who is put back, touch threads once per
// live contact, the sphere step and the hit registration of enemy attacks.
#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/contact.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/script_threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Checks the pass that compares actors in pairs. A test builds actors with made-up models, links
// them into the global list, runs Scene_UpdateEntityPositions and reads the outcome from
// positions, flags, queued touch threads and recorded callbacks. The rollback and hit registration
// tests call their functions directly instead. The list head, the player pointer, the battle state
// and the script node pool are shared globals, which is why the fixture resets them. Actors have
// to be made before they are linked, because making one clears its link.
constexpr int32_t U = 65536;

// An actor with a model of `attachments` sphere records, standing at whole
// units (x, z) with a contact cylinder of `radius` and a body sphere of
// 100 around its centre at height 50.
struct TestActor {
    // The actor points at the model, records and script beside it in this same object, so a
    // TestActor must not be copied or moved once Make has run.
    FieldActor actor{};
    uint8_t model[MODEL_HEADER_BYTES] = {};
    uint8_t records[4 * MODEL_ATTACHMENT_BYTES] = {};
    uint8_t script[8] = {};

    // Everything in the actor is cleared, including flags, parent, queues and link. Sphere records
    // and their count in the model are left alone. The serial follows from the type, so type 3
    // gets 31, and two actors of one type share a serial unless the test sets its own.
    void Make(uint8_t type, int x, int z, int16_t radius)
    {
        actor = FieldActor{};
        actor.type = type;
        actor.scale = 4096;
        actor.serial = uint16_t(type * 10 + 1);
        actor.model = model;
        actor.render.model = model;
        actor.render.attachments = records;
        actor.contact_script = script;
        Place(x, z);
        // Copied after Place, so a new actor starts out standing still; only a later MoveTo gives
        // it a move.
        actor.previous_position = actor.position;
        actor.render.radius = radius;
        actor.render.clip_value = 100;
    }
    // Moves to (x, z) this frame; the render points follow.
    void Place(int x, int z)
    {
        // The position is 16.16 while the render points are whole units. The contact pass uses
        // both, the position for rollback and the points for distances, so they have to change
        // together.
        actor.position = {x * U, 0, z * U, 0};
        actor.render.top_point[0] = int16_t(x);
        actor.render.top_point[2] = int16_t(z);
        actor.render.clip_point[0] = int16_t(x);
        actor.render.clip_point[1] = 50;
        actor.render.clip_point[2] = int16_t(z);
    }
    void MoveTo(int x, int z)
    {
        // The old position is saved before Place overwrites it, since rollback and the test for
        // walking towards the other actor depend on the pair.
        actor.previous_position = actor.position;
        Place(x, z);
    }
    // The coordinates are absolute, not relative to the actor, and MoveTo leaves them where they
    // are. The count becomes i + 1, so spheres are added in rising order; writing index 0 after
    // index 1 would hide the second.
    void Sphere(int i, int16_t x, int16_t y, int16_t z, int16_t group, int16_t radius)
    {
        const int16_t v[6] = {x, y, z, group, radius, 0};
        std::memcpy(records + MODEL_ATTACHMENT_BYTES * i, v, sizeof v);
        model[MODEL_ATTACHMENTS] = uint8_t(i + 1);
    }
    int TouchThreads(uint16_t serial) const
    {
        int n = 0;
        // Counts nodes with 0x1 set and 0x10 clear. An ended thread can stay linked in the queue,
        // and leaving it out is what lets a test see that only one live thread exists for a
        // contact.
        for (const ScriptNode *t = actor.queues[1]; t; t = t->next)
            n += (t->flags & 0x11) == 0x1 && t->trigger == serial;
        return n;
    }
};

struct CallbackCall {
    FieldActor *self;
    int group;
    FieldActor *other;
    int other_group;
};
// The callback is a plain function with no context argument, so its calls are collected in a
// global that SetUp empties.
std::vector<CallbackCall> g_calls;
void RecordCall(FieldActor *self, int group, FieldActor *other, int other_group)
{
    g_calls.push_back({self, group, other, other_group});
}

class Contact : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_head_ = g_FieldActorListHead;
        saved_player_ = g_PlayerEntity;
        saved_state_ = g_GameStateBlock;
        g_GameStateBlock = 0;
        g_ScriptNodeSeqCounter = 1;
        // Starting from a fresh free list keeps threads queued on an earlier test's actors from
        // using up nodes.
        Script_InitNodeFreeList();
        g_calls.clear();
    }
    // The actors are locals of the test, so the list head and player pointer would be left
    // dangling without this.
    void TearDown() override
    {
        g_FieldActorListHead = saved_head_;
        g_PlayerEntity = saved_player_;
        g_GameStateBlock = saved_state_;
    }
    // Links the actors in order; a type-0 actor becomes the player.
    void Live(std::initializer_list<TestActor *> actors)
    {
        FieldActor *previous = nullptr;
        g_PlayerEntity = nullptr;
        g_FieldActorListHead = nullptr;
        for (TestActor *t : actors) {
            // Clearing the link lets an actor be linked again without dragging in its old
            // neighbours. Without a type-0 actor in the list the player pointer stays null.
            t->actor.next = nullptr;
            if (previous)
                previous->next = &t->actor;
            else
                g_FieldActorListHead = &t->actor;
            previous = &t->actor;
            if (t->actor.type == 0) g_PlayerEntity = &t->actor;
        }
    }
    FieldActor *saved_head_ = nullptr, *saved_player_ = nullptr;
    uint32_t saved_state_ = 0;
};

TEST_F(Contact, PairsThatNeverTouch)
{
    // Every pair overlaps fully; only the pair rule keeps it apart.
    struct Case {
        const char *name;
        uint8_t type_a, type_b;
        // Flag 0x20 shuts an actor out of contact altogether, and 0x20000 limits it to pairs with
        // the player. Either flag works from both sides of a pair, and so does the parent link.
        uint32_t flags_a, flags_b;
        bool b_child_of_a, a_child_of_b;
        bool touches;
    } cases[] = {
        {"plain pair", 1, 2, 0, 0, false, false, true},
        {"child of the first", 1, 2, 0, 0, true, false, false},
        {"parent of the first", 1, 2, 0, 0, false, true, false},
        {"player-only first, other not the player", 1, 2, 0x20000, 0, false, false, false},
        {"player-only second, other not the player", 1, 2, 0, 0x20000, false, false, false},
        {"player-only second, first is the player", 0, 2, 0, 0x20000, false, false, true},
        {"player-only first, second is the player", 1, 0, 0x20000, 0, false, false, true},
        {"first has no contact", 1, 2, 0x20, 0, false, false, false},
        {"second has no contact", 1, 2, 0, 0x20, false, false, false},
    };
    for (const Case &c : cases) {
        Script_InitNodeFreeList();
        TestActor a, b;
        a.Make(c.type_a, 0, 0, 24);
        b.Make(c.type_b, 0, 0, 24);
        // Fixed serials let the checks below look for 1 and 2 whatever the types of the case.
        a.actor.serial = 1;
        b.actor.serial = 2;
        a.actor.flags = c.flags_a;
        b.actor.flags = c.flags_b;
        if (c.b_child_of_a) b.actor.parent = &a.actor;
        if (c.a_child_of_b) a.actor.parent = &b.actor;
        Live({&a, &b});
        Scene_UpdateEntityPositions();
        EXPECT_EQ(a.TouchThreads(2), c.touches ? 1 : 0) << c.name;
        EXPECT_EQ(b.TouchThreads(1), c.touches ? 1 : 0) << c.name;
    }
}

TEST_F(Contact, OnlyTheMoverIsPutBack)
{
    // Radii 24 + 24: the cylinders reach 48 apart.
    struct Case {
        const char *name;
        // All cases end 40 apart, inside the reach of 48, so the direction of each move decides.
        // Going from 60 to 40 closes in and is undone; going from 30 to 40 still overlaps but
        // opens the gap and is kept.
        int a_from, a_to, b_from, b_to; // x; both on z = 0
        bool a_back, b_back;
    } cases[] = {
        {"second walks into the still first", 0, 0, 60, 40, false, true},
        {"first walks into the still second", -20, 0, 40, 40, true, false},
        {"both walk in", -10, 0, 50, 40, true, true},
        {"second walks away but still overlaps", 0, 0, 30, 40, false, false},
    };
    for (const Case &c : cases) {
        TestActor a, b;
        a.Make(1, c.a_from, 0, 24);
        b.Make(2, c.b_from, 0, 24);
        a.MoveTo(c.a_to, 0);
        b.MoveTo(c.b_to, 0);
        Live({&a, &b});
        Scene_UpdateEntityPositions();
        EXPECT_EQ(a.actor.position.vx, (c.a_back ? c.a_from : c.a_to) * U) << c.name;
        EXPECT_EQ(b.actor.position.vx, (c.b_back ? c.b_from : c.b_to) * U) << c.name;
        // In these cases the blocked flag goes with the rollback: an actor that keeps its place
        // does not get it.
        EXPECT_EQ((a.actor.flags & ACTOR_BLOCKED) != 0, c.a_back) << c.name;
        EXPECT_EQ((b.actor.flags & ACTOR_BLOCKED) != 0, c.b_back) << c.name;
    }
}

TEST_F(Contact, YawsReturnExceptThePlayers)
{
    TestActor player, enemy, keeper;
    player.Make(0, 0, 0, 24);
    enemy.Make(3, 40, 0, 24);
    keeper.Make(4, -40, 0, 24);
    for (TestActor *t : {&player, &enemy, &keeper}) {
        t->actor.previous_rotation.vy = 100;
        t->actor.rotation.vy = 300;
    }
    // Flag 0x1000000 exempts an actor from turning back, so the keeper stays at 300 while the
    // enemy returns to 100. Both are still marked as touching the player.
    keeper.actor.flags = 0x1000000;
    Live({&player, &enemy, &keeper});
    Scene_UpdateEntityPositions();
    EXPECT_EQ(player.actor.rotation.vy, 300);
    EXPECT_EQ(enemy.actor.rotation.vy, 100);
    EXPECT_EQ(keeper.actor.rotation.vy, 300);
    EXPECT_EQ(player.actor.flags & ACTOR_TOUCHING_PLAYER, 0u);
    EXPECT_NE(enemy.actor.flags & ACTOR_TOUCHING_PLAYER, 0u);
    EXPECT_NE(keeper.actor.flags & ACTOR_TOUCHING_PLAYER, 0u);

    // Two non-players both turn back.
    TestActor c, d;
    c.Make(1, 0, 0, 24);
    d.Make(2, 40, 0, 24);
    // The current yaw is left at 0, so reading 7 afterwards proves it was restored.
    c.actor.previous_rotation.vy = d.actor.previous_rotation.vy = 7;
    Live({&c, &d});
    Scene_UpdateEntityPositions();
    EXPECT_EQ(c.actor.rotation.vy, 7);
    EXPECT_EQ(d.actor.rotation.vy, 7);
}

TEST_F(Contact, MarginBeyondTheCylindersOutsideBattleOnly)
{
    // Radii 20 + 20: e = 1600; the margin reaches d = 11600 (x = 107.7).
    struct Case {
        const char *name;
        // Distances are compared squared. The cylinders overlap up to 40 * 40 = 1600, and outside
        // battle the margin adds 10000. At 107 the square is 11449 and still touches; at 108 it is
        // 11664 and does not. The body spheres reach 200, so they rule out none of these cases.
        int x;
        uint32_t state;
        bool touches, moved_back;
    } cases[] = {
        {"overlapping", 30, 0, true, true},
        {"50 apart (2500)", 50, 0, true, false},
        {"107 apart (11449)", 107, 0, true, false},
        {"108 apart (11664)", 108, 0, false, false},
        {"50 apart in battle", 50, STATE_BATTLE, false, false},
    };
    for (const Case &c : cases) {
        Script_InitNodeFreeList();
        TestActor a, b;
        a.Make(1, 0, 0, 20);
        // Starting from 140 makes each case an approach, so a rollback shows as 140 and a mere
        // touch in the margin as the case's own x.
        b.Make(2, 140, 0, 20);
        a.actor.serial = 1;
        b.actor.serial = 2;
        b.MoveTo(c.x, 0);
        g_GameStateBlock = c.state;
        Live({&a, &b});
        Scene_UpdateEntityPositions();
        EXPECT_EQ(a.TouchThreads(2), c.touches ? 1 : 0) << c.name;
        EXPECT_EQ(b.TouchThreads(1), c.touches ? 1 : 0) << c.name;
        EXPECT_EQ(b.actor.position.vx, (c.moved_back ? 140 : c.x) * U) << c.name;
    }
}

TEST_F(Contact, BodiesApartOrWithoutModels)
{
    // Body spheres of 100 + 100: centres up to 200 apart touch.
    struct Case {
        const char *name;
        // At 150 the bodies overlap, but with models on both sides the cylinders and margin
        // decide, and 22500 is more than 11600. Without a model the body spheres settle it alone,
        // touching at exactly 200.
        int x;
        bool a_has_model;
        bool touches;
    } cases[] = {
        {"no model, bodies 200 apart", 200, false, true},
        {"no model, bodies 201 apart", 201, false, false},
        {"models, 150 apart, beyond the cylinders' margin", 150, true, false},
    };
    for (const Case &c : cases) {
        Script_InitNodeFreeList();
        TestActor a, b;
        a.Make(1, 0, 0, 20);
        b.Make(2, c.x, 0, 20);
        a.actor.serial = 1;
        b.actor.serial = 2;
        // Only actor.model is cleared while render.model stays set, and one actor without a model
        // is enough to change the rule for the pair.
        if (!c.a_has_model) a.actor.model = nullptr;
        Live({&a, &b});
        Scene_UpdateEntityPositions();
        EXPECT_EQ(a.TouchThreads(2), c.touches ? 1 : 0) << c.name;
    }
}

TEST_F(Contact, TwoNonPlayersOnlyGetBlocked)
{
    // In battle, cylinders apart beyond the margin: the sphere step. The
    // spheres overlap, but neither is the player.
    TestActor a, b;
    a.Make(1, 0, 0, 20);
    b.Make(2, 150, 0, 20);
    a.Sphere(0, 0, 50, 0, 3, 200);
    b.Sphere(0, 150, 50, 0, 4, 200);
    a.actor.contact_callback = b.actor.contact_callback = RecordCall;
    g_GameStateBlock = STATE_BATTLE;
    Live({&a, &b});
    Scene_UpdateEntityPositions();
    // Here the flag is set without a rollback: both positions stay, and no callback runs because
    // neither actor is the player.
    EXPECT_NE(a.actor.flags & ACTOR_BLOCKED, 0u);
    EXPECT_NE(b.actor.flags & ACTOR_BLOCKED, 0u);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(a.actor.position.vx, 0);
    EXPECT_EQ(b.actor.position.vx, 150 * U);

    // The next pass clears both flags first.
    b.MoveTo(400, 0);
    // The sphere records did not follow the move and still overlap. What ends the pair is the body
    // test, with centres 400 apart against a reach of 200.
    Scene_UpdateEntityPositions();
    EXPECT_EQ(a.actor.flags & ACTOR_BLOCKED, 0u);
    EXPECT_EQ(b.actor.flags & ACTOR_BLOCKED, 0u);
}

TEST_F(Contact, SpheresCallBothCallbacksWithGroups)
{
    // Player against an enemy in battle; spheres (10 + 10)² = 400 reach.
    TestActor player, enemy;
    player.Make(0, 0, 0, 20);
    enemy.Make(5, 150, 0, 20);
    player.Sphere(0, 0, 0, 0, 7, 10);
    player.Sphere(1, 100, 0, 0, 8, 10);
    enemy.Sphere(0, 120, 0, 0, 2, 10); // 20 from the player's second: touches
    enemy.Sphere(1, 121, 0, 0, 3, 10); // 21 from it: apart
    player.actor.contact_callback = enemy.actor.contact_callback = RecordCall;
    g_GameStateBlock = STATE_BATTLE;
    Live({&player, &enemy});
    Scene_UpdateEntityPositions();
    // One touching pair of spheres gives two calls, the player's first and then the enemy's with
    // the arguments swapped. At 20 apart the square is 400, which still counts; at 21 it is 441.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].self, &player.actor);
    EXPECT_EQ(g_calls[0].group, 8);
    EXPECT_EQ(g_calls[0].other, &enemy.actor);
    EXPECT_EQ(g_calls[0].other_group, 2);
    EXPECT_EQ(g_calls[1].self, &enemy.actor);
    EXPECT_EQ(g_calls[1].group, 2);
    EXPECT_EQ(g_calls[1].other, &player.actor);
    EXPECT_EQ(g_calls[1].other_group, 8);

    // Outside battle overlapping cylinders end the pair before the spheres.
    g_calls.clear();
    g_GameStateBlock = 0;
    // At 30 the cylinders overlap. The sphere records have not moved and would still touch, so an
    // empty list shows the pair ended before they were compared.
    enemy.MoveTo(30, 0);
    Scene_UpdateEntityPositions();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Contact, OneTouchThreadPerLiveContact)
{
    TestActor player, enemy;
    player.Make(0, 0, 0, 24);
    enemy.Make(3, 40, 0, 24);
    player.actor.serial = 1;
    enemy.actor.serial = 9;
    enemy.actor.type = 3;
    enemy.actor.sub = 6;
    Live({&player, &enemy});
    // Nobody moves, so the contact lasts all five frames and the live thread has to stop further
    // ones from being queued.
    for (int frame = 0; frame < 5; ++frame)
        Scene_UpdateEntityPositions();
    // A fatal check, because the lines below follow the head of this queue.
    ASSERT_EQ(player.TouchThreads(9), 1);
    EXPECT_EQ(enemy.TouchThreads(1), 1);
    const ScriptNode *t = player.actor.queues[1];
    EXPECT_EQ(t->ip, player.script);
    // The thread carries the type and sub of the other actor, here the enemy's 3 and 6, and starts
    // at the owner's contact script.
    EXPECT_EQ(t->scratch_b.value, 3u);
    EXPECT_EQ(t->scratch_c, 6);

    // Once the thread has ended, the contact that lasts starts another, at
    // the head of the queue.
    player.actor.queues[1]->flags |= SCRIPT_NODE_DEAD;
    ScriptNode *ended = player.actor.queues[1];
    Scene_UpdateEntityPositions();
    EXPECT_EQ(player.TouchThreads(9), 1);
    EXPECT_NE(player.actor.queues[1], ended);
    EXPECT_EQ(player.actor.queues[1]->next, ended);

    // Without a contact script nothing starts.
    TestActor mute, other;
    mute.Make(1, 0, 0, 24);
    other.Make(2, 30, 0, 24);
    // The script is checked for each side separately: the other actor still gets its thread for
    // touching this one.
    mute.actor.contact_script = nullptr;
    Live({&mute, &other});
    Scene_UpdateEntityPositions();
    EXPECT_EQ(mute.actor.queues[1], nullptr);
    EXPECT_EQ(other.TouchThreads(mute.actor.serial), 1);
}

TEST_F(Contact, RollbackTakesTheWholeFamily)
{
    TestActor parent, child, sibling, stranger;
    parent.Make(1, 0, 0, 0);
    child.Make(2, 0, 0, 0);
    sibling.Make(3, 0, 0, 0);
    stranger.Make(4, 0, 0, 0);
    child.actor.parent = sibling.actor.parent = &parent.actor;
    // These bytes serve only as distinct addresses to compare. The loop gives each actor a current
    // floor one step on from its previous one, so a restored floor can be told from an untouched
    // one.
    uint8_t floors[4][16] = {};
    TestActor *all[] = {&parent, &child, &sibling, &stranger};
    for (int i = 0; i < 4; ++i) {
        all[i]->actor.previous_floor = floors[i];
        all[i]->actor.floor = floors[(i + 1) % 4];
        all[i]->MoveTo(10 + i, 20);
    }
    Live({&parent, &child, &sibling, &stranger});
    // Called on a child, it has to reach the parent and the sibling too. The sibling is tied to
    // the child only through their common parent, so it is found by way of the live list. The
    // blocked flag goes to the parent, not to the child passed in.
    Entity_RollbackPositionHierarchy(&child.actor);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i]->actor.position.vx, 0) << i;
        EXPECT_EQ(all[i]->actor.position.vz, 0) << i;
        EXPECT_EQ(all[i]->actor.floor, floors[i]) << i;
    }
    EXPECT_EQ(stranger.actor.position.vx, 13 * U);
    EXPECT_NE(parent.actor.flags & ACTOR_BLOCKED, 0u);
    EXPECT_EQ(child.actor.flags & ACTOR_BLOCKED, 0u);
}

TEST(HitRegistration, EnemyAttackPartsTouchingThePlayer)
{
    // A hit needs all of these: a record, a first entry byte of 1, an attack index below 3, hit
    // points above 0, and the touched group among the attack's four parts. The list stops at the
    // first -1, so in {4, -1, 2, 9} group 2 is not found, while a full list of four needs no end
    // mark.
    struct Case {
        const char *name;
        bool has_record;
        uint8_t trigger_state;
        uint32_t attack;
        int32_t hp;
        int8_t parts[4];
        int group;
        bool hit;
    } cases[] = {
        {"listed part", true, 1, 1, 5, {4, 2, -1, 9}, 2, true},
        {"last of four", true, 1, 2, 1, {4, 5, 6, 7}, 7, true},
        {"behind the list's end", true, 1, 1, 5, {4, -1, 2, 9}, 2, false},
        {"not listed", true, 1, 1, 5, {4, 2, -1, 0}, 3, false},
        {"attack not active", true, 2, 1, 5, {2, -1, -1, -1}, 2, false},
        {"attack index 3", true, 1, 3, 5, {2, -1, -1, -1}, 2, false},
        {"no hit points", true, 1, 0, 0, {2, -1, -1, -1}, 2, false},
        {"no battle record", false, 1, 0, 5, {2, -1, -1, -1}, 2, false},
    };
    for (const Case &c : cases) {
        CombatRecord combat{};
        FieldActor player{}, enemy{};
        player.combat_record = &combat;
        EnemyCombatHead record{};
        uint8_t entry[16] = {c.trigger_state};
        record.current_attack = entry;
        // The attack index sits from bit 21 up, so index 1 gives 0x200000. Bit 31 starts clear,
        // which lets the last check read it as the hit mark.
        record.flags = c.attack << 21;
        record.hp = c.hp;
        // Other attacks list every group: only the current one counts.
        std::memset(record.attack_parts, 0x7, sizeof record.attack_parts);
        // Index 3 has no row in attack_parts, so the copy is skipped for that case.
        if (c.attack <= 2) std::memcpy(record.attack_parts[c.attack], c.parts, 4);
        enemy.combat_record = c.has_record ? &record : nullptr;
        Entity_CheckActionIdMatch(&player, 0, &enemy, c.group);
        // A hit is recorded on both sides, as 0x4000 in the player's status and as the top flag
        // bit of the enemy's record.
        EXPECT_EQ(combat.status, c.hit ? 0x4000u : 0u) << c.name;
        EXPECT_EQ(record.flags >> 31, c.hit ? 1u : 0u) << c.name;
    }
}

} // namespace

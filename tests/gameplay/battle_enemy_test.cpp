// The enemies' battle frame, their attacks' added effects on the player and
// the player's weapon-dependent values, on the battle fixture's player and
// enemy with hand-set records.
#include "support/battle_fixture.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_enemy.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/render/entity_draw.h"
#include "game/runtime/actors/actions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// One count of the stun and stagger counters, which share the flags word: stun starts at bit 1,
// stagger at bit 11. Multiples set longer counts, so 3 x 0x2 is a stun of 3.
constexpr uint32_t kStun1 = 0x2;
constexpr uint32_t kStagger1 = 0x800;
// A hit goes from pending to reacting and then to neither.
constexpr uint32_t kHitPending = 0x2000;
constexpr uint32_t kHitReacting = 0x4000;

class BattleEnemy : public battletest::BattleTest
{
  protected:
    void SetUp() override
    {
        battletest::BattleTest::SetUp();
        // Shown HP equals HP, so the first update has no difference to turn into a damage number.
        E().hp = E().shown_hp = E().max_hp = 100;
        E().gauge_speed = 20;
        enemy_.flags = 0;
        g_GameStateBlock &= ~uint32_t(BATTLE_PLAYER_SCRIPTS_ONLY);
        g_BattleActionActorCount = 0;
        // The struck list and the action queue are global and decide who is highlighted, so
        // entries from an earlier test would change the results here.
        for (FieldActor *&a : g_BattleActionActors)
            a = nullptr;
        std::memset(g_BattleActionQueue, 0, sizeof g_BattleActionQueue);
        g_BattleActionIndex = 0;
        g_BattleSaveOverlayActive = 0;
        g_FieldMoveLock = 0;
        g_ActorEffectFlag100Timer = 0;
    }
    void TearDown() override
    {
        g_GameStateBlock &= ~uint32_t(BATTLE_PLAYER_SCRIPTS_ONLY);
        // Tests put actors from their own stack on this list, so the pointers must go before the
        // next test reads them.
        g_BattleActionActorCount = 0;
        for (FieldActor *&a : g_BattleActionActors)
            a = nullptr;
        g_BattleSaveOverlayActive = 0;
        g_FieldMoveLock = 0;
        battletest::BattleTest::TearDown();
    }
    // A second enemy with a record of `kind` in the next free slot, after
    // the fixture's enemy on the live list.
    FieldActor &Another(FieldActor &a, uint8_t kind, int hp)
    {
        a = FieldActor{};
        a.type = 3;
        // The fixture's enemy holds slot 0, so the first extra enemy gets slot 1.
        Entity_AllocSlot(&a);
        auto *r = static_cast<EnemyCombatRecord *>(a.combat_record);
        r->kind = kind;
        r->hp = r->shown_hp = r->max_hp = hp;
        // The list keeps a pointer to the caller's actor, which must live as long as updates still
        // walk the list.
        a.next = enemy_.next;
        enemy_.next = &a;
        return a;
    }
    static EnemyCombatRecord &Rec(FieldActor &a)
    {
        // Valid only while the actor holds a record. A part that has died has none.
        return *static_cast<EnemyCombatRecord *>(a.combat_record);
    }
    // Plays attack entry 0 with `effect` and applies it.
    void ApplyEffect(int effect)
    {
        // The effect is read through the current attack entry, so both the entry and the pointer
        // to it are set before the call.
        E().attacks[0].effect = uint8_t(effect);
        E().current = &E().attacks[0];
        Battle_ApplyEnemyAttack(&E());
    }
};

TEST_F(BattleEnemy, GaugeStunAndStagger)
{
    struct Case {
        const char *name;
        uint32_t flags;
        uint16_t gauge;
        bool paused;
        uint16_t gauge_after;
        uint32_t flags_after;
        bool paused_after;
    };
    // The gauge is compared with 9000 before it is filled, so 8999 goes to 9019 and is brought
    // back to 9000 a frame later. Stun and stagger count down only on an empty gauge. When both
    // reach 0 the enemy is released and fills in that same frame: stun 1 ends with gauge 20. A
    // paused enemy with no counter is not released.
    const Case cases[] = {
        {"speed 20 fills by 20", 0, 100, false, 120, 0, false},
        {"slowed: 20 - 8", 0x1, 100, false, 112, 0x1, false},
        {"8999 still fills", 0, 8999, false, 9019, 0, false},
        {"9000 and past are held at 9000", 0, 9019, false, 9000, 0, false},
        {"a held enemy keeps an empty gauge", 0, 300, true, 0, 0, true},
        {"stun 1 at gauge 0 ends and fills at once", kStun1, 0, true, 20, 0, false},
        {"stun 2 counts down and stays held", 2 * kStun1, 0, true, 0, kStun1, true},
        {"stagger 1 ends as well", kStagger1, 0, true, 20, 0, false},
        {"stun and stagger: both count, then it ends", kStun1 | kStagger1, 0, true, 20, 0, false},
        {"counters wait for an empty gauge", kStun1, 500, false, 520, kStun1, false},
    };
    for (const Case &c : cases) {
        // The hold field starts at 5, so clearing it at a release can be told from never having
        // been set.
        E().flags = c.flags | (5u << ENEMY_HOLD_SHIFT);
        E().gauge = c.gauge;
        E().current = &E().attacks[0];
        // Attack state 1 must become 4 at a release and stay 1 otherwise.
        E().attacks[0].state = 1;
        enemy_.flags = c.paused ? uint32_t(ACTOR_SCRIPTS_PAUSED) : 0u;
        Battle_UpdateEnemy(&enemy_);
        EXPECT_EQ(E().gauge, c.gauge_after) << c.name;
        EXPECT_EQ(E().flags & ~ENEMY_HOLD_MASK, c.flags_after) << c.name;
        EXPECT_EQ((enemy_.flags & ACTOR_SCRIPTS_PAUSED) != 0, c.paused_after) << c.name;
        // A release means paused before the update and not after it. An enemy that was never
        // paused has nothing to end.
        const bool ended = c.paused && !c.paused_after;
        EXPECT_EQ(E().attacks[0].state, ended ? 4 : 1) << c.name << ": the attack is finished";
        EXPECT_EQ((E().flags & ENEMY_HOLD_MASK) == 0, ended) << c.name;
    }
}

TEST_F(BattleEnemy, ScriptSpeedPastTheRangeNeverWrapsTheGauge)
{
    E().gauge = 8000;
    // 8000 + 65535 = 73535, which would wrap to 7999 in 16 bits and look like a gauge still
    // filling. The sum stops at 65535, and the next frame lowers it to full.
    E().gauge_speed = 0xFFFF;
    Battle_UpdateEnemy(&enemy_);
    EXPECT_EQ(E().gauge, 0xFFFF);
    Battle_UpdateEnemy(&enemy_);
    EXPECT_EQ(E().gauge, BATTLE_GAUGE_FULL);
}

TEST_F(BattleEnemy, StunnedEnemiesTurnAndAFrozenBattleStopsEverything)
{
    E().flags = 3 * kStun1;
    enemy_.flags = ACTOR_SCRIPTS_PAUSED;
    enemy_.rotation.vy = 4000;
    enemy_.speed = 7;
    Battle_UpdateEnemy(&enemy_);
    // 4000 + 128 = 4128, and one turn is 4096, so the angle becomes 32.
    EXPECT_EQ(enemy_.rotation.vy, (4000 + 128) & 0xFFF) << "wraps within one turn";
    EXPECT_EQ(enemy_.speed, 0);

    // Only the player's scripts run: no gauge, timers, turning or death.
    g_GameStateBlock |= BATTLE_PLAYER_SCRIPTS_ONLY;
    // The gauge is empty and two stun counts remain, so the counter would run if the battle were
    // not frozen.
    E().gauge = 0;
    enemy_.flags = 0;
    enemy_.rotation.vy = 0;
    Battle_UpdateEnemy(&enemy_);
    EXPECT_EQ(E().gauge, 0);
    EXPECT_EQ(E().flags, 2 * kStun1);
    EXPECT_EQ(enemy_.rotation.vy, 0);
    E().hp = 0;
    Battle_UpdateEnemy(&enemy_);
    // A frozen battle holds back the death, but the shown HP still follows the real one to 0.
    EXPECT_EQ(E().death_step, 0);
    EXPECT_EQ(E().shown_hp, 0);
}

TEST_F(BattleEnemy, PoisonTakesItsDamageEvery31Frames)
{
    E().flags = ENEMY_POISONED;
    E().poison_damage = 3;
    // With no speed the gauge stays out of this test, which leaves the poison counter as the one
    // thing that moves.
    E().gauge_speed = 0;
    int frame = 0;
    for (; frame < 30; ++frame)
        Battle_UpdateEnemy(&enemy_);
    EXPECT_EQ(E().hp, 100) << "30 frames: not yet";
    Battle_UpdateEnemy(&enemy_);
    EXPECT_EQ(E().hp, 97) << "the 31st frame";
    // The count starts over after a hit, so the second loss takes another full 31 frames.
    for (frame = 0; frame < 30; ++frame)
        Battle_UpdateEnemy(&enemy_);
    EXPECT_EQ(E().hp, 97);
    Battle_UpdateEnemy(&enemy_);
    EXPECT_EQ(E().hp, 94) << "the 62nd frame";
    // The loss shows as a damage number above the enemy.
    EXPECT_EQ(E().number_value, 3);
    EXPECT_EQ(E().shown_hp, 94);
}

TEST_F(BattleEnemy, DamageNumbers)
{
    // The screen position is packed with y, 80, in the high half and x, 150, in the low half. The
    // number's y of 60 is 80 - 20.
    enemy_.render.base_screen = uint32_t(80) << 16 | 150;
    struct Case {
        const char *name;
        int hp;
        uint32_t flags;
        int value, style;
    };
    // The rows run in order on one enemy and the HP carries over: 100 to 70 is a loss of 30, 70 to
    // 40 another 30, and 40 to 90 a rise of 50. Moving a row changes the expected values.
    const Case cases[] = {
        {"a loss", 70, 0, 30, 0},
        {"a loss of hit class 3", 40, 0x18000, 30, 2},
        {"a rise", 90, 0, 50, 1},
    };
    for (const Case &c : cases) {
        E().flags = c.flags;
        E().hp = c.hp;
        Battle_UpdateEnemy(&enemy_);
        EXPECT_EQ(E().number_value, c.value) << c.name;
        EXPECT_EQ(E().number_style, c.style) << c.name;
        EXPECT_EQ(E().number_x, 150) << c.name;
        EXPECT_EQ(E().number_y, 60) << c.name << ": 20 pixels higher";
        // The number is started and drawn in the same update, so one frame is already gone.
        EXPECT_EQ(E().number_timer, BATTLE_POPUP_FRAMES - 1) << c.name << ": drawn once";
        EXPECT_EQ(E().shown_hp, c.hp) << c.name;
    }
    // HP above the maximum is lowered first; an instant kill leaves -1.
    E().hp = 500;
    Battle_UpdateEnemy(&enemy_);
    EXPECT_EQ(E().hp, 100);
    // Bit 0x400 is the instant kill. HP is put below 0 and the death starts within the same
    // update.
    E().flags = 0x400;
    Battle_UpdateEnemy(&enemy_);
    EXPECT_EQ(E().hp, -1);
    EXPECT_NE(E().death_step, 0) << "the death begins";
}

TEST_F(BattleEnemy, ABodyWaitsForItsParts)
{
    FieldActor part{};
    // Kind 3 is a body that other enemies belong to through their parent pointer. It may not die
    // before they do.
    E().kind = 3; // the body
    Another(part, 1, 10);
    part.parent = &enemy_;
    // Set by hand to match the body and its part.
    g_BattleLiveEnemyCount = 2;

    E().hp = 0;
    // Several frames, since the body must keep waiting and not just miss its first chance.
    for (int frame = 0; frame < 3; ++frame)
        Battle_UpdateEnemy(&enemy_);
    EXPECT_EQ(E().death_step, 0) << "a part still lives";
    EXPECT_EQ(g_BattleLiveEnemyCount, 2);

    // A part being hit keeps its record while the hit shows.
    Rec(part).hp = 0;
    Rec(part).flags = kHitReacting;
    // The highlight level is still full, so the reaction is not over and the part must stay.
    g_BattleFadeLevel = 255;
    Battle_UpdateEnemy(&part);
    EXPECT_NE(part.combat_record, nullptr);
    EXPECT_EQ(E().death_step, 0);

    // Once shown, the last part leaves and takes the body along.
    Rec(part).flags = 0;
    // A speed other than 0 shows that the start of the body's death stops it.
    enemy_.speed = 9;
    Battle_UpdateEnemy(&part);
    EXPECT_EQ(part.combat_record, nullptr);
    EXPECT_NE(part.flags & ACTOR_DEAD, 0u);
    // The freed slot can be given to another enemy.
    EXPECT_EQ(g_BattleEnemySlots[1].in_use, 0u);
    EXPECT_EQ(enemy_.speed, 0);
    EXPECT_NE(E().death_step, 0) << "the body's death animation starts";
    // The part is taken off the count, while the body is still counted as its death animation
    // begins.
    EXPECT_EQ(g_BattleLiveEnemyCount, 1);
}

TEST_F(BattleEnemy, APartDiesWhileAnotherLives)
{
    FieldActor part{}, other{};
    E().kind = 3;
    // This part starts with 0 HP and the other with 5, so one is ready to leave while the other
    // still holds the body.
    Another(part, 1, 0).parent = &enemy_;
    Another(other, 1, 5).parent = &enemy_;
    Battle_UpdateEnemy(&part);
    EXPECT_EQ(part.combat_record, nullptr) << "hidden and freed for good";
    EXPECT_NE(part.flags & ACTOR_DEAD, 0u);
    EXPECT_EQ(E().death_step, 0) << "the other part holds the body";
    EXPECT_EQ(Rec(other).death_step, 0);
}

TEST_F(BattleEnemy, AGroupMemberWaitsForItsHitThenDies)
{
    // Kind 4 is a group member. It waits for its own hit to be shown, then starts a death of its
    // own without asking the others.
    E().kind = 4;
    E().hp = 0;
    E().flags = kHitReacting;
    g_BattleFadeLevel = 255;
    Battle_UpdateEnemy(&enemy_);
    EXPECT_EQ(E().death_step, 0);
    E().flags = 0;
    Battle_UpdateEnemy(&enemy_);
    EXPECT_NE(E().death_step, 0);
}

TEST_F(BattleEnemy, StruckListTakesAtMostSeven)
{
    weapon_.kind = 1;
    FieldActor actors[8]{};
    // These records lie on the stack and take no slots, which is enough because the function reads
    // them through the actor.
    EnemyCombatRecord records[8]{};
    for (int i = 0; i < 8; ++i) {
        records[i].flags = kHitPending;
        records[i].hp = 10;
        actors[i].combat_record = &records[i];
    }
    // A list left from an earlier frame is cleared first.
    g_BattleActionActors[3] = &enemy_;
    // The eighth actor is handled like the others and returns 0, but the list is full and it is
    // not added.
    for (FieldActor &a : actors)
        EXPECT_EQ(Battle_ProcessActionSlot(&a), 0);
    EXPECT_EQ(g_BattleActionActorCount, BATTLE_STRUCK_ACTORS);
    for (int i = 0; i < BATTLE_STRUCK_ACTORS; ++i)
        EXPECT_EQ(g_BattleActionActors[i], &actors[i]) << i;

    // Codes 393 and 406 strike nobody.
    g_BattleActionActorCount = 0;
    // With these action codes the count must stay at 0 even for an actor whose hit is pending.
    for (uint16_t code : {uint16_t(393), uint16_t(406)}) {
        g_BattleActionQueue[0].code = code;
        Battle_ProcessActionSlot(&actors[0]);
        EXPECT_EQ(g_BattleActionActorCount, 0) << code;
    }
    // A scatter weapon (kind 6) lists nobody: its target's hit effect ends the count.
    g_BattleActionQueue[0] = {&actors[1], 1, 0, {}};
    weapon_.kind = 6;
    // A count of 3 from earlier shows who ends it: another actor leaves it at 3, and the queued
    // target sets it to 0.
    g_BattleActionActorCount = 3;
    Battle_ProcessActionSlot(&actors[0]);
    EXPECT_EQ(g_BattleActionActorCount, 3) << "not the target";
    Battle_ProcessActionSlot(&actors[1]);
    EXPECT_EQ(g_BattleActionActorCount, 0);
    // Nothing to show, or no record: 1.
    records[0].flags = 0;
    EXPECT_EQ(Battle_ProcessActionSlot(&actors[0]), 1);
    FieldActor bare{};
    EXPECT_EQ(Battle_ProcessActionSlot(&bare), 1);
}

TEST_F(BattleEnemy, HitHighlightFadesOverAGroup)
{
    FieldActor mate{};
    E().kind = 4;
    // Both enemies have kind 4, which makes them one group for the highlight.
    Another(mate, 4, 20);
    E().flags = kHitPending;
    g_BattleFadeLevel = 0;
    EXPECT_EQ(Battle_ProcessActionSlot(&enemy_), 0);
    // A pending hit sets the level to full, whatever it was before.
    EXPECT_EQ(g_BattleFadeLevel, 255);

    E().flags = kHitReacting;
    int frames = 0;
    // The level drops before it is tested: after 15 calls it is 255 - 15 x 8 = 135, and the 16th
    // makes it 127 and ends the reaction. The limit keeps a level that never falls from hanging
    // the test.
    while (Battle_ProcessActionSlot(&enemy_) == 0 && frames < 100)
        ++frames;
    EXPECT_EQ(frames, 15) << "255 drops by 8 until it is no longer above 128";
    EXPECT_EQ(E().flags & ENEMY_HIT_STATE, 0u);
    EXPECT_NE(enemy_.render.flags & RENDER_FLAG_RESTORE_BLEND, 0);
    // The mate was not hit itself, but it shared the highlight, so its blend has to be restored as
    // well.
    EXPECT_NE(mate.render.flags & RENDER_FLAG_RESTORE_BLEND, 0);
    // A plain enemy shows no highlight.
    E().kind = 0;
    E().flags = kHitPending;
    g_BattleFadeLevel = 0;
    Battle_ProcessActionSlot(&enemy_);
    EXPECT_EQ(g_BattleFadeLevel, 0);
}

TEST_F(BattleEnemy, AReactionEndsWithTheSavedAnimation)
{
    struct Case {
        const char *name;
        uint8_t saved_state;
        uint32_t flags;
        uint32_t player_status;
        int action;
        bool scripts_run;
    };
    // A saved state of 2 means an animation waits to be resumed, and 1 that there is none, so the
    // enemy goes to action 2. Resuming the animation and releasing the scripts are decided apart:
    // a transforming player lets the animation return but keeps the enemy paused.
    const Case cases[] = {
        {"saved animation resumes", 2, 0, 0, 5, true},
        {"nothing saved: idle", 1, 0, 0, 2, true},
        {"staggered: idle, still held", 2, kStagger1, 0, 2, false},
        {"the transformation attack keeps it held", 2, 0, STATUS_TRANSFORMING, 5, false},
    };
    // Every action of the enemy's type plays a ten-frame animation.
    uint8_t animation[8] = {0, 0, 10};
    // The action table is global and will point to a local array, so the old entries are kept and
    // put back at the end.
    void *saved[ACTIONS_PER_TYPE];
    // The table holds ACTIONS_PER_TYPE entries for each type, and this is the start of those for
    // type 3.
    void **table = &g_GameState.room_block_ptrs[ACTION_TABLE_SLOT + ACTIONS_PER_TYPE * 3];
    for (int a = 0; a < ACTIONS_PER_TYPE; ++a) {
        saved[a] = table[a];
        table[a] = animation;
    }
    for (const Case &c : cases) {
        E().flags = kHitReacting | c.flags;
        E().gauge = 100; // the stagger counter runs only on an empty gauge
        E().saved_anim_state = c.saved_state;
        E().saved_action = 5;
        E().saved_reverse = 1;
        // Frames are 16.16 fixed point: this is frame 3, and the rate 0x8000 below is half a frame
        // per update.
        E().saved_frame = 3 << 16;
        E().saved_prev_frame = 2 << 16;
        E().saved_rate = 0x8000;
        P().status = c.player_status;
        enemy_.flags = ACTOR_SCRIPTS_PAUSED;
        // Frame and last frame are both 0, so the reaction animation counts as finished in this
        // very update.
        enemy_.frame = 0;
        enemy_.last_frame = 0;
        Battle_UpdateEnemy(&enemy_);
        EXPECT_EQ(enemy_.action, c.action) << c.name;
        EXPECT_EQ(E().flags & ENEMY_HIT_STATE, 0u) << c.name;
        EXPECT_EQ((enemy_.flags & ACTOR_SCRIPTS_PAUSED) == 0, c.scripts_run) << c.name;
        if (c.action == 5) {
            // The saved animation is used up, so a later reaction does not resume it a second
            // time.
            EXPECT_EQ(E().saved_anim_state, 1) << c.name;
            EXPECT_EQ(enemy_.frame, 3 << 16) << c.name;
            EXPECT_EQ(enemy_.frame_step, 0x8000) << c.name;
            EXPECT_NE(enemy_.flags & ACTOR_STOP_AT_FRAME, 0u) << c.name;
        }
    }
    P().status = 0;
    // Before the animation's end a medium knock-back moves the enemy.
    E().flags = kHitReacting;
    E().knockback_kind = 2;
    E().knockback_frames = 2;
    E().knockback_distance = 70;
    E().knockback_angle = 0;
    // A last frame of 10 keeps the reaction running, so the update takes the knock-back path and
    // the hit state stays.
    enemy_.last_frame = 10;
    enemy_.position = {};
    Battle_UpdateEnemy(&enemy_);
    // At angle 0 the whole move is along z. One frame moves the full 70 units in fixed point, so
    // the distance is per frame and not shared over the 2 frames.
    EXPECT_EQ(enemy_.position.vz, 70 * 4096 * 16);
    EXPECT_EQ(E().knockback_frames, 1);
    EXPECT_EQ(E().flags & ENEMY_HIT_STATE, kHitReacting);
    for (int a = 0; a < ACTIONS_PER_TYPE; ++a)
        table[a] = saved[a];
}

TEST_F(BattleEnemy, HpCuttingEffects)
{
    struct Case {
        const char *name;
        int effect;
        uint32_t status;
        int16_t hp, expected;
    };
    // Effect 9 on 1 HP goes below 0, not to 0, while effect 8 has nothing to take from 1. A player
    // already at 0 is not touched again. The barrier rows expect the HP unchanged.
    const Case cases[] = {
        {"8 at 5 leaves 2", 8, 0, 5, 2},
        {"16 at 5 leaves 3", 16, 0, 5, 3},
        {"9 at 5 leaves 1", 9, 0, 5, 1},
        {"9 at 1 leaves -1", 9, 0, 1, -1},
        {"9 at 0 does nothing", 9, 0, 0, 0},
        {"8 at 1 does nothing", 8, 0, 1, 1},
        {"a barrier stops 8", 8, STATUS_BARRIER, 5, 5},
        {"a barrier stops 16", 16, STATUS_BARRIER, 8, 8},
        {"14 does nothing", 14, 0, 5, 5},
        {"17 is no effect", 17, 0, 5, 5},
    };
    for (const Case &c : cases) {
        P().status = c.status;
        P().hp = c.hp;
        ApplyEffect(c.effect);
        EXPECT_EQ(P().hp, c.expected) << c.name;
    }
    // 9 and 2 dispel haste, barrier, regeneration and the automatic revive.
    for (int effect : {2, 9}) {
        // 0xF00 covers the four statuses that are dispelled. Defense down is set as well to show
        // that an ailment is not removed with them.
        P().status = 0xF00 | STATUS_DEFENSE_DOWN;
        P().hp = 5;
        // The timer must be cleared together with the status, or it would go on counting for an
        // effect that is gone.
        g_ActorEffectFlag100Timer = 40;
        ApplyEffect(effect);
        EXPECT_EQ(P().status, uint32_t(STATUS_DEFENSE_DOWN)) << effect;
        EXPECT_EQ(g_ActorEffectFlag100Timer, 0) << effect;
    }
    P().status = 0;
    ApplyEffect(7);
    EXPECT_EQ(P().status, uint32_t(STATUS_DEFENSE_DOWN));
}

TEST_F(BattleEnemy, Ailments)
{
    struct Case {
        const char *name;
        int effect;
        uint32_t status, armor;
        int roll;
        uint32_t status_after;
        int timer; // ailment timer expected at 9000, or -1
    };
    // Armor resists by a roll: with flag 0x1, 69 stops the poison and 70 lets it through. A field
    // of 3 is a protection that takes one attack and is used up, so the status becomes 0 without
    // an ailment. 0x80 replaces 0x40, but 0x40 does not replace 0x80, and then haste stays too.
    const Case cases[] = {
        {"poison", 1, 0, 0, 0, 0x1, 0},
        {"poison resisted below 70", 1, 0, 0x1, 69, 0, -1},
        {"poison not resisted at 70", 1, 0, 0x1, 70, 0x1, 0},
        {"poison field 3 is cleared", 1, 0x3, 0, 0, 0, -1},
        {"darkness", 4, 0, 0, 0, 0x10, 2},
        {"darkness resisted below 60", 4, 0, 0x4, 59, 0, -1},
        {"darkness field 0x30 cleared", 4, 0x30, 0, 0, 0, -1},
        {"0x80 with haste cleared", 5, STATUS_HASTE, 0, 0, 0x80, 3},
        {"0x80 over 0x40", 5, 0x40, 0, 0, 0x80, 3},
        {"0x80 resisted below 50", 5, 0, 0x8, 49, 0, -1},
        {"0x40", 6, STATUS_HASTE, 0, 0, 0x40, 3},
        {"0x40 not over 0x80", 6, 0x80 | STATUS_HASTE, 0, 0, 0x80 | STATUS_HASTE, -1},
        {"0x40 field 0xC0 cleared", 6, 0xC0, 0, 0, 0, -1},
    };
    for (const Case &c : cases) {
        P().status = c.status;
        armor_.effects = c.armor;
        for (int16_t &t : P().ailment_timers)
            t = 0;
        // The seed is chosen for the roll it yields, so the cases just below and at the limit do
        // not depend on chance.
        Lumo_Srand(SeedFor(c.roll));
        ApplyEffect(c.effect);
        EXPECT_EQ(P().status, c.status_after) << c.name;
        // All four timers are checked, so an ailment that starts the wrong one is noticed.
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(P().ailment_timers[t], t == c.timer ? 9000 : 0) << c.name << " timer " << t;
    }
    // Poison takes the attacker's damage and interval; a second one while
    // poisoned renews nothing.
    P().status = 0;
    E().status_power[0] = 4;
    E().status_power[1] = 12;
    // A tick left from before would make the first poison damage come too early, so it must go
    // back to 0.
    P().poison_tick = 7;
    ApplyEffect(1);
    EXPECT_EQ(P().poison_damage, 4);
    EXPECT_EQ(P().poison_interval, 12);
    EXPECT_EQ(P().poison_tick, 0);
    // 100 stands for a poison nearly over. Had the second one renewed it, the timer would read
    // 9000.
    P().ailment_timers[0] = 100;
    ApplyEffect(1);
    EXPECT_EQ(P().ailment_timers[0], 100);

    // Stiffness locks the player's walking and sets two random status bits.
    P().status = 0;
    ApplyEffect(3);
    EXPECT_EQ(P().status & 0xC, 0x4u);
    // Apart from the stiffness field, only the two random bits, 0x60000, may be set. Their values
    // are left open.
    EXPECT_EQ(P().status & ~0x6000Cu, 0u);
    EXPECT_EQ(P().ailment_timers[1], 9000);
    EXPECT_EQ(g_FieldMoveLock & 0x10, 0x10u);
    // The lock is released by hand while the status stays, so a second effect that locked again
    // would show.
    g_FieldMoveLock = 0;
    ApplyEffect(3);
    EXPECT_EQ(g_FieldMoveLock, 0u) << "already stiff: nothing";
}

TEST_F(BattleEnemy, TheftsNeedArmorFlag0x10)
{
    // A record item made by hand: it carries the stealable flag, which the theft looks for.
    uint8_t *d = Inv_RecordData(3);
    std::memset(d, 0, INV_RECORD_BYTES);
    d[ITEM_ICON] = 1;
    d[ITEM_KIND] = 1;
    d[ITEM_FLAGS] = ITEM_FLAG_STEALABLE;
    // The first bag slot holds an item that cannot be stolen, so the search has to pass over it to
    // reach the second.
    SetBag(0, 6);
    SetBag(1, ITEM_ID_RECORD + 3);
    const unsigned lucky = SeedFor(60);
    // The lucky roll rules out chance as the reason: without the armor flag none of the four
    // thefts takes anything, and the attack keeps its effect.
    for (int effect : {10, 11, 12, 13}) {
        armor_.effects = 0;
        Lumo_Srand(lucky);
        ApplyEffect(effect);
        EXPECT_EQ(E().bonus_item, 0) << effect;
        EXPECT_EQ(E().attacks[0].effect, effect) << effect;
        EXPECT_EQ(Bag(1), ITEM_ID_RECORD + 3) << effect;
        EXPECT_EQ(g_BattleSaveOverlayActive, 0) << effect;
    }
    armor_.effects = 0x10;
    // 59 is the highest roll that fails and 60 the lowest that succeeds.
    Lumo_Srand(SeedFor(59));
    ApplyEffect(10);
    EXPECT_EQ(E().bonus_item, 0) << "a roll below 60 takes nothing";

    Lumo_Srand(lucky);
    ApplyEffect(10);
    // The item passes from the bag to the enemy's bonus item.
    EXPECT_EQ(E().bonus_item, ITEM_ID_RECORD + 3);
    // The effect is removed from the attack entry, so the same attack does not steal again.
    EXPECT_EQ(E().attacks[0].effect, 0);
    EXPECT_EQ(Inv_CountByValue(ITEM_ID_RECORD + 3), 0) << "it left the bag";
    EXPECT_EQ(Bag(0), 6);
    EXPECT_EQ(g_BattleSaveOverlayActive, 1);
    EXPECT_NE(g_CurItemEffectData, nullptr);

    // With nothing left to steal no bag slot is touched.
    E().bonus_item = 0;
    g_BattleSaveOverlayActive = 0;
    Lumo_Srand(lucky);
    ApplyEffect(11);
    EXPECT_EQ(E().bonus_item, 0);
    EXPECT_EQ(Bag(0), 6);
    EXPECT_EQ(Inv_CountByValue(6), 1);
}

TEST_F(BattleEnemy, WeaponDependentValues)
{
    struct Case {
        int kind;
        int speed;
        uint8_t row[5];
    };
    // Base speed 50: factor / 10 of it.
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0, 0}},       {1, 50, {0, 0, 5, 10, 2}},  {2, 40, {5, 0, 0, 10, 4}},
        {4, 40, {10, 7, 0, 10, 4}},    {6, 20, {0, 0, 20, 30, 3}}, {8, 100, {0, 0, 0, 0, 5}},
        {0x108, 100, {0, 0, 0, 0, 5}}, // the low byte names the kind
        {200, 0, {0, 0, 0, 0, 0}},     // past the tables: read as kind 0
    };
    // The same action list is expected for every weapon kind, even those past the tables.
    const uint8_t actions[8] = {4, 5, 6, 8, 10, 7, 9, 11};
    for (const Case &c : cases) {
        P().gauge_base_speed = 50;
        // Cleared for each case, so a list left by the case before cannot pass for a new one.
        std::memset(P().actions, 0, sizeof P().actions);
        weapon_.kind = uint16_t(c.kind);
        // This works on the player's record and the weapon, not on an enemy, and reads the
        // weapon's kind, which must be set first.
        Battle_SetupEnemyAnims();
        EXPECT_EQ(P().gauge_speed, c.speed) << c.kind;
        EXPECT_EQ(std::memcmp(P().actions, actions, 8), 0) << c.kind;
        // The first four values of the row lie together in the weapon and the fifth has a field of
        // its own, so they are compared apart.
        EXPECT_EQ(std::memcmp(weapon_.anim_values, c.row, 4), 0) << c.kind;
        EXPECT_EQ(weapon_.anim_value4, c.row[4]) << c.kind;
    }
}

} // namespace

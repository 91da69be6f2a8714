// Enemy reactions and removal, landed enemy attacks and the player's timers,
// on a player and one enemy with hand-set records.
#include "support/battle_fixture.h"

#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/battle.h"
#include "game/render/render_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using battletest::kF;

// Holds the one helper the tests below share. Each test sets player, enemy record, armor or weapon
// by hand, calls a battle function directly, then reads the same records and globals back.
class BattleReact : public battletest::BattleTest
{
  protected:
    // Enemy attack entry 0 of `power` is playing.
    void Attack(int power, int effect = 0)
    {
        // Clearing the whole entry drops the state a previous call may have left, so a row that
        // expects state 0 afterwards really starts from 0.
        E().attacks[0] = {};
        E().attacks[0].power = uint16_t(power);
        E().attacks[0].effect = uint8_t(effect);
        E().attacks[0].hit_mode = 1;
        E().current = &E().attacks[0];
        // The attack index is a three-bit field in the flags. Zeroing it picks entry 0, in step
        // with the current pointer set above; the other flag bits stay.
        E().flags &= ~(7u << ENEMY_ATTACK_SHIFT);
    }
};

TEST_F(BattleReact, DistanceAndAngles)
{
    FieldActor a{}, b{};
    struct Dist {
        const char *name;
        int16_t ax, az;
        int32_t bx, bz;
        int32_t expected;
    };
    // a is given in whole units and b in fixed point, where kF is one unit. In the second row b's
    // x is 7 plus the largest fraction, and 10 - 7 = 3 shows the fraction is cut off, not rounded
    // up to 8. In the third row both differences are 65535, whose squares add up to 8589672450, so
    // the answer is held at 46340, the whole root of 2^31 - 1.
    const Dist dists[] = {
        {"3-4-5", 3, 4, 0, 0, 5},
        {"b's fraction ignored", 10, 0, 7 * kF + 0xFFFF, 0, 3},
        {"dx and dz at the s16 ends", -32768, -32768, 32767 * kF, 32767 * kF, 46340},
        {"sum just above 2^31 - 1 gives the largest", 32767, 32767, 0, -1 * kF, 46340},
    };
    for (const Dist &c : dists) {
        a.render.top_point[0] = c.ax;
        a.render.top_point[2] = c.az;
        b.position.vx = c.bx;
        b.position.vz = c.bz;
        EXPECT_EQ(Battle_CalcDistToPlayer(&a, &b), c.expected) << c.name;
    }

    // b faces 0; a straight ahead (+z) reads 2048, behind reads 0.
    a.position = {0, 0, 100 * kF, 0};
    b.position = {};
    b.rotation.vy = 0;
    const int32_t ahead = Battle_CalcRelativeAngle(&a, &b);
    a.position.vz = -100 * kF;
    const int32_t behind = Battle_CalcRelativeAngle(&a, &b);
    EXPECT_EQ(ahead, 2048);
    // The angle behind may come back as 0 or as a full turn of 4096, and both mean the same
    // direction, so the remainder is compared.
    EXPECT_EQ(behind % 4096, 0);
    // A raw angle past a turn keeps its sign: facing -4000 behind gives -4000 + 2048 - 2048.
    b.rotation.vy = -4000;
    // The remainder in C++ keeps the sign of the dividend. With behind at 0 the expected value is
    // therefore -4000 and not the equivalent positive angle 96.
    EXPECT_EQ(Battle_CalcRelativeAngle(&a, &b), (-4000 + 2048 - (2048 - behind)) % 4096);
    EXPECT_EQ(Battle_GetModifierTable(), g_StatScaleBase);
}

TEST_F(BattleReact, LandedAttackDamage)
{
    // crit is the enemy's chance in percent, so 0 and 100 settle the roll without a seed. reaction
    // tells whether the enemy ends up waiting in g_BattlePendingEnemySpawn.
    struct Case {
        const char *name;
        uint32_t status;
        int crit;
        int16_t hp_before;
        int expected_hp;
        bool reaction;
    };
    // Power 100, defense 50 (part 10), armor defense 20.
    const Case cases[] = {
        {"plain 100 - 10 - 20", 0, 0, 200, 130, true},
        {"haste meets three tenths of the defense", STATUS_HASTE, 0, 200, 123, true},
        {"defense down and haste: three tenths twice", STATUS_HASTE | STATUS_DEFENSE_DOWN, 0, 200,
         120, true},
        {"strong hit: 70 becomes 105", 0, 100, 200, 95, true},
        {"HP exactly 0 plays no reaction", 0, 0, 70, 0, false},
        {"HP below 0 does", 0, 0, 69, -1, true},
    };
    for (const Case &c : cases) {
        P().defense = 50;
        // Assigning the whole status also removes the critical mark that an earlier strong hit
        // left, which the check on STATUS_CRITICAL depends on.
        P().status = c.status;
        P().hp = c.hp_before;
        armor_.stats = 20;
        E().crit_chance = uint8_t(c.crit);
        Attack(100);
        g_PlayerEntity->action = 4;
        // The pointer is the sign that a reaction was started. Left over from an earlier row it
        // would spoil the row that expects none.
        g_BattlePendingEnemySpawn = nullptr;
        CallLog_Reset();
        Entity_ResolveDropTable(&enemy_);
        EXPECT_EQ(P().hp, c.expected_hp) << c.name;
        EXPECT_EQ((P().status & STATUS_CRITICAL) != 0, c.crit == 100) << c.name;
        EXPECT_EQ(g_BattlePendingEnemySpawn == &enemy_, c.reaction) << c.name;
        EXPECT_EQ(E().attacks[0].state, 0) << c.name; // hit mode 1 leaves the state
    }
    // The attack's added effect follows; hit mode 0 finishes the entry.
    P().status = 0;
    P().hp = 200;
    Attack(100, 7);
    // This has to come after Attack, which sets hit mode 1. With mode 0 the entry moves on to
    // state 4 once the hit has landed.
    E().attacks[0].hit_mode = 0;
    CallLog_Reset();
    Entity_ResolveDropTable(&enemy_);
    EXPECT_EQ(E().attacks[0].state, 4);
    EXPECT_NE(P().status & STATUS_DEFENSE_DOWN, 0u) << "effect 7 lowers the defense";
}

TEST_F(BattleReact, BarrierTakesEnergyAndAWeakAttackNeverHeals)
{
    P().defense = 50;
    P().max_hp = 100;
    P().hp = 100;
    P().energy_max = 80 * kF;
    P().energy = 80 * kF;
    P().status = STATUS_BARRIER;
    armor_.stats = 20;
    Attack(100);
    Entity_ResolveDropTable(&enemy_);
    EXPECT_EQ(P().hp, 100);
    // The hit is still worked out as 100 - 10 - 20 = 70, and each point costs 4 percent of the
    // maximum energy, here 3.2. That makes 224 against a store of 80, so the value ends near -144:
    // this call sets no floor at 0. The division comes before the multiplication by 70, so the
    // fraction is lost per point and the expression must keep this order.
    EXPECT_EQ(P().energy, 80 * kF - 70 * (80 * kF * 4 / 100));
    EXPECT_EQ(g_BattlePendingEnemySpawn, nullptr);

    P().status = 0;
    // Defense and armor outweigh the power by 25. Subtracting that negative damage would raise HP,
    // so it has to count as no damage.
    Attack(5); // 5 - 10 - 20 is negative
    Entity_ResolveDropTable(&enemy_);
    EXPECT_EQ(P().hp, 100);
}

TEST_F(BattleReact, PlayerReactionRemembersTheInterruptedAction)
{
    g_PlayerEntity->action = 9; // a follow-through: resumed from its last frame
    // last_frame counts whole frames while frame is fixed point, so the saved parameter is 12 *
    // kF. Frame 3 is set as well, to show which of the two is taken for action 9.
    g_PlayerEntity->last_frame = 12;
    g_PlayerEntity->frame = 3 * kF;
    g_PlayerEntity->flags |= ACTOR_ANIM_FROZEN;
    Entity_ApplyHitAndSetAnim(&enemy_);
    EXPECT_EQ(g_BattleHitActionMode, 9);
    EXPECT_EQ(g_BattleHitActionParam, 12 * kF);
    EXPECT_EQ(g_BattleHitActionPending, 2);
    EXPECT_FALSE(g_PlayerEntity->flags & ACTOR_ANIM_FROZEN);

    // Under halt the call returns 0, yet the interrupted action is still remembered. Action 6 is
    // resumed from its current frame, 3 * kF, and is marked 1 where the follow-through was marked
    // 2.
    P().status = STATUS_HALT;
    g_PlayerEntity->action = 6;
    g_PlayerEntity->frame = 3 * kF;
    EXPECT_EQ(Entity_ApplyHitAndSetAnim(&enemy_), 0);
    EXPECT_EQ(g_BattleHitActionParam, 3 * kF);
    EXPECT_EQ(g_BattleHitActionPending, 1);
}

TEST_F(BattleReact, DeathFadeTakesNineFrames)
{
    E().death_sound = 5;
    E().death_frame = 0;
    g_BattleLiveEnemyCount = 1;
    std::vector<int> colours;
    // The bound of 12 ends the loop should the fade never reach step 3.
    for (int frame = 0; frame < 12 && E().death_step != 3; ++frame) {
        // The step is read before the call because the call may move it on. A colour is thus
        // recorded exactly for the calls that began in the fading step, including the one that
        // reaches 0 and leaves it.
        const bool fading = E().death_step == 2;
        Battle_StepEntityAnimState(&enemy_);
        if (fading) colours.push_back(enemy_.render.brightness[0]);
    }
    // Nine values from 128 down to 0, 16 less each time. Component 1 stays at 128, so the fade
    // works on component 0 here.
    const std::vector<int> expected = {128, 112, 96, 80, 64, 48, 32, 16, 0};
    EXPECT_EQ(colours, expected);
    EXPECT_EQ(enemy_.render.brightness[1], 128);
    EXPECT_TRUE(enemy_.render.flags & RENDER_FLAG_FADE_OUT);
    // The live count has already dropped while the combat record still exists; the record goes in
    // a later call.
    EXPECT_EQ(g_BattleLiveEnemyCount, 0);

    // Removal waits for the fade-out, then the record goes and the fight is won.
    E().exp_reward = 15;
    Battle_StepEntityAnimState(&enemy_);
    EXPECT_NE(enemy_.combat_record, nullptr);
    // Clears by hand the flag that marks the render fade as still running. The call before this
    // kept the record because the flag was set; the next one may remove it.
    enemy_.render.flags &= ~RENDER_FLAG_FADE_OUT;
    CallLog_Reset();
    Battle_StepEntityAnimState(&enemy_);
    EXPECT_EQ(enemy_.combat_record, nullptr);
    EXPECT_TRUE(enemy_.flags & ACTOR_DEAD);
    EXPECT_EQ(g_BattleExpReward, 15);
    EXPECT_EQ(g_BattleModeState, BATTLE_VICTORY) << "the fight is won";
}

TEST_F(BattleReact, RewardsOfARemovedEnemy)
{
    struct Case {
        const char *name;
        int full_slots;
        int energy_reward, hits, penalty;
        int bonus_item, bonus_extra;
        int expected_bonus;
        std::vector<int> items, extras;
    };
    // The energy bonus is the reward less hits times penalty, held at 0: 50 - 60 gives 0 and 50 -
    // 40 gives 10. Drop item 6 takes the first free slot and the bonus item the next, so with 8
    // slots taken both still fit. A bonus item of 0 adds nothing, and a negative extra leaves the
    // -1 already in the slot.
    const Case cases[] = {
        {"ten full slots keep experience and bonus", 10, 20, 0, 0, 9, 1, 20, {}, {}},
        {"50 - 6 x 10 gives no bonus", 0, 50, 6, 10, 0, 0, 0, {6}, {-1}},
        {"50 - 4 x 10 gives 10", 0, 50, 4, 10, 0, 0, 10, {6}, {-1}},
        {"bonus item with its extra", 0, 0, 0, 0, 300, 4, 0, {6, 300}, {-1, 4}},
        {"negative extra leaves the slot's", 8, 0, 0, 0, 300, -1, 0, {6, 300}, {-1, -1}},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < BATTLE_REWARD_SLOTS; ++i)
            g_BattleRewardSlots[i] = {uint16_t(i < c.full_slots ? 99 : 0), -1};
        g_BattleExpReward = 0;
        g_BattleVqBonusReward = 0;
        // Removing the enemy in the row before took its combat record away. A new one must be in
        // place before E() is written on the next line.
        if (!enemy_.combat_record) Entity_AllocSlot(&enemy_);
        E() = g_EnemyCombatantInitial;
        E().death_fade_on = 0;
        // Step 3 with the death fade off goes straight to removal, so a single call pays out the
        // rewards.
        E().death_step = 3;
        E().exp_reward = 15;
        E().energy_reward = uint16_t(c.energy_reward);
        E().hits_landed = uint16_t(c.hits);
        E().energy_penalty = uint16_t(c.penalty);
        E().drop_item = 6;
        E().bonus_item = int16_t(c.bonus_item);
        E().bonus_item_extra = int16_t(c.bonus_extra);
        Battle_StepEntityAnimState(&enemy_);
        EXPECT_EQ(g_BattleExpReward, 15) << c.name;
        EXPECT_EQ(g_BattleVqBonusReward, c.expected_bonus) << c.name;
        std::vector<int> items, extras;
        // Starts behind the slots filled beforehand and stops at the first item of 0, so the lists
        // hold just what this removal added, in slot order.
        for (int i = c.full_slots; i < BATTLE_REWARD_SLOTS && g_BattleRewardSlots[i].item; ++i) {
            items.push_back(g_BattleRewardSlots[i].item);
            extras.push_back(g_BattleRewardSlots[i].extra);
        }
        EXPECT_EQ(items, c.items) << c.name;
        EXPECT_EQ(extras, c.extras) << c.name;
    }
}

TEST_F(BattleReact, NoVictoryWhileAnotherRecordOrNoHpRemains)
{
    FieldActor other{};
    // A record pointer that is not null is enough for other to count as an enemy still in the
    // fight once it is linked behind enemy_.
    other.combat_record = &g_BattleEnemySlots[5].record;
    enemy_.next = &other;
    E().death_fade_on = 0;
    E().death_step = 3;
    Battle_StepEntityAnimState(&enemy_);
    EXPECT_EQ(CallLog_Take(), "");
    // other is a local of this function, so the list must let go of it before the function returns
    // and leaves a dangling pointer.
    enemy_.next = nullptr;
}

TEST_F(BattleReact, HitReactionAndKnockback)
{
    g_PlayerEntity->rotation.vy = 2048; // knock-back angle 4096: straight along +z
    struct Case {
        const char *name;
        int kind;
        int distance, frames;
        int32_t moved_z;
    };
    // Each kind moves the enemy in the very call that starts the reaction: 400, 70 or 20 units.
    // Medium and light also set 2 and 5 frames, while strong leaves the count at the 0 written
    // below.
    const Case cases[] = {
        {"strong: 400 at once, frames untouched", 1, 400, 0, 400 * kF},
        {"medium: 70 and 2 frames", 2, 70, 2, 70 * kF},
        {"light: 20 and 5 frames", 3, 20, 5, 20 * kF},
        {"none", 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        E().flags = ENEMY_KNOCKBACK;
        E().knockback_kind = uint8_t(c.kind);
        E().knockback_frames = 0;
        E().knockback_distance = 0;
        E().saved_anim_state = 1;
        enemy_.position = {};
        enemy_.action = 5;
        enemy_.frame = 7 * kF;
        Battle_UpdateEntityFacing(&enemy_);
        EXPECT_EQ(enemy_.position.vz, c.moved_z) << c.name;
        EXPECT_EQ(enemy_.position.vx, 0) << c.name;
        EXPECT_EQ(E().knockback_distance, c.distance) << c.name;
        EXPECT_EQ(E().knockback_frames, c.frames) << c.name;
        // The reaction replaces the running animation, so action 5 and frame 7 are stored for
        // resuming and the saved state goes from 1 to 2, even for the row without a knock-back.
        EXPECT_EQ(E().saved_anim_state, 2) << c.name;
        EXPECT_EQ(E().saved_action, 5) << c.name;
        EXPECT_EQ(E().saved_frame, uint32_t(7 * kF)) << c.name;
    }
    // A stunned enemy does not react at all.
    E().flags = ENEMY_KNOCKBACK | 0x2;
    // State 1 staying as it is shows that no reaction began, since a reacting enemy moves to 2
    // whatever its knock-back kind.
    E().saved_anim_state = 1;
    enemy_.position = {};
    Battle_UpdateEntityFacing(&enemy_);
    EXPECT_EQ(E().saved_anim_state, 1);
    EXPECT_EQ(enemy_.position.vz, 0);
}

TEST_F(BattleReact, CounterattackRoll)
{
    // Level 10 against 10 with stat-0 level c: a counter when roll x 50 < 3c.
    P().level = 10;
    E().level = 10;
    E().hp = 5;
    weapon_.effects = 0x11; // one round, one command
    weapon_.rounds = 5;     // loaded, so the counter needs no reload
    const int32_t c = Battle_GetAgilityBonus();
    // With the product compared as whole numbers, roll 0 counters for a level c of 1 or more, roll
    // 1 needs at least 17 (3 x 17 = 51) and roll 2 at least 34 (3 x 34 = 102).
    for (int roll : {0, 1, 2}) {
        const unsigned seed = SeedFor(roll);
        // A seed of 0 means that no seed giving this roll was found, and going on would test a
        // different roll.
        ASSERT_NE(seed, 0u);
        Lumo_Srand(seed);
        g_BattleActionQueueCount = 0;
        Battle_RollEnemySpawn(&enemy_);
        // A counter queues the weapon's one round at the enemy.
        EXPECT_EQ(g_BattleActionQueueCount == 1, roll * 50 < 3 * c) << roll;
    }
    g_BattleActionQueueCount = 0;
    // Roll 0 is the best possible one, so an empty queue here comes from the enemy having no HP
    // and not from the dice.
    E().hp = 0;
    Lumo_Srand(SeedFor(0));
    Battle_RollEnemySpawn(&enemy_);
    EXPECT_EQ(g_BattleActionQueueCount, 0);
}

TEST_F(BattleReact, AutoMedicineUsesWhatIsNeeded)
{
    armor_.effects = ARMOR_AUTO_MEDICINE;
    P().max_hp = 250;
    P().hp = 40;
    SetBag(0, 6);
    SetBag(1, 6);
    Entity_UpdateTimers();
    // One item 6 restores 45: 40 + 45 = 85. The second stays in the bag because HP is no longer
    // under the limit.
    EXPECT_EQ(P().hp, 85); // 85 is not below 50
    EXPECT_EQ(Inv_CountByValue(6), 1);

    P().hp = 0; // down: nothing is used
    Entity_UpdateTimers();
    EXPECT_EQ(Inv_CountByValue(6), 1);

    P().hp = 10; // 55 is still low: both go... only one is left
    SetBag(2, 7);
    Entity_UpdateTimers();
    // The item 7 is the one taken here, worth 90 HP, and the remaining item 6 is kept.
    EXPECT_EQ(P().hp, 10 + 90);
    EXPECT_EQ(Inv_CountByValue(7), 0);
    EXPECT_EQ(Inv_CountByValue(6), 1);
}

TEST_F(BattleReact, AutoCureTakesTheMatchingItemOrTheUniversalOne)
{
    armor_.effects = ARMOR_AUTO_CURE;
    P().status = 0x1 | 0x10; // poisoned and dark
    // Timers 0 and 2 belong to poison and darkness. The high values keep either ailment from
    // simply running out during this one update, so a cleared status proves that the items did it.
    P().ailment_timers[0] = P().ailment_timers[2] = 9000;
    SetBag(0, 13);
    SetBag(1, 17);
    Entity_UpdateTimers();
    // Poison by its own item; darkness by item 17, which cures all.
    EXPECT_EQ(P().status & (STATUS_POISON_FIELD | STATUS_DARK_FIELD), 0u);
    EXPECT_EQ(Inv_CountByValue(13) + Inv_CountByValue(17), 0);
}

TEST_F(BattleReact, TimersRunOut)
{
    P().level = 2;
    P().max_hp = 100;
    P().hp = 99;
    P().shown_hp = 99;
    P().energy_max = 60 * kF;
    // Only ten raw steps above 1.0, less than a frame's drain. Energy stops at exactly 1.0 and
    // regeneration ends with it.
    P().energy = kF + 10;
    P().status = STATUS_REGENERATION | STATUS_HASTE | STATUS_HIT_THIS_STEP | 0x4;
    P().status_recovery = 10;
    // Stiffness loses the recovery value of 10 per update: 15 leaves 5 after the first, and the
    // second ends it and releases the 0x10 move lock set below.
    P().ailment_timers[1] = 15;
    g_FieldMoveLock |= 0x10;
    g_ActorEffectFlag100Timer = 2;
    g_EzuStatusEffectTimer = 1;
    g_ActiveDrawSlot = 0;
    Entity_UpdateTimers();
    // Regeneration: no HP on slot-0 frames; the drain runs energy down to 1.0.
    EXPECT_EQ(P().hp, 99);
    EXPECT_EQ(P().energy, kF);
    EXPECT_EQ(P().status & (STATUS_REGENERATION | STATUS_HIT_THIS_STEP), 0u);
    EXPECT_TRUE(P().status & STATUS_HASTE);
    EXPECT_EQ(P().status & STATUS_STIFF_FIELD, 0x4u);
    g_ActiveDrawSlot = 1;
    // The first update ended regeneration, so it is switched on again, with enough energy to last.
    // On a slot-1 frame it adds 1 HP to both the real and the shown value and costs a sixtieth of
    // the 60 maximum, which is 1.0.
    P().status |= STATUS_REGENERATION;
    P().energy = 30 * kF;
    Entity_UpdateTimers();
    EXPECT_EQ(P().hp, 100);
    EXPECT_EQ(P().shown_hp, 100);
    EXPECT_EQ(P().energy, 30 * kF - 60 * kF / 60);
    EXPECT_EQ(P().status & (STATUS_HASTE | STATUS_STIFF_FIELD), 0u);
    EXPECT_EQ(g_FieldMoveLock & 0x10, 0u);
    Entity_UpdateTimers();
    EXPECT_EQ(P().hp, 100); // stops at max HP
    g_ActiveDrawSlot = 0;
    // Level 0 would divide by zero: no drain.
    P().level = 0;
    P().energy = 30 * kF;
    Entity_UpdateTimers();
    EXPECT_EQ(P().energy, 30 * kF);
}

TEST_F(BattleReact, QuickdrawFillsTheGauge)
{
    weapon_.effects = WEAPON_QUICKDRAW;
    P().gauge_base_speed = 25;
    P().gauge = 0;
    // The base speed of 25 acts as a percentage: 24 is the last roll that fills the gauge to 9000,
    // and 25 is the first that leaves it at 0.
    for (int roll : {24, 25}) {
        Lumo_Srand(SeedFor(roll));
        P().gauge = 0;
        Battle_CheckDropChance();
        EXPECT_EQ(P().gauge, roll < 25 ? 9000 : 0) << roll;
    }
}

} // namespace

// Shot damage with the weapon's added effects, and the items and spells used
// on the player, on hand-set records.
#include "support/battle_fixture.h"

#include "game/gameplay/battle/battle_banner.h"
#include "game/gameplay/battle/battle_effects.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/battle/battle_react.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using battletest::kF;

// The enemy is the target here and the player the shooter, so the shot tests change E() and read
// E(), while the item and spell tests watch P().
class BattleEffects : public battletest::BattleTest
{
  protected:
    void SetUp() override
    {
        // The base fixture runs first, so the values below are the ones left in the player's
        // record. HP 100 of 500 leaves room to see healing and to see it cut at the maximum.
        battletest::BattleTest::SetUp();
        P().offense = 50;
        P().max_hp = 500;
        P().hp = 100;
        P().energy_max = 100 * kF;
        P().energy = 100 * kF;
    }
    // One shot of a weapon of `rounds` rounds per command and `attack`.
    int32_t Shot(int rounds, int attack, uint32_t effects = 0)
    {
        weapon_.attack = int16_t(attack);
        // The low bits of the effects word hold the rounds per command, so the added-effect bits
        // passed in must not overlap them.
        weapon_.effects = effects | uint32_t(rounds);
        const int32_t before = E().hp;
        // The pending shot is applied inside the enemy's step. The damage is read back as the HP
        // lost, so HP must start high enough to survive.
        Battle_StepEnemyMovement(&enemy_);
        return before - E().hp;
    }
};

TEST_F(BattleEffects, ShotDamage)
{
    struct Case {
        const char *name;
        int rounds, attack, defense;
        uint32_t hit_kind, player_status;
        int32_t expected;
    };
    // Attack 100 with offense 50 gives 110 for a single round. Hit kinds scale that: 110 x 3 / 10
    // = 33, 110 x 3 / 2 = 165, 110 / 10 = 11. With 3 rounds each shot takes 41 %, 45, and a third
    // of the defense, 10, which leaves 35. Damage never ends at 0: the floor is 1, or 2 for hit
    // kind 3.
    const Case cases[] = {
        {"3 rounds at 41 %: 45, minus 30 / 3", 3, 100, 30, 0, 0, 35},
        {"1 round, no defense", 1, 100, 0, 0, 0, 110},
        {"hit kind 1: three tenths", 1, 100, 0, 1, 0, 33},
        {"hit kind 3: half again", 1, 100, 0, 3, 0, 165},
        {"hit kind 4: a tenth", 1, 100, 0, 4, 0, 11},
        {"defense above the damage: 1", 1, 10, 500, 0, 0, 1},
        {"strong hit with no damage: 2", 1, 10, 500, 3, 0, 2},
        {"a tenth of 5 is 0: 1", 1, 0, 0, 4, 0, 1},
        {"0 rounds: nothing to divide the defense by, 1", 0, 100, 30, 0, 0, 1},
        // (1 + 0.1 x (3 - 1)) x ((50 + 1) x 6 - 150) / 7 = 1.2 x 156 / 7
        {"transformation attack", 1, 0, 6, 0, STATUS_TRANSFORMING, 26 - 6},
    };
    for (const Case &c : cases) {
        E().hp = 1000;
        E().defense = uint16_t(c.defense);
        // The hit kind starts at bit 15, so kind 3 is 0x18000. Bit 0x2000 marks a hit still to be
        // applied.
        E().flags = c.hit_kind << 15 | 0x2000;
        P().level = 1;
        P().status = c.player_status;
        // The transformation row depends on this count: 3 gives the factor 1.2, and 26 less the
        // defense of 6 leaves 20.
        g_BattleTargetCount = 3;
        EXPECT_EQ(Shot(c.rounds, c.attack), c.expected) << c.name;
        // Applying the hit moves the state from 0x2000 to 0x4000, so the same hit is not pending
        // any more.
        EXPECT_EQ(E().flags & ENEMY_HIT_STATE, 0x4000u) << c.name;
    }
}

TEST_F(BattleEffects, EnergyShotUsesTheLevelFactor)
{
    // b = 100 + 10; level 6: factor 1; 50 x 110 x 1 / 100 = 55.
    P().status = STATUS_ENERGY_SHOT;
    // Half of the maximum energy gives the 50 in the formula. It is set once before the loop, and
    // the expected values hold only if the shots leave it at 50.
    P().energy = 50 * kF;
    struct Case {
        int level;
        int32_t expected;
    };
    // The factor is 0 at level 5, 1 at level 6 and 2 at level 29, so 0, 55 and 110 are added to
    // 110. The weapon has 3 rounds, yet the base stays 110: the 41 % share of an ordinary shot
    // does not apply.
    for (const Case &c : {Case{5, 110}, Case{6, 165}, Case{29, 220}}) {
        P().level = int16_t(c.level);
        E().hp = 1000;
        E().defense = 0;
        EXPECT_EQ(Shot(3, 100), c.expected) << c.level;
    }
    // The level is still 29 from the loop, so a working divisor would have given more than 110.
    P().energy_max = 0; // a zero divisor adds nothing
    E().hp = 1000;
    EXPECT_EQ(Shot(3, 100), 110);
}

TEST_F(BattleEffects, AddedEffectsByField)
{
    // The resistances word packs two-bit fields: 0 ordinary, 1 immune, 2 weak. Cyanide sits at bit
    // 0, acid at 2, tranquilizer at 4, heat at 14 and frost at 16.
    struct Case {
        const char *name;
        uint32_t effects, resistances, kind_class;
        int32_t expected;
        uint32_t flags_set;
        bool finished;
    };
    // From the base of 110, weak heat gives 165 and immune frost 110 / 5 = 22. When both apply the
    // weakness decides alone, so the two factors are not multiplied.
    const Case cases[] = {
        {"heat against weak heat: half again", WEAPON_HEAT, 2u << 14, 0, 165, 0, false},
        {"frost against immune frost: a fifth", WEAPON_FROST, 1u << 16, 0, 22, 0, false},
        {"heat weak wins over frost immune", WEAPON_HEAT | WEAPON_FROST, 2u << 14 | 1u << 16, 0,
         165, 0, false},
        {"cyanide on weak: instant kill, no multiplier", WEAPON_CYANIDE | WEAPON_HEAT,
         2u << 0 | 2u << 14, 0, 110, 0x400, false},
        {"acid on weak: poisoned", WEAPON_ACID, 2u << 2, 0, 110, ENEMY_POISONED, false},
        {"tranquilizer on weak: staggered", WEAPON_TRANQUILIZER, 2u << 4, 0, 110, 0x1800, false},
        {"tranquilizer on immune: never", WEAPON_TRANQUILIZER, 1u << 4, 0, 110, 0, false},
        {"kind class 2: no added effects", WEAPON_HEAT, 2u << 14, 2, 110, 0, false},
        {"kind class 3: finished, no added effects", WEAPON_HEAT, 2u << 14, 3, 110, 0, true},
    };
    for (const Case &c : cases) {
        E().hp = 1000;
        E().defense = 0;
        E().flags = 0;
        // This is rewritten for each case also because a shot can set RESIST_FINISHED in the same
        // word.
        E().resistances = c.resistances;
        enemy_.flags = 0;
        // The kind class is stored from bit 20 of the weapon's rounds word, apart from the rounds
        // per command in the effects word.
        weapon_.rounds = c.kind_class << 20;
        EXPECT_EQ(Shot(1, 100, c.effects), c.expected) << c.name;
        // The mask keeps the poison, instant kill and stagger bits and drops the hit state, which
        // the shot changes as well.
        EXPECT_EQ(E().flags & 0x1FF0u, c.flags_set) << c.name;
        EXPECT_EQ((E().resistances & RESIST_FINISHED) != 0, c.finished) << c.name;
    }
}

TEST_F(BattleEffects, OrdinaryKnockDownFieldStaggersOnEvenRolls)
{
    int staggered = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Lumo_Srand(seed);
        // The roll is read ahead and the generator seeded again, so the shot draws the same number
        // first. Another draw placed before the stagger roll in the shot would break this match.
        const bool even = Lumo_Rand() % 2 == 0;
        Lumo_Srand(seed);
        E().hp = 1000;
        E().flags = 0;
        E().resistances = 0;
        Shot(1, 100, WEAPON_TRANQUILIZER);
        EXPECT_EQ((E().flags & 0x1800) != 0, even) << seed;
        staggered += even;
    }
    // Both outcomes have to occur among the 40 seeds, or the comparison above would have tested
    // one side alone.
    EXPECT_GT(staggered, 0);
    EXPECT_LT(staggered, 40);
}

TEST_F(BattleEffects, AddedEffectVisualsPickTheFirstMatch)
{
    struct Case {
        const char *name;
        uint32_t effects, resistances;
        int slot_taken; // 1 when a program was started
    };
    const Case cases[] = {
        {"no effect weapon", 0, 0, 0},
        {"acid skipped on an immune target", WEAPON_ACID, 1u << 2, 0},
        {"acid", WEAPON_ACID, 0, 1},
    };
    for (const Case &c : cases) {
        weapon_.effects = c.effects;
        E().resistances = c.resistances;
        // 99 marks the slot as untouched, and a started program replaces it.
        g_BattleAilmentPmSlot = 99;
        Battle_StartEnemyAttackEffect(&enemy_);
        EXPECT_EQ(g_BattleAilmentPmSlot != 99, c.slot_taken == 1) << c.name;
    }
    // An actor without a combat record must be left alone even though the weapon has an effect to
    // show.
    FieldActor bare{};
    g_BattleAilmentPmSlot = 99;
    weapon_.effects = WEAPON_ACID;
    Battle_StartEnemyAttackEffect(&bare);
    EXPECT_EQ(g_BattleAilmentPmSlot, 99);
}

TEST_F(BattleEffects, Items)
{
    struct Case {
        const char *name;
        int item;
        uint32_t status_before;
        int16_t hp_before;
        int16_t expected_hp;
        uint32_t expected_status;
        int32_t expected_energy;
    };
    // HP is cut at its maximum but energy is not: item 11 adds 25 to a full 100 and leaves 125. In
    // a two-bit status field 3 means protected. Item 13 turns 0 into 3 and 1 into 0, and item 17
    // clears 0x20 and 0x80 but keeps a field that reads 3.
    const Case cases[] = {
        {"6: HP + 45", 6, 0, 100, 145, 0, 100 * kF},
        {"9: HP + 400, cut to max", 9, 0, 200, 500, 0, 100 * kF},
        {"10: full HP", 10, 0, 1, 500, 0, 100 * kF},
        {"11: a quarter of energy max", 11, 0, 100, 100, 0, 125 * kF},
        {"13 when healthy: protected", 13, 0, 100, 100, 0x3, 100 * kF},
        {"13 when protected: stays", 13, 0x3, 100, 100, 0x3, 100 * kF},
        {"13 when poisoned: cured", 13, 0x1, 100, 100, 0, 100 * kF},
        {"14 cures darkness", 14, 0x10, 100, 100, 0, 100 * kF},
        {"16 protects bits 6-7", 16, 0, 100, 100, 0xC0, 100 * kF},
        {"17 cures all but protections", 17, 0x3 | 0x4 | 0x20 | 0x80 | STATUS_DEFENSE_DOWN, 100,
         100, 0x3, 100 * kF},
        {"17 keeps bits 6-7 at 3, clears defense down", 17, 0xC0 | STATUS_DEFENSE_DOWN, 100, 100,
         0xC0, 100 * kF},
        {"5: nothing", 5, 0x1, 100, 100, 0x1, 100 * kF},
        {"18: nothing", 18, 0x1, 100, 100, 0x1, 100 * kF},
    };
    for (const Case &c : cases) {
        P().status = c.status_before;
        P().hp = c.hp_before;
        P().energy = 100 * kF;
        // The argument is an item number, and the call applies that item to the player.
        Battle_ApplyDamage(c.item);
        EXPECT_EQ(P().hp, c.expected_hp) << c.name;
        EXPECT_EQ(P().status, c.expected_status) << c.name;
        EXPECT_EQ(P().energy, c.expected_energy) << c.name;
    }
    // The stiffness cure releases the movement lock too.
    P().status = 0x4;
    g_FieldMoveLock |= 0x10;
    Battle_ApplyDamage(15);
    EXPECT_EQ(P().status, 0u);
    EXPECT_EQ(g_FieldMoveLock & 0x10, 0u);
    // A cure item starts the sparkle of its status icon.
    g_BattleSpritePrimCountdown = 0;
    // 77 is a mark on the icon's packet. Finding it in the marker packet shows that the sparkle
    // copies its texture position from that icon.
    g_StatusIconPackets[0][7].sprt.u0 = 77;
    Battle_ApplyDamage(13);
    EXPECT_EQ(g_BattleSpritePrimCountdown, HUD_SPARKLE_FRAMES);
    EXPECT_EQ(g_StatusMarkerPackets[0].sprt.u0, 77);
    g_BattleSpritePrimCountdown = 0;
}

TEST_F(BattleEffects, SpellsAndTheirCosts)
{
    struct Case {
        const char *name;
        int type;
        bool burden_down;
        int16_t expected_hp;
        int32_t expected_energy;
        uint32_t expected_status;
    };
    // Burden Down cuts a cost to two thirds: 600 becomes 400, and 500 becomes 333.33. The
    // barrier's third of the energy is taken in full. A cost above the energy left is still paid,
    // so spell 18 ends at 1000 - 1300 = -300.
    const Case cases[] = {
        {"0: HP + 30 for 60", 0, false, 130, 940 * kF, 0},
        {"4: cure all for 600", 4, false, 100, 400 * kF, 0},
        {"4 with Burden Down: 400", 4, true, 100, 600 * kF, 0},
        {"2 with Burden Down: 500 becomes 333.33", 2, true, 380, 1000 * kF - 500 * kF * 2 / 3, 0},
        {"5: barrier, a third at once, not reduced", 5, true, 100, 1000 * kF - 1000 * kF / 3,
         STATUS_BARRIER},
        {"9: haste for 200", 9, false, 100, 800 * kF, STATUS_HASTE},
        {"18: full recovery for 1300", 18, false, 500, 1000 * kF - 1300 * kF, 0},
        {"19: transformation", 19, false, 100, 1000 * kF, STATUS_TRANSFORMING},
    };
    for (const Case &c : cases) {
        P().energy_max = 1000 * kF;
        P().energy = 1000 * kF;
        P().hp = 100;
        P().status = 0;
        armor_.effects = c.burden_down ? uint32_t(ARMOR_BURDEN_DOWN) : 0u;
        Battle_ApplySpellEffect(c.type, g_PlayerEntity);
        EXPECT_EQ(P().hp, c.expected_hp) << c.name;
        EXPECT_EQ(P().energy, c.expected_energy) << c.name;
        EXPECT_EQ(P().status, c.expected_status) << c.name;
    }
    // The loop never writes this timer, so 450 is what the spells left in it.
    EXPECT_EQ(g_ActorEffectFlag100Timer, 450);
}

TEST_F(BattleEffects, SpellsOnATarget)
{
    // Slow and confusion by their fields; never on an immune enemy.
    E().resistances = 2u << 8 | 2u << 10;
    Battle_ApplySpellEffect(8, &enemy_);
    Battle_ApplySpellEffect(10, &enemy_);
    EXPECT_TRUE(E().flags & 1);
    // Bits 1 to 3 count the stun. Its length varies from 3 to 5, so a range is checked.
    const uint32_t stun = (E().flags >> 1) & 7;
    EXPECT_GE(stun, 3u);
    EXPECT_LE(stun, 5u);
    EXPECT_TRUE(enemy_.flags & ACTOR_SCRIPTS_PAUSED);
    E().flags = 0;
    E().resistances = 1u << 8 | 1u << 10;
    Battle_ApplySpellEffect(8, &enemy_);
    Battle_ApplySpellEffect(10, &enemy_);
    EXPECT_EQ(E().flags, 0u);
    // Out of range: nothing at all.
    P().energy = 5 * kF;
    Battle_ApplySpellEffect(20, &enemy_);
    Battle_ApplySpellEffect(-1, &enemy_);
    EXPECT_EQ(P().energy, 5 * kF);
}

TEST_F(BattleEffects, ScanBitsFromTheFields)
{
    struct Case {
        const char *name;
        uint32_t resistances;
        uint32_t expected;
    };
    // 0x15555 puts 1 in all nine fields and 0x2AAAA puts 2 in them. The bits of 0x14B are set in
    // every row, and weak fields add theirs on top.
    const Case cases[] = {
        {"nothing weak", 0x15555, 0x14B},
        {"steal weak", 2u << 12, 0x14B | 0x20000},
        {"HP display and heat weak", 2u << 6 | 2u << 14, 0x14B | 0x400 | 0x8000},
        {"all weak", 0x2AAAA, 0x14B | 0x400 | 0x7F000},
    };
    for (const Case &c : cases) {
        E().resistances = c.resistances;
        // Starting from all ones shows that bits of fields that are not weak are cleared, not just
        // left unset.
        g_BattleScanPanelWord = 0xFFFFFFFF;
        Battle_ApplySpellEffect(7, &enemy_);
        EXPECT_EQ(g_BattleScanPanel, &enemy_) << c.name;
        EXPECT_EQ(g_BattleScanPanelWord & 0x7FFFF, c.expected) << c.name;
    }
    // A missing target reads as all fields 0.
    g_BattleScanPanelWord = 0xFFFFFFFF;
    Battle_ApplySpellEffect(7, nullptr);
    EXPECT_EQ(g_BattleScanPanel, nullptr);
    EXPECT_EQ(g_BattleScanPanelWord & 0x7FFFF, 0x14Bu);
}

} // namespace

// The gear mod effect rules in battle: the rule set follows the panel, the
// damage rule the hits are predicted by, shots changed for one hit and put
// back (rate of fire, elements, acid and tranquilizer rolls, Attack All
// caps), Quickdraw, armor damage refunds, poison strength and the battle's
// log lines. Expected values come from the written rules, worked by hand.
#include <string.h>

#include <string>
#include <vector>

#include "game/gameplay/battle/battle_effects.h"
#include "mods/builtin/rebalance/rebalance.h"
#include "support/battle_game.h"

namespace
{

const char kRules[] = "VI Zevovudadiri/Combat/Mod effects/Rules";
// In the index order of g_vq_fx, which values() copies, so an added or moved rule needs the same
// change in both columns. The vector comparison fails on a different length too.
const std::vector<int> kVanilla = {100, 150, 20, 0,  18,  13, 0, 0,   0,  0,
                                   100, 0,   0,  50, 100, 20, 0, 100, 100};
const std::vector<int> kRebalanced = {115, 150, 80, 1,  20,  15, 200, 45, 15, 1,
                                      75,  1,   20, 60, 125, 40, 15,  75, 85};

// Has to match the generator behind g_vq_fx_rng step for step, because tests choose the stored
// state by the draw it gives next.
uint32_t Xorshift(uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}
// A state whose next draw modulo 100 is r.
uint32_t StateFor(uint32_t r)
{
    // Starts at 1 because 0 maps to itself. r has to be below 100, otherwise no state matches and
    // the loop does not end.
    for (uint32_t w = 1;; w++)
        if (Xorshift(w) % 100 == r) return w;
}

class GearRules : public BattleGame
{
  protected:
    // The rule globals outlive the fixture. The Rebalanced column is written back first, then the
    // chosen and the applied set are both named Rebalanced, so that values and labels agree when
    // the next test starts.
    void TearDown() override
    {
        vq_rules_apply(&g_vq_fx_set, VQ_RULES_REBALANCED);
        g_vq_fx_rules = g_vq_fx_set.applied = VQ_RULES_REBALANCED;
        BattleGame::TearDown();
    }
    static std::vector<int> values() { return std::vector<int>(g_vq_fx, g_vq_fx + FX_ROWS); }
    // Chooses a column as the panel would, by writing the row's value, then runs a frame so that
    // the change reaches g_vq_fx.
    static void rules(int r)
    {
        *row(kRules)->value = r;
        frame();
    }
    /// One shot of the game's own damage routine on the enemy; its HP loss.
    int32_t shoot()
    {
        // The result is the net loss, including HP the mod gives back after the hit, so 0 does not
        // mean that no shot was fired.
        const int32_t hp = foe().hp;
        Battle_StepEnemyMovement(&enemy_);
        return hp - foe().hp;
    }
};

TEST_F(GearRules, ChoosingAColumnWritesItAndAnEditMakesTheSetCustom)
{
    EXPECT_EQ(values(), kRebalanced);
    EXPECT_EQ(row_text(kRules), "Rebalanced");
    rules(VQ_RULES_VANILLA);
    EXPECT_EQ(values(), kVanilla);
    VqSettingsRow *poison = row("VI Zevovudadiri/Combat/Mod effects/Poison strength %");
    ASSERT_NE(poison, nullptr);
    vq_menu_row_step(poison, +1);
    EXPECT_EQ(g_vq_fx[FX_POISON], 105);
    frame();
    EXPECT_EQ(row_text(kRules), "Custom");
    // Back at 100 the values equal the Vanilla column again. The label follows the values, not the
    // fact that an edit was made.
    vq_menu_row_step(poison, -1);
    frame();
    EXPECT_EQ(row_text(kRules), "Vanilla");
    EXPECT_EQ(row_text("VI Zevovudadiri/Combat/Mod effects/Heat+Frost best of two"), "Off");
}

TEST(GearRulesDamage, OneShotFollowsTheGamesRule)
{
    // The base is a + power, 10 + 40 = 50. The enemy flags scale it by class: 0x8000 gives 30 %,
    // 0x10000 100 %, 0x18000 150 % and 0x20000 10 %. The status holds two bits per element, 1 for
    // resistant (20 %) and 2 for weak (150 %), with heat at bit 14 and frost at bit 16.
    struct Case {
        const char *name;
        int32_t a, power;
        // Seven shots take 18 % of 50, which is 9, and the defense is spread over them, 14 / 7 =
        // 2, which leaves 7.
        uint32_t shots, defense, enemy_flags, status, weapon_flags;
        // There is a floor: 4 x 20 % truncates to 0 and is raised to 1. A defense of 100 against 5
        // also ends at 1, but at 2 for the strong class.
        int32_t expected;
    };
    const Case cases[] = {
        {"ordinary hit", 10, 40, 1, 0, 0x10000, 0, 0, 50},
        {"weak hit class 1", 10, 40, 1, 0, 0x8000, 0, 0, 15},
        {"strong hit class 3", 10, 40, 1, 0, 0x18000, 0, 0, 75},
        {"hit class 4", 10, 40, 1, 0, 0x20000, 0, 0, 5},
        {"seven shots share the defense", 10, 40, 7, 14, 0x10000, 0, 0, 7},
        {"four shots count as one", 10, 40, 4, 0, 0x10000, 0, 0, 50},
        {"heat on a heat-weak enemy", 10, 40, 1, 0, 0x10000, 2u << 14, 0x100, 75},
        {"heat on a heat-resistant enemy", 10, 40, 1, 0, 0x10000, 1u << 14, 0x100, 10},
        {"frost on a frost-resistant enemy", 10, 40, 1, 0, 0x10000, 1u << 16, 0x200, 10},
        {"frost on a frost-weak enemy", 10, 40, 1, 0, 0x10000, 2u << 16, 0x200, 75},
        {"heat-weak but flag 0x400", 10, 40, 1, 0, 0x10400, 2u << 14, 0x100, 50},
        {"heat-weak but flag 0x80000", 10, 40, 1, 0, 0x90000, 2u << 14, 0x100, 50},
        {"resisted to nothing", 0, 4, 1, 0, 0x10000, 1u << 14, 0x100, 1},
        {"defense above the damage", 0, 5, 1, 100, 0x10000, 0, 0, 1},
        {"defense above a strong hit", 0, 5, 1, 100, 0x18000, 0, 0, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vq_hit_damage(c.a, c.power, c.shots, c.defense, c.enemy_flags, c.status,
                                c.weapon_flags),
                  c.expected)
            << c.name;
}

TEST_F(GearRules, AHitIsChangedForItselfPredictedAndPutBack)
{
    // Vanilla: (10 + 100) x 18 % = 19.8, so 19. Rebalanced wants 20 % and scales by 20 / 18 =
    // 1.111: 110 becomes 122, and 122 x 18 % = 21.96 gives 21, one less than a plain 20 % of 110.
    // With defense 10 the resisted hit is (50 - 10) x 20 % = 8, or x 80 % = 32.
    struct Case {
        const char *name;
        int rules;
        uint32_t effects, resist;
        int16_t attack;
        uint16_t defense;
        int32_t loss;
    };
    // Ezu's attack stat 50 gives a = 10.
    const Case cases[] = {
        {"7 shots, Vanilla", VQ_RULES_VANILLA, 7, 0, 100, 0, 19},
        {"7 shots at 20 % each: e = 1111", VQ_RULES_REBALANCED, 7, 0, 100, 0, 21},
        {"heat, neutral enemy, Vanilla", VQ_RULES_VANILLA, 0x101, 0, 40, 0, 50},
        {"heat, neutral enemy at 115 %", VQ_RULES_REBALANCED, 0x101, 0, 40, 0, 57},
        {"heat, resistant enemy, Vanilla", VQ_RULES_VANILLA, 0x101, 1u << 14, 40, 10, 8},
        {"heat, resistant enemy at 80 %", VQ_RULES_REBALANCED, 0x101, 1u << 14, 40, 10, 32},
        {"heat weak, frost resists, best of two on", VQ_RULES_REBALANCED, 0x301,
         2u << 14 | 1u << 16, 40, 0, 75},
    };
    for (const Case &c : cases) {
        rules(c.rules);
        ezu().offense = 50;
        weapon().effects = c.effects;
        weapon().attack = c.attack;
        weapon().range = 100;
        foe().hp = 1000;
        foe().defense = c.defense;
        foe().resistances = c.resist;
        begin_battle();
        EXPECT_EQ(shoot(), c.loss) << c.name;
        EXPECT_EQ(weapon().attack, c.attack) << c.name;
        EXPECT_EQ(foe().defense, c.defense) << c.name;
        EXPECT_EQ(foe().resistances, c.resist) << c.name;
        if (c.rules != VQ_RULES_VANILLA) {
            // Each row fires one shot, so 1 of 1 also shows that the counters start again with
            // each battle.
            EXPECT_EQ(g_vq_fx_stats.pred_ok, 1u) << c.name;
            EXPECT_EQ(g_vq_fx_stats.pred_all, 1u) << c.name;
        } else {
            EXPECT_EQ(g_vq_fx_stats.hits, 0u) << c.name << ": Vanilla only counts";
            uint32_t counted = 0;
            for (const auto &bucket : g_vq_fx_stats.hitq)
                for (uint32_t n : bucket)
                    counted += n;
            EXPECT_EQ(counted, 1u) << c.name;
        }
        in_battle(false);
        frame();
    }
}

TEST_F(GearRules, HeatWeakAndFrostResistantCountsAsWeakWithoutBestOfTwo)
{
    g_vq_fx[FX_ELEM_BEST] = 0;
    ezu().offense = 50;
    weapon().effects = 0x301;
    weapon().attack = 40;
    // Weak to heat, resistant to frost, and 0x301 carries both elements: 50 x 150 % = 75, counted
    // once as weak and not as resistant.
    foe().resistances = 2u << 14 | 1u << 16;
    begin_battle();
    EXPECT_EQ(shoot(), 75) << "the weak percent (150) counts";
    EXPECT_EQ(g_vq_fx_stats.elem_w, 1u);
    EXPECT_EQ(g_vq_fx_stats.elem_r, 0u);
}

TEST_F(GearRules, AcidAndTranquilizerRollOnTheRunsStream)
{
    // A draw below the chance wins. The roll overwrites the enemy's two-bit class for the length
    // of the hit: a win writes 2 (weak), a loss 1 (resistant). Acid sits at bit 2, tranquilizer at
    // bit 4. A class that is already weak is left alone and uses no draw.
    struct Case {
        const char *name;
        uint32_t effects, resist, draw, boss;
        uint32_t during; // the status word while the hit is applied
        int on, off;
    };
    const Case cases[] = {
        {"acid, ordinary enemy, 59 < 60", 0x801, 0, 59, 0, 2u << 2, 1, 0},
        {"acid, ordinary enemy, 60", 0x801, 0, 60, 0, 1u << 2, 0, 1},
        {"tranquilizer, resistant enemy, 19 < 20", 0x1001, 1u << 4, 19, 0, 2u << 4, 1, 0},
        {"tranquilizer, resistant enemy, 20", 0x1001, 1u << 4, 20, 0, 1u << 4, 0, 1},
        {"acid on a weak enemy is the game's", 0x801, 2u << 2, 0, 0, 2u << 2, 0, 0},
        {"no rolls in a boss fight", 0x801, 0x40000, 0, 1, 0x40000, 0, 0},
    };
    begin_battle();
    for (const Case &c : cases) {
        // The battle is begun once for the whole table, so the counters are cleared by hand for
        // each row.
        memset(&g_vq_fx_stats, 0, sizeof g_vq_fx_stats);
        weapon().effects = c.effects;
        foe().resistances = c.resist;
        g_vq_fx_rng = StateFor(c.draw);
        const uint32_t before = g_vq_fx_rng;
        // Sent directly instead of through shoot(), because the changed class can be seen only
        // between this hook and VQ_HOOK_ENEMY_HIT_END.
        vq_hook_dispatch(VQ_HOOK_ENEMY_HIT, &enemy_);
        EXPECT_EQ(foe().resistances, c.during) << c.name;
        EXPECT_EQ(g_vq_fx_stats.status_on, uint32_t(c.on)) << c.name;
        EXPECT_EQ(g_vq_fx_stats.status_off, uint32_t(c.off)) << c.name;
        if (c.on + c.off == 0) {
            EXPECT_EQ(g_vq_fx_rng, before) << c.name << ": nothing drawn";
        }
        vq_hook_dispatch(VQ_HOOK_ENEMY_HIT_END, &enemy_);
        EXPECT_EQ(foe().resistances, c.resist) << c.name << ": put back";
    }
}

TEST_F(GearRules, AnAttackAllVolleyTakesAtMostTheCapAndTopsUpTheFloor)
{
    for (int s = 0; s < 3; s++) {
        g_BattleEnemySlots[s].in_use = 1;
        foe(s).hp = foe(s).max_hp = 100;
        foe(s).flags = 0x10000;
    }
    weapon().effects = 0xC1;
    weapon().attack = 100;
    begin_battle();
    // The cap counts from the full 100 HP, not from what is left: 25 HP stays the floor for the
    // second shot, where 75 % of the remaining 25 would have allowed 18 more.
    EXPECT_EQ(shoot(), 75) << "the largest power whose damage stays within 75 % of 100";
    EXPECT_EQ(foe().hp, 25);
    EXPECT_EQ(shoot(), 0) << "even a zero-power shot is too much: the floor is topped up";
    EXPECT_EQ(foe().hp, 25);
    EXPECT_EQ(g_vq_fx_stats.aa_capped, 2u);
    EXPECT_EQ(g_vq_fx_stats.aa_topup, 1u);
    EXPECT_EQ(weapon().attack, 100);

    foe(1).resistances = 0x40000; // a boss among them
    // The boss in slot 1 lifts the cap for slot 0 too. The loss of 100 is taken from 25 HP, so HP
    // ends at -75 and the subtraction in shoot() relies on a signed value.
    EXPECT_EQ(shoot(), 100) << "no cap in a boss fight";
}

TEST_F(GearRules, QuickdrawFillsTheGaugeOnTheSecondFrameWithinItsCap)
{
    // Speed 50 aims at 65: 15 x 100 / 50 = 30. Speed 80 would aim at 95, is held at 90, and gives
    // 10 x 100 / 20 = 50. At speed 100 the divisor is 0, and draw 0, which would win against the
    // smallest chance, must still not fill the gauge.
    struct Case {
        const char *name;
        uint16_t speed;
        uint32_t draw;
        bool full;
    };
    // Chance (e - s) x 100 / (100 - s) with e = min(s + 15, 90).
    const Case cases[] = {
        {"speed 50: 30 % chance, draw 29", 50, 29, true},
        {"speed 50: 30 % chance, draw 30", 50, 30, false},
        {"speed 80: capped at 90, 50 %, draw 49", 80, 49, true},
        {"speed 80: capped at 90, 50 %, draw 50", 80, 50, false},
        {"speed 100: never", 100, 0, false},
    };
    gear(0, 0, 68, 1, {15});
    Inv_SetWeaponSlot(0);
    for (const Case &c : cases) {
        ezu().gauge_base_speed = c.speed;
        ezu().gauge = 100;
        g_vq_fx_rng = StateFor(c.draw);
        begin_battle();
        EXPECT_EQ(ezu().gauge, 100) << c.name << ": not on the first frame";
        frame();
        EXPECT_EQ(ezu().gauge, c.full ? 9000 : 100) << c.name;
        frame();
        EXPECT_EQ(ezu().gauge, c.full ? 9000 : 100) << c.name << ": once a battle";
        in_battle(false);
        frame();
    }
}

TEST_F(GearRules, AttackDownAndSlowerActiveTimeRefundLossesWithACarry)
{
    gear(1, 1, 200, 9, {15, 13});
    Inv_SetArmorSlot(1);
    begin_battle();
    ezu().hp = 290;
    frame();
    EXPECT_EQ(ezu().hp, 293) << "10 x 37 = 370: 3 back, 70 carried";
    // The next loss is measured from the HP after the refund, 293 - 283 = 10. Without the carry 3
    // would come back instead of 4.
    ezu().hp = 283;
    frame();
    EXPECT_EQ(ezu().hp, 287) << "10 x 37 + 70 = 440: 4 back";
    EXPECT_EQ(g_vq_fx_stats.hp_refunded, 7u);
}

TEST_F(GearRules, PoisonStrengthScalesButNeverBelowOneAndIsPutBack)
{
    // At half strength 1 truncates to 0 and is raised to 1, and 4 becomes 2. Scaling the 2 again
    // on a later frame would give 1.
    g_vq_fx[FX_POISON] = 50;
    g_BattleEnemySlots[1].in_use = 1;
    foe(0).poison_damage = 1;
    foe(1).poison_damage = 4;
    begin_battle();
    EXPECT_EQ(row_text(kRules), "Custom");
    EXPECT_EQ(foe(0).poison_damage, 1);
    EXPECT_EQ(foe(1).poison_damage, 2);
    frame();
    EXPECT_EQ(foe(1).poison_damage, 2) << "scaled from the unscaled value only";
    in_battle(false);
    frame();
    EXPECT_EQ(foe(1).poison_damage, 4);
}

TEST_F(GearRules, TheBattleIsLoggedFromStartToEnd)
{
    mark_play();
    weapon().effects = 1;
    weapon().attack = 30;
    begin_battle();
    shoot();
    // The closing lines are written by a frame that runs after the battle has ended, so the log is
    // read only after both calls.
    in_battle(false);
    frame();
    EXPECT_NE(log().find("battle start (gun 0x00, rules Rebalanced)"), std::string::npos);
    EXPECT_NE(log().find("battle end: 1 gun hits, prediction 1/1"), std::string::npos);
    EXPECT_NE(play_since().find("modfx rules=Rebalanced hits=1 elem=0(n0/w0/r0)"),
              std::string::npos)
        << play_since();
    EXPECT_NE(play_since().find("dmg_pred=1/1"), std::string::npos);
}

} // namespace

// The Vantor Energy rules and the Panacea on the game's own spell and item
// code: the two columns, quick-power choices making the set Custom, Heal as
// a share of max HP, the costs of Detox and Scan (with the burden effect),
// Scan's weak and strong lists, and item 25 as the Panacea.
#include <string.h>

#include <string>
#include <vector>

#include "game/gameplay/battle/battle_effects.h"
#include "game/gameplay/battle/battle_react.h"
#include "mods/builtin/rebalance/rebalance.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "support/battle_game.h"

namespace
{

const char kPage[] = "VI Zevovudadiri/Combat/Vantor Energy/";

class EnergyRules : public BattleGame
{
  protected:
    void TearDown() override
    {
        vq_rules_apply(&g_vq_ve_set, VQ_RULES_REBALANCED);
        g_vq_ve_rules = g_vq_ve_set.applied = VQ_RULES_REBALANCED;
        BattleGame::TearDown();
    }
    static std::string text(const char *label)
    {
        return row_text((kPage + std::string(label)).c_str());
    }
    // The order here is the order of the expected columns below. The quick-power mask is not part
    // of it and is compared on its own.
    static std::vector<int> values()
    {
        return {g_vq_panacea,       g_vq_half_enabled,  g_vq_half_allow[0], g_vq_half_allow[1],
                g_vq_half_allow[2], g_vq_half_allow[3], g_vq_half_allow[4], g_vq_heal_pct[0],
                g_vq_heal_pct[1],   g_vq_heal_pct[2],   g_vq_detox_cost,    g_vq_scan_cost,
                g_vq_scan_lists};
    }
};

TEST_F(EnergyRules, TheColumnsAndTheQuickPowersFollowTheRules)
{
    EXPECT_EQ(values(), (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 15, 30, 65, 60, 30, 1}));
    // Heal 1, Heal 2, Detox, Medic, Scan, Slow and Confuse are quick.
    EXPECT_EQ(g_vq_quick_mask,
              1u << 0 | 1u << 1 | 1u << 3 | 1u << 4 | 1u << 7 | 1u << 8 | 1u << 10);
    *row((kPage + std::string("Rules")).c_str())->value = VQ_RULES_VANILLA;
    frame();
    EXPECT_EQ(values(), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 50, 0}));
    EXPECT_EQ(g_vq_quick_mask, 0u);
    EXPECT_EQ(text("Panacea"), "Off");

    // Scan's bit in the mask is its spell number, 7. One step up sets it, and a mask that fits
    // neither column is enough for Custom although values() is unchanged; one step down fits
    // Vanilla again.
    VqSettingsRow *scan = row((kPage + std::string("Quick powers/Scan")).c_str());
    ASSERT_NE(scan, nullptr);
    vq_menu_row_step(scan, +1);
    frame();
    EXPECT_EQ(text("Rules"), "Custom");
    EXPECT_EQ(g_vq_quick_mask, 1u << 7);
    vq_menu_row_step(scan, -1);
    frame();
    EXPECT_EQ(text("Rules"), "Vanilla");
}

TEST_F(EnergyRules, HealGrowsToItsShareOnlyAboveTheGamesAmount)
{
    // The larger of the two amounts is added to 10: 15 % of 300 is 45 against the game's 30, but
    // 65 % is 195 against 280, so 280 counts. The highest result, 290, stays below max HP, so no
    // row is hidden by that limit.
    struct Case {
        const char *name;
        int spell;
        int16_t hp_after;
    };
    // Max HP 300, HP 10 before.
    const Case cases[] = {
        {"Heal 1 at 15 %: 45 instead of 30", 0, 55},
        {"Heal 2 at 30 %: 90 instead of 60", 1, 100},
        {"Heal 3 at 65 %: 195 is below 280", 2, 290},
    };
    in_battle(true); // no sounds
    // Energy is fixed point with 16 fraction bits. 5000 whole units are enough to pay for the
    // three casts.
    ezu().energy = 5000 << 16;
    for (const Case &c : cases) {
        ezu().hp = 10;
        Battle_ApplySpellEffect(c.spell, g_PlayerEntity);
        EXPECT_EQ(ezu().hp, c.hp_after) << c.name;
    }
}

TEST_F(EnergyRules, DetoxAndScanCostWhatTheRulesSay)
{
    struct Case {
        const char *name;
        int spell;
        bool burden;
        int32_t cost; // whole units
    };
    const Case cases[] = {
        {"Scan 30", 7, false, 30},
        {"Scan 30 with the burden effect", 7, true, 20},
        {"Detox 60", 3, false, 60},
        {"Detox 60 with the burden effect", 3, true, 40},
    };
    g_vq_scan_lists = 0; // the list's toast is not at issue here
    in_battle(true);
    for (const Case &c : cases) {
        // Starts as the game's own cost, which the hook overwrites through the pointer. The power
        // list shows the cost before the burden effect: the third row sends the hook while the
        // effect is still set from the second and gets 60. Only the cast itself takes a third off,
        // 60 to 40.
        int32_t shown = c.spell == 7 ? 50 : 100;
        struct {
            int32_t spell, zero;
            int32_t *cost;
        } payload = {c.spell, 0, &shown};
        vq_hook_dispatch(VQ_HOOK_POWER_COST, &payload);
        EXPECT_EQ(shown, c.spell == 7 ? 30 : 60) << c.name << ": the power list's cost";
        g_BattleEquipStateBlock.effects = c.burden ? uint32_t(ARMOR_BURDEN_DOWN) : 0u;
        ezu().energy = 500 << 16;
        Battle_ApplySpellEffect(c.spell, &enemy_);
        // Compared in fixed point, so a fraction left over from the reduced cost would fail as
        // well.
        EXPECT_EQ(ezu().energy, (500 - c.cost) << 16) << c.name;
    }
}

TEST_F(EnergyRules, ScanListsWeaknessesAndResistances)
{
    // Each class is two bits, 2 for weak and 1 for strong. The second row adds 0x8000 (heat), 0x8
    // (acid) and 0x10000 (cold), which the log prints as 0x18008. An empty list reads "none".
    struct Case {
        const char *name;
        uint32_t status;
        const char *toast, *line;
    };
    const Case cases[] = {
        {"no classes", 0, "toast: Scan  Weak: none   Strong: none",
         "scan status2=0x00000 weak=none strong=none"},
        {"weak to heat and acid, strong against cold", 2u << 14 | 2u << 2 | 1u << 16,
         "toast: Scan  Weak: Heat, Acid   Strong: Cold",
         "scan status2=0x18008 weak=Heat, Acid strong=Cold"},
    };
    in_battle(true);
    for (const Case &c : cases) {
        mark_play();
        foe().resistances = c.status;
        Battle_ApplySpellEffect(7, &enemy_);
        EXPECT_NE(log().find(c.toast), std::string::npos) << c.name;
        EXPECT_NE(play_since().find(c.line), std::string::npos) << c.name << "\n" << play_since();
    }
}

TEST_F(EnergyRules, ThePanaceaCuresButLeavesAProtectedField)
{
    // Poison field protected (3), stiffness and darkness ailing, slowed by
    // bit 6, defense down.
    ezu().status = 0x3 | 0x4 | 0x20 | 0x40 | 0x1000;
    // Only the 0x10 bit goes with the cure. The other lock bit has to survive, since it is not the
    // Panacea's to release.
    g_FieldMoveLock = 0x11;
    // Passed by address because the hook swaps the number: 25 becomes 9, while 26 goes through
    // untouched.
    int item = 25;
    vq_hook_dispatch(VQ_HOOK_BATTLE_ITEM_USE, &item);
    EXPECT_EQ(ezu().status, 0x3u);
    EXPECT_EQ(item, 9) << "the game then heals as for Medicine 4";
    EXPECT_EQ(g_FieldMoveLock, 0x1u);
    g_FieldMoveLock = 0;

    // One slow bit alone is an ailment and was cleared above. Both bits together mean protection,
    // as with the poison field, so only 0x1000 goes.
    ezu().status = 0xC0 | 0x1000;
    item = 25;
    vq_hook_dispatch(VQ_HOOK_BATTLE_ITEM_USE, &item);
    EXPECT_EQ(ezu().status, 0xC0u) << "both slow bits set stay";
    item = 26;
    vq_hook_dispatch(VQ_HOOK_BATTLE_ITEM_USE, &item);
    EXPECT_EQ(item, 26);
}

TEST_F(EnergyRules, ItemTwentyFiveIsNamedAndPatchedOnlyWhileTheSwitchIsOn)
{
    struct Lookup {
        uint32_t kind, index;
        const uint8_t **text;
        uint32_t editable;
    };
    const uint8_t own[] = {1, 0xFF};
    const uint8_t *text = own;
    // Text indexes count from 0, so item 25 is entry 24. The hook answers by pointing text at its
    // own string, which is why the pointer itself is compared.
    Lookup name = {8, 24, &text, 0};
    vq_hook_dispatch(VQ_HOOK_TEXT_LOOKUP, &name);
    const uint8_t panacea[] = {31, 48, 61, 48, 50, 52, 48, 0xFF};
    ASSERT_NE(text, own);
    EXPECT_EQ(memcmp(text, panacea, sizeof panacea), 0);

    uint8_t *rec = const_cast<uint8_t *>(vq_base_item(25));
    const uint8_t *medicine = vq_base_item(9);
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(medicine, nullptr);
    // Kept to check that switching off restores both bytes, and to put the record back at the end.
    const uint8_t flag = rec[5], icon = rec[0];
    frame();
    EXPECT_EQ(rec[5], flag | 3);
    EXPECT_EQ(rec[0], medicine[0]);
    g_vq_panacea = 0;
    frame();
    EXPECT_EQ(rec[5], flag);
    EXPECT_EQ(rec[0], icon);
    text = own;
    vq_hook_dispatch(VQ_HOOK_TEXT_LOOKUP, &name);
    EXPECT_EQ(text, own) << "item 25 keeps its own name";

    g_vq_panacea = 1;
    frame();
    // The record no longer holds what the mod wrote, so switching off must leave these bytes alone
    // instead of writing the saved ones over newer data.
    rec[5] = 0x40; // the game reloaded its record
    rec[0] = 7;
    g_vq_panacea = 0;
    frame();
    EXPECT_EQ(rec[5], 0x40);
    EXPECT_EQ(rec[0], 7);
    rec[5] = flag;
    rec[0] = icon;
}

} // namespace

// The Vantor Energy rules of "Combat/Vantor Energy": the Panacea and
// half-bar switches, Heal 1-3 as a share of max HP, the costs of Detox and
// Scan, a Scan that lists weaknesses and resistances, and which powers are
// quick powers.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/actors.h"
#include "mods/builtin/rebalance/rebalance.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

// Holds the Vantor Energy settings and applies them through two hooks and a tick. The cost hook
// replaces the price of Detox and Scan. The spell hook adds the extra healing, corrects the energy
// for the changed prices and shows the Scan lists. The tick keeps the rule set up to date and
// packs the quick-power choices into g_vq_quick_mask. Heal and cost corrections are differences
// from the vanilla amounts, so the constants for those amounts must match what the game itself
// does.
int g_vq_panacea = 1;
int g_vq_half_enabled;
// In row order: items, quick powers, weapon change, armor change, escape.
int g_vq_half_allow[5];
// Bit i is set when power i is quick. Rebuilt from g_vq_quick, so a direct write here lasts only
// until the next tick.
uint32_t g_vq_quick_mask;
int g_vq_ve_rules = VQ_RULES_REBALANCED;
int g_vq_heal_pct[3];
int g_vq_detox_cost = 100, g_vq_scan_cost = 50, g_vq_scan_lists;
int g_vq_quick[20];

enum { POWER_DETOX = 3, POWER_SCAN = 7, DETOX_COST = 100, SCAN_COST = 50 };

static const VqRuleRow s_rows[13] = {
    {"Panacea", "Combine Medicine 4 and Full Cure for a healing cure.", 0, 1, 0, 1, 1,
     &g_vq_panacea, 1},
    {"Half-bar turns", "Gold bar: chosen actions at half.", 0, 1, 0, 1, 1, &g_vq_half_enabled, 1},
    {"Half bar: Items", "Use items from a half bar.", 0, 1, 0, 1, 1, &g_vq_half_allow[0], 1},
    {"Half bar: VQ quick powers", "Quick powers cost half a bar.", 0, 1, 0, 1, 1,
     &g_vq_half_allow[1], 1},
    {"Half bar: change weapon", "Swap weapons from a half bar.", 0, 1, 0, 1, 1, &g_vq_half_allow[2],
     1},
    {"Half bar: change armor", "Swap armor from a half bar.", 0, 0, 0, 1, 1, &g_vq_half_allow[3],
     1},
    {"Half bar: escape", "Try to escape from a half bar.", 0, 0, 0, 1, 1, &g_vq_half_allow[4], 1},
    {"Heal 1 % of max HP", "0 = vanilla (+30 HP).", 0, 15, 0, 100, 5, &g_vq_heal_pct[0], 0},
    {"Heal 2 % of max HP", "0 = vanilla (+60 HP).", 0, 30, 0, 100, 5, &g_vq_heal_pct[1], 0},
    {"Heal 3 % of max HP", "0 = vanilla (+280 HP).", 0, 65, 0, 100, 5, &g_vq_heal_pct[2], 0},
    {"Detox VQ cost", "Vanilla 100.", 100, 60, 0, 300, 10, &g_vq_detox_cost, 0},
    {"Scan VQ cost", "Vanilla 50.", 50, 30, 0, 300, 10, &g_vq_scan_cost, 0},
    {"Scan: weak & strong", "Scan lists weaknesses and resists.", 0, 1, 0, 1, 1, &g_vq_scan_lists,
     1},
};

// The quick-power rows: power index, label and its Rebalanced choice.
static const struct {
    // Index into g_vq_quick and bit number in the mask. Powers 13 to 17 have no row and stay 0 in
    // both columns.
    int index;
    const char *label;
    int rebalanced;
} s_quick_rows[15] = {
    {0, "Heal 1", 1},    {1, "Heal 2", 1},        {2, "Heal 3", 0},      {3, "Detox", 1},
    {4, "Medic", 1},     {5, "Barrier", 0},       {6, "Energy Shot", 0}, {7, "Scan", 1},
    {8, "Slow", 1},      {9, "Haste", 0},         {10, "Confuse", 1},    {11, "Gene Heal", 0},
    {12, "Preraise", 0}, {18, "Full Recover", 0}, {19, "Liberate", 0},
};
static const char *const s_bar_names[2] = {"Full bar", "Half bar"};
static const int s_vanilla_heal[3] = {30, 60, 280};

// Serves the rule set in two ways: with write set it stores the column's choices, otherwise it
// tells whether the current ones equal that column. All columns but Rebalanced are zeros, meaning
// a full bar for each power.
static int quick_column(int column, int write)
{
    int rebalanced[20] = {};
    if (column == VQ_RULES_REBALANCED)
        for (const auto &q : s_quick_rows)
            rebalanced[q.index] = q.rebalanced;
    if (write) {
        memcpy(g_vq_quick, rebalanced, sizeof g_vq_quick);
        return 1;
    }
    return memcmp(g_vq_quick, rebalanced, sizeof g_vq_quick) == 0;
}

VqRuleSet g_vq_ve_set = {s_rows, 13, &g_vq_ve_rules, VQ_RULES_REBALANCED, quick_column, 1};

// The Rebalanced choices 0, 1, 3, 4, 7, 8 and 10 give 0x59B.
static void quick_mask(void)
{
    uint32_t m = 0;
    for (int i = 0; i < 20; i++)
        if (g_vq_quick[i] != 0) m |= 1u << i;
    g_vq_quick_mask = m;
}

static void vq_balance_tick(void)
{
    vq_rules_keep(&g_vq_ve_set);
    // The menu writes g_vq_quick directly, so the mask is rebuilt on each tick to follow it.
    quick_mask();
}

static int vq_power_cost(void *payload, void *)
{
    struct Cost {
        int32_t power, zero;
        int32_t *cost;
    } *p = static_cast<Cost *>(payload);
    if (!p || !p->cost) return 0;
    // A setting equal to the vanilla cost leaves the price as it came in. The energy side of a
    // changed price is settled in vq_on_spell, so both must use the same settings.
    if (p->power == POWER_DETOX && g_vq_detox_cost != DETOX_COST) *p->cost = g_vq_detox_cost;
    if (p->power == POWER_SCAN && g_vq_scan_cost != SCAN_COST) *p->cost = g_vq_scan_cost;
    return 0;
}

// The names of the classes c of the status word, joined with ", ".
static void class_list(uint32_t status, uint32_t c, char *out, size_t size)
{
    static const struct {
        const char *name;
        int shift;
    } kFields[8] = {{"Heat", 14}, {"Cold", 16},    {"Poison", 0}, {"Acid", 2},
                    {"Tranq", 4}, {"Confuse", 10}, {"Slow", 8},   {"Steal", 12}};
    size_t n = 0;
    out[0] = 0;
    for (const auto &f : kFields) {
        // Each name owns two bits of the word, and those two bits hold its class. A status of
        // 0x8000 has 2 at shift 14, so Heat is listed when c is 2.
        if (((status >> f.shift) & 3) != c) continue;
        const int w = snprintf(out + n, size - n, "%s%s", n ? ", " : "", f.name);
        // A name that does not fit ends the list; what was written stays terminated within size.
        if (w < 0 || size_t(w) >= size - n) {
            out[size - 1] = 0;
            break;
        }
        n += size_t(w);
    }
    if (n == 0) snprintf(out, size, "none");
}

static void scan(const FieldActor *target)
{
    const uint32_t status =
        static_cast<const EnemyCombatRecord *>(target->combat_record)->resistances;
    char weak[96], strong[96], toast[200];
    // Class 2 means weak and class 1 strong; the other two values appear in neither list.
    class_list(status, 2, weak, sizeof weak);
    class_list(status, 1, strong, sizeof strong);
    // At most 199 characters: a long pair of lists is cut.
    if (snprintf(toast, sizeof toast, "Scan  Weak: %s   Strong: %s", weak, strong) < 0)
        toast[0] = 0;
    vq_toast(toast);
    // The mask keeps the 18 bits that the eight fields cover, the highest being Cold at 16 and 17.
    vq_log("scan", "status2=0x%05X weak=%s strong=%s", status & 0x3FFFF, weak, strong);
}

static int vq_on_spell(void *payload, void *)
{
    struct Spell {
        uint32_t spell, zero;
        FieldActor *target;
    } *p = static_cast<Spell *>(payload);
    CombatRecord *r = static_cast<CombatRecord *>(vq_ezu_core());
    // In battle only Ezu's own casts count; outside battle there is no active actor to check.
    if (!p || !r || (vq_in_battle() && g_ActiveActor != r)) return 0;
    const FieldActor *t = p->target;
    if (p->spell == POWER_SCAN && g_vq_scan_lists && t && t != vq_player() && t->combat_record &&
        t->combat_record != static_cast<void *>(r))
        scan(t);
    // spell is unsigned, so this one test also keeps the index within the three heal rows.
    if (p->spell <= 2 && g_vq_heal_pct[p->spell] > 0) {
        const int32_t target = g_vq_heal_pct[p->spell] * r->max_hp / 100;
        // Adds only what the vanilla heal lacks. With 400 max HP, Heal 2 at 30% aims for 120, so
        // 60 are added to the vanilla 60. A share at or below the vanilla amount changes nothing.
        if (target > s_vanilla_heal[p->spell])
            r->hp = int16_t(r->hp + target - s_vanilla_heal[p->spell]);
    }
    if (p->spell == POWER_DETOX || p->spell == POWER_SCAN) {
        const int32_t v = p->spell == POWER_DETOX ? DETOX_COST : SCAN_COST;
        const int32_t c = p->spell == POWER_DETOX ? g_vq_detox_cost : g_vq_scan_cost;
        if (c != v) {
            const auto *armor = static_cast<const ArmorCombatBlock *>(r->armour_block);
            const bool burden = armor && (armor->effects & ARMOR_BURDEN_DOWN);
            // Energy has 16 fraction bits. Adding the vanilla price and taking the set one turns
            // the game's charge into the new cost: Detox at 60 gives back 40.
            int64_t gv = int64_t(v) << 16, gc = int64_t(c) << 16;
            // This armor effect cuts prices to two thirds, so both amounts shrink before they are
            // compared; the 40 from Detox becomes about 26.7.
            if (burden) {
                gv = gv * 2 / 3;
                gc = gc * 2 / 3;
            }
            r->energy = int32_t(int64_t(r->energy) + gv - gc);
        }
    }
    return 0;
}

void vq_vq_balance_register(const char *owner)
{
    // The choice rows below point into g_vq_quick, which this call fills with the Rebalanced
    // column first.
    vq_rules_apply(&g_vq_ve_set, VQ_RULES_REBALANCED);
    vq_rules_register(&g_vq_ve_set, "Combat/Vantor Energy");
    for (const auto &q : s_quick_rows)
        vq_menu_register_choice("Combat/Vantor Energy/Quick powers", q.label,
                                "Half bar costs less ATB; shooting powers still cost a full bar.",
                                &g_vq_quick[q.index], s_bar_names, 2);
    // Gives the mask its first value before any tick has run.
    quick_mask();
    vq_rules_settle(&g_vq_ve_set);
    vq_menu_register_tick(vq_balance_tick);
    vq_hook_add(VQ_HOOK_POWER_COST, vq_power_cost, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_SPELL_EFFECT, vq_on_spell, nullptr, 0, owner);
}

// The gear mod effect rules: the 19 values of "Combat/Mod effects" and the
// per-frame battle work they drive (poison strength, Quickdraw, armor damage
// reduction, fast volleys of installed rate-of-fire mods), the battle's
// statistics and its play-log summary.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_action.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/runtime/actors/actors.h"
#include "mods/builtin/rebalance/rebalance.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

// Keeps the mod effect values and applies those that need work on every battle frame. The tick
// detects the start and end of a battle, then scales enemy poison, hands back part of Ezu's
// damage, speeds up volleys and may fill the gauge once near the start. Poison and volley changes
// are written straight into the game's records, so the old values are kept in s_fx and s_volley
// and put back when a battle ends, the rules turn vanilla or the mod shuts down. Counters gathered
// on the way are logged by vq_battle_end.
static const char *s_mod = "vq_rebalance";

int g_vq_fx[FX_ROWS];
int g_vq_fx_rules = VQ_RULES_REBALANCED;
// Must not be zero: the shifts and XORs in vq_fx_draw would then return zero forever.
uint32_t g_vq_fx_rng = 0x51ED270Bu;
VqFxStats g_vq_fx_stats;

// Row i writes g_vq_fx[i], so the order must agree with the FX_ indexes used to read the values.
// The numbers run vanilla, Rebalanced, minimum, maximum and step.
static const VqRuleRow s_rows[FX_ROWS] = {
    {"Heat/Frost neutral %", "Damage vs enemies without a match.", 100, 115, 50, 200, 5,
     &g_vq_fx[0], 0},
    {"Heat/Frost weak %", "Damage vs enemies weak to it.", 150, 150, 50, 300, 5, &g_vq_fx[1], 0},
    {"Heat/Frost resist %", "Damage vs enemies that resist it.", 20, 80, 10, 150, 5, &g_vq_fx[2],
     0},
    {"Heat+Frost best of two", "Both on: the better one counts.", 0, 1, 0, 1, 1, &g_vq_fx[3], 1},
    {"RoF 7 per-shot %", "Each of 7 shots (vanilla 18).", 18, 20, 10, 40, 1, &g_vq_fx[4], 0},
    {"RoF 10 per-shot %", "Each of 10 shots (vanilla 13).", 13, 15, 8, 30, 1, &g_vq_fx[5], 0},
    {"Installed RoF volley %", "RoF 5/7/10 mods: whole volley.", 0, 200, 0, 300, 10, &g_vq_fx[6],
     0},
    {"G3A3 attack bonus", "Added to the G3A3's attack.", 0, 45, 0, 100, 5, &g_vq_fx[7], 0},
    {"M203 4 attack bonus", "Added to the M203 4's attack.", 0, 15, 0, 100, 5, &g_vq_fx[8], 0},
    {"Progression gun bonuses", "Weaker guns, Club 1: +5 to +25.", 0, 1, 0, 1, 1, &g_vq_fx[9], 1},
    {"Attack All crowd cap %", "Max HP lost a turn (100 = off).", 100, 75, 25, 100, 5, &g_vq_fx[10],
     0},
    {"RoF mods: fast volleys", "Installed RoF 5/7/10 fire fast.", 0, 1, 0, 1, 1, &g_vq_fx[11], 1},
    {"Acid/Tranq vs resist %", "Chance vs resistant (vanilla 0).", 0, 20, 0, 100, 5, &g_vq_fx[12],
     0},
    {"Acid/Tranq vs normal %", "Chance vs others (vanilla 50).", 50, 60, 0, 100, 5, &g_vq_fx[13],
     0},
    {"Poison strength %", "Acid poison damage per tick.", 100, 125, 50, 300, 5, &g_vq_fx[14], 0},
    {"Critical bonus points", "Crit chance the effect adds (20).", 20, 40, 20, 80, 5, &g_vq_fx[15],
     0},
    {"Quickdraw bonus points", "Added to the speed-stat chance.", 0, 15, 0, 90, 5, &g_vq_fx[16], 0},
    {"Attack Down dmg taken %", "Armor: damage Ezu takes.", 100, 75, 50, 100, 5, &g_vq_fx[17], 0},
    {"Slow AT dmg taken %", "Armor: damage Ezu takes.", 100, 85, 50, 100, 5, &g_vq_fx[18], 0},
};

VqRuleSet g_vq_fx_set = {s_rows, FX_ROWS, &g_vq_fx_rules, VQ_RULES_REBALANCED, nullptr, 0};

// Gun item code and the attack it gains with "Progression gun bonuses".
static const uint8_t s_prog_guns[][2] = {
    {63, 8},   {82, 15},  {95, 5},   {105, 10}, {121, 25}, {122, 20}, {123, 15}, {131, 20},
    {132, 15}, {133, 20}, {135, 15}, {138, 20}, {139, 18}, {140, 15}, {141, 10},
};

enum { GUN_G3A3 = 125, GUN_M203 = 134, EFFECT_QUICKDRAW = 15, ARMOR_SLOWER_AT = 13 };
enum { ARMOR_ATTACK_DOWN = 15, ENEMY_SLOTS_N = 7, ACTORS_WALKED = 64 };

static struct {
    int in_battle;
    uint32_t battle_ticks;
    // Ezu's HP at the end of the previous tick; -1 means there is none to compare with yet.
    int last_hp;
    // Hundredths of an HP still owed by armor_refund, from 0 to 99.
    uint32_t carry;
    int16_t poison_scaled[ENEMY_SLOTS_N], poison_unscaled[ENEMY_SLOTS_N];
    uint8_t poison_saved[ENEMY_SLOTS_N];
} s_fx = {0, 0, -1, 0, {}, {}, {}};

// What a fast volley changed, to be put back.
static struct {
    WeaponCombatBlock *weapon;
    uint16_t kind;
    uint8_t delay;
    uint8_t mode;
    uint8_t mode_saved;
} s_volley;

uint32_t vq_fx_draw(void)
{
    uint32_t x = g_vq_fx_rng;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    g_vq_fx_rng = x;
    return x;
}

// The M203 and G3A3 have rows of their own and ignore the progression switch; it governs just the
// guns in s_prog_guns. Guns without a bonus get 0.
int vq_gun_bonus(uint32_t gun)
{
    if (gun == GUN_M203) return g_vq_fx[FX_M203];
    if (gun == GUN_G3A3) return g_vq_fx[FX_G3A3];
    if (!g_vq_fx[FX_PROGRESSION]) return 0;
    for (const auto &p : s_prog_guns)
        if (p[0] == gun) return p[1];
    return 0;
}

// Vanilla rules give 0 whatever values are still held in the rows.
int vq_fx_attack_bonus(uint32_t gun)
{
    return g_vq_fx_rules == VQ_RULES_VANILLA ? 0 : vq_gun_bonus(gun);
}

int vq_fx_rof_volley_pct(void)
{
    return g_vq_fx_rules == VQ_RULES_VANILLA ? 0 : g_vq_fx[FX_ROF_VOLLEY];
}

// Prefers the equipped record, then falls back to the weapon slot's entry in the bag. Returns 0
// when neither gives a code from 1 to 255.
uint32_t vq_gun_id(void)
{
    if (const uint8_t *rec = vq_equipped(0)) return rec[4];
    const int slot = Inv_GetWeaponSlot();
    if (slot < 0 || slot > 49) return 0;
    const int v = Inv_ListGet(Inv_Bag(), slot);
    return v >= 1 && v <= 255 ? uint32_t(v) : 0;
}

// Effects 3, 4 and 5 are the rate-of-fire mods of 5, 7 and 10 shots.
static int rof_effect(uint32_t shots)
{
    return shots == 5 ? 3 : shots == 7 ? 4 : shots == 10 ? 5 : 0;
}

// True only for an effect added to this gun: one that its base item already has does not count. A
// null record gives 0.
static int installed(const uint8_t *rec, int effect)
{
    return rec && vq_rec_has_effect(rec, effect) &&
           !vq_rec_has_effect(vq_base_item(rec[4]), effect);
}

int vq_installed_rof(uint32_t shots)
{
    const int e = rof_effect(shots);
    return e != 0 && installed(vq_equipped(0), e);
}

static CombatRecord *ezu(void)
{
    return static_cast<CombatRecord *>(vq_ezu_core());
}

/* ---- poison strength ---- */

static void poison_restore(void)
{
    for (int i = 0; i < ENEMY_SLOTS_N; i++) {
        if (!s_fx.poison_saved[i]) continue;
        EnemyCombatRecord &r = g_BattleEnemySlots[i].record;
        // Puts the old value back only if the field still holds what poison_scale wrote; a
        // different number came from the game and is left alone.
        if (int16_t(r.poison_damage) == s_fx.poison_scaled[i])
            r.poison_damage = uint16_t(s_fx.poison_unscaled[i]);
        s_fx.poison_saved[i] = 0;
    }
}

// Can run every frame without compounding. At 125%, 20 becomes 25; on the next frame 25 is
// recognised as the scaled value and worked out from 20 again. If the game then writes 30, that is
// the new base and 37 is stored.
static void poison_scale(void)
{
    if (g_vq_fx[FX_POISON] == 100) {
        poison_restore();
        return;
    }
    for (int i = 0; i < ENEMY_SLOTS_N; i++) {
        EnemyCombatRecord &r = g_BattleEnemySlots[i].record;
        const int16_t now = int16_t(r.poison_damage);
        if (!g_BattleEnemySlots[i].in_use || now <= 0) {
            s_fx.poison_saved[i] = 0;
            continue;
        }
        const int16_t unscaled =
            s_fx.poison_saved[i] && now == s_fx.poison_scaled[i] ? s_fx.poison_unscaled[i] : now;
        int32_t scaled = g_vq_fx[FX_POISON] * unscaled / 100;
        // Rounding down must not end the poison: 50% of 1 would be 0, so at least 1 stays.
        if (scaled < 1) scaled = 1;
        if (scaled > 32767) scaled = 32767;
        s_fx.poison_unscaled[i] = unscaled;
        s_fx.poison_saved[i] = 1;
        s_fx.poison_scaled[i] = int16_t(scaled);
        // Writes and counts only real changes, so the statistic does not grow with each frame.
        if (scaled != now) {
            r.poison_damage = uint16_t(scaled);
            g_vq_fx_stats.poison_scaled++;
        }
    }
}

/* ---- fast volleys ---- */

static void volley_undo(void)
{
    // Delay and mode go back only where the zero written by the fast volley still stands. Clearing
    // s_volley afterwards lets the next volley save fresh values.
    if (s_volley.weapon) {
        if (s_volley.weapon->anim_values[1] == 0) s_volley.weapon->anim_values[1] = s_volley.delay;
    }
    if (s_volley.mode_saved && g_BattleActionAnimModes[1] == 0)
        g_BattleActionAnimModes[1] = s_volley.mode;
    memset(&s_volley, 0, sizeof s_volley);
}

static int enemy_hit_running(void)
{
    for (const EnemyCombatSlot &s : g_BattleEnemySlots)
        if (s.in_use && (s.record.flags & 0x6000)) return 1;
    return 0;
}

// Runs on every loaded frame, in battle or not, because the same call that sets the fast values
// also takes them back once a condition fails. The equipped record and Ezu's weapon block must
// agree on the kind, which keeps a half-finished weapon change from being touched.
static void vq_fast_volley_tick(void)
{
    const uint8_t *gun = vq_equipped(0);
    CombatRecord *r = ezu();
    WeaponCombatBlock *w = r ? static_cast<WeaponCombatBlock *>(r->weapon_block) : nullptr;
    const int active = vq_in_battle() && g_vq_fx_rules != VQ_RULES_VANILLA &&
                       g_vq_fx[FX_FAST_VOLLEY] && gun && gun[6] <= 8 &&
                       (installed(gun, 3) || installed(gun, 4) || installed(gun, 5));
    if (!active || !w || w->kind != gun[6] || (s_volley.weapon && s_volley.weapon != w) ||
        (s_volley.weapon && s_volley.kind != w->kind)) {
        // A changed weapon block or kind also lands here: the old weapon is restored first, then
        // the code goes on and saves the new one.
        volley_undo();
        if (!active || !w || w->kind != gun[6]) return;
    }
    // Saved once per weapon. Saving again on a later frame would store the zero written below as
    // the original delay.
    if (!s_volley.weapon) {
        s_volley.weapon = w;
        s_volley.kind = w->kind;
        s_volley.delay = w->anim_values[1];
    }
    w->anim_values[1] = 0;
    // The mode entry is touched only while Ezu is the active actor, and its first value is kept
    // for volley_undo.
    if (g_ActiveActor == r) {
        if (!s_volley.mode_saved) {
            s_volley.mode = g_BattleActionAnimModes[1];
            s_volley.mode_saved = 1;
        }
        g_BattleActionAnimModes[1] = 0;
    }
    FieldActor *p = static_cast<FieldActor *>(vq_player());
    const uint32_t kind = gun[6];
    if (!p || kind == 0 || kind == 3 || kind == 8) return;
    // Skips the rest of the animation, but waits until no hit is pending or still running on an
    // enemy. The frame counter has 16 fraction bits, so last_frame is shifted up before it is
    // stored.
    if ((p->action == 7 || p->action == 9 || p->action == 11) && !g_BattleHitPending &&
        !enemy_hit_running() && (p->frame >> 16) < p->last_frame) {
        p->frame = int32_t(p->last_frame) << 16;
        g_vq_fx_stats.fast_volley++;
    }
}

/* ---- per-frame work ---- */

static void reach_frame(CombatRecord *r)
{
    // Only gathers statistics. While the gauge is full, the distance to the nearest living enemy
    // is taken as a percentage of weapon range and put in one of four groups: 1800 against a range
    // of 1500 is 120, which counts as graze.
    const WeaponCombatBlock *w = static_cast<const WeaponCombatBlock *>(r->weapon_block);
    FieldActor *player = static_cast<FieldActor *>(vq_player());
    if (r->gauge < BATTLE_GAUGE_FULL || !w || w->range < 1 || !player) return;
    int64_t best = -1;
    int walked = 0;
    // The walk stops after 64 actors, whether or not the list has ended.
    for (FieldActor *a = g_FieldActorListHead; a && walked < ACTORS_WALKED; a = a->next, walked++) {
        if (a == player || !a->combat_record) continue;
        const EnemyCombatSlot *slot = nullptr;
        for (const EnemyCombatSlot &s : g_BattleEnemySlots)
            if (s.in_use && &s.record == a->combat_record) slot = &s;
        if (!slot || (a->flags & 0x4000) || (a->flags & 0x2040) == 0x40 || slot->record.hp < 1)
            continue;
        const int64_t c = int64_t(Battle_CalcDistToPlayer(a, player)) * 100 / w->range;
        if (best < 0 || c < best) best = c;
    }
    if (best < 0) return;
    VqFxStats &st = g_vq_fx_stats;
    st.reach_frames++;
    st.reach_range = w->range;
    if (best <= 100)
        st.reach_in++;
    else if (best <= 150)
        st.reach_graze++;
    else if (best <= 180)
        st.reach_far++;
    else
        st.reach_out++;
}

// Gives a second chance when the gauge did not start full, sized so that both chances together
// reach the raised one. With speed 50 and a bonus of 15 the goal is 65, so the draw must succeed
// in 15 * 100 / 50 = 30% of cases.
static void quickdraw(CombatRecord *r)
{
    if (g_vq_fx[FX_QUICKDRAW] <= 0 || !vq_rec_has_effect(vq_equipped(0), EFFECT_QUICKDRAW)) return;
    const int s = r->gauge_base_speed;
    // A speed above 99 must leave here, as 100 would make the divisor below zero.
    if (r->gauge >= BATTLE_GAUGE_FULL || s > 99) return;
    int e = s + g_vq_fx[FX_QUICKDRAW];
    if (e > 90) e = 90;
    if (e <= s) return;
    if (vq_fx_draw() % 100 < uint32_t((e - s) * 100 / (100 - s))) {
        r->gauge = BATTLE_GAUGE_FULL;
        g_vq_fx_stats.quickdraw++;
    }
}

// The game has already taken the damage, so the reduction is paid back as HP. At 75%, a loss of 10
// owes 250 hundredths: 2 HP return and 50 are carried. The next loss of 10 owes 300 and returns 3.
static void armor_refund(CombatRecord *r)
{
    const uint8_t *armor = vq_equipped(1);
    int p = vq_rec_has_effect(armor, ARMOR_ATTACK_DOWN) ? g_vq_fx[FX_ATTACK_DOWN] : 100;
    // Both effects multiply: 75 and 85 leave 63% of the damage.
    if (vq_rec_has_effect(armor, ARMOR_SLOWER_AT)) p = p * g_vq_fx[FX_SLOW_AT] / 100;
    // HP below 1 gets nothing back, so the refund cannot revive Ezu.
    if (p <= 99 && s_fx.last_hp >= 1 && r->hp >= 1 && r->hp < s_fx.last_hp) {
        const uint32_t a = uint32_t(s_fx.last_hp - r->hp) * uint32_t(100 - p) + s_fx.carry;
        s_fx.carry = a % 100;
        if (a >= 100) {
            int32_t hp = r->hp + int32_t(a / 100);
            if (hp > r->max_hp) hp = r->max_hp;
            if (hp > r->hp) g_vq_fx_stats.hp_refunded += uint32_t(hp - r->hp);
            r->hp = int16_t(hp);
        }
    }
    // Stored after the refund, so that the next tick compares with the HP Ezu really has.
    s_fx.last_hp = r->hp;
}

static void battle_start(void)
{
    vq_mod_log(s_mod, "battle start (gun 0x%02X, rules %s)", vq_gun_id(),
               vq_rules_name(g_vq_fx_rules));
    memset(&g_vq_fx_stats, 0, sizeof g_vq_fx_stats);
    vq_hits_reset();
    // The first tick of the battle then just records HP instead of comparing it with the last
    // battle's.
    s_fx.last_hp = -1;
    s_fx.carry = 0;
    s_fx.battle_ticks = 0;
    s_fx.in_battle = 1;
}

static void vq_mod_effects_tick(void)
{
    vq_rules_keep(&g_vq_fx_set);
    if (!vq_game_loaded()) {
        s_fx.in_battle = 0;
        // With no game loaded the saved pointer and poison values are dropped, not written back,
        // since the records they belong to may be gone.
        memset(&s_volley, 0, sizeof s_volley);
        memset(s_fx.poison_saved, 0, sizeof s_fx.poison_saved);
        return;
    }
    const int battle = vq_in_battle();
    if (battle && !s_fx.in_battle) battle_start();
    if (!battle) {
        if (s_fx.in_battle) {
            vq_mod_log(s_mod, "battle end: %u gun hits, prediction %u/%u", g_vq_fx_stats.hits,
                       g_vq_fx_stats.pred_ok, g_vq_fx_stats.pred_all);
            vq_battle_end();
            s_fx.in_battle = 0;
        }
        poison_restore();
        // Outside battle this call finds its conditions unmet and undoes any volley change.
        vq_fast_volley_tick();
        return;
    }
    s_fx.battle_ticks++;
    CombatRecord *r = ezu();
    // Runs before the vanilla check, so reach is also measured under vanilla rules.
    if (r) reach_frame(r);
    if (g_vq_fx_rules == VQ_RULES_VANILLA || !r) {
        // Switching to vanilla in mid-battle takes back poison and volley changes on the next
        // tick.
        poison_restore();
        vq_fast_volley_tick();
        return;
    }
    // Tried on the second battle tick only, so there is one draw per battle at most.
    if (s_fx.battle_ticks == 2) quickdraw(r);
    poison_scale();
    armor_refund(r);
    vq_fast_volley_tick();
}

void vq_battle_end(void)
{
    vq_restore_hit();
    const VqFxStats &s = g_vq_fx_stats;
    // Prefers the gun recorded with the hits, and asks for the current one only when none was
    // recorded.
    const uint32_t gun = s.hitq_gun ? s.hitq_gun : vq_gun_id();
    if (s.reach_frames)
        vq_log("reach", "gun=0x%02X range=%u frames=%u ready=%u in=%u graze=%u far=%u out=%u",
               vq_gun_id(), s.reach_range, s_fx.battle_ticks, s.reach_frames, s.reach_in,
               s.reach_graze, s.reach_far, s.reach_out);
    static const char *const kBuckets[6] = {"lt50",    "50_80",   "80_100",
                                            "100_120", "120_150", "gt150"};
    char line[320];
    int n = snprintf(line, sizeof line, "gun=0x%02X range=%u", gun, s.hitq_range);
    int any = 0;
    for (int b = 0; b < 6; b++) {
        const uint32_t *c = s.hitq[b];
        if (!(c[0] | c[1] | c[2] | c[3] | c[4])) continue;
        any = 1;
        // snprintf returns the length it wanted, so n can pass the end of the buffer; this check
        // stops the remaining size from wrapping around.
        if (n < int(sizeof line))
            n += snprintf(line + n, sizeof line - size_t(n), " %s=%u/%u/%u/%u", kBuckets[b], c[2],
                          c[1], c[3], c[4]);
    }
    if (any) vq_log("hitq", "%s", line);
    if (g_vq_fx_rules != VQ_RULES_VANILLA)
        vq_log("modfx",
               "rules=%s hits=%u elem=%u(n%u/w%u/r%u) rof_boost=%u status_on=%u status_off=%u "
               "crit_up=%u quickdraw=%u poison_scaled=%u hp_refunded=%u rof_volley=%u "
               "gun_bonus=%u aa_capped=%u aa_topup=%u fast_volley=%u dmg_pred=%u/%u",
               vq_rules_name(g_vq_fx_rules), s.hits, s.elem, s.elem_n, s.elem_w, s.elem_r,
               s.rof_boost, s.status_on, s.status_off, s.crit_up, s.quickdraw, s.poison_scaled,
               s.hp_refunded, s.rof_volley, s.gun_bonus, s.aa_capped, s.aa_topup, s.fast_volley,
               s.pred_ok, s.pred_all);
}

void vq_mod_effects_register(const char *owner)
{
    // g_vq_fx starts as zeros, below the minimum of several rows, so the Rebalanced values go in
    // before the menu rows are registered.
    vq_rules_apply(&g_vq_fx_set, VQ_RULES_REBALANCED);
    vq_rules_register(&g_vq_fx_set, "Combat/Mod effects");
    vq_rules_settle(&g_vq_fx_set);
    vq_menu_register_tick(vq_mod_effects_tick);
    vq_hook_add(VQ_HOOK_ENEMY_HIT, vq_on_enemy_hit, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_ENEMY_HIT_END, vq_on_enemy_hit_end, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_BATTLE_UPDATE, vq_on_battle_update, nullptr, 0, owner);
}

void vq_mod_effects_shutdown(void)
{
    // Both restores write to the game's records and come first, whether or not a battle is on.
    volley_undo();
    poison_restore();
    if (s_fx.in_battle) {
        vq_mod_log(s_mod, "game closed in battle: %u gun hits, prediction %u/%u",
                   g_vq_fx_stats.hits, g_vq_fx_stats.pred_ok, g_vq_fx_stats.pred_all);
        vq_battle_end();
        // Marks the battle as reported, so its summary is not logged twice.
        s_fx.in_battle = 0;
    }
}

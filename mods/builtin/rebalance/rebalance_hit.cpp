// The per-hit half of the gear mod rules: just before the game applies one
// of Ezu's shots to an enemy, the weapon's power, the enemy's defense and
// its element and status classes are changed for that hit so that the
// game's own damage routine gives the rules' result; after the hit all of it
// is put back. Attack All volleys are capped in crowd fights, and each hit's
// damage is predicted and checked.
#include <string.h>

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/actors.h"
#include "mods/builtin/rebalance/rebalance.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_mod.h"

// Rewrites weapon power, enemy defense and status fields around one hit, with s_hit as the undo
// record the hooks share. vq_on_enemy_hit undoes a leftover hit, screens the event, settles
// element, status and critical changes, then turns the wanted damage into a power and defense the
// game's formula can take. vq_hit_damage models that formula and serves both the search for a
// capped power and the prediction. The end hook and the battle update call vq_restore_hit and then
// apply_topup, in that order, so the loss is compared before HP is raised.
static const char *s_mod = "vq_rebalance";

// Percent of the attack one shot deals, by shots per volley.
static const uint8_t s_shot_pct[11] = {0, 100, 60, 41, 0, 25, 0, 18, 0, 0, 13};

enum : uint32_t {
    W_ATTACK_ALL = 0xC0,
    W_HEAT = 0x100,
    W_FROST = 0x200,
    W_ACID = 0x800,
    W_TRANQ = 0x1000,
    W_CRIT_UP = 0x20000,
    S_HEAT = 14,
    S_FROST = 16,
    S_ACID = 2,
    S_TRANQ = 4,
    S_ELEMENTS = 0x3C000,
    S_BOSS = 0x40000,
    HIT_CLASS = 0x38000,
    DMGCHK_LINES = 8,
    AA_QUIET = 40,
    AA_FRAMES_MAX = 1000,
    CROWD = 3,
};

// The change made for the hit being applied.
static struct {
    int pending;
    EnemyCombatRecord *enemy;
    WeaponCombatBlock *weapon;
    uint32_t mask, old_status;
    int defense_changed, power_changed;
    uint16_t old_defense;
    int16_t old_power;
    int32_t hp_before, predicted;
} s_hit;

// HP floor to enforce after a hit whose minimum damage is still over the cap. It is kept apart
// from s_hit because vq_restore_hit clears that record before apply_topup runs.
static struct {
    EnemyCombatRecord *enemy;
    int32_t floor;
} s_topup;

// The enemies of the running Attack All volley and their HP at its first hit.
static struct {
    EnemyCombatRecord *enemy[7];
    int32_t ref[7];
    int count;
    uint32_t frames;
} s_aa = {{}, {}, 0, AA_FRAMES_MAX};

static uint32_t field(uint32_t word, int shift)
{
    return (word >> shift) & 3;
}

// Attack share less defense share for one shot, then class, then element, all in integer steps.
// With a=20, power=100, 3 shots and defense 30: 120 * 41 / 100 = 49, less 30 / 3 = 10, gives 39;
// class 3 makes that 39 + 19 = 58, class 1 makes it 11. A result under 1 becomes m.
int32_t vq_hit_damage(int32_t a, int32_t power, uint32_t shots, uint32_t defense,
                      uint32_t enemy_flags, uint32_t status, uint32_t weapon_flags)
{
    // Other counts have a 0 in s_shot_pct or lie past its end, so they are computed as one shot.
    if (shots != 1 && shots != 2 && shots != 3 && shots != 5 && shots != 7 && shots != 10)
        shots = 1;
    int32_t x = int32_t((int64_t(a) + power) * s_shot_pct[shots] / 100) - int32_t(defense / shots);
    const uint32_t k = (enemy_flags >> 15) & 7;
    const int32_t m = k == 3 ? 2 : 1;
    if (x > 0) {
        if (k == 4)
            x /= 10;
        else if (k == 3)
            x += x / 2;
        else if (k == 1)
            x = x * 3 / 10;
        // Either flag bit skips the element step. With both elements on the weapon the order of
        // the tests decides: heat on class 2, then frost, then heat on class 1.
        if (!(enemy_flags & (0x400 | 0x80000))) {
            const uint32_t gh = field(status, S_HEAT), gf = field(status, S_FROST);
            const bool heat = weapon_flags & W_HEAT, frost = weapon_flags & W_FROST;
            if (heat && gh == 2)
                x += x / 2;
            else if (frost && gf == 1)
                x = x / 5 ? x / 5 : m;
            else if (frost && gf == 2)
                x += x / 2;
            else if (heat && gh == 1)
                x = x / 5 ? x / 5 : m;
        }
    }
    return x < 1 ? m : x;
}

static CombatRecord *ezu(void)
{
    return static_cast<CombatRecord *>(vq_ezu_core());
}

static void apply_topup(void)
{
    if (s_topup.enemy && s_topup.enemy->hp < s_topup.floor) s_topup.enemy->hp = s_topup.floor;
    s_topup.enemy = nullptr;
}

// Compares real and predicted loss while the record is still filled, then undoes the changes and
// clears it. It does nothing when no hit is pending, so several hooks can call it.
void vq_restore_hit(void)
{
    if (!s_hit.pending) return;
    EnemyCombatRecord *e = s_hit.enemy;
    VqFxStats &st = g_vq_fx_stats;
    if (s_hit.predicted != 0) {
        const int32_t lost = s_hit.hp_before - e->hp;
        st.pred_all++;
        if (lost == s_hit.predicted) {
            st.pred_ok++;
        } else if (st.dmgchk < DMGCHK_LINES) {
            st.dmgchk++;
            vq_log("dmgchk", "predicted=%d lost=%d hp_before=%d flags=0x%08X", s_hit.predicted,
                   lost, s_hit.hp_before, e->flags);
        }
    }
    // Writes back the masked bits alone, so changes made to other bits of resistances during the
    // hit survive.
    if (s_hit.mask)
        e->resistances = (e->resistances & ~s_hit.mask) | (s_hit.old_status & s_hit.mask);
    if (s_hit.defense_changed) e->defense = s_hit.old_defense;
    if (s_hit.power_changed) s_hit.weapon->attack = s_hit.old_power;
    memset(&s_hit, 0, sizeof s_hit);
}

// Drops the records without writing anything back, so the stored enemy and weapon pointers are not
// followed. frames at its maximum makes the next aa_ref start a new list.
void vq_hits_reset(void)
{
    memset(&s_hit, 0, sizeof s_hit);
    s_topup.enemy = nullptr;
    s_aa.count = 0;
    s_aa.frames = AA_FRAMES_MAX;
}

static int boss_fight(void)
{
    for (const EnemyCombatSlot &s : g_BattleEnemySlots)
        if (s.in_use && ((s.record.resistances & S_BOSS) || s.record.max_hp >= 1000000)) return 1;
    return 0;
}

static int crowd_fight(void)
{
    int n = 0;
    for (const EnemyCombatSlot &s : g_BattleEnemySlots)
        if (s.in_use && s.record.hp >= 1) n++;
    return n >= int(CROWD);
}

// More than AA_QUIET updates without a call end the old volley. Within a volley the first recorded
// HP is returned, so later shots measure from the same start; an eighth enemy is not stored and
// gets its current HP.
static int32_t aa_ref(EnemyCombatRecord *e, int32_t hp)
{
    if (s_aa.frames > AA_QUIET) s_aa.count = 0;
    s_aa.frames = 0;
    for (int i = 0; i < s_aa.count; i++)
        if (s_aa.enemy[i] == e) return s_aa.ref[i];
    if (s_aa.count < 7) {
        s_aa.enemy[s_aa.count] = e;
        s_aa.ref[s_aa.count++] = hp;
    }
    return hp;
}

// Element factor in percent, with the class the hit counts under.
static int32_t element(uint32_t flags, uint32_t status, uint32_t *counted)
{
    auto pct = [](uint32_t c) {
        return g_vq_fx[c == 1 ? FX_ELEM_RESIST : c == 2 ? FX_ELEM_WEAK : FX_ELEM_NEUTRAL];
    };
    const uint32_t gh = field(status, S_HEAT), gf = field(status, S_FROST);
    const bool heat = flags & W_HEAT, frost = flags & W_FROST;
    int32_t v;
    // With both elements and FX_ELEM_BEST off, heat class 2 decides, then frost class 1 or 2, then
    // heat class 1. Otherwise the larger percentage wins, and equal ones count under heat's class.
    if (heat && frost && !g_vq_fx[FX_ELEM_BEST]) {
        v = gh == 2 ? pct(2) : (gf == 1 || gf == 2) ? pct(gf) : gh == 1 ? pct(1) : pct(0);
    } else {
        v = heat ? pct(gh) : 0;
        if (frost && pct(gf) > v) v = pct(gf);
    }
    *counted = heat && v == pct(gh) ? gh : gf;
    return v;
}

// One draw settles the field as 2 or 1 before the game reads it: with a chance of 30, a draw of 29
// gives 2 and a draw of 30 gives 1. Class 2 stays and uses no draw.
static void roll_status(uint32_t *copy, uint32_t *mask, int shift)
{
    const uint32_t c = field(*copy, shift);
    if (c == 2) return;
    const int chance = c != 0 ? g_vq_fx[FX_STATUS_RESIST] : g_vq_fx[FX_STATUS_NORMAL];
    const uint32_t takes = vq_fx_draw() % 100 < uint32_t(chance) ? 2 : 1;
    *copy = (*copy & ~(3u << shift)) | takes << shift;
    *mask |= 3u << shift;
    (takes == 2 ? g_vq_fx_stats.status_on : g_vq_fx_stats.status_off)++;
}

static void statistics(FieldActor *enemy, const EnemyCombatRecord *e, const WeaponCombatBlock *w)
{
    FieldActor *player = static_cast<FieldActor *>(vq_player());
    if (!player || w->range < 1) return;
    const int64_t c = int64_t(Battle_CalcDistToPlayer(enemy, player)) * 100 / w->range;
    const int bucket = c < 50 ? 0 : c < 80 ? 1 : c < 100 ? 2 : c < 120 ? 3 : c < 150 ? 4 : 5;
    uint32_t k = (e->flags >> 15) & 7;
    if (k > 4) k = 0;
    g_vq_fx_stats.hitq[bucket][k]++;
    g_vq_fx_stats.hitq_range = w->range;
    g_vq_fx_stats.hitq_gun = vq_gun_id();
}

int vq_on_enemy_hit(void *payload, void *)
{
    // If the end hook did not run for the last hit, its changes must be undone before s_hit is
    // filled again, or the old values are lost.
    vq_restore_hit();
    apply_topup();
    FieldActor *actor = static_cast<FieldActor *>(payload);
    CombatRecord *r = ezu();
    if (!vq_game_loaded() || !actor || !actor->combat_record || !r || g_ActiveActor != r ||
        actor->combat_record == static_cast<void *>(r) ||
        (r->status & (STATUS_TRANSFORMING | STATUS_ENERGY_SHOT)) || !r->weapon_block)
        return 0;
    EnemyCombatRecord *e = static_cast<EnemyCombatRecord *>(actor->combat_record);
    WeaponCombatBlock *w = static_cast<WeaponCombatBlock *>(r->weapon_block);
    statistics(actor, e, w);
    if (g_vq_fx_rules == VQ_RULES_VANILLA) return 0;

    VqFxStats &st = g_vq_fx_stats;
    const uint32_t flags = w->effects, shots = flags & 0xF;
    uint32_t copy = e->resistances, mask = 0;
    const int boss = boss_fight();
    st.hits++;

    int32_t scale = 1000;
    if (g_vq_fx[FX_ROF_VOLLEY] >= 1 && vq_installed_rof(shots)) {
        // Thousandths that make the whole volley deal FX_ROF_VOLLEY percent of the attack: 150
        // with 3 shots gives 150000 / (3 * 41) = 1219.
        scale = g_vq_fx[FX_ROF_VOLLEY] * 1000 / int32_t(shots * s_shot_pct[shots]);
        st.rof_volley++;
    } else if (shots == 7 && g_vq_fx[FX_ROF7] != 18) {
        scale = g_vq_fx[FX_ROF7] * 1000 / 18;
        st.rof_boost++;
    } else if (shots == 10 && g_vq_fx[FX_ROF10] != 13) {
        scale = g_vq_fx[FX_ROF10] * 1000 / 13;
        st.rof_boost++;
    }
    const int32_t bonus = vq_gun_bonus(vq_gun_id());
    if (bonus != 0) st.gun_bonus++;

    int32_t v = 100;
    if (flags & (W_HEAT | W_FROST)) {
        uint32_t counted = 0;
        v = element(flags, copy, &counted);
        st.elem++;
        (counted == 2 ? st.elem_w : counted == 1 ? st.elem_r : st.elem_n)++;
        // Clears both element fields for this hit. The factor v goes into power and defense below,
        // and the element step of the damage formula would otherwise count it a second time.
        mask = S_ELEMENTS;
        copy &= ~S_ELEMENTS;
    }
    if (!boss) {
        if (flags & W_ACID) roll_status(&copy, &mask, S_ACID);
        if (flags & W_TRANQ) roll_status(&copy, &mask, S_TRANQ);
    }
    // A setting of 35 gives (3500 - 2000) / 75 = 20 percent to raise class 2 to class 3. This has
    // to come before damage() is used, which reads e->flags.
    if ((flags & W_CRIT_UP) && g_vq_fx[FX_CRIT] > 20 && (e->flags & HIT_CLASS) == 0x10000 &&
        vq_fx_draw() % 100 < uint32_t((g_vq_fx[FX_CRIT] * 100 - 2000) / 75)) {
        e->flags |= 0x18000;
        st.crit_up++;
    }

    s_hit.pending = 1;
    s_hit.enemy = e;
    s_hit.weapon = w;
    if (mask != 0) {
        s_hit.mask = mask;
        s_hit.old_status = e->resistances;
        e->resistances = (e->resistances & ~mask) | (copy & mask);
    }

    const int32_t P = w->attack, a = r->offense / 5;
    const uint32_t D = e->defense;
    int64_t p2 = P;
    uint32_t d2 = D;
    if (bonus != 0 || scale != 1000 || v != 100) {
        // Solves the formula for power; a is scaled along and subtracted again because the formula
        // adds it. With P=100, a=20 and v=150 the attack 120 becomes 180, so p2 is 160. Defense 30
        // becomes 45 below, and one shot deals 180 - 45 = 135, which is 1.5 times 90.
        const int64_t scaled = (int64_t(P) + bonus + a) * scale / 1000;
        p2 = scaled * (v * 10) / 1000 - a;
        if (v != 100) {
            const uint64_t d = uint64_t(D) * uint32_t(v) * 10 / 1000;
            d2 = d > 65535 ? 65535 : uint32_t(d);
        }
    }
    auto damage = [&](int64_t power) {
        return vq_hit_damage(a, int32_t(power), shots, d2, e->flags, e->resistances, flags);
    };
    if (g_vq_fx[FX_AA_CAP] <= 99 && (flags & W_ATTACK_ALL) == W_ATTACK_ALL && !boss &&
        crowd_fight()) {
        const int32_t hp = e->hp;
        const int32_t m = e->max_hp < 1 ? hp : e->max_hp;
        const int32_t ref = aa_ref(e, hp);
        if (hp >= 1) {
            // Lowest HP the volley may leave: ref 900, max HP 1000 and a cap of 50 give 400, so at
            // 600 HP another 200 damage is allowed. A floor below 1 means the cap permits a kill,
            // and no limit is applied.
            const int32_t floor = ref - int32_t(int64_t(g_vq_fx[FX_AA_CAP]) * m / 100);
            const int32_t allowed = hp - floor;
            if (floor >= 1 && allowed < damage(p2)) {
                // Power -a cancels the attack and leaves the formula's minimum. If even that
                // exceeds allowed, the hit goes ahead at the minimum and apply_topup raises HP to
                // the floor afterwards.
                if (damage(-a) > allowed) {
                    p2 = -a;
                    s_topup.enemy = e;
                    s_topup.floor = floor;
                    st.aa_topup++;
                } else {
                    // Bisects for the highest power whose damage stays within allowed; lo fits
                    // throughout. mid rounds up, because with hi = lo + 1 rounding down would give
                    // mid = lo and the loop would not end.
                    int64_t lo = -a, hi = p2;
                    while (lo < hi) {
                        const int64_t mid = lo + (hi - lo + 1) / 2;
                        if (damage(mid) > allowed)
                            hi = mid - 1;
                        else
                            lo = mid;
                    }
                    p2 = lo;
                }
                st.aa_capped++;
            }
        }
    }
    // attack is a 16-bit field; clamping before the prediction keeps predicted in line with the
    // power really written.
    if (p2 < -32768) p2 = -32768;
    if (p2 > 32767) p2 = 32767;
    if (p2 != P) {
        s_hit.old_power = w->attack;
        s_hit.power_changed = 1;
        w->attack = int16_t(p2);
    }
    if (d2 != D) {
        s_hit.old_defense = e->defense;
        s_hit.defense_changed = 1;
        e->defense = uint16_t(d2);
    }
    s_hit.hp_before = e->hp;
    s_hit.predicted = damage(p2);
    if (!st.gun_hits_logged) {
        st.gun_hits_logged = 1;
        vq_mod_log(s_mod,
                   "first gun hit: shots=%u power %d->%d defense %u->%u bonus=%d predicted=%d "
                   "hp=%d",
                   shots, P, int32_t(p2), D, d2, bonus, s_hit.predicted, e->hp);
    }
    return 0;
}

int vq_on_enemy_hit_end(void *, void *)
{
    vq_restore_hit();
    apply_topup();
    return 0;
}

// Catches a hit still pending and ages the Attack All volley, which aa_ref makes young again on
// its next call.
int vq_on_battle_update(void *, void *)
{
    vq_restore_hit();
    apply_topup();
    if (s_aa.frames < AA_FRAMES_MAX) s_aa.frames++;
    return 0;
}

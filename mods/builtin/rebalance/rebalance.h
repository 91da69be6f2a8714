// The battle rebalance: half-bar turns, combining medicines, the Panacea,
// the gun power text, the gear mod effect rules with their per-hit work and
// the Vantor Energy rules. Game thread only.
#pragma once

#include <stdint.h>

struct EnemyCombatRecord;
struct FieldActor;

/* ---- rule sets: "Vanilla", "Rebalanced" or "Custom" over a table of rows ---- */

enum { VQ_RULES_VANILLA = 0, VQ_RULES_REBALANCED = 1, VQ_RULES_CUSTOM = 2 };

/// One adjustable value with its two written columns.
typedef struct VqRuleRow {
    const char *label;
    const char *help;
    uint32_t vanilla, rebalanced;
    uint32_t min, max, step;
    int *value;
    uint32_t onoff; /* 1: a toggle shown as "Off"/"On" */
} VqRuleRow;

/// A rule table with the choice that picks its column. `extra` (may be
/// NULL) writes (write 1) or compares (write 0) values kept beside the rows
/// for a column; it returns 1 when they match.
typedef struct VqRuleSet {
    const VqRuleRow *rows;
    int count;
    int *rules;
    int applied;
    int (*extra)(int column, int write);
    int toggles; /* on/off rows as toggles (else as "Off"/"On" choices) */
} VqRuleSet;

/// Writes the column of Vanilla or Rebalanced; Custom writes nothing.
void vq_rules_apply(VqRuleSet *set, int rules);
/// 1 when every value equals the Rebalanced column, else 0 when every value
/// equals the Vanilla column, else 2.
int vq_rules_matching(const VqRuleSet *set);
/// Registers the choice "Rules" and then the rows on the page.
void vq_rules_register(VqRuleSet *set, const char *page);
/// Applies the current rule set and settles it (and its applied copy) on
/// the matching one.
void vq_rules_settle(VqRuleSet *set);
/// Once a frame: applies a changed choice; Custom becomes the column its
/// values match; a named column becomes Custom once a value differs.
void vq_rules_keep(VqRuleSet *set);
/// "Vanilla", "Rebalanced" or "Custom" ("?" outside).
const char *vq_rules_name(int rules);

/* ---- gear mod effect rules ---- */

enum {
    FX_ELEM_NEUTRAL = 0,
    FX_ELEM_WEAK = 1,
    FX_ELEM_RESIST = 2,
    FX_ELEM_BEST = 3,
    FX_ROF7 = 4,
    FX_ROF10 = 5,
    FX_ROF_VOLLEY = 6,
    FX_G3A3 = 7,
    FX_M203 = 8,
    FX_PROGRESSION = 9,
    FX_AA_CAP = 10,
    FX_FAST_VOLLEY = 11,
    FX_STATUS_RESIST = 12,
    FX_STATUS_NORMAL = 13,
    FX_POISON = 14,
    FX_CRIT = 15,
    FX_QUICKDRAW = 16,
    FX_ATTACK_DOWN = 17,
    FX_SLOW_AT = 18,
    FX_ROWS = 19,
};

/// The values of the 19 rows, the rule set and the run's random state.
extern int g_vq_fx[FX_ROWS];
extern int g_vq_fx_rules;
extern uint32_t g_vq_fx_rng;
/// The rows' table (both columns), for tests of the panel.
extern VqRuleSet g_vq_fx_set;

/// The counters of one battle, written by the battle summary.
typedef struct VqFxStats {
    uint32_t hits, elem, elem_n, elem_w, elem_r, rof_boost, status_on, status_off, crit_up;
    uint32_t quickdraw, poison_scaled, hp_refunded, rof_volley, gun_bonus, aa_capped, aa_topup;
    uint32_t fast_volley, pred_ok, pred_all, dmgchk, gun_hits_logged;
    uint32_t hitq[6][5];
    uint32_t hitq_range, hitq_gun;
    uint32_t reach_in, reach_graze, reach_far, reach_out, reach_range, reach_frames;
} VqFxStats;
extern VqFxStats g_vq_fx_stats;

/// The next word of the run's xorshift32 stream.
uint32_t vq_fx_draw(void);
/// The attack bonus of a gun by the rules (0 when Vanilla).
int vq_fx_attack_bonus(uint32_t gun);
/// The installed rate-of-fire volley percent (0 when Vanilla).
int vq_fx_rof_volley_pct(void);
/// The attack bonus of a gun by rows 7 to 9, whatever the rule set.
int vq_gun_bonus(uint32_t gun);
/// The item code of the equipped gun, else 0.
uint32_t vq_gun_id(void);
/// 1 when the equipped gun's record has the rate-of-fire effect of that
/// many shots (5, 7 or 10) and its base item does not.
int vq_installed_rof(uint32_t shots);
/// The rules' battle summary lines into the play log.
void vq_battle_end(void);

void vq_mod_effects_register(const char *owner);
void vq_mod_effects_shutdown(void);

/* ---- gun hit adjustments ---- */

/// One shot's damage as the game computes it (`a` is a fifth of the attack
/// stat).
int32_t vq_hit_damage(int32_t a, int32_t power, uint32_t shots, uint32_t defense,
                      uint32_t enemy_flags, uint32_t status, uint32_t weapon_flags);
int vq_on_enemy_hit(void *payload, void *user);
int vq_on_enemy_hit_end(void *payload, void *user);
int vq_on_battle_update(void *payload, void *user);
/// Undoes the pending change of one hit, counting its prediction.
void vq_restore_hit(void);
/// Forgets the pending change, top-up and Attack All turn (a new battle).
void vq_hits_reset(void);

/* ---- Vantor Energy rules and the switches they hold ---- */

extern int g_vq_panacea;
extern int g_vq_half_enabled;
extern int g_vq_half_allow[5];
extern uint32_t g_vq_quick_mask;
extern int g_vq_ve_rules;
extern int g_vq_heal_pct[3];
extern int g_vq_detox_cost, g_vq_scan_cost, g_vq_scan_lists;
extern int g_vq_quick[20];
extern VqRuleSet g_vq_ve_set;

void vq_vq_balance_register(const char *owner);

/* ---- the other features ---- */

void vq_atb_items_register(const char *owner);
void vq_atb_items_shutdown(void);
void vq_panacea_register(const char *owner);
void vq_panacea_shutdown(void);
void vq_combine_register(const char *owner);
void vq_weapon_power_register(const char *owner);

/// The turn clock (1/200 s at Active Time rate 1), its accepted
/// measurements and the vertical-blank count it is measured by.
extern uint32_t g_vq_turn_clock;
extern uint32_t g_vq_turn_measured;
extern int (*g_vq_dps_clock)(void);
/// Ten times the damage per second of a gun record over the turn clock.
uint32_t vq_dps_x10(const uint8_t *record, uint32_t turn_clock);
/// The help text cut at 52 letters with "  DPS " and the number (A tenths)
/// appended, in the feature's own buffer.
const uint8_t *vq_dps_text(const uint8_t *text, uint32_t a);

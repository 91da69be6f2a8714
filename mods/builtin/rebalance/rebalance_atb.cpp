// Half-bar turns: once Ezu's gauge is half full, Triangle opens a quick turn
// in which one allowed action costs half a bar; a full-bar turn whose action
// is allowed also costs only half. The gauge shows gold while a quick turn
// can be opened; every power used, its cost and the gauge change are logged.
#include <string.h>

#include <algorithm>

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/runtime/pad.h"
#include "mods/builtin/rebalance/rebalance.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"

// Each battle update moves Ezu's turn through stages kept in one shared struct. In Active Time,
// Triangle on a half-full gauge lifts it to full and marks a quick turn pending; command mode then
// makes it an acting turn and watches the queue, equipment and bag to learn what was used. When
// Active Time returns, the gauge is settled by that kind of action and the saved menu flags go
// back. Equipment and bag can only be judged against a snapshot, which is therefore taken before
// the first look at the actions.
enum { HALF = 4500, FULL = 9000, BAG = 50, QUEUE_READ = 45, RATE_LOCK = 0x10000 };
// Kinds 0 to 4 index g_vq_half_allow and the menu flag bits, so their values are fixed; the
// negative kinds fail every allowance check.
enum { KIND_ATTACK = -2, KIND_NONE = -3, KIND_UNSET = -1, KIND_ITEM = 0, KIND_POWER = 1 };
enum : uint32_t { PAD_TRIANGLE = 0x80, PAD_CIRCLE = 0x200, PAD_SQUARE = 0x2000, ROWS = 0x1F };

static const uint8_t s_gold[2][3] = {{0x60, 0x40, 0x00}, {0xFF, 0xD8, 0x40}};

// The pending mark lasts from Triangle until command mode is reached, the acting mark from there
// until Active Time returns. A quick turn sets active and a full-bar one half_turn; the two are
// never set together.
static struct {
    int active, pending, acting, half_turn;
    uint16_t saved_gauge, saved_rate, last_rate, last_gauge;
    int kind, power;
    int flags_saved;
    uint32_t saved_flags;
    int16_t bag[BAG];
    int weapon, armor;
    uint8_t colours[2][3];
    int colours_saved, gold;
    // Gauge units still to be withheld from later filling; it outlives end_turn and is dropped
    // when the battle ends.
    uint32_t debt;
} s_st;

static void clear_state(void)
{
    memset(&s_st, 0, sizeof s_st);
    s_st.kind = KIND_UNSET;
    s_st.power = -1;
}

static void put_flags_back(void)
{
    if (s_st.flags_saved) g_MenuItemContextFlag = s_st.saved_flags;
    s_st.flags_saved = 0;
}

static void end_turn(void)
{
    put_flags_back();
    s_st.active = s_st.pending = s_st.acting = s_st.half_turn = 0;
}

static void snapshot(void)
{
    for (int i = 0; i < BAG; i++)
        s_st.bag[i] = int16_t(Inv_ListGet(Inv_Bag(), i));
    s_st.weapon = Inv_GetWeaponSlot();
    s_st.armor = Inv_GetArmorSlot();
}

static int vq_action_allowed(int kind)
{
    if (kind == KIND_POWER)
        return g_vq_half_allow[1] && s_st.power >= 0 && s_st.power < 20 &&
               (g_vq_quick_mask >> s_st.power & 1);
    return kind >= 0 && kind <= 4 && g_vq_half_allow[kind];
}

static int vq_any_allowed(void)
{
    for (int a : g_vq_half_allow)
        if (a) return 1;
    return 0;
}

// Compares sorted copies, so moving items between slots is no change while using or gaining one
// is. The snapshot itself stays in slot order.
static int bag_changed(void)
{
    int16_t now[BAG], then[BAG];
    for (int i = 0; i < BAG; i++)
        now[i] = int16_t(Inv_ListGet(Inv_Bag(), i));
    memcpy(then, s_st.bag, sizeof then);
    std::sort(now, now + BAG);
    std::sort(then, then + BAG);
    return memcmp(now, then, sizeof now) != 0;
}

// The first queued code settles the kind, but a shot or volley anywhere in the part read overrides
// it, so an attack cannot pass as an allowed action queued before it. If the queue decides
// nothing, equipment is compared before the bag, so a swap that also changes the bag counts as
// equipment.
static void vq_note_actions(void)
{
    const int n = std::min<int>(g_BattleActionQueueCount, QUEUE_READ);
    for (int i = 0; i < n; i++) {
        const uint16_t code = g_BattleActionQueue[i].code;
        if (code == BATTLE_CODE_SHOT || code == BATTLE_CODE_VOLLEY) {
            s_st.kind = KIND_ATTACK;
            continue;
        }
        if (s_st.kind != KIND_UNSET) continue;
        if (code == 0) {
            s_st.kind = KIND_NONE;
        } else if (code < BATTLE_CODE_SPELL) {
            s_st.kind = KIND_ITEM;
        } else if (code < BATTLE_CODE_WEAPON) {
            s_st.kind = KIND_POWER;
            s_st.power = code - BATTLE_CODE_SPELL;
        } else if (code < BATTLE_CODE_ESCAPE) {
            s_st.kind = Inv_GetArmorSlot() != s_st.armor ? 3 : 2;
        } else {
            s_st.kind = 4;
        }
    }
    if (s_st.kind != KIND_UNSET) return;
    if (Inv_GetWeaponSlot() != s_st.weapon)
        s_st.kind = 2;
    else if (Inv_GetArmorSlot() != s_st.armor)
        s_st.kind = 3;
    else if (bag_changed())
        s_st.kind = KIND_ITEM;
}

static void power_line(const char *cost, uint32_t from, uint32_t to)
{
    vq_log("vq_turn", "power=%s cost=%s gauge=%u->%u", vq_power_tag(s_st.power), cost, from, to);
}

// A gauge that stopped filling gets a rate again (unless the game holds it).
static void fix_rate(CombatRecord *r, uint16_t prefer)
{
    if (r->gauge_speed != 0) {
        s_st.last_rate = r->gauge_speed;
        return;
    }
    if (r->gauge > FULL - 1 || (r->status & RATE_LOCK)) return;
    // Falls back from the preferred rate to the last nonzero one, then to 40 percent of the base
    // speed: base 100 gives 40, base 2 gives 0 and is raised to 1 so the gauge moves.
    uint16_t rate = prefer           ? prefer
                    : s_st.last_rate ? s_st.last_rate
                                     : uint16_t(r->gauge_base_speed * 4 / 10);
    r->gauge_speed = rate ? rate : 1;
}

static void gold_gauge(uint32_t g)
{
    if (g_vq_half_enabled && g >= HALF && g <= FULL - 1 && vq_any_allowed()) {
        // The colours are copied only while gold is off; otherwise the gold itself would be saved
        // as the colours to restore.
        if (!s_st.colours_saved && !s_st.gold) {
            memcpy(s_st.colours, g_BattleAtbColours, sizeof s_st.colours);
            s_st.colours_saved = 1;
        }
        memcpy(g_BattleAtbColours, s_gold, sizeof s_gold);
        s_st.gold = 1;
    } else if (s_st.gold) {
        // A full gauge stays gold until it is spent; dropping the mark
        // there would keep the gold for good.
        if (g <= FULL - 1) {
            if (s_st.colours_saved) memcpy(g_BattleAtbColours, s_st.colours, sizeof s_st.colours);
            s_st.gold = 0;
        }
    } else if (g < HALF) {
        memcpy(s_st.colours, g_BattleAtbColours, sizeof s_st.colours);
        s_st.colours_saved = 1;
    }
}

static void action_done(CombatRecord *r)
{
    if (s_st.active || s_st.half_turn) vq_note_actions();
    const int allowed = vq_action_allowed(s_st.kind);
    if (s_st.active) {
        uint16_t atb;
        if (s_st.kind == KIND_UNSET) {
            atb = s_st.saved_gauge;
        } else if (allowed) {
            // A gauge opened at 6000 is left at 1500; one opened at exactly 4500 is left at 0.
            atb = s_st.saved_gauge > HALF ? uint16_t(s_st.saved_gauge - HALF) : 0;
        } else {
            // A power or attack outside the allowance costs a full bar: opened at 6000, the gauge
            // drops to 0 and the missing 3000 becomes debt. Other refused kinds just lose the
            // gauge.
            atb = 0;
            if (s_st.kind == KIND_POWER || s_st.kind == KIND_ATTACK)
                s_st.debt = s_st.saved_gauge < FULL ? uint32_t(FULL - s_st.saved_gauge) : 0;
        }
        r->gauge = atb;
        if (s_st.power >= 0 && s_st.power <= 19)
            power_line(allowed ? "half" : "full_debt", s_st.saved_gauge, atb);
    } else if (s_st.half_turn) {
        if (allowed) {
            r->gauge = HALF;
            if (s_st.kind == KIND_POWER) power_line("half", FULL, HALF);
        } else if (s_st.kind == KIND_POWER) {
            power_line("full", FULL, 0);
        }
    }
    s_st.last_gauge = r->gauge;
    fix_rate(r, s_st.kind == KIND_UNSET && s_st.active ? s_st.saved_rate : 0);
    end_turn();
}

static void open_quick_turn(CombatRecord *r)
{
    if (!g_vq_half_enabled || !vq_any_allowed() || !(g_FieldPadPressed & PAD_TRIANGLE) ||
        (g_FieldPadPressed & PAD_CIRCLE) || r->gauge < HALF || r->gauge > FULL - 1)
        return;
    s_st.saved_gauge = r->gauge;
    s_st.saved_rate = r->gauge_speed;
    snapshot();
    s_st.power = -1;
    s_st.kind = KIND_UNSET;
    s_st.flags_saved = 1;
    s_st.saved_flags = g_MenuItemContextFlag;
    // Removes the rows that may not be used: flags 0x1F with only rows 0 and 1 allowed become
    // 0x03. If no row is left, the turn is abandoned before the flags or the gauge are touched.
    uint32_t masked = g_MenuItemContextFlag;
    for (int k = 0; k < 5; k++)
        if (!g_vq_half_allow[k]) masked &= ~(1u << k);
    if (!(masked & ROWS)) {
        s_st.flags_saved = 0;
        return;
    }
    g_MenuItemContextFlag = masked;
    r->gauge = FULL;
    g_BattleGaugeCapLatch = 1;
    s_st.active = s_st.pending = 1;
}

static int vq_atb_update(void *, void *)
{
    if (!vq_in_battle()) {
        put_flags_back();
        end_turn();
        s_st.colours_saved = s_st.gold = 0;
        s_st.debt = 0;
        return 0;
    }
    CombatRecord *r = static_cast<CombatRecord *>(vq_ezu_core());
    if (!r) return 0;
    gold_gauge(s_st.active ? s_st.saved_gauge : r->gauge);
    // Switching the feature off stops new turns only; a turn under way or an unpaid debt is still
    // carried through.
    if (!s_st.active && !g_vq_half_enabled && !s_st.pending && !s_st.acting && !s_st.debt) return 0;
    if (g_BattleModeState == BATTLE_COMMAND) {
        if (!s_st.acting) {
            s_st.acting = 1;
            s_st.half_turn = !s_st.active && g_vq_half_enabled;
            if (s_st.half_turn) {
                snapshot();
                s_st.kind = KIND_UNSET;
                s_st.power = -1;
            }
        }
        s_st.pending = 0;
        if (s_st.active || s_st.half_turn) vq_note_actions();
        // In a quick turn, Square is fed in and Circle removed until an action is noted or the
        // item menu state leaves 0.
        if (s_st.active && s_st.kind == KIND_UNSET && g_BattleItemMenuState == 0)
            g_FieldPadPressed = (g_FieldPadPressed | PAD_SQUARE) & ~PAD_CIRCLE;
        return 0;
    }
    if (g_BattleModeState != BATTLE_ACTIVE_TIME) return 0;
    if (s_st.acting) {
        action_done(r);
        return 0;
    }
    // Active Time is still running, so command mode never came and the borrowed full gauge is
    // taken back.
    if (s_st.pending) {
        r->gauge = s_st.saved_gauge;
        fix_rate(r, s_st.saved_rate);
        end_turn();
        return 0;
    }
    fix_rate(r, 0);
    // With a debt of 3000, a gain of 200 is taken off again and leaves 2800. The last gauge is
    // recorded after that and before a quick turn can lift the gauge, so the lift never counts as
    // filling.
    if (s_st.debt > 0 && r->gauge > s_st.last_gauge) {
        const uint32_t back = std::min<uint32_t>(r->gauge - s_st.last_gauge, s_st.debt);
        r->gauge = uint16_t(r->gauge - back);
        s_st.debt -= back;
    }
    s_st.last_gauge = r->gauge;
    open_quick_turn(r);
    return 0;
}

static int vq_power_available(void *payload, void *)
{
    struct Available {
        int32_t power, zero;
        int32_t *allowed;
    } *p = static_cast<Available *>(payload);
    // This can only narrow the choice: a power already refused stays refused, and outside a quick
    // turn nothing changes.
    if (!p || !p->allowed || !s_st.active || !vq_in_battle() || !*p->allowed) return 0;
    if (p->power > 19 || p->power < 0 || !g_vq_half_allow[1] || !(g_vq_quick_mask >> p->power & 1))
        *p->allowed = 0;
    return 0;
}

static int vq_atb_frame(void *, void *)
{
    if (vq_in_battle()) return 0;
    // The flags go back first, because clearing the state forgets the saved value.
    put_flags_back();
    clear_state();
    return 0;
}

static int vq_atb_scene(void *, void *)
{
    put_flags_back();
    clear_state();
    return 0;
}

static int vq_atb_loaded(void *, void *)
{
    clear_state();
    return 0;
}

void vq_atb_items_register(const char *owner)
{
    clear_state();
    vq_hook_add(VQ_HOOK_BATTLE_UPDATE, vq_atb_update, nullptr, 100, owner);
    vq_hook_add(VQ_HOOK_POWER_AVAILABLE, vq_power_available, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_FRAME, vq_atb_frame, nullptr, 100, owner);
    vq_hook_add(VQ_HOOK_SCENE_START, vq_atb_scene, nullptr, 0, owner);
    vq_hook_add(VQ_HOOK_SAVE_READ, vq_atb_loaded, nullptr, 0, owner);
}

void vq_atb_items_shutdown(void)
{
    if (s_st.colours_saved && s_st.gold)
        memcpy(g_BattleAtbColours, s_st.colours, sizeof s_st.colours);
    end_turn();
}

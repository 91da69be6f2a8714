// A won battle's Junk and rare rewards (hook 7, between vq_economy's two Junk
// handlers): by the save's settings playstyle when one is in use, else by the
// Enhanced rules. Junk goes to the wallet's battle accumulator; rares join
// the reward list, and what does not fit waits for a later battle.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/inventory/inventory.h"
#include "mods/builtin/economy/economy_battle.h"
#include "mods/builtin/rewards/rewards.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/registry/vq_records.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/services/vq_service.h"

// Pays one battle in a single pass from vq_rw_on_rewards, which picks one of two paths by whether
// the wallet has a policy. Both work on a local copy of the saved progress and store it after
// placing rewards, so the stored state includes what still has to wait. Rares need the payload's
// reward slots. Placed rewards are noted in g_vq_rw.first and second; an economy mod is listed as
// a Mod Permit entry with its index in pending_econ, which is why the placing code watches for
// plain permits in the same list.
enum { SLOTS = BATTLE_REWARD_SLOTS, SCAVENGER = 18, LUCKY_FIND = 19 };
static const uint32_t kDryMax = 65535;

// Factors by Difficulty preset ("Relaxed", "Normal", "Grind"), in percent.
static const uint32_t s_rw_preset_junk[3] = {150, 100, 75};
// Scales the guarantee. vq_rw_rare_within uses the same factors, so change both together.
static const uint32_t s_rw_preset_pity[3] = {72, 100, 132};
static const uint32_t s_rw_preset_pity_base[3] = {150, 100, 50};
static const uint32_t s_rw_preset_pity_step[3] = {150, 100, 60};

struct RewardsPayload {
    int32_t exp;
    uint32_t zero;
    BattleRewardSlot *slots;
};

// Entries fill from the front, so the first item 0 marks the end; a full list gives SLOTS.
static int used_entries(const BattleRewardSlot *slots)
{
    int o = 0;
    while (o < SLOTS && slots[o].item != 0)
        o++;
    return o;
}

// The caller must have checked that *o is below SLOTS. policy and event are reset here, so the
// settings path has to set them after the call.
static void place(BattleRewardSlot *slots, int *o, VqRwPlaced *at, uint16_t code, int econ)
{
    slots[(*o)++] = {code, -1};
    *at = VqRwPlaced{code, vq_rw_bag_count_of(code), econ, 0, 0};
}

static void make_pending(int index)
{
    g_vq_rw.pending_econ = index;
    g_vq_rw.pending_permits = vq_rw_bag_count_of(VQ_RW_MOD_PERMIT);
}

// Held as the settings engine counts: with "stacks" its totals of bag and
// trunk, else one per slot.
static uint32_t held(int item)
{
    const VqStacksApi *s = static_cast<const VqStacksApi *>(vq_service_get("stacks", 1));
    if (s == nullptr) return vq_rw_held_slots(item);
    return s->total(0, uint32_t(item)) + s->total(1, uint32_t(item));
}

static uint32_t hit_sum(const VqRewardProgress &buf)
{
    uint32_t hits = 0;
    for (uint16_t h : buf.hits)
        hits += h;
    return hits;
}

/* ---- the settings playstyle ---- */

static void deliver_held(VqEconomyProgress *copy, BattleRewardSlot *slots)
{
    const VqCatalogApi *catalog = vq_rw_catalog();
    int o = used_entries(slots);
    VqEconomyHeld &item = copy->item;
    uint16_t code = item.code;
    int deliver = item.kind == VQ_ECON_HELD_ITEM || item.kind == VQ_ECON_HELD_PERMIT;
    // A held mod with an index outside the table, or met while the catalog is absent, is neither
    // delivered nor dropped; it stays in copy.
    if (item.kind == VQ_ECON_HELD_MOD && catalog != nullptr && item.code < VQ_RW_ECON_MODS) {
        const VqRwEconMod &mod = s_rw_econ_mods[item.code];
        int permit_listed = 0;
        // A Mod Permit already listed holds the mod back, because the mod's own entry would carry
        // the same item code.
        for (int i = 0; i < o; i++)
            permit_listed |= slots[i].item == VQ_RW_MOD_PERMIT;
        if (catalog->armor_unlocked(mod.effect)) {
            vq_log("econ_settled", "mod=%s", mod.name);
            char text[96];
            snprintf(text, sizeof text, vq_l10n_ui("%s: already unlocked"), mod.name);
            vq_toast(text);
            // item refers into copy, so this removes the held mod from what settings_path commits.
            memset(&item, 0, sizeof item);
        } else if (!permit_listed) {
            make_pending(item.code);
            code = VQ_RW_MOD_PERMIT;
            deliver = 1;
        }
    }
    if (deliver) {
        if (o < SLOTS) {
            place(slots, &o, &g_vq_rw.first, code, g_vq_rw.pending_econ >= 0);
            g_vq_rw.first.policy = 1;
            g_vq_rw.first.event = item.event;
        } else {
            // No free entry: the pending mark set above is undone, while the item itself stays
            // held in copy.
            g_vq_rw.pending_econ = -1;
        }
    }
    if (copy->bundle.kind == VQ_ECON_HELD_BUNDLE && o < SLOTS) {
        place(slots, &o, &g_vq_rw.second, copy->bundle.code, 0);
        g_vq_rw.second.policy = 1;
        g_vq_rw.second.event = copy->bundle.event;
    }
}

static void settings_path(const VqWalletApi *w, const VqJunkApi *j, VqEconomyState *state,
                          const RewardsPayload *p, const VqRewardProgress &buf)
{
    // The engine works on a copy. It is committed only after deliver_held, which may still clear a
    // mod that is already unlocked.
    VqEconomyProgress copy = state->progress;
    VqEconomyBattleContext c = {};
    c.exp = p->exp < 0 ? 0 : uint32_t(p->exp);
    c.room = w->room();
    c.generation = vq_reg_generation();
    c.hits = hit_sum(buf);
    c.super_kits = held(VQ_RW_SUPER_TOOL_KIT);
    c.permits = held(VQ_RW_MOD_PERMIT);
    c.tools = held(VQ_RW_TOOL);
    c.boss = uint8_t(g_vq_rw.boss);
    c.won = p->slots != nullptr;
    c.scavenger = uint8_t(j->armor_has(SCAVENGER) != 0);
    c.lucky_find = uint8_t(j->armor_has(LUCKY_FIND) != 0);
    c.kit_held = held(VQ_RW_TOOL_KIT) != 0 || c.super_kits != 0;
    // One bit for each mod still locked: indexes 0 and 2 left give 5.
    for (int k = 0; k < VQ_RW_ECON_MODS; k++)
        if (vq_rw_econ_left(k)) c.mods_left |= uint8_t(1u << k);
    c.econ_guarantee = uint8_t(g_vq_rw_tuning.econ_guarantee);
    c.permit_guarantee = uint8_t(g_vq_rw_tuning.permit_guarantee);
    c.preview = vq_economy_policy_preview;
    VqEconomyBattleResult r;
    vq_econ_battle(&state->policy, &copy, &c, &r);
    if (p->slots != nullptr) {
        // Has to come before deliver_held, which reads pending_econ to mark its entry; a leftover
        // from an earlier battle would mark a plain item as a mod.
        vq_rw_forget();
        deliver_held(&copy, p->slots);
    }
    w->commit(&copy);
    if (r.junk != 0) w->battle_junk(r.junk);
    if (r.notify) {
        const VqEconomyPayout out = {r.preview_junk, r.preview_carry};
        vq_economy_policy_notify(&r.request, &out);
    }
    if (r.held)
        vq_toast(vq_l10n_ui("Junk counter is full: extra Junk is waiting and income is paused"));
    if (r.refused) vq_log("policy", "payout preview refused: no extra Junk this battle");
    vq_log("loot", "policy exp=%u junk=%u hits=%u boss=%d dry=%u item=%u bundle=%u held=%u",
           unsigned(c.exp), unsigned(r.junk), unsigned(c.hits), g_vq_rw.boss,
           unsigned(copy.dry_battles), unsigned(copy.item.kind), unsigned(copy.bundle.kind),
           unsigned(copy.junk.kind == VQ_ECON_HELD_JUNK ? copy.junk.count : 0));
}

/* ---- the Enhanced rules ---- */

static uint32_t enhanced_junk(uint32_t exp, uint32_t hits, int preset, int scavenger)
{
    const VqRwTuning &t = g_vq_rw_tuning;
    const uint32_t cap = uint32_t(g_vq_rw.boss ? t.boss_cap : t.battle_cap);
    const uint32_t per = uint32_t(t.exp_per_junk < 1 ? 1 : t.exp_per_junk);
    // EXP 80 at 8 per Junk with a floor of 1 gives 11. No hits at a 25 percent bonus add 4 * 11 *
    // 25 / 400 = 2, making 13; a factor of 150 turns that into 19, and Scavenger adds 13 * 150 /
    // 200 = 9, in all 28. The cap comes before these extras, so the payout can exceed it.
    uint32_t junk = uint32_t(t.junk_floor) + exp / per;
    if (junk > cap) junk = cap;
    // The bonus shrinks by a quarter with each hit. The test also keeps the unsigned 4 - hits from
    // wrapping when hits is above 4.
    if (hits <= 3) junk += (4 - hits) * junk * uint32_t(t.no_hit_bonus) / 400;
    const uint32_t f = s_rw_preset_junk[preset];
    return junk * f / 100 + (scavenger ? junk * f / 200 : 0);
}

static int rare_happens(VqRewardProgress *buf, int preset)
{
    const VqRwTuning &t = g_vq_rw_tuning;
    const uint32_t d = buf->dry;
    const uint32_t limit = uint32_t(t.rare_guarantee) * s_rw_preset_pity[preset];
    // limit is in hundredths of a battle: 25 at 100 percent is 2500, so a dry count of 24 makes
    // the rare certain, and no random step is used.
    if (limit < 100 || d + 1 >= limit / 100) return 1;
    // Chances are in thousandths. On Normal a base of 4 gives 40 and a step of 1 gives 10, so a
    // dry count of 5 makes 40 + 5 * 10 = 90, or 9 percent.
    const uint32_t base = uint32_t(t.rare_base) * s_rw_preset_pity_base[preset] * 10 / 100;
    const uint32_t step = uint32_t(t.rare_step) * s_rw_preset_pity_step[preset] * 10 / 100;
    return vq_rw_step(&buf->random) % 1000 < base + d * step;
}

// A reward that must be an item or a mod still locked: a mod the catalog
// cannot take or already unlocked is replaced by a fresh pick.
static uint16_t settle_mod(VqRewardProgress *buf, uint16_t code, uint32_t exp)
{
    // Plain item codes pass through. A mod is tested again here because a carried one may have
    // been unlocked since the battle that rolled it.
    if (!(code & VQ_RW_ECON)) return code;
    const int i = code - VQ_RW_ECON;
    const VqCatalogApi *catalog = vq_rw_catalog();
    if (i < VQ_RW_ECON_MODS && catalog != nullptr &&
        !catalog->armor_unlocked(s_rw_econ_mods[i].effect))
        return code;
    return vq_rw_pick_rare(buf, exp);
}

static void place_item(BattleRewardSlot *slots, int *o, VqRwPlaced *at, uint16_t code)
{
    place(slots, o, at, code, g_vq_rw.pending_econ >= 0 && code == VQ_RW_MOD_PERMIT);
}

static void place_rares(VqRewardProgress *buf, BattleRewardSlot *slots, uint16_t rolled,
                        uint32_t exp)
{
    int o = used_entries(slots);
    uint16_t carried = buf->held_rare;
    // Emptied first; the branches below fill it again with what still has to wait.
    buf->held_rare = 0;
    vq_rw_forget();
    if (carried != 0) {
        carried = settle_mod(buf, carried, exp);
        if (carried & VQ_RW_ECON) {
            // The mod would be listed as a Mod Permit, so it waits when a permit was rolled in
            // this battle or the list is full.
            if (g_vq_rw.pending_econ >= 0 || o >= SLOTS || rolled == VQ_RW_MOD_PERMIT) {
                if (buf->held_rare == 0) buf->held_rare = carried;
            } else {
                make_pending(carried - VQ_RW_ECON);
                place(slots, &o, &g_vq_rw.first, VQ_RW_MOD_PERMIT, 1);
            }
        } else if (o < SLOTS) {
            place_item(slots, &o, &g_vq_rw.first, carried);
        } else {
            buf->held_rare = carried;
        }
    }
    if (rolled == 0) return;
    rolled = settle_mod(buf, rolled, exp);
    if (!(rolled & VQ_RW_ECON)) {
        if (o >= SLOTS)
            buf->held_rare = rolled;
        else
            place_item(slots, &o, &g_vq_rw.second, rolled);
    } else if (g_vq_rw.pending_econ < 0 && carried != VQ_RW_MOD_PERMIT && o < SLOTS) {
        make_pending(rolled - VQ_RW_ECON);
        place(slots, &o, &g_vq_rw.second, VQ_RW_MOD_PERMIT, 1);
    } else if (buf->held_rare == 0) {
        // Fills held_rare only when it is empty, so a carried reward put back above keeps its
        // place.
        buf->held_rare = rolled;
    }
}

static void enhanced_path(const VqWalletApi *w, const VqJunkApi *j, const RewardsPayload *p,
                          VqRewardProgress *buf)
{
    int preset = w->preset();
    // The preset indexes the factor tables, so a value out of range becomes 1.
    if (preset < 0 || preset > 2) preset = 1;
    const uint32_t exp = p->exp < 0 ? 0 : uint32_t(p->exp);
    const uint32_t hits = hit_sum(*buf);
    const int scavenger = j->armor_has(SCAVENGER) != 0;
    const uint32_t junk = enhanced_junk(exp, hits, preset, scavenger);
    w->battle_junk(junk);
    if (p->slots != nullptr) {
        if (buf->charm != 0) buf->charm--;
        // Old values, kept because the log line below is written after buf->dry may have been
        // reset.
        const uint32_t dry = buf->dry;
        const uint16_t carried = buf->held_rare;
        uint16_t rolled = 0;
        if (rare_happens(buf, preset)) {
            buf->dry = 0;
            rolled = vq_rw_pick_rare(buf, exp);
        } else {
            // Lucky Find makes a dry battle count 2 and a charm doubles the step, so both together
            // give 4. The sum stops at 65535 because dry is stored in 16 bits.
            uint32_t step = j->armor_has(LUCKY_FIND) ? 2 : 1;
            if (buf->charm != 0) step *= 2;
            buf->dry = uint16_t(dry + step > kDryMax ? kDryMax : dry + step);
        }
        vq_log("loot",
               "exp=%u junk=%u hits=%u boss=%d preset=%d scav=%d rare_dry=%u rolled=0x%04X "
               "carried=0x%04X charm=%u path=%s",
               unsigned(exp), unsigned(junk), unsigned(hits), g_vq_rw.boss, preset, scavenger,
               unsigned(dry), unsigned(rolled), unsigned(carried), unsigned(buf->charm),
               rolled != 0 ? g_vq_rw.path : "-");
        place_rares(buf, p->slots, rolled, exp);
    }
    w->put_rewards(buf);
}

int vq_rw_on_rewards(void *payload, void *)
{
    const VqJunkApi *j = vq_rw_junk();
    const VqWalletApi *w = vq_rw_wallet();
    const RewardsPayload *p = static_cast<const RewardsPayload *>(payload);
    // Tested before the progress is read, so a battle without usable services leaves the saved
    // counters as they were.
    if (j == nullptr || !j->enabled() || w == nullptr || p == nullptr) return 0;
    VqRewardProgress buf;
    w->get_rewards(&buf);
    if (VqEconomyState *state = static_cast<VqEconomyState *>(w->policy()))
        settings_path(w, j, state, p, buf);
    else
        enhanced_path(w, j, p, &buf);
    return 0;
}

// Entry of the mod vq_rewards: the tuning rows, the "Rare drop within" row,
// the delivery tick and the two hook handlers, and the small helpers over
// the services and the inventory that the payout and the tick share.
#include <stdio.h>

#include "game/gameplay/inventory/inventory.h"
#include "mods/builtin/rewards/rewards.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/builtin/economy/economy_policy.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_service.h"

// Holds the tunable numbers and shared state of the rewards, registers the menu rows, tick and
// hooks, and gives checked access to the services and the inventory. The service getters look the
// service up on each call and return null when it cannot be used, so callers test the result.
// vq_rw_rare_text feeds the menu row: with a settings playstyle in use it counts from that
// policy's progress, otherwise it asks vq_rw_rare_within, which reads the wallet's buffer.
VqRwTuning g_vq_rw_tuning = {1, 8, 12, 25, 25, 4, 1, 25, 8, 8};
VqRwState g_vq_rw;

// The position is the mod's identity: it is added to VQ_RW_ECON in reward codes and stored in
// pending_econ, so reordering the rows would change what a held code means.
const VqRwEconMod s_rw_econ_mods[VQ_RW_ECON_MODS] = {
    {18, "Scavenger mod", 1},
    {19, "Lucky Find mod", 2},
    {20, "Salvager mod", 4},
    {17, "Bargain mod", 3},
};

// Guarantee factor by Difficulty preset ("Relaxed", "Normal", "Grind").
static const int s_rw_preset_pity[3] = {72, 100, 132};
enum { LUCKY_FIND = 19 };

const VqJunkApi *vq_rw_junk(void)
{
    return static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
}

const VqWalletApi *vq_rw_wallet(void)
{
    const VqWalletApi *w = static_cast<const VqWalletApi *>(vq_service_get("wallet", 1));
    return w != nullptr && w->size >= 64 ? w : nullptr;
}

const VqCatalogApi *g_vq_rw_catalog_test;

const VqCatalogApi *vq_rw_catalog(void)
{
    // A test table replaces the service completely; a null slot in it does not fall back to the
    // real service.
    if (g_vq_rw_catalog_test != nullptr)
        return g_vq_rw_catalog_test->armor_unlocked != nullptr ? g_vq_rw_catalog_test : nullptr;
    return static_cast<const VqCatalogApi *>(vq_service_get("catalog", 1));
}

void vq_rw_get(VqRewardProgress *out)
{
    *out = VqRewardProgress{};
    // Without a wallet, out stays zeroed and callers read an empty progress instead of leftovers.
    if (const VqWalletApi *w = vq_rw_wallet()) w->get_rewards(out);
}

void vq_rw_put(const VqRewardProgress *in)
{
    if (const VqWalletApi *w = vq_rw_wallet()) w->put_rewards(in);
}

int vq_rw_bag_count_of(int item)
{
    int n = 0;
    for (int s = 0; s < INV_BAG_SLOTS; s++)
        n += Inv_ListGet(Inv_Bag(), s) == item;
    return n;
}

uint32_t vq_rw_held_slots(int item)
{
    uint32_t n = uint32_t(vq_rw_bag_count_of(item));
    for (int s = 0; s < INV_STORAGE_SLOTS; s++)
        n += Inv_ListGet(Inv_Storage(), s) == item;
    return n;
}

// i has to be within 0..3, as it indexes s_rw_econ_mods directly.
int vq_rw_econ_left(int i)
{
    const VqCatalogApi *c = vq_rw_catalog();
    return c != nullptr && !c->armor_unlocked(s_rw_econ_mods[i].effect);
}

int vq_rw_list_shown(void)
{
    return g_InvActiveListOverride == reinterpret_cast<uint16_t *>(g_InvActiveListItems) &&
           g_InvActiveListCount > 0;
}

// pending_permits is left alone; make_pending in rewards_payout.cpp writes it anew together with
// each pending mod.
void vq_rw_forget(void)
{
    g_vq_rw.first = VqRwPlaced{};
    g_vq_rw.second = VqRwPlaced{};
    g_vq_rw.pending_econ = -1;
    g_vq_rw.econ_shown = 0;
    g_vq_rw.rare_shown = 0;
}

int vq_rw_rare_within(void)
{
    VqRewardProgress p;
    vq_rw_get(&p);
    const VqWalletApi *w = vq_rw_wallet();
    const int preset = w != nullptr ? w->preset() : 1;
    // A guarantee of 25 gives 18 on preset 0, 25 on 1 and 33 on 2; a preset outside 0..2 counts as
    // 1. The factors repeat s_rw_preset_pity in rewards_payout.cpp and have to stay equal to it,
    // or the menu row and the payout disagree.
    int limit = g_vq_rw_tuning.rare_guarantee *
                s_rw_preset_pity[preset < 0 || preset > 2 ? 1 : preset] / 100;
    if (limit < 1) limit = 1;
    const int remaining = limit - int(p.dry);
    if (remaining <= 0) return 1;
    const VqJunkApi *j = vq_rw_junk();
    int step = j != nullptr && j->armor_has(LUCKY_FIND) ? 2 : 1;
    if (p.charm != 0) step *= 2;
    return (remaining + step - 1) / step;
}

int vq_rw_rare_text(char *buf, size_t size)
{
    const VqWalletApi *w = vq_rw_wallet();
    if (w == nullptr || !vq_game_loaded()) return snprintf(buf, size, "-");
    int n;
    if (const VqEconomyState *s = static_cast<const VqEconomyState *>(w->policy())) {
        const int g = s->policy.rare_guarantee;
        // No number is shown when the policy gives no bonus rares or has no guarantee. Otherwise a
        // guarantee of 20 with 6 dry battles shows 14.
        if (!(s->policy.flags & VQ_ECON_BONUS_RARES) || g == 0) return snprintf(buf, size, "-");
        n = g - int(s->progress.dry_battles);
        if (n < 1) n = 1;
    } else {
        n = vq_rw_rare_within();
    }
    return snprintf(buf, size, vq_l10n_ui("%d battle%s"), n, n == 1 ? "" : "s");
}

static void rewards_rows(void)
{
    static const char *const kTuning = "Debug/Loot tuning";
    VqRwTuning &t = g_vq_rw_tuning;
    vq_menu_register_info("Economy", "Rare drop within",
                          "Won battles until a rare drop is certain.", vq_rw_rare_text);
    // The value pointers lead into the global tuning, so they outlive this function and a menu
    // edit is what the next payout reads. The minimum of 1 for EXP per Junk matters because it is
    // a divisor.
    const struct {
        const char *label, *help;
        int *value;
        int min, max, step;
    } rows[] = {
        {"Junk floor", "Junk for every won battle.", &t.junk_floor, 0, 10, 1},
        {"EXP per Junk", "Battle EXP for each extra Junk.", &t.exp_per_junk, 1, 100, 1},
        {"Battle Junk cap", "Most Junk from one battle.", &t.battle_cap, 1, 200, 1},
        {"Boss Junk cap", "Most Junk from a boss fight.", &t.boss_cap, 1, 200, 1},
        {"No-hit bonus %", "Extra Junk for a no-hit battle.", &t.no_hit_bonus, 0, 100, 5},
        {"Rare base %", "Rare drop chance after a drop.", &t.rare_base, 0, 100, 1},
        {"Rare step %", "Added for each battle without one.", &t.rare_step, 0, 50, 1},
        {"Rare guarantee", "Battles until a rare drop is certain.", &t.rare_guarantee, 1, 200, 1},
        {"Economy mod guarantee", "Rares until an economy mod is certain.", &t.econ_guarantee, 1,
         50, 1},
        {"Mod Permit guarantee", "Rares until a Mod Permit is certain.", &t.permit_guarantee, 1, 50,
         1},
    };
    for (const auto &r : rows)
        vq_menu_register_int(kTuning, r.label, r.help, r.value, r.min, r.max, r.step);
}

int rewards_init(const char *id)
{
    rewards_rows();
    vq_menu_register_tick(vq_rw_tick);
    vq_hook_add(VQ_HOOK_BATTLE_REWARDS, vq_rw_on_rewards, nullptr, 0, id);
    vq_hook_add(VQ_HOOK_SLOT_ROW, vq_rw_on_slot_row, nullptr, 0, id);
    return 0;
}

// Ends with a null entry. vq_economy is needed because the payout handler returns at once without
// the junk and wallet services.
static const char *const s_requires[] = {"vq_economy", nullptr};

const VqModDescriptor vq_mod_vq_rewards = {
    "vq_rewards", "VI Zevovudadiri: battle rewards", "0.10.0", s_requires, rewards_init, nullptr};

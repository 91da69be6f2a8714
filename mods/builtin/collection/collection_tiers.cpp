// Buying a met creature's next tier with Junk (staged in the saved game when
// the host offers profile purchases, else at once), the NEW marks, the
// bridges to the service "junk" and the last-result message.
#include <stdio.h>
#include <string.h>

#include "mods/builtin/collection/collection.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/services/vq_service.h"

// Sells the next unknown tier of a met creature and keeps track of which tiers the player has
// looked at. A purchase takes one of two paths: staged through the profile transactions service,
// or, when that is unavailable or g_vq_col_direct_buy is set, paid and written to the profile at
// once. Refusals go through one message buffer, which the screen reads back for its help line.
int g_vq_col_direct_buy;
static char s_said[96];

static const VqJunkApi *junk_api(void)
{
    return static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
}

static const VqProfileTransactions *transactions(void)
{
    if (g_vq_col_direct_buy) return nullptr;
    const VqProfileTransactions *tx =
        static_cast<const VqProfileTransactions *>(vq_service_get("profile_transactions", 1));
    // The size test rejects a service table too small for the members used here.
    return tx && tx->size >= 32 ? tx : nullptr;
}

// Writes the reason to buf when buying is impossible; on success buf is left untouched.
int vq_col_junk_ready(char *buf, size_t size)
{
    const char *why = nullptr;
    const VqJunkApi *j = junk_api();
    if (!vq_game_loaded())
        why = "Load a game first (Junk comes from it)";
    else if (j == nullptr || !j->enabled())
        why = "Turn on Junk economy to buy";
    if (why == nullptr) return 1;
    if (buf && size) snprintf(buf, size, "%s", vq_l10n_ui(why));
    return 0;
}

uint32_t vq_col_junk(void)
{
    const VqJunkApi *j = junk_api();
    // Gives 0 without a loaded game as well as for an empty purse, so callers that must tell them
    // apart ask vq_col_junk_ready first.
    return j && vq_game_loaded() ? j->junk() : 0;
}

int vq_col_spend(uint32_t amount)
{
    const VqJunkApi *j = junk_api();
    return j && j->enabled() && j->spend_junk(amount);
}

void vq_col_give(uint32_t amount)
{
    const VqJunkApi *j = junk_api();
    if (j) j->give_junk(amount);
}

void vq_col_say(const char *text)
{
    snprintf(s_said, sizeof s_said, "%s", text ? text : "");
    vq_toast(s_said);
}

const char *vq_col_last_said(void)
{
    return s_said[0] ? s_said : "-";
}

// Offers weaknesses before loot, even if loot is already known: with known bits 5 it still sells
// tier 2. Completion is told by tier 0, not by price 0.
uint32_t vq_bestiary_next_price(int index, int *tier)
{
    const VqCreature *c = vq_creature(index);
    const int known = vq_known_bits(index);
    int t = 0;
    uint32_t price = 0;
    if (c && !(known & VQ_TIER_WEAK)) {
        t = VQ_TIER_WEAK;
        price = c->weak_price;
    } else if (c && !(known & VQ_TIER_LOOT)) {
        t = VQ_TIER_LOOT;
        price = c->loot_price;
    }
    if (tier) *tier = t;
    return price;
}

int vq_bestiary_buy(int index)
{
    if (index < 0 || index >= vq_creature_count()) return 0;
    const int known = vq_known_bits(index);
    if (!(known & VQ_TIER_MET)) {
        vq_col_say(vq_l10n_ui("Meet it first"));
        return 0;
    }
    const VqCreature *c = vq_creature(index);
    int tier = 0;
    const uint32_t price = vq_bestiary_next_price(index, &tier);
    if (c == nullptr || tier == 0) {
        vq_col_say(vq_l10n_ui("Already complete"));
        return 0;
    }
    char why[96];
    if (!vq_col_junk_ready(why, sizeof why)) {
        vq_col_say(why);
        return 0;
    }
    const VqProfileTransactions *tx = transactions();
    if (tx) {
        // Nothing is written to the profile here. The tier shows up at once because vq_known_bits
        // also asks the service for pending purchases.
        if (tx->buy(kVqCollectionDomain, c->key, uint32_t(tier), price)) {
            vq_col_say(vq_l10n_ui("Information available; save the game to keep this purchase"));
            return 1;
        }
        vq_col_say(vq_l10n_ui("Cannot buy information now; no Junk spent"));
        return 0;
    }
    const uint32_t have = vq_col_junk();
    // Payment comes before the unlock, so a failed payment reveals nothing.
    if (!vq_col_spend(price)) {
        char text[96];
        snprintf(text, sizeof text, vq_l10n_ui("Need %u Junk (have %u)"), price, have);
        vq_col_say(text);
        return 0;
    }
    vq_unlock_why(index, tier, "junk");
    // The player has just paid for this tier, so it is recorded as seen and does not come up as
    // NEW.
    vq_profile_set_creature_seen(c->key, unsigned(vq_known_bits(index)));
    vq_profile_save_said(nullptr);
    return 1;
}

void vq_bestiary_seen(int index)
{
    const VqCreature *c = vq_creature(index);
    // Marks the stored bits, so a tier that is still pending is not recorded as seen.
    if (c) vq_profile_set_creature_seen(c->key, vq_profile_creature(c->key, nullptr));
}

int vq_bestiary_new(int index)
{
    const VqCreature *c = vq_creature(index);
    if (c == nullptr) return 0;
    // Known bits that have not been seen: known 7 with seen 3 gives 4, the loot tier.
    return vq_known_bits(index) & ~int(vq_profile_creature_seen(c->key)) & VQ_TIER_ALL;
}

void vq_bestiary_reset(void)
{
    memset(g_vq_kill_track, 0, sizeof g_vq_kill_track);
    g_vq_panel_creature = 0;
}

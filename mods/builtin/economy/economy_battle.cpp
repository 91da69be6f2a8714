// The settings engine's payout of a won battle: the extra Junk goes through
// the payout preview so registered policies can add to it; rewards that
// cannot be delivered now are held in the progress for a later battle.
#include "mods/builtin/economy/economy_battle.h"

#include <string.h>

// Settles one battle in three steps that share the saved progress: extra Junk, a bonus item, then
// a bundle. Each step draws from its own random word, so a skipped draw in one does not shift the
// results of the others. Each also has one held slot, and a filled slot blocks new rolls of that
// step. New rewards are numbered from a common event counter, whose top value is reserved and
// stops them.
enum { NO_EVENT = 0xFFFFFFFFu, PITY_MAX = 250, DRY_MAX = 65535 };
enum { SUPER_TOOL_KIT = 54, MOD_PERMIT = 55, TOOL = 22, SUPER_JUNK = 11, DUPER_JUNK = 12 };

// Economy mods in index order: Scavenger, Lucky Find, Salvager, Bargain.
static const uint32_t s_mod_weight[4] = {1, 2, 4, 3};
// Percent chance of a tool, indexed by the number of tools already carried.
static const uint32_t s_tool_chance[5] = {85, 65, 40, 20, 10};
static const uint16_t s_booster_base[6] = {29, 33, 37, 41, 45, 49};

// Returns a number from 0 to m - 1 and advances the word. m must not be 0. A zero word is replaced
// by 1 because xorshift would stay at zero for good.
uint32_t vq_econ_draw(uint32_t *word, uint32_t m)
{
    uint32_t x = *word == 0 ? 1 : *word;
    // Values at or above the largest multiple of m are drawn again, which keeps the remainders
    // evenly spread. For m = 10000 the limit is 4294960000.
    const uint64_t limit = ((uint64_t(1) << 32) / m) * m;
    do {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
    } while (x >= limit);
    *word = x;
    return x % m;
}

static void hold(VqEconomyHeld *slot, uint8_t kind, uint16_t code, uint32_t count, uint32_t event)
{
    memset(slot, 0, sizeof *slot);
    slot->kind = kind;
    slot->code = code;
    slot->count = count;
    slot->event = event;
}

static void pay_junk(const VqEconomyPolicy *p, VqEconomyProgress *g,
                     const VqEconomyBattleContext *c, VqEconomyBattleResult *out)
{
    if (g->junk.kind == VQ_ECON_HELD_JUNK) {
        // Held Junk is paid whole or not at all, and it takes the place of this battle's new
        // payout either way.
        if (g->junk.count > c->room) {
            out->held = 1;
        } else {
            out->junk = g->junk.count;
            memset(&g->junk, 0, sizeof g->junk);
        }
        return;
    }
    const uint32_t b = c->boss ? p->boss_income : p->income;
    if (!(p->flags & VQ_ECON_EXTRA_INCOME) || b == 0 || g->next_event == NO_EVENT ||
        c->preview == nullptr)
        return;
    // Drawn on a copy, so a refused preview leaves the saved word as it was and the same roll
    // comes up next time.
    uint32_t word = g->payment_word;
    if (p->payment_chance < 10000 && vq_econ_draw(&word, 10000) >= p->payment_chance) {
        g->payment_word = word;
        return;
    }
    uint64_t base = uint64_t(b) * 10000;
    // Amounts are scaled by 10000. With b = 10, performance 20 and 1 hit, the bonus is 10 * 3 * 20
    // * 25 = 15000 on top of 100000, or 15 percent. With no hits it is the full 20 percent.
    if ((p->flags & VQ_ECON_FEW_HITS) && c->hits <= 3)
        base += uint64_t(b) * (4 - c->hits) * p->performance * 25;
    if (base > 0xFFFFFFFFu) base = 0xFFFFFFFFu;
    VqEconomyEvent &r = out->request;
    r.version = 1;
    r.size = sizeof r;
    r.generation = c->generation;
    r.sequence = g->next_event;
    r.amount = uint32_t(base);
    r.carry = g->carry;
    r.factor = c->scavenger ? 15000 : 0;
    r.kind = 1;
    r.flag = c->boss ? 1 : 0;
    VqEconomyPayout preview = {0, 0};
    if (c->preview(&r, &preview) != 0) {
        out->refused = 1;
        return;
    }
    g->payment_word = word;
    // The remainder goes back in as carry with the next request, so fractions add up over battles
    // even when no whole Junk comes out of this one.
    g->carry = preview.remainder;
    out->preview_junk = preview.whole;
    out->preview_carry = preview.remainder;
    if (preview.whole == 0) return;
    out->notify = 1;
    const uint32_t event = g->next_event++;
    if (preview.whole <= c->room) {
        out->junk = preview.whole;
    } else {
        hold(&g->junk, VQ_ECON_HELD_JUNK, 0, preview.whole, event);
        out->held = 1;
    }
}

static uint8_t pity_step(uint8_t pity)
{
    return pity < int(PITY_MAX) ? uint8_t(pity + 1) : uint8_t(PITY_MAX);
}

// Picks one of the remaining mods in proportion to its weight. With bits 1 and 3 left the weights
// are 2 and 3, so draws 0 and 1 give mod 1 and draws 2 to 4 give mod 3. At least one of the low
// four bits must be set, or the total would be 0.
static uint16_t mod_by_weight(uint32_t *word, uint8_t left)
{
    uint32_t w = 0;
    for (int k = 0; k < 4; k++)
        if (left & (1 << k)) w += s_mod_weight[k];
    const uint32_t r = vq_econ_draw(word, w);
    uint32_t at = 0;
    for (int k = 0; k < 4; k++) {
        if (!(left & (1 << k))) continue;
        at += s_mod_weight[k];
        if (r < at) return uint16_t(k);
    }
    return 3;
}

static void bonus_rare(const VqEconomyPolicy *p, VqEconomyProgress *g,
                       const VqEconomyBattleContext *c)
{
    if (g->item.kind != 0 || !(p->flags & VQ_ECON_BONUS_RARES) || !c->won ||
        g->next_event == NO_EVENT)
        return;
    uint32_t *w = &g->rare_word;
    // The guarantee counts this battle too: with 10, the tenth dry battle pays. Lucky Find adds 2
    // per miss, which brings that forward to the sixth.
    const bool rare = (p->rare_guarantee != 0 && g->dry_battles + 1u >= p->rare_guarantee) ||
                      (p->rare_chance != 0 && vq_econ_draw(w, 10000) < p->rare_chance);
    if (!rare) {
        const uint32_t dry = g->dry_battles + (c->lucky_find ? 2u : 1u);
        g->dry_battles = uint16_t(dry > DRY_MAX ? DRY_MAX : dry);
        return;
    }
    g->dry_battles = 0;
    enum { MOD, KIT, PERMIT, TOOL_ITEM, BOOSTER } kind = BOOSTER;
    // The kinds are tried in this order and the first hit wins, so a later chance applies just
    // when the earlier ones failed. A booster is what remains.
    if (c->mods_left != 0 &&
        ((c->econ_guarantee != 0 && g->economy_pity + 1u >= c->econ_guarantee) ||
         vq_econ_draw(w, 100) < 15))
        kind = MOD;
    else if (c->super_kits == 0 && vq_econ_draw(w, 100) < 6)
        kind = KIT;
    else if (c->permits <= 1 &&
             ((c->permit_guarantee != 0 && g->permit_pity + 1u >= c->permit_guarantee) ||
              vq_econ_draw(w, 100) < 15))
        kind = PERMIT;
    else if (!c->kit_held && c->tools <= 4 && vq_econ_draw(w, 100) < s_tool_chance[c->tools])
        kind = TOOL_ITEM;
    // The pity counters grow when their kind was possible but not chosen, and stand still while it
    // is not possible.
    if (c->mods_left != 0) g->economy_pity = kind == MOD ? 0 : pity_step(g->economy_pity);
    if (c->permits <= 1) g->permit_pity = kind == PERMIT ? 0 : pity_step(g->permit_pity);
    const uint32_t event = g->next_event++;
    switch (kind) {
    case MOD:
        hold(&g->item, VQ_ECON_HELD_MOD, mod_by_weight(w, c->mods_left), 1, event);
        break;
    case KIT:
        hold(&g->item, VQ_ECON_HELD_ITEM, SUPER_TOOL_KIT, 1, event);
        break;
    case PERMIT:
        hold(&g->item, VQ_ECON_HELD_PERMIT, MOD_PERMIT, 1, event);
        break;
    case TOOL_ITEM:
        hold(&g->item, VQ_ECON_HELD_ITEM, TOOL, 1, event);
        break;
    case BOOSTER: {
        const uint16_t tier = c->exp < 20 ? 0 : c->exp < 60 ? 1 : c->exp <= 149 ? 2 : 3;
        // Each base starts a run of four codes, one per experience tier. With exp 70 the tier is
        // 2, so a draw of 0 gives 29 + 2 = 31.
        hold(&g->item, VQ_ECON_HELD_ITEM, uint16_t(tier + s_booster_base[vq_econ_draw(w, 6)]), 1,
             event);
        break;
    }
    }
}

static void bundle(const VqEconomyPolicy *p, VqEconomyProgress *g, const VqEconomyBattleContext *c)
{
    const uint32_t s = (p->flags & VQ_ECON_SUPER_DROPS) ? p->super_chance : 0;
    const uint32_t d = (p->flags & VQ_ECON_DUPER_DROPS) ? p->duper_chance : 0;
    if (g->bundle.kind != 0 || s + d == 0 || !c->won || g->next_event == NO_EVENT) return;
    const uint32_t r = vq_econ_draw(&g->bundle_word, 10000);
    // One draw covers both chances as neighbouring bands. With s = 300 and d = 100, 0 to 299 gives
    // Super Junk, 300 to 399 Duper Junk, and the rest nothing.
    const uint16_t item = r < s ? SUPER_JUNK : r < s + d ? DUPER_JUNK : 0;
    if (item == 0) return;
    hold(&g->bundle, VQ_ECON_HELD_BUNDLE, item, 1, g->next_event++);
}

// Changes progress in place and clears out first. Paid Junk has already left the held slot on
// return, so the caller must deliver out->junk; items and bundles are reported through their slots
// in progress, not through out.
void vq_econ_battle(const VqEconomyPolicy *policy, VqEconomyProgress *progress,
                    const VqEconomyBattleContext *context, VqEconomyBattleResult *out)
{
    memset(out, 0, sizeof *out);
    pay_junk(policy, progress, context, out);
    bonus_rare(policy, progress, context);
    bundle(policy, progress, context);
}

// Economy policies: payout adjusters, payout listeners and playstyle presets
// that mods declare, and the payout preview and notification the rewards mod
// calls after a battle. Game thread only.
#include <string.h>

#include "mods/host/registry/vq_records.h"
#include "mods/host/registry/vq_registry.h"

// The last payout handed to the listeners, per registry generation.
static uint32_t s_seen_generation;
// Zero can stand for none yet because event_status refuses sequence 0.
static uint64_t s_last_sequence;

static int preset_status(const VqEconomyPolicyEntry *p)
{
    const VqPolicyPreset *s = &p->preset;
    if (s->version != 1 || s->size != sizeof *s) return VQ_BAD_VERSION;
    // c and d are bounded only as a sum: 6000 with 4000 passes, 6000 with 4001 is refused.
    if (s->a > 10000 || s->b > 10000 || uint32_t(s->c) + s->d > 10000 || s->one != 1)
        return VQ_INVALID;
    for (uint8_t sw : s->switches)
        if (sw > 1) return VQ_INVALID;
    // "vq." names the economy mod's own playstyles.
    if (strncmp(p->key, "vq.", 3) == 0) return VQ_INVALID;
    return VQ_OK;
}

// The route rule: which callbacks (or preset) a route carries.
static int route_status(const VqEconomyPolicyEntry *p)
{
    switch (p->route) {
    case VQ_POLICY_ADJUSTER:
        return p->preview != nullptr && p->notify == nullptr ? VQ_OK : VQ_INVALID;
    case VQ_POLICY_LISTENER:
        return p->preview == nullptr && p->notify != nullptr ? VQ_OK : VQ_INVALID;
    case VQ_POLICY_PRESET:
        return p->preview == nullptr && p->notify == nullptr ? preset_status(p) : VQ_INVALID;
    default:
        return VQ_INVALID;
    }
}

int vq_economy_policy_register(const char *batch, const VqEconomyPolicyEntry *p)
{
    if (p == nullptr) return VQ_INVALID;
    if (p->version != 1 || p->size != sizeof *p) return VQ_BAD_VERSION;
    if (!vq_record_text_ok(p->key, sizeof p->key) || !vq_record_text_ok(p->name, sizeof p->name))
        return VQ_INVALID;
    const int st = route_status(p);
    if (st != VQ_OK) return st;
    // Policies share the content domain with item definitions, and so its limits and key space;
    // the tag tells them apart at lookup.
    return vq_record_submit(batch, VQ_DOMAIN_CONTENT, p->key, p, sizeof *p, VQ_TAG_ECONOMY_POLICY,
                            nullptr, 0, 0);
}

// Accept callback for vq_record_walk. Route 0 takes a policy of any route; the route rule is
// applied again, so a stored record that breaks it is skipped.
static int on_route(const void *record, int route)
{
    const VqEconomyPolicyEntry *p = static_cast<const VqEconomyPolicyEntry *>(record);
    return route_status(p) == VQ_OK && (route == 0 || p->route == route);
}

const VqEconomyPolicyEntry *vq_economy_policy_find(const char *key)
{
    const void *record =
        vq_record_find(VQ_DOMAIN_CONTENT, key, VQ_TAG_ECONOMY_POLICY, sizeof(VqEconomyPolicyEntry));
    return record != nullptr && on_route(record, 0)
               ? static_cast<const VqEconomyPolicyEntry *>(record)
               : nullptr;
}

const VqEconomyPolicyEntry *vq_economy_policy_at(int route, int n)
{
    // Route 0 has to be refused here, since on_route would read it as any route.
    if (route < 1 || route > 3 || n < 0) return nullptr;
    return static_cast<const VqEconomyPolicyEntry *>(
        vq_record_walk(VQ_DOMAIN_CONTENT, VQ_TAG_ECONOMY_POLICY, sizeof(VqEconomyPolicyEntry), n,
                       on_route, route, nullptr));
}

int vq_economy_policy_count(int route)
{
    if (route < 1 || route > 3) return 0;
    int count = 0;
    vq_record_walk(VQ_DOMAIN_CONTENT, VQ_TAG_ECONOMY_POLICY, sizeof(VqEconomyPolicyEntry), -1,
                   on_route, route, &count);
    return count;
}

// The i-th entry of the content domain in canonical order when it is a sound
// policy of the route.
static const VqEconomyPolicyEntry *policy_on_route(int i, int route)
{
    // Here i counts all records of the content domain, item definitions included, while the n of
    // vq_economy_policy_at counts only policies of its route.
    const VqEconomyPolicyEntry *p = vq_economy_policy_find(vq_reg_key(VQ_DOMAIN_CONTENT, i));
    return p != nullptr && p->route == route ? p : nullptr;
}

// The checks the preview and the notification share.
static int event_status(const VqEconomyEvent *e, const void *out)
{
    const int access = vq_reg_access();
    if (access != VQ_OK) return access;
    if (e == nullptr) return VQ_INVALID;
    if (e->version != 1 || e->size != sizeof *e) return VQ_BAD_VERSION;
    if (e->generation != vq_reg_generation()) return VQ_STALE;
    if (e->sequence == 0 || e->kind != 1 || e->flag > 1 || out == nullptr || e->carry > 99999999u)
        return VQ_INVALID;
    return VQ_OK;
}

// Sums first, multiplies once: s is in 1/10000 Junk, m in 1/10000, so their product is in the
// 1/100000000 unit of the carry. Amount 25000 with one adjuster {1, 12000} gives s = 35000, m =
// 12000 and a product of 420000000, which without factor or carry is whole 4, remainder 20000000.
int vq_economy_policy_preview(const VqEconomyEvent *event, VqEconomyPayout *payout)
{
    int st = event_status(event, payout);
    if (st != VQ_OK) return st;
    // While the window is open vq_reg_access answers VQ_NOT_NOW, so a callback cannot start
    // another preview or notification, and vq_registry_reset does nothing, so p stays valid.
    if (!vq_reg_readonly_begin()) return VQ_NOT_NOW;
    uint64_t s = event->amount;
    int64_t m = 10000;
    const int total = vq_reg_count(VQ_DOMAIN_CONTENT);
    for (int i = 0; i < total; i++) {
        const VqEconomyPolicyEntry *p = policy_on_route(i, VQ_POLICY_ADJUSTER);
        if (p == nullptr) continue;
        VqEconomyEvent copy = *event;
        VqPolicyAdjust adjust = {0, 10000};
        st = p->preview(&copy, &adjust);
        if (st == VQ_OK && (adjust.add >= 65536 || adjust.multiplier > 40000)) st = VQ_INVALID;
        if (st != VQ_OK) {
            // The window must be closed on this path too, or the registry would keep answering
            // VQ_NOT_NOW.
            vq_reg_readonly_end();
            return st;
        }
        s += uint64_t(adjust.add) * 10000;
        // Multipliers add up instead of compounding: 12000 and 15000 make 17000, not 18000.
        // Several below 10000 can push m under zero, which is refused below.
        m += int64_t(adjust.multiplier) - 10000;
    }
    vq_reg_readonly_end();

    const uint64_t room = UINT64_MAX - event->carry;
    if (m < 0) return VQ_CONFLICT;
    // Tests the product for overflow before it is made, with the carry already set aside in room;
    // m = 0 is left out to avoid dividing by zero.
    if (m != 0 && room / uint64_t(m) < s) return VQ_CONFLICT;
    s *= uint64_t(m);
    const uint64_t f = event->factor;
    if (f != 0) {
        if ((room / 2) / f < s / 10000) return VQ_CONFLICT;
        // Splitting s keeps s * f from overflowing and still rounds down exactly: s = 12345 and f
        // = 5000 give 5000 + 1172 = 6172.
        s = (s / 10000) * f + ((s % 10000) * f) / 10000;
    }
    const uint64_t t = s + event->carry;
    // Caps the payout at 99999 whole and drops the remainder from there on: 99999.5 Junk becomes
    // 99999 and 0.
    payout->whole = t < 10000000000000ull ? uint32_t(t / 100000000) : 99999;
    payout->remainder = t < 9999900000000ull ? uint32_t(t % 100000000) : 0;
    return VQ_OK;
}

int vq_economy_policy_notify(const VqEconomyEvent *event, const VqEconomyPayout *payout)
{
    const int st = event_status(event, payout);
    if (st != VQ_OK) return st;
    if (payout->whole >= 100000 || payout->remainder > 99999999u) return VQ_INVALID;
    if (event->generation != s_seen_generation) {
        s_seen_generation = event->generation;
        s_last_sequence = 0;
    } else if (event->sequence <= s_last_sequence) {
        return VQ_CONFLICT;
    }
    if (!vq_reg_readonly_begin()) return VQ_NOT_NOW;
    // Recorded only once the window is open, so a VQ_NOT_NOW can be retried with the same
    // sequence, and before any listener runs.
    s_last_sequence = event->sequence;
    const int total = vq_reg_count(VQ_DOMAIN_CONTENT);
    for (int i = 0; i < total; i++) {
        const VqEconomyPolicyEntry *p = policy_on_route(i, VQ_POLICY_LISTENER);
        if (p == nullptr) continue;
        const VqEconomyEvent event_copy = *event;
        const VqEconomyPayout payout_copy = *payout;
        p->notify(&event_copy, &payout_copy);
    }
    vq_reg_readonly_end();
    return VQ_OK;
}

int vq_economy_policy_reset(void)
{
    const int access = vq_reg_access();
    if (access != VQ_OK) return access;
    // Without this, a game whose sequences start lower would have its payouts refused until they
    // passed the old mark.
    s_last_sequence = 0;
    return int(vq_reg_generation());
}

static const VqEconomyPolicyTable s_policy_table = {
    sizeof(VqEconomyPolicyTable), vq_economy_policy_register, vq_economy_policy_find,
    vq_economy_policy_count,      vq_economy_policy_at,       vq_economy_policy_preview,
};

const VqEconomyPolicyTable *vq_economy_policy_table(void)
{
    return &s_policy_table;
}

// The seal: rejects whole batches that break a limit, clash or miss a
// requirement, then publishes the rest as sorted read-only indexes.
#include <string.h>

#include <algorithm>

#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/registry/vq_registry_internal.h"

// Decides which staged batches become visible and builds the arrays that lookups read. Every check
// works on g_vq_registry and fails a batch as a whole through vq_reg_batch_fail, which keeps the
// first failure, so the order of the checks decides which reason a batch reports. Key and batch
// requirements are first resolved to array positions, with -1 for unresolved, and propagate_round
// then follows those positions until no more batches fail. Batches still pending (state 1) after
// that turn ready (0), and publish builds two sorted index arrays per domain from their entries.
#define VQ_REG_INDEX_MAX 245758u

static VqRegBatch *batch_of(const VqRegEntry *e)
{
    return &g_vq_registry.batches[e->batch];
}
static const char *owner_of(const VqRegBatch *b)
{
    return g_vq_registry.owners[b->owner].id;
}

// The format must consume two strings, since two empty ones are passed; that is why the fixed
// messages end in "%s%s". Batches that already failed keep their earlier status.
static void fail_pending(int status, const char *fmt)
{
    VqRegistry *r = &g_vq_registry;
    for (int i = 0; i < r->batch_count; i++)
        vq_reg_batch_fail(&r->batches[i], status, fmt, "", "");
}

static void check_limits(void)
{
    VqRegistry *r = &g_vq_registry;
    // Either condition makes the registry unusable as a whole, so failed is set here for too many
    // mods as well and no batch stays pending.
    if (r->too_many_mods || r->failed) {
        r->failed = 1;
        fail_pending(VQ_NO_ROOM, r->too_many_mods ? "more than 32 mods registered%s%s"
                                                  : "registry staging unavailable%s%s");
    }
    for (int i = 0; i < r->batch_count; i++) {
        VqRegBatch *b = &r->batches[i];
        for (int d = 0; d < VQ_DOMAIN_COUNT; d++) {
            // Only batches that used the domain are hit by its overflow; the mod's other batches
            // can still become ready.
            if (!b->domain_used[d]) continue;
            // The domain's total is tested before the mod's share, so a batch that breaks both
            // reports the domain.
            if (r->over[d])
                vq_reg_batch_fail(b, VQ_NO_ROOM, "the %s domain is over its limit%s",
                                  g_vq_reg_domain_names[d], "");
            else if (r->owners[b->owner].over[d])
                vq_reg_batch_fail(b, VQ_NO_ROOM, "its mod is over the %s limit%s",
                                  g_vq_reg_domain_names[d], "");
        }
    }
    for (int i = 0; i < r->batch_count; i++)
        if (!vq_mod_is_running(owner_of(&r->batches[i])))
            vq_reg_batch_fail(&r->batches[i], VQ_MOD_NOT_RUNNING, "its mod is not running%s%s", "",
                              "");
}

// The entry number of (domain, key) in the key-sorted array when it occurs
// exactly once, else -1.
static int32_t find_unique(const uint32_t *sorted, int n, uint8_t domain, const char *key)
{
    // The search relies on the array being sorted by vq_reg_key_less and on that order being
    // domain first, then strcmp of the key.
    int lo = 0, hi = n;
    while (lo < hi) { // first position not below (domain, key)
        int mid = lo + (hi - lo) / 2;
        const VqRegEntry *e = g_vq_registry.entries[sorted[mid]];
        if (e->domain < domain || (e->domain == domain && strcmp(e->key, key) < 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    // Every entry sorts below the wanted key, so there is no position to look at.
    if (lo >= n) return -1;
    const VqRegEntry *e = g_vq_registry.entries[sorted[lo]];
    if (e->domain != domain || strcmp(e->key, key) != 0) return -1;
    // Equal keys are adjacent and the search stops at the first of them, so one look ahead is
    // enough. With keys a, b, b, c a search for b stops at 1, finds b again at 2 and returns -1.
    if (lo + 1 < n) {
        const VqRegEntry *next = g_vq_registry.entries[sorted[lo + 1]];
        if (next->domain == domain && strcmp(next->key, key) == 0) return -1;
    }
    return (int32_t)sorted[lo];
}

// Sorts the entry numbers by key once and uses the order twice: to find duplicates among
// neighbours and to resolve each entry requirement by binary search.
static void check_entry_keys(void)
{
    VqRegistry *r = &g_vq_registry;
    int n = r->entry_count;
    if (n == 0) return;
    size_t bytes = (size_t)n * sizeof(uint32_t);
    uint32_t *sorted = (uint32_t *)vq_reg_alloc(bytes, bytes);
    // The requirements stay unresolved on this path, which does no harm because fail_pending
    // leaves no batch pending and propagate_round skips the others.
    if (sorted == nullptr) {
        r->failed = 1;
        fail_pending(VQ_NO_ROOM, "out of memory sealing the registry%s%s");
        return;
    }
    for (int i = 0; i < n; i++)
        sorted[i] = (uint32_t)i;
    std::stable_sort(sorted, sorted + n, vq_reg_key_less);
    // Both sides of an equal pair fail, so no declaration wins. Three equal keys form two
    // neighbouring pairs, which covers all three batches.
    for (int i = 0; i + 1 < n; i++) {
        VqRegEntry *a = r->entries[sorted[i]];
        VqRegEntry *b = r->entries[sorted[i + 1]];
        if (a->domain != b->domain || strcmp(a->key, b->key) != 0) continue;
        vq_reg_batch_fail(batch_of(a), VQ_DECLARED_TWICE, "%s is declared twice%s", a->key, "");
        vq_reg_batch_fail(batch_of(b), VQ_DECLARED_TWICE, "%s is declared twice%s", b->key, "");
    }
    // The stored value is an entry number, not a position in sorted, so it stays valid after
    // sorted is freed. A key declared twice resolves to -1 and fails its dependents too.
    for (int i = 0; i < n; i++) {
        VqRegEntry *e = r->entries[i];
        for (int q = 0; q < e->require_count; q++)
            e->resolved[q] = find_unique(sorted, n, e->require_domain[q], e->require_key[q]);
    }
    vq_reg_free(sorted, bytes);
}

// Takes a length because the id is the part of a requirement before its colon and has no
// terminator there. The lengths must be equal, so "ab" does not match "abc". Returns -1 for an
// unknown id.
static int find_owner(const char *id, size_t length)
{
    const VqRegistry *r = &g_vq_registry;
    for (int i = 0; i < r->owner_count; i++)
        if (strlen(r->owners[i].id) == length && memcmp(r->owners[i].id, id, length) == 0) return i;
    return -1;
}

// Turns each requirement text into a batch number. "core:items" has its colon at 4, so the owner
// is looked up as "core" and the batch as "items"; a text without a colon refers to a batch of the
// same mod.
static void resolve_batch_requirements(void)
{
    VqRegistry *r = &g_vq_registry;
    for (int i = 0; i < r->batch_count; i++) {
        VqRegBatch *b = &r->batches[i];
        for (uint32_t q = 0; q < b->require_count; q++) {
            const char *text = b->required[q];
            const char *colon = strchr(text, ':');
            int owner = (int)b->owner;
            const char *name = text;
            if (colon != nullptr) {
                owner = find_owner(text, (size_t)(colon - text));
                name = colon + 1;
            }
            char cut[VQ_REG_BATCH_NAME_MAX + 1];
            size_t len = strnlen(name, VQ_REG_BATCH_NAME_MAX);
            memcpy(cut, name, len);
            cut[len] = '\0';
            b->resolved[q] = -1;
            // An unknown owner skips the loop and leaves -1, so the failure below covers a missing
            // mod as well as a missing batch.
            for (int k = 0; owner >= 0 && k < r->batch_count; k++)
                if ((int)r->batches[k].owner == owner && strcmp(r->batches[k].name, cut) == 0)
                    b->resolved[q] = k;
            if (b->resolved[q] < 0)
                vq_reg_batch_fail(b, VQ_BATCH_REQUIREMENT_FAILED,
                                  "requires %s, which nobody declared%s", text, "");
        }
    }
}

// Peels off batches nothing points at or that point at nothing; what stays
// lies on a cycle of batch requirements.
static void check_cycles(void)
{
    VqRegistry *r = &g_vq_registry;
    static uint8_t removed[VQ_REG_BATCH_MAX];
    static uint16_t in_degree[VQ_REG_BATCH_MAX], out_degree[VQ_REG_BATCH_MAX];
    memset(removed, 0, sizeof removed);
    // Degrees are recounted among the remaining batches in each round. With A requiring B, and B
    // and C requiring each other, round one removes A (nothing requires it), round two removes
    // nothing, and B and C are left.
    for (int progress = 1; progress;) {
        progress = 0;
        memset(in_degree, 0, sizeof in_degree);
        memset(out_degree, 0, sizeof out_degree);
        for (int i = 0; i < r->batch_count; i++) {
            if (removed[i]) continue;
            const VqRegBatch *b = &r->batches[i];
            for (uint32_t q = 0; q < b->require_count; q++) {
                int t = b->resolved[q];
                // A batch that requires itself gains both an incoming and an outgoing edge here,
                // so it is never peeled off.
                if (t >= 0 && !removed[t]) {
                    out_degree[i]++;
                    in_degree[t]++;
                }
            }
        }
        for (int i = 0; i < r->batch_count; i++) {
            if (!removed[i] && (in_degree[i] == 0 || out_degree[i] == 0)) {
                removed[i] = 1;
                progress = 1;
            }
        }
    }
    for (int i = 0; i < r->batch_count; i++)
        if (!removed[i])
            vq_reg_batch_fail(&r->batches[i], VQ_BATCH_CYCLE, "batch requirements form a cycle%s%s",
                              "", "");
}

// A non-zero ordinal must be unique within one mod, domain and tag; different mods may use the
// same number. The pairwise scan is quadratic: 2816 entries make 3963520 pairs.
static void check_ordinals(void)
{
    VqRegistry *r = &g_vq_registry;
    for (int i = 0; i < r->entry_count; i++) {
        VqRegEntry *a = r->entries[i];
        if (a->ordinal == 0) continue;
        for (int j = i + 1; j < r->entry_count; j++) {
            VqRegEntry *b = r->entries[j];
            if (b->ordinal != a->ordinal || b->tag != a->tag || b->domain != a->domain ||
                batch_of(a)->owner != batch_of(b)->owner)
                continue;
            vq_reg_batch_fail(batch_of(a), VQ_DECLARED_TWICE, "duplicate stable ordinal %s%s",
                              a->key, "");
            vq_reg_batch_fail(batch_of(b), VQ_DECLARED_TWICE, "duplicate stable ordinal %s%s",
                              b->key, "");
        }
    }
}

// One round of failure propagation over the pending batches; 1 when it failed one.
static int propagate_round(void)
{
    VqRegistry *r = &g_vq_registry;
    int changed = 0;
    // A failure is seen at once by later batches but only in the next round by earlier ones. If
    // batch 0 requires 1 and 1 requires the failed 2, round one fails 1, round two fails 0 and
    // round three changes nothing.
    for (int i = 0; i < r->batch_count; i++) {
        VqRegBatch *b = &r->batches[i];
        if (b->state != 1) continue;
        for (uint32_t q = 0; b->state == 1 && q < b->require_count; q++) {
            int t = b->resolved[q];
            if (t >= 0 && r->batches[t].state != 1)
                vq_reg_batch_fail(b, VQ_BATCH_REQUIREMENT_FAILED, "requires %s, which failed%s",
                                  b->required[q], "");
        }
        for (int k = 0; b->state == 1 && k < r->entry_count; k++) {
            const VqRegEntry *e = r->entries[k];
            if ((int)e->batch != i) continue;
            for (int q = 0; b->state == 1 && q < e->require_count; q++) {
                int t = e->resolved[q];
                const VqRegEntry *need = t >= 0 ? r->entries[t] : nullptr;
                // Pending counts as met, because no batch is ready yet at this stage. Entries of
                // the same batch, or of two batches that need each other's entries, therefore
                // satisfy one another unless something else fails them.
                int met = need != nullptr && batch_of(need)->state == 1 &&
                          (e->require_tag[q] == 0 || e->require_tag[q] == need->tag);
                if (!met)
                    vq_reg_batch_fail(b, VQ_REQUIREMENT_NOT_READY, "%s needs %s, not ready", e->key,
                                      e->require_key[q]);
            }
        }
        // Every batch depends on its mod's base batches without naming them. A base batch passes
        // the test against itself, since it is still pending here.
        for (int k = 0; b->state == 1 && k < r->batch_count; k++) {
            const VqRegBatch *other = &r->batches[k];
            if (other->owner == b->owner && other->base && other->state != 1)
                vq_reg_batch_fail(b, VQ_BATCH_REQUIREMENT_FAILED,
                                  "its mod's base batch %s failed%s", other->name, "");
        }
        if (b->state != 1) changed = 1;
    }
    return changed;
}

// Returns 0 when the domain is published or has no ready entries, and -1 when its arrays cannot be
// built.
static int publish_domain(int d)
{
    VqRegistry *r = &g_vq_registry;
    uint32_t n = 0;
    for (int i = 0; i < r->entry_count; i++)
        if (r->entries[i]->domain == d && batch_of(r->entries[i])->state == 0) n++;
    if (n == 0) return 0;
    if (n > VQ_REG_INDEX_MAX) return -1;
    size_t bytes = n * sizeof(uint32_t);
    uint32_t *keys = (uint32_t *)vq_reg_alloc(bytes, bytes);
    uint32_t *canon = keys ? (uint32_t *)vq_reg_alloc(bytes, bytes) : nullptr;
    if (canon == nullptr) {
        vq_reg_free(keys, bytes);
        return -1;
    }
    uint32_t k = 0;
    // This condition must stay the same as in the counting loop above, since the arrays have room
    // for exactly n numbers.
    for (int i = 0; i < r->entry_count; i++)
        if (r->entries[i]->domain == d && batch_of(r->entries[i])->state == 0)
            keys[k++] = (uint32_t)i;
    memcpy(canon, keys, bytes);
    std::sort(keys, keys + n, vq_reg_key_less);
    std::sort(canon, canon + n, vq_reg_canon_less);
    // The registry gets the arrays only once both are filled and sorted, so a domain never has one
    // without the other.
    r->key_index[d] = keys;
    r->canon_index[d] = canon;
    r->ready[d] = (int)n;
    return 0;
}

static void publish(void)
{
    VqRegistry *r = &g_vq_registry;
    vq_reg_free_indexes();
    for (int d = 0; d < VQ_DOMAIN_COUNT; d++) {
        // Publishing is all or nothing: one domain that fails takes back those already published
        // and fails every ready batch, while batches rejected earlier keep their own reason.
        if (publish_domain(d) == 0) continue;
        r->failed = 1;
        vq_reg_free_indexes();
        for (int i = 0; i < r->batch_count; i++) {
            VqRegBatch *b = &r->batches[i];
            if (b->state == 0) {
                b->state = 1; // so the failure is recorded over the ready state
                vq_reg_batch_fail(b, VQ_NO_ROOM, "cannot publish the complete registry%s%s", "",
                                  "");
            }
        }
        return;
    }
}

// Runs only from the open phase on the owner thread, so repeated calls return at once. The
// generation rises even when the registry turns out unusable.
void vq_registry_seal(void)
{
    VqRegistry *r = &g_vq_registry;
    if (!vq_reg_on_owner_thread() || r->phase != VQ_REG_OPEN) return;
    r->phase = VQ_REG_SEALING;
    r->generation++;

    check_limits();
    check_entry_keys();
    // Must come before check_cycles and propagate_round, which both read the resolved batch
    // numbers.
    resolve_batch_requirements();
    check_cycles();
    check_ordinals();
    // Terminates because a round that returns 1 has taken at least one batch out of the pending
    // state and no round puts one back.
    while (propagate_round())
        ;
    for (int i = 0; i < r->batch_count; i++) {
        VqRegBatch *b = &r->batches[i];
        // Promotion has to precede publish, which counts only entries whose batch is in state 0.
        if (b->state == 1)
            b->state = 0;
        else
            vq_mod_log(owner_of(b), "registry: batch %s not ready: %s", b->name, b->message);
    }
    publish();
    r->phase = VQ_REG_SEALED;
    vq_mod_log(nullptr, "registry generation %u: content %d, effects %d, catalog %d, shop %d ready",
               r->generation, r->ready[0], r->ready[1], r->ready[2], r->ready[3]);
}

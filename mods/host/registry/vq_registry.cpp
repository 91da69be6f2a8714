// The content registry: thread binding, the read-only window, batches,
// submissions, reset and the lookups of the sealed registry.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/registry/vq_registry_internal.h"

// Holds the registry's state apart from the thread binding, which is why vq_registry_reset can
// clear it with a single memset.
VqRegistry g_vq_registry;

// One row per domain: entries per mod, bytes per mod, entries in total, bytes in total. The second
// column also caps a single payload. A domain left without a row would have zero limits and refuse
// every submission.
const uint32_t g_vq_reg_limits[VQ_DOMAIN_COUNT][4] = {
    {256, 65536, 1024, 262144},
    {64, 16384, 256, 65536},
    {128, 16384, 512, 65536},
    {256, 32768, 1024, 131072},
};
const char *const g_vq_reg_domain_names[VQ_DOMAIN_COUNT] = {"content", "effect", "catalog", "shop"};

// Each thread's identity is the address of its own copy of this byte.
static thread_local char t_thread_tag;
static std::atomic<const void *> s_owner_thread{nullptr};

// The first thread to call this, directly or through any check below, becomes the owner; later
// exchanges fail and change nothing. The game thread must therefore be the first to touch the
// registry.
int vq_reg_on_owner_thread(void)
{
    const void *expected = nullptr;
    s_owner_thread.compare_exchange_strong(expected, &t_thread_tag);
    return s_owner_thread.load() == &t_thread_tag;
}

/* ---- allocation budget ---- */

void *vq_reg_alloc(size_t size, size_t charge)
{
    VqRegistry *r = &g_vq_registry;
    // The budget counts the caller's charge plus 8 per block, not the size given to malloc. The
    // same charge has to be passed to vq_reg_free, or budget_used drifts.
    if ((size_t)r->budget_used + charge + 8 > VQ_REG_BUDGET) return nullptr;
    // malloc(0) may return NULL, so at least one byte is requested and NULL can only mean failure.
    void *p = malloc(size ? size : 1);
    if (p != nullptr) r->budget_used += (uint32_t)(charge + 8);
    return p;
}

void vq_reg_free(void *p, size_t charge)
{
    // Nothing is refunded for NULL, so an entry without a payload can be released like any other.
    if (p == nullptr) return;
    free(p);
    g_vq_registry.budget_used -= (uint32_t)(charge + 8);
}

size_t vq_reg_entry_charge(const VqRegEntry *e)
{
    // The same formula as in stage_entry, which works from the submission; change both together.
    // An entry with one requirement is charged 180, plus the 8 that vq_reg_alloc adds.
    return 104 + 76 * (size_t)e->require_count;
}

// The format is given two strings, so callers with only one to print pass an empty second one.
void vq_reg_batch_fail(VqRegBatch *b, int status, const char *fmt, const char *a, const char *b2)
{
    if (b->state != 1) return; // only the first failure is kept
    b->state = status;
    snprintf(b->message, sizeof b->message, fmt, a ? a : "", b2 ? b2 : "");
}

/* ---- access ---- */

int vq_reg_access(void)
{
    const VqRegistry *r = &g_vq_registry;
    if (!vq_reg_on_owner_thread()) return VQ_WRONG_THREAD;
    if (r->window || r->phase != VQ_REG_SEALED) return VQ_NOT_NOW;
    // A failed registry answers VQ_NOT_FOUND, which sets it apart from one that is merely not
    // sealed yet or busy in a callback.
    return r->failed ? VQ_NOT_FOUND : VQ_OK;
}

int vq_reg_registration_access(void)
{
    if (!vq_reg_on_owner_thread()) return VQ_WRONG_THREAD;
    if (g_vq_registry.phase != VQ_REG_OPEN || g_vq_registry.window) return VQ_NOT_NOW;
    return VQ_OK;
}

int vq_reg_callback_active(void)
{
    // Also true on any other thread, so code there is held back just as inside a callback.
    return !vq_reg_on_owner_thread() || g_vq_registry.window;
}

int vq_reg_readonly_begin(void)
{
    VqRegistry *r = &g_vq_registry;
    // Windows do not nest: a second begin returns 0. A caller that got 0 must not call
    // vq_reg_readonly_end, which would close the outer window.
    if (!vq_reg_on_owner_thread() || r->window || r->phase != VQ_REG_SEALED || r->failed) return 0;
    r->window = 1;
    return 1;
}

void vq_reg_readonly_end(void)
{
    if (vq_reg_on_owner_thread()) g_vq_registry.window = 0;
}

uint32_t vq_reg_generation(void)
{
    if (!vq_reg_on_owner_thread() || g_vq_registry.phase != VQ_REG_SEALED) return 0;
    return g_vq_registry.generation;
}

/* ---- registration ---- */

// Submissions and batches are accepted only inside a mod's init while the
// registry is open on its own thread.
static int registration_refusal(void)
{
    int rc = vq_reg_registration_access();
    if (rc != VQ_OK) return rc;
    // current_owner relies on this check, because it hands the current mod's id straight to
    // strcmp.
    return vq_mod_current() ? VQ_OK : VQ_NOT_NOW;
}

// The owner record of the current mod, created on first use.
static int current_owner(uint32_t *out)
{
    VqRegistry *r = &g_vq_registry;
    const char *id = vq_mod_current();
    for (int i = 0; i < r->owner_count; i++) {
        if (strcmp(r->owners[i].id, id) == 0) {
            *out = (uint32_t)i;
            return VQ_OK;
        }
    }
    if (r->owner_count >= VQ_REG_OWNER_MAX) {
        r->too_many_mods = 1;
        return VQ_NO_ROOM;
    }
    // An id that does not fit with its terminator is refused rather than cut, since two long ids
    // could otherwise end up as the same owner.
    if (strlen(id) >= VQ_REG_ID_SIZE) return VQ_INVALID;
    VqRegOwner *o = &r->owners[r->owner_count];
    memset(o, 0, sizeof *o);
    memcpy(o->id, id, strlen(id) + 1);
    *out = (uint32_t)r->owner_count++;
    return VQ_OK;
}

// Batch names are unique only within one mod, so the owner has to match as well.
static int find_batch(uint32_t owner, const char *name)
{
    VqRegistry *r = &g_vq_registry;
    for (int i = 0; i < r->batch_count; i++)
        if (r->batches[i].owner == owner && strcmp(r->batches[i].name, name) == 0) return i;
    return -1;
}

static int text_fits(const char *s, size_t max)
{
    return s && s[0] && strlen(s) <= max;
}

int vq_reg_declare_batch(const char *name, int base, const char *const *required, int require_count)
{
    VqRegistry *r = &g_vq_registry;
    int rc = registration_refusal();
    uint32_t owner = 0;
    if (rc == VQ_OK) rc = current_owner(&owner);
    // Each check runs only while rc is still VQ_OK, so find_batch sees a valid owner and name, and
    // any refusal ends in the one log line below.
    if (rc == VQ_OK &&
        (!text_fits(name, VQ_REG_BATCH_NAME_MAX) || require_count < 0 ||
         require_count > VQ_REG_BATCH_REQUIRES_MAX || (require_count > 0 && required == nullptr)))
        rc = VQ_INVALID;
    for (int i = 0; rc == VQ_OK && i < require_count; i++)
        if (!text_fits(required[i], VQ_REG_REQUIRE_TEXT_MAX)) rc = VQ_INVALID;
    if (rc == VQ_OK && find_batch(owner, name) >= 0) rc = VQ_DECLARED_TWICE;
    if (rc == VQ_OK && r->batch_count >= VQ_REG_BATCH_MAX) rc = VQ_NO_ROOM;
    if (rc != VQ_OK) {
        vq_mod_log(vq_mod_current(), "registry: batch %s refused (%d)", name ? name : "(none)", rc);
        return rc;
    }
    VqRegBatch *b = &r->batches[r->batch_count++];
    memset(b, 0, sizeof *b);
    b->owner = owner;
    b->base = base ? 1 : 0;
    b->require_count = (uint32_t)require_count;
    memcpy(b->name, name, strlen(name) + 1);
    for (int i = 0; i < require_count; i++) {
        memcpy(b->required[i], required[i], strlen(required[i]) + 1);
        // -1 marks a requirement not yet resolved; 0 would already be a valid index.
        b->resolved[i] = -1;
    }
    // State 1 is the only state in which vq_reg_batch_fail still records a failure.
    b->state = 1;
    return VQ_OK;
}

static int key_valid(const char *key)
{
    if (!text_fits(key, VQ_REG_KEY_MAX)) return 0;
    for (const char *c = key; *c; c++)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || strchr("_-./", *c))) return 0;
    return 1;
}

static int submission_valid(const VqRegOwner *o, const VqRegSubmission *s)
{
    if (s->domain >= VQ_DOMAIN_COUNT || s->length > g_vq_reg_limits[s->domain][1] ||
        !key_valid(s->key) || (s->length > 0 && s->payload == nullptr) ||
        s->require_count > VQ_REG_ENTRY_REQUIRES_MAX ||
        (s->require_count > 0 && s->required == nullptr))
        return 0;
    size_t idlen = strlen(o->id);
    // A key must be the mod's own id, a slash and at least one more character. For a mod "armory",
    // "armory/gun" passes, while "armory/" and "armory2/gun" do not.
    if (strncmp(s->key, o->id, idlen) != 0 || s->key[idlen] != '/' || s->key[idlen + 1] == '\0')
        return 0;
    // Required keys are checked for form only, so they may name entries of other mods.
    for (int i = 0; i < s->require_count; i++)
        if (s->required[i].domain >= VQ_DOMAIN_COUNT || !key_valid(s->required[i].key)) return 0;
    return 1;
}

static uint32_t entry_bytes(const VqRegSubmission *s)
{
    // Counts payload and key text against the domain limits, apart from the allocation budget: a
    // 176-byte record with a 10-character key and one required key of 12 comes to 176 + 11 + 14 =
    // 201.
    uint32_t n = s->length + (uint32_t)strlen(s->key) + 1;
    for (int i = 0; i < s->require_count; i++)
        n += (uint32_t)strlen(s->required[i].key) + 2;
    return n;
}

static int stage_entry(int batch, const VqRegSubmission *s)
{
    VqRegistry *r = &g_vq_registry;
    VqRegBatch *b = &r->batches[batch];
    size_t charge = 104 + 76 * (size_t)s->require_count;
    VqRegEntry *e = nullptr;
    if (r->entry_count < VQ_REG_ENTRY_MAX) {
        e = (VqRegEntry *)vq_reg_alloc(sizeof *e, charge);
        // Running out of budget or memory fails the whole registry, whereas a full entry table
        // fails only the batch.
        if (e == nullptr) r->failed = 1;
    }
    if (e == nullptr) {
        vq_reg_batch_fail(b, VQ_NO_ROOM, "cannot stage required entry %s%s", s->key, "");
        return VQ_NO_ROOM;
    }
    memset(e, 0, sizeof *e);
    if (s->length > 0) {
        e->payload = vq_reg_alloc(s->length, s->length);
        if (e->payload == nullptr) {
            // Gives the entry back with the charge it was allocated with, so a failed copy does
            // not use up budget.
            vq_reg_free(e, charge);
            r->failed = 1;
            vq_reg_batch_fail(b, VQ_NO_ROOM, "cannot copy required entry %s%s", s->key, "");
            return VQ_NO_ROOM;
        }
        memcpy(e->payload, s->payload, s->length);
    }
    e->batch = (uint32_t)batch;
    e->domain = s->domain;
    e->require_count = s->require_count;
    memcpy(e->key, s->key, strlen(s->key) + 1);
    e->length = s->length;
    e->tag = s->tag;
    e->ordinal = s->ordinal;
    for (int i = 0; i < s->require_count; i++) {
        e->require_domain[i] = s->required[i].domain;
        e->require_tag[i] = s->required[i].tag;
        e->resolved[i] = -1;
        memcpy(e->require_key[i], s->required[i].key, strlen(s->required[i].key) + 1);
    }
    // The entry joins the table only when complete, so vq_registry_reset never meets a half-filled
    // one.
    r->entries[r->entry_count++] = e;
    // Success is VQ_STAGED, not VQ_OK, so callers must not test the result against 0.
    return VQ_STAGED;
}

int vq_reg_submit(const char *batch, const VqRegSubmission *s)
{
    VqRegistry *r = &g_vq_registry;
    int rc = registration_refusal();
    if (rc != VQ_OK) return rc;
    uint32_t owner;
    rc = current_owner(&owner);
    if (rc != VQ_OK) return rc;
    VqRegOwner *o = &r->owners[owner];
    if (s == nullptr || batch == nullptr || !submission_valid(o, s)) return VQ_INVALID;
    // The batch must have been declared earlier by the same mod; submitting does not create one.
    int bi = find_batch(owner, batch);
    if (bi < 0) return VQ_INVALID;

    // Counted even when refused, so the seal sees the mod asked for too much.
    int d = s->domain;
    uint32_t bytes = entry_bytes(s);
    r->batches[bi].domain_used[d] = 1;
    o->entries[d]++;
    o->bytes[d] += bytes;
    r->total_entries[d]++;
    r->total_bytes[d] += bytes;
    // The limits are inclusive: the 256th content entry of a mod passes, the 257th sets the flag.
    // The flag then stays, so later and smaller submissions to that domain are refused too.
    if (o->entries[d] > g_vq_reg_limits[d][0] || o->bytes[d] > g_vq_reg_limits[d][1])
        o->over[d] = 1;
    // A domain over its total is refused to every mod, and lookup_ready then treats it as empty.
    if (r->total_entries[d] > g_vq_reg_limits[d][2] || r->total_bytes[d] > g_vq_reg_limits[d][3])
        r->over[d] = 1;
    if (o->over[d] || r->over[d]) return VQ_NO_ROOM;
    return stage_entry(bi, s);
}

/* ---- reset ---- */

void vq_reg_free_indexes(void)
{
    VqRegistry *r = &g_vq_registry;
    for (int d = 0; d < VQ_DOMAIN_COUNT; d++) {
        // The charge is worked out from ready, so ready may be cleared only after both indexes are
        // freed.
        size_t charge = (size_t)r->ready[d] * sizeof(uint32_t);
        vq_reg_free(r->key_index[d], charge);
        vq_reg_free(r->canon_index[d], charge);
        r->key_index[d] = r->canon_index[d] = nullptr;
        r->ready[d] = 0;
    }
}

// Frees the entries, so any key or record pointer obtained from a lookup is dead afterwards. The
// call does nothing off the owner thread or inside a window, where a callback may still be using
// such pointers.
void vq_registry_reset(void)
{
    VqRegistry *r = &g_vq_registry;
    if (!vq_reg_on_owner_thread() || r->window) return;
    vq_reg_free_indexes();
    for (int i = 0; i < r->entry_count; i++) {
        VqRegEntry *e = r->entries[i];
        // The payload goes first, because its pointer and length are read from the entry.
        vq_reg_free(e->payload, e->length);
        vq_reg_free(e, vq_reg_entry_charge(e));
    }
    // Carried across the memset so that the generation number does not fall back to 0.
    uint32_t generation = r->generation;
    memset(r, 0, sizeof *r);
    r->generation = generation;
}

/* ---- lookups ---- */

static int lookup_ready(int domain)
{
    const VqRegistry *r = &g_vq_registry;
    // The window is not tested, so lookups keep working inside callbacks; the preview and
    // notification loops need that.
    return domain >= 0 && domain < VQ_DOMAIN_COUNT && vq_reg_on_owner_thread() &&
           r->phase == VQ_REG_SEALED && !r->failed && !r->over[domain];
}

int vq_reg_count(int domain)
{
    return lookup_ready(domain) ? g_vq_registry.ready[domain] : 0;
}

const char *vq_reg_key(int domain, int n)
{
    if (!lookup_ready(domain) || n < 0 || n >= g_vq_registry.ready[domain]) return nullptr;
    return g_vq_registry.entries[g_vq_registry.canon_index[domain][n]]->key;
}

const void *vq_reg_find_typed(int domain, const char *key, uint32_t tag, uint32_t size)
{
    if (!lookup_ready(domain) || key == nullptr || tag == 0) return nullptr;
    const VqRegistry *r = &g_vq_registry;
    // A binary search that needs key_index sorted by strcmp, the order vq_reg_key_less gives
    // within a domain. The canonical index would not do, as it sorts by batch before key.
    const uint32_t *index = r->key_index[domain];
    int lo = 0, hi = r->ready[domain] - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        const VqRegEntry *e = r->entries[index[mid]];
        int c = strcmp(e->key, key);
        if (c < 0) {
            lo = mid + 1;
        } else if (c > 0) {
            hi = mid - 1;
        } else {
            const char *owner = r->owners[r->batches[e->batch].owner].id;
            // A key is taken as unique in its domain: when the tag or length differs, or the
            // owning mod is not running, the search ends with NULL.
            if (e->tag != tag || e->length != size || !vq_mod_is_running(owner)) return nullptr;
            return e->payload;
        }
    }
    return nullptr;
}

// Gives 1 for a batch without a failure, the recorded status after one, or -1 when unknown, in
// which case *message is not set. The text lives in the registry and lasts until the reset.
int vq_reg_batch_state(const char *owner, const char *name, const char **message)
{
    const VqRegistry *r = &g_vq_registry;
    if (owner == nullptr || name == nullptr || !vq_reg_on_owner_thread()) return -1;
    for (int i = 0; i < r->batch_count; i++) {
        const VqRegBatch *b = &r->batches[i];
        if (strcmp(r->owners[b->owner].id, owner) != 0 || strcmp(b->name, name) != 0) continue;
        if (message != nullptr) *message = b->message;
        return b->state;
    }
    return -1;
}

/* ---- orders ---- */

int vq_reg_key_less(uint32_t a, uint32_t b)
{
    const VqRegEntry *x = g_vq_registry.entries[a];
    const VqRegEntry *y = g_vq_registry.entries[b];
    // Domain first, so the entries of one domain lie together with their keys in ascending order.
    if (x->domain != y->domain) return x->domain < y->domain;
    return strcmp(x->key, y->key) < 0;
}

int vq_reg_canon_less(uint32_t a, uint32_t b)
{
    const VqRegistry *r = &g_vq_registry;
    const VqRegEntry *x = r->entries[a];
    const VqRegEntry *y = r->entries[b];
    const VqRegBatch *bx = &r->batches[x->batch];
    const VqRegBatch *by = &r->batches[y->batch];
    // Orders by mod id, batch name, then key, so the result does not depend on registration order.
    // Within one mod, "m/z" in batch "a" comes before "m/a" in batch "b". Adjusters and listeners
    // run in the order of the canonical index.
    int c = strcmp(r->owners[bx->owner].id, r->owners[by->owner].id);
    if (c == 0) c = strcmp(bx->name, by->name);
    if (c == 0) c = strcmp(x->key, y->key);
    return c < 0;
}

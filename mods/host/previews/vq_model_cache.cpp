// Preview models: the four-entry cache between a request and its decoded model.
#include <stdlib.h>
#include <string.h>

#include "mods/host/previews/vq_disc_model.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/previews/vq_preview.h"
#include "mods/host/previews/vq_skin.h"

// Keeps up to four preview models, so that a repeated request does not read and decode its source
// again. vq_model_load looks for an equal request first; on a miss it empties the entry with the
// oldest stamp, has load_entry fill it and stores the request there. The returned pointer leads
// into the cache or to a mod's own model, so it must not be used after a later load or a clear.
enum { kEntries = 4, kNameMax = 159 };

struct CacheEntry {
    VqModelRequest request; // its name points into `name`
    char name[kNameMax + 1];
    VqPreviewModel model;
    VqPreviewModel *custom; // source 3: owned by the mod
    uint32_t stamp;         // 0 = empty
};

static CacheEntry s_cache[kEntries];
static uint32_t s_clock;

static int names_equal(const char *a, const char *b)
{
    // Two NULL names are equal; NULL and an empty string are not.
    if (a == nullptr || b == nullptr) return a == b;
    return strcmp(a, b) == 0;
}

int vq_model_request_equal(const VqModelRequest *a, const VqModelRequest *b)
{
    // Names are compared as text, because a cached name points at the entry's own copy. Fields
    // that the source does not use count too, so a leftover value there causes a miss.
    return a->source == b->source && a->slot == b->slot && a->room == b->room &&
           a->loader == b->loader && a->arg == b->arg && names_equal(a->name, b->name);
}

static void empty(CacheEntry *e)
{
    // Only the decoded model is freed; for a custom one the pointer is merely dropped.
    vq_model_free(&e->model);
    e->custom = nullptr;
    e->stamp = 0;
    e->request = VqModelRequest{};
    e->name[0] = '\0';
}

void vq_model_cache_clear(void)
{
    for (CacheEntry &e : s_cache)
        empty(&e);
    s_clock = 0;
}

static uint32_t next_stamp(void)
{
    // 0 marks an empty entry; the counter skips it when it wraps.
    if (++s_clock == 0) ++s_clock;
    return s_clock;
}

static int load_entry(CacheEntry *e, const VqModelRequest *r)
{
    switch (r->source) {
    case VQ_MODEL_ROOM: {
        VqDiscParts parts{};
        if (!vq_disc_room(r->room, &parts)) return 0;
        const int ok = vq_decode(&parts, r->slot, 0, &e->model);
        // The decoder copies what it keeps, so the parts can go whether it succeeded or not.
        vq_disc_room_free(&parts);
        if (!ok) vq_mod_log(nullptr, "model: M%03u slot %u did not decode", r->room, r->slot);
        return ok;
    }
    case VQ_MODEL_PLAYER:
        return vq_model_skin_load(r, &e->model);
    case VQ_MODEL_CUSTOM:
        if (r->loader == nullptr) return 0;
        e->custom = r->loader(r->arg);
        return e->custom != nullptr;
    default:
        return 0;
    }
}

const VqPreviewModel *vq_model_load(const VqModelRequest *request)
{
    if (request == nullptr) return nullptr;
    // A longer name would overflow the entry's buffer in the strcpy below.
    if (request->name != nullptr && strlen(request->name) > kNameMax) return nullptr;
    for (CacheEntry &e : s_cache) {
        if (e.stamp == 0 || !vq_model_request_equal(&e.request, request)) continue;
        e.stamp = next_stamp();
        return e.custom ? e.custom : &e.model;
    }
    // The least recently used entry is replaced. Empty ones have stamp 0 and go first: stamps 5,
    // 0, 7, 0 pick the second entry.
    CacheEntry *victim = &s_cache[0];
    for (CacheEntry &e : s_cache)
        if (e.stamp < victim->stamp) victim = &e;
    empty(victim);
    if (!load_entry(victim, request)) {
        empty(victim);
        return nullptr;
    }
    victim->request = *request;
    if (request->name != nullptr) {
        strcpy(victim->name, request->name);
        // The struct copy above still carries the caller's pointer, which may not outlive this
        // call.
        victim->request.name = victim->name;
    }
    victim->stamp = next_stamp();
    return victim->custom ? victim->custom : &victim->model;
}

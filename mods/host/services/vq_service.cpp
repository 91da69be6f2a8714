// The service registry: tables published by name and exact version.
#include <string.h>

#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/services/vq_service.h"

// Keeps published tables in a fixed array that only grows, so an entry's place never changes.
// Publishing first runs the lookup, and a lookup walks the array in order of publication,
// comparing version before name, then decides whether the owner's state lets the table out.
typedef struct VqServiceEntry {
    const char *name;
    int version;
    const void *api;
    const char *owner;
} VqServiceEntry;

static VqServiceEntry s_services[VQ_SERVICE_MAX];
static int s_service_count;

int vq_service_publish(const char *name, int version, const void *api, const char *owner)
{
    if (name == nullptr || vq_reg_callback_active()) return -1;
    if (vq_service_get(name, version) != nullptr) return -1;
    if (s_service_count >= VQ_SERVICE_MAX) return -1;
    s_services[s_service_count++] = VqServiceEntry{name, version, api, owner};
    vq_mod_log(owner, "service %s v%d", name, version);
    return 0;
}

const void *vq_service_get(const char *name, int version)
{
    if (name == nullptr) return nullptr;
    for (int i = 0; i < s_service_count; i++) {
        const VqServiceEntry *e = &s_services[i];
        if (e->version != version || strcmp(e->name, name) != 0) continue;
        // Before the start nobody knows yet which mods run.
        if (e->owner != nullptr && vq_host_started() && vq_mod_tried_not_running(e->owner))
            return nullptr;
        // The first entry matching name and version decides the result: a refusal here ends the
        // search instead of trying later entries.
        if (!vq_mod_records_ready(e->owner)) return nullptr;
        return e->api;
    }
    return nullptr;
}

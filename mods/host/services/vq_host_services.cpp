// The host's own services. Each table begins with its size in bytes; the
// operations follow in slot order as each service gains them, so a table
// that holds only its size offers no operation yet.
#include <stdint.h>

#include "mods/host/services/vq_equipment_effects.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/services/vq_inventory_api.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/registry/vq_records.h"
#include "mods/host/services/vq_service.h"
#include "mods/host/services/vq_shop.h"

typedef struct VqHostServiceTable {
    uint64_t size;
} VqHostServiceTable;

static const char *const s_host_service_names[] = {
    "profile_transactions", "content_registry", "inventory_actions", "equipment_effects",
    "equipment_guard",      "catalog_entries",  "economy_shop",      "economy_policy",
};
#define VQ_HOST_SERVICE_COUNT 8
static_assert(sizeof s_host_service_names / sizeof s_host_service_names[0] == VQ_HOST_SERVICE_COUNT,
              "eight host services");

static const VqHostServiceTable s_host_tables[VQ_HOST_SERVICE_COUNT] = {
    {sizeof(VqHostServiceTable)}, {sizeof(VqHostServiceTable)}, {sizeof(VqHostServiceTable)},
    {sizeof(VqHostServiceTable)}, {sizeof(VqHostServiceTable)}, {sizeof(VqHostServiceTable)},
    {sizeof(VqHostServiceTable)}, {sizeof(VqHostServiceTable)},
};

void vq_host_publish_services(void)
{
    const void *tables[VQ_HOST_SERVICE_COUNT];
    for (int i = 0; i < VQ_HOST_SERVICE_COUNT; i++)
        tables[i] = &s_host_tables[i];
    tables[0] = vq_profile_transactions();
    tables[2] = vq_inventory_actions();
    tables[3] = vq_equipment_effects();
    tables[4] = vq_equipment_guard();
    tables[5] = vq_catalog_entries();
    tables[6] = vq_economy_shop();
    tables[1] = vq_content_registry();
    tables[7] = vq_economy_policy_table();
    for (int i = 0; i < VQ_HOST_SERVICE_COUNT; i++)
        vq_service_publish(s_host_service_names[i], 1, tables[i], nullptr);
}

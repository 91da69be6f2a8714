// Mod-granted items: the services "inventory_actions" (grant, inspect,
// destroy, adopt) and "equipment_guard" (the record guard) over the content
// ledger, the hook 48 guard, and the ledger's load, save and snapshot steps.
// Game thread only, no locks.
#pragma once

#include <stdint.h>

typedef struct VqExtensionSection VqExtensionSection;

/// What inspect reports of a ledger item.
typedef struct VqItemReport {
    uint32_t serial;
    char key[48];
    uint16_t ordinal;
    uint8_t record; /* equipment record 0..127 (item code 256 + record) */
    uint8_t state;  /* 1 held, 2 definition gone, 3 changed, 4 record emptied */
} VqItemReport;
static_assert(sizeof(VqItemReport) == 56, "the report is 56 bytes");

/// The hand-over between preparing and committing a grant.
typedef struct VqGrantPlan {
    uint32_t bag_slot;
    uint32_t record;
    uint32_t item_count; /* ledger items when prepared */
    int32_t dict;        /* dictionary index, -1 when a new entry is needed */
    uint32_t serial;
    uint8_t zero[8];
    uint8_t image[32]; /* the record the grant writes */
    char key[48];
    uint16_t ordinal;
} VqGrantPlan;

/// The service "inventory_actions" version 1.
typedef struct VqInventoryActions {
    uint64_t size; /* 40 */
    int (*grant)(const char *key, uint32_t *serial);
    int (*inspect)(uint32_t serial, VqItemReport *out);
    int (*destroy)(uint32_t serial);
    int (*adopt)(uint32_t code, uint32_t *serial);
} VqInventoryActions;
static_assert(sizeof(VqInventoryActions) == 40, "the table is 40 bytes");

/// The service "equipment_guard" version 1.
typedef struct VqEquipmentGuard {
    uint64_t size; /* 16 */
    int (*guard)(const void *record);
} VqEquipmentGuard;
static_assert(sizeof(VqEquipmentGuard) == 16, "the table is 16 bytes");

/// Binds the record guard, adds the hook 48 handler and registers the
/// section "vq_host/content" (host start).
void vq_inventory_api_install(void);
const VqInventoryActions *vq_inventory_actions(void);
const VqEquipmentGuard *vq_equipment_guard(void);

/// 1 when the record may be changed, 0 when it is protected.
int vq_mod_equipment_record_guard(const void *record);

/// Checks a grant of content key and fills plan: 0 or a VqStatus; nothing
/// changes but the section being turned on.
int vq_inventory_prepare_grant(const char *key, VqGrantPlan *plan);
/// Carries out a prepared plan (no checks of its own); the new serial.
uint32_t vq_inventory_commit_grant(const VqGrantPlan *plan);

/// Hook 12 (save read, after the companion is applied): marks changed and
/// emptied items.
void vq_inventory_api_loaded(void);
/// Hook 11 (save write, before the companion is staged): stamps the ledger.
void vq_inventory_api_before_save(void);
/// The recovery snapshot's ledger, stamped over the given runtime state's
/// records: 0, or -1 (nothing usable).
int vq_inventory_snapshot_ledger(uint8_t *out, uint32_t size, const uint8_t *runtime_state,
                                 uint32_t length);

/* For the gear effects on ledger items. */
/// The ledger's 2048 bytes.
uint8_t *vq_inventory_ledger(void);
const VqExtensionSection *vq_inventory_section(void);
/// The checks every changing operation starts with: 0 or a VqStatus.
int vq_inventory_common_checks(void);
/// Equipment record n of the bound inventory, or NULL.
uint8_t *vq_inventory_record(int n);

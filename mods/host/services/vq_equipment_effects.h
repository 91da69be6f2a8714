// Gear effects that mods place on ledger items: the service
// "equipment_effects" version 1. Game thread only, no locks.
#pragma once

#include <stdint.h>

#include "mods/host/registry/vq_records.h"

/// The service "equipment_effects" version 1.
typedef struct VqEquipmentEffects {
    uint64_t size; /* 56 */
    int (*effect_register)(const char *batch, const VqEffectDef *record);
    const VqEffectDef *(*effect_find)(const char *key);
    int (*effect_count)(void);
    const VqEffectDef *(*effect_at)(int n);
    /* status: places the registered effect key at the mod-slot position */
    int (*apply)(uint32_t serial, const char *key, uint32_t position);
    /* status: takes the effect placed at position off again */
    int (*remove)(uint32_t serial, uint32_t position);
} VqEquipmentEffects;
static_assert(sizeof(VqEquipmentEffects) == 56, "the table is 56 bytes");

const VqEquipmentEffects *vq_equipment_effects(void);
int vq_equipment_effect_apply(uint32_t serial, const char *key, uint32_t position);
int vq_equipment_effect_remove(uint32_t serial, uint32_t position);

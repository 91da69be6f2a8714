// Gear effects on ledger items: each placed effect is written into the
// record's mod slot and kept in the ledger's effect table, so it can be taken
// off exactly. The identity stamp does not cover mod slots, so neither step
// marks an item changed.
#include "mods/host/services/vq_equipment_effects.h"

#include <string.h>

#include "mods/host/saves/vq_extension.h"
#include "mods/host/services/vq_inventory_api.h"
#include "mods/host/services/vq_ledger.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/registry/vq_registry.h"

// A mod slot is one byte with the effect id in its low five bits and the group in the upper three.
// Id 5 in group 2 is 5 | 2 << 5 = 69, and an id of 0 means the slot is free.
enum { REC_KIND = 6, REC_MOD_COUNT = 20, REC_MOD_SLOTS = 21, MOD_SLOTS = 10, KIND_ARMOR = 9 };

// The ledger item's record when the item is held: 0 and the record, or a
// status.
static int target_record(uint32_t serial, uint8_t **record)
{
    int rc = vq_inventory_common_checks();
    if (rc != VQ_OK) return rc;
    VqItemReport r;
    rc = vq_inventory_actions()->inspect(serial, &r);
    if (rc != VQ_OK) return rc;
    // Emptied, changed or gone items are refused, so an effect is not written into a record that
    // no longer holds the granted item.
    if (r.state != VQ_ITEM_HELD) return VQ_NOT_FOUND;
    *record = vq_inventory_record(r.record);
    return VQ_OK;
}

// Reports whether the effect's id, or its group when that is not 0, already sits in one of the
// record's slots. The count is capped at 10 so that the scan stays within the slot bytes.
static int clashes(const uint8_t *record, const VqEffectDef *e)
{
    const int count =
        record[REC_MOD_COUNT] < MOD_SLOTS ? int(record[REC_MOD_COUNT]) : int(MOD_SLOTS);
    for (int i = 0; i < count; i++) {
        const int slot = record[REC_MOD_SLOTS + i];
        if ((slot & 0x1F) == 0) continue;
        if ((slot & 0x1F) == e->effect_id || (e->group != 0 && e->group == slot >> 5)) return 1;
    }
    return 0;
}

// Places an effect in a free slot and logs it in the ledger. All checks come before the first
// write, so a refusal leaves both record and ledger unchanged.
int vq_equipment_effect_apply(uint32_t serial, const char *key, uint32_t position)
{
    uint8_t *record = nullptr;
    int rc = target_record(serial, &record);
    if (rc != VQ_OK) return rc;
    const VqEffectDef *e = vq_effect_find(key);
    if (e == nullptr) return VQ_NOT_FOUND;
    // The position must lie within the ten slot bytes and also within the slots this record really
    // has: with a mod count of 3, positions 0 to 2 are valid.
    if (position > 9 || position >= record[REC_MOD_COUNT]) return VQ_INVALID;
    const int armor = record[REC_KIND] == KIND_ARMOR;
    if (e->armor != armor) return VQ_INVALID;
    if ((record[REC_MOD_SLOTS + position] & 0x1F) != 0) return VQ_CONFLICT;
    if (armor && e->effect_id > 16 && !vq_mod_is_running("vq_economy")) return VQ_NOT_FOUND;
    if (armor && e->effect_id >= 8 && e->effect_id <= 10) return VQ_INCOMPATIBLE;
    if (clashes(record, e)) return VQ_CONFLICT;
    uint8_t *l = vq_inventory_ledger();
    // A key already in the dictionary is shared, so a full dictionary blocks only effects whose
    // key is new to it.
    const int dict = vq_ledger_find_key(l, 2, e->ordinal, e->key);
    if (l[VQ_LEDGER_EFFECT_COUNT] >= VQ_LEDGER_EFFECT_MAX ||
        (dict < 0 && l[VQ_LEDGER_DICT_COUNT] >= VQ_LEDGER_DICT_MAX))
        return VQ_NO_ROOM;
    // Done after the checks but before any change, because this call can still fail.
    rc = vq_extension_enable(vq_inventory_section());
    if (rc != 0) return rc;
    const uint8_t value = uint8_t((e->effect_id & 0x1F) | e->group << 5);
    uint8_t *entry = vq_ledger_effect(l, l[VQ_LEDGER_EFFECT_COUNT]++);
    memset(entry, 0, VQ_LEDGER_EFFECT_BYTES);
    vq_ledger_put_u32(entry + VQ_EFFECT_SERIAL, serial);
    entry[VQ_EFFECT_DICT] = uint8_t(dict >= 0 ? dict : vq_ledger_add_key(l, 2, e->ordinal, e->key));
    entry[VQ_EFFECT_POSITION] = uint8_t(position);
    // The exact byte is stored so that removal can tell whether the slot still holds this effect.
    entry[VQ_EFFECT_VALUE] = value;
    entry[VQ_EFFECT_REMOVABLE] = e->removable;
    record[REC_MOD_SLOTS + position] = value;
    return VQ_OK;
}

// Takes off only effects logged in the ledger for this serial and position; an effect the record
// had by itself yields VQ_CONFLICT.
int vq_equipment_effect_remove(uint32_t serial, uint32_t position)
{
    uint8_t *record = nullptr;
    int rc = target_record(serial, &record);
    if (rc != VQ_OK) return rc;
    if (position > 9 || position >= record[REC_MOD_COUNT]) return VQ_INVALID;
    uint8_t *l = vq_inventory_ledger();
    int at = -1;
    for (int i = 0; i < l[VQ_LEDGER_EFFECT_COUNT] && at < 0; i++) {
        const uint8_t *e = vq_ledger_effect(l, i);
        if (vq_ledger_u32(e + VQ_EFFECT_SERIAL) == serial && e[VQ_EFFECT_POSITION] == position)
            at = i;
    }
    if (at < 0) return VQ_CONFLICT;
    const uint8_t *e = vq_ledger_effect(l, at);
    const char *key = (const char *)vq_ledger_dict(l, e[VQ_EFFECT_DICT]);
    // The effect must still be registered and removable, and the slot must hold the byte that was
    // written. If the game has changed the slot since, it is left alone.
    if (vq_effect_find(key) == nullptr || !e[VQ_EFFECT_REMOVABLE] ||
        record[REC_MOD_SLOTS + position] != e[VQ_EFFECT_VALUE])
        return VQ_NOT_FOUND;
    rc = vq_extension_enable(vq_inventory_section());
    if (rc != 0) return rc;
    record[REC_MOD_SLOTS + position] = 0;
    // The helper gets the count before the decrement, which still includes the entry being
    // removed.
    vq_ledger_remove_entry(l + VQ_LEDGER_EFFECTS, at, l[VQ_LEDGER_EFFECT_COUNT]--,
                           VQ_LEDGER_EFFECT_BYTES);
    return VQ_OK;
}

// The order must follow the fields of VqEquipmentEffects, because callers reach the functions
// through that layout.
static const VqEquipmentEffects s_table = {
    sizeof(VqEquipmentEffects),
    vq_effect_register,
    vq_effect_find,
    vq_effect_count,
    vq_effect_at,
    vq_equipment_effect_apply,
    vq_equipment_effect_remove,
};

const VqEquipmentEffects *vq_equipment_effects(void)
{
    return &s_table;
}

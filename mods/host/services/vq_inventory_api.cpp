// Mod-granted items: grants, adoptions and removals of equipment records
// kept in the content ledger, and the guards that keep the game from
// changing or consuming them.
#include "mods/host/services/vq_inventory_api.h"

#include <stdio.h>
#include <string.h>

#include "mods/host/saves/vq_extension.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/services/vq_ledger.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/registry/vq_records.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/saves/vq_save.h"

// Offsets in the native inventory block.
enum {
    // The areas can be checked by sums: 50 bag slots of 2 bytes take 40 to 140, 100 storage slots
    // 4248 to 4448, and 82 special slots end at 4612, the block size.
    INV_WEAPON_SLOT = 0,
    INV_ARMOR_SLOT = 2,
    INV_BAG = 40,
    INV_RECORDS = 140,
    INV_STORAGE = 4248,
    INV_SPECIAL = 4448,
    INV_BLOCK_BYTES = 4612,
    BAG_SLOTS = 50,
    STORAGE_SLOTS = 100,
    SPECIAL_SLOTS = 82,
    RECORD_BYTES = 32,
    RECORDS = 128,
    // List values from 256 to 383 refer to equipment records: record 5 is code 261.
    CODE_RECORD = 256,
    CODE_RECORD_END = 384,
    // The records in the runtime state and in the card save.
    RS_RECORDS = 204,
    // Both runtime figures lie 64 above their inventory counterparts: 204 = 140 + 64 and 4676 =
    // 4612 + 64. A state of this length therefore contains the whole block.
    RS_MIN_LENGTH = 4676,
    CARD_RECORDS = 460,
};

static uint8_t s_ledger[VQ_LEDGER_BYTES];

static int check_ledger(void *data)
{
    return vq_ledger_well_formed((const uint8_t *)data) ? 0 : -1;
}

// Ties the ledger to the card it was saved with: the stamp over the card's equipment records must
// equal the stored one. An empty ledger describes no items and matches any card.
// vq_extension_admit refuses the load when this fails.
static int validate_ledger(void *data, const uint8_t *card)
{
    const uint8_t *l = (const uint8_t *)data;
    if (!vq_ledger_well_formed(l)) return -1;
    if (vq_ledger_empty(l) || card == nullptr) return 0;
    return vq_records_stamp(card + CARD_RECORDS) == vq_ledger_u32(l + VQ_LEDGER_STAMP) ? 0 : -1;
}

// There is no upgrade function, so a section of an older version is refused during admission.
static const VqExtensionSection s_section = {
    "vq_host/content", 1, 1, VQ_LEDGER_BYTES, s_ledger, nullptr, check_ledger, validate_ledger,
};

uint8_t *vq_inventory_ledger(void)
{
    return s_ledger;
}

const VqExtensionSection *vq_inventory_section(void)
{
    return &s_section;
}

static uint8_t *inventory(void)
{
    return (uint8_t *)vq_api_native()->inventory;
}

// Null when there is no inventory or n is outside 0 to 127. The pointer leads into the game's live
// block, so writes through it take effect at once.
uint8_t *vq_inventory_record(int n)
{
    uint8_t *inv = inventory();
    return inv && n >= 0 && n < RECORDS ? inv + INV_RECORDS + RECORD_BYTES * n : nullptr;
}

static int list_get(const uint8_t *list, int i)
{
    // Slots are two bytes, low byte first, read bytewise so the list needs no alignment.
    return list[2 * i] | list[2 * i + 1] << 8;
}

// Must run after the ledger's operations change equipment records, and needs a present inventory.
// A stale stamp makes vq_inventory_api_loaded mark the items as changed.
static void restamp(void)
{
    vq_ledger_put_u32(s_ledger + VQ_LEDGER_STAMP, vq_records_stamp(inventory() + INV_RECORDS));
}

static int ledger_ok(void)
{
    return vq_ledger_well_formed(s_ledger);
}

// The common gate for operations that change items: registry access first, then a loaded game
// outside battle, then a usable companion and a well-formed ledger. Callers pass the status
// straight on.
int vq_inventory_common_checks(void)
{
    const int access = vq_reg_access();
    if (access != VQ_OK) return access;
    if (!vq_api_native_loaded() || vq_api_native_in_battle()) return VQ_NOT_NOW;
    if (!vq_extension_available(&s_section) || !ledger_ok()) return VQ_COMPANION_UNAVAILABLE;
    return VQ_OK;
}

static uint32_t next_serial(void)
{
    // Serials start at 1. 0 is kept free, as inv_inspect treats it as invalid.
    return vq_ledger_empty(s_ledger) ? 1 : vq_ledger_u32(s_ledger + VQ_LEDGER_NEXT_SERIAL);
}

// A record whose first byte is 0 may still belong to a ledger item that was emptied. Reusing it
// would make that item's entry describe the new one, so the ledger is asked too.
static int first_free_record(void)
{
    for (int n = 0; n < RECORDS; n++)
        if (vq_inventory_record(n)[0] == 0 && vq_ledger_find_record(s_ledger, n) < 0) return n;
    return -1;
}

// Checks everything a grant needs and fills the plan without touching the ledger or the inventory.
// Carry it out with vq_inventory_commit_grant before anything else changes the bag, the records or
// the ledger, since the plan holds fixed positions.
int vq_inventory_prepare_grant(const char *key, VqGrantPlan *plan)
{
    int rc = vq_inventory_common_checks();
    if (rc != VQ_OK) return rc;
    if (key == nullptr || plan == nullptr) return VQ_INVALID;
    uint8_t image[32];
    rc = vq_content_preview(key, image);
    if (rc != VQ_OK) return rc;
    const VqContentDef *def = vq_content_find(key);
    if (def == nullptr) return VQ_NOT_FOUND;
    const int dict = vq_ledger_find_key(s_ledger, 1, def->ordinal, key);
    // An empty ledger may not have been started yet, so its counts are taken as 0 instead of being
    // read.
    const int items = vq_ledger_empty(s_ledger) ? 0 : s_ledger[VQ_LEDGER_ITEM_COUNT];
    const int dicts = vq_ledger_empty(s_ledger) ? 0 : s_ledger[VQ_LEDGER_DICT_COUNT];
    if (items >= VQ_LEDGER_ITEM_MAX || (dict < 0 && dicts >= VQ_LEDGER_DICT_MAX)) return VQ_NO_ROOM;
    const uint32_t serial = next_serial();
    // 0xFFFFFFFF is refused because append_item stores serial + 1, which would wrap round to 0.
    if (serial == 0 || serial == 0xFFFFFFFFu) return VQ_NO_ROOM;
    const VqNativeApi *api = vq_api_native();
    const int limit = api->slot_limit(api);
    // The block has room for 50 bag slots; a higher limit would make the search read into the
    // records behind the bag.
    if (limit > BAG_SLOTS) return VQ_INVALID;
    int slot = -1;
    for (int i = 0; i < limit && slot < 0; i++)
        if (list_get(inventory() + INV_BAG, i) == 0) slot = i;
    const int record = first_free_record();
    if (slot < 0 || record < 0) return VQ_NO_ROOM;
    // The last step that can fail, placed after the room checks so that a refused grant does not
    // enable the section.
    rc = vq_extension_enable(&s_section);
    if (rc != 0) return rc;
    memset(plan, 0, sizeof *plan);
    plan->bag_slot = uint32_t(slot);
    plan->record = uint32_t(record);
    plan->item_count = uint32_t(items);
    plan->dict = dict;
    plan->serial = serial;
    memcpy(plan->image, image, sizeof image);
    // The plan was zeroed and at most size - 1 bytes are copied, so the key is always terminated.
    memcpy(plan->key, key, strnlen(key, sizeof plan->key - 1));
    plan->ordinal = def->ordinal;
    return VQ_OK;
}

// The record must already hold its final content, because the fingerprint stored here is computed
// from it. The caller must have made sure there is room for another item.
static void append_item(uint32_t serial, int dict, int record, int adopted)
{
    uint8_t *e = vq_ledger_item(s_ledger, s_ledger[VQ_LEDGER_ITEM_COUNT]++);
    memset(e, 0, VQ_LEDGER_ITEM_BYTES);
    vq_ledger_put_u32(e + VQ_ITEM_SERIAL, serial);
    e[VQ_ITEM_DICT] = uint8_t(dict);
    e[VQ_ITEM_RECORD] = uint8_t(record);
    e[VQ_ITEM_STATE] = VQ_ITEM_HELD;
    e[VQ_ITEM_ADOPTED] = uint8_t(adopted);
    vq_ledger_put_u32(e + VQ_ITEM_PRINT, vq_record_fingerprint(vq_inventory_record(record)));
    vq_ledger_put_u32(s_ledger + VQ_LEDGER_NEXT_SERIAL, serial + 1);
}

// Carries out a prepared grant and has no failure path; it relies on the plan being fresh.
uint32_t vq_inventory_commit_grant(const VqGrantPlan *plan)
{
    vq_ledger_start(s_ledger);
    // The key is looked up again once the ledger has been started; plan->dict is not used here.
    int dict = vq_ledger_find_key(s_ledger, 1, plan->ordinal, plan->key);
    if (dict < 0) dict = vq_ledger_add_key(s_ledger, 1, plan->ordinal, plan->key);
    memcpy(vq_inventory_record(int(plan->record)), plan->image, RECORD_BYTES);
    append_item(plan->serial, dict, int(plan->record), 0);
    uint8_t *bag = inventory() + INV_BAG + 2 * plan->bag_slot;
    // Record 5 gives code 261, stored as the bytes 5 and 1.
    const int code = CODE_RECORD + int(plan->record);
    bag[0] = uint8_t(code);
    bag[1] = uint8_t(code >> 8);
    restamp();
    return plan->serial;
}

static int inv_grant(const char *key, uint32_t *serial)
{
    if (serial == nullptr) return VQ_INVALID;
    VqGrantPlan plan;
    const int rc = vq_inventory_prepare_grant(key, &plan);
    if (rc != VQ_OK) return rc;
    *serial = vq_inventory_commit_grant(&plan);
    return VQ_OK;
}

// Reports an item's present state by comparing the ledger with the live record, without changing
// either. It does not test for battle, so it also answers then. out is written only on success.
static int inv_inspect(uint32_t serial, VqItemReport *out)
{
    const int access = vq_reg_access();
    if (access != VQ_OK) return access;
    if (serial == 0 || out == nullptr) return VQ_INVALID;
    if (!vq_api_native_loaded()) return VQ_NOT_FOUND;
    if (!ledger_ok()) return VQ_COMPANION_UNAVAILABLE;
    const int i = vq_ledger_find_serial(s_ledger, serial);
    if (i < 0) return VQ_NOT_FOUND;
    const uint8_t *e = vq_ledger_item(s_ledger, i);
    const uint8_t *d = vq_ledger_dict(s_ledger, e[VQ_ITEM_DICT]);
    const uint8_t *record = vq_inventory_record(e[VQ_ITEM_RECORD]);
    VqItemReport r = {};
    r.serial = serial;
    memcpy(r.key, d, VQ_LEDGER_KEY_BYTES);
    r.ordinal = uint16_t(d[VQ_DICT_ORDINAL] | d[VQ_DICT_ORDINAL + 1] << 8);
    r.record = e[VQ_ITEM_RECORD];
    // The order matters: an empty record is reported as emptied, not changed, and a differing
    // fingerprint outranks a missing definition. An adopted item is not tested for a definition,
    // as its key is made up by inv_adopt. Otherwise the stored state is returned, so an item once
    // marked changed stays so.
    if (record[0] == 0)
        r.state = VQ_ITEM_EMPTIED;
    else if (vq_record_fingerprint(record) != vq_ledger_u32(e + VQ_ITEM_PRINT))
        r.state = VQ_ITEM_CHANGED;
    else if (e[VQ_ITEM_STATE] == VQ_ITEM_HELD && !e[VQ_ITEM_ADOPTED] &&
             vq_content_find(r.key) == nullptr)
        r.state = VQ_ITEM_GONE;
    else
        r.state = e[VQ_ITEM_STATE];
    *out = r;
    return VQ_OK;
}

static void clear_code(uint8_t *list, int count, int code)
{
    for (int i = 0; i < count; i++)
        if (list_get(list, i) == code) list[2 * i] = list[2 * i + 1] = 0;
}

static int equipped_at(int slot_field, int code)
{
    // The field holds a bag position, not an item code. A position of 50 or more means nothing is
    // equipped.
    const int slot = inventory()[slot_field];
    return slot < BAG_SLOTS && list_get(inventory() + INV_BAG, slot) == code;
}

// Removes a held item from the lists, the records and the ledger, along with its effects. An
// equipped weapon or armor must be taken off first.
static int inv_destroy(uint32_t serial)
{
    int rc = vq_inventory_common_checks();
    if (rc != VQ_OK) return rc;
    VqItemReport r;
    rc = inv_inspect(serial, &r);
    if (rc != VQ_OK) return rc;
    if (r.state != VQ_ITEM_HELD) return VQ_NOT_FOUND;
    const int code = CODE_RECORD + r.record;
    if (equipped_at(INV_WEAPON_SLOT, code) || equipped_at(INV_ARMOR_SLOT, code)) return VQ_CONFLICT;
    rc = vq_extension_enable(&s_section);
    if (rc != 0) return rc;
    uint8_t *inv = inventory();
    // All three lists are cleared before the record is emptied, so no slot is left pointing at an
    // empty record.
    clear_code(inv + INV_BAG, BAG_SLOTS, code);
    clear_code(inv + INV_STORAGE, STORAGE_SLOTS, code);
    clear_code(inv + INV_SPECIAL, SPECIAL_SLOTS, code);
    memset(vq_inventory_record(r.record), 0, RECORD_BYTES);
    uint8_t *l = s_ledger;
    vq_ledger_remove_entry(l + VQ_LEDGER_ITEMS, vq_ledger_find_serial(l, serial),
                           l[VQ_LEDGER_ITEM_COUNT]--, VQ_LEDGER_ITEM_BYTES);
    // Runs from the end because removing an entry moves the later ones; the lower indexes still to
    // be visited keep their meaning.
    for (int i = l[VQ_LEDGER_EFFECT_COUNT] - 1; i >= 0; i--)
        if (vq_ledger_u32(vq_ledger_effect(l, i)) == serial)
            vq_ledger_remove_entry(l + VQ_LEDGER_EFFECTS, i, l[VQ_LEDGER_EFFECT_COUNT]--,
                                   VQ_LEDGER_EFFECT_BYTES);
    restamp();
    return VQ_OK;
}

static int in_some_list(int code)
{
    const uint8_t *inv = inventory();
    static const int kLists[3][2] = {
        {INV_BAG, BAG_SLOTS}, {INV_STORAGE, STORAGE_SLOTS}, {INV_SPECIAL, SPECIAL_SLOTS}};
    for (const auto &list : kLists)
        for (int i = 0; i < list[1]; i++)
            if (list_get(inv + list[0], i) == code) return 1;
    return 0;
}

// Puts an item the player already has under the ledger's care. Its record and slot stay as they
// are; only a ledger entry is added.
static int inv_adopt(uint32_t code, uint32_t *serial_out)
{
    int rc = vq_inventory_common_checks();
    if (rc != VQ_OK) return rc;
    if (serial_out == nullptr || code < CODE_RECORD || code >= CODE_RECORD_END) return VQ_INVALID;
    const int n = int(code) - CODE_RECORD;
    const uint8_t *record = vq_inventory_record(n);
    // Refuses an empty record and values outside the accepted ranges: kind 1 to 9, at most 10 mod
    // slots, and at most 10 in byte 1.
    if (record[0] == 0 || record[6] < 1 || record[6] > 9 || record[20] > 10 || record[1] > 10)
        return VQ_INCOMPATIBLE;
    // Adopting a recorded item again returns its existing serial, so a repeated call creates no
    // second entry.
    const int held = vq_ledger_find_record(s_ledger, n);
    if (held >= 0) {
        *serial_out = vq_ledger_u32(vq_ledger_item(s_ledger, held));
        return VQ_OK;
    }
    // A filled record that no slot refers to is not an item the player holds.
    if (!in_some_list(int(code))) return VQ_NOT_FOUND;
    char key[VQ_LEDGER_KEY_BYTES];
    // Adopted items have no registered definition, so the key is formed from byte 4 of the record:
    // 42 gives "vq_host/native-2a".
    snprintf(key, sizeof key, "vq_host/native-%02x", record[4]);
    const int dict = vq_ledger_find_key(s_ledger, 1, 1, key);
    const uint32_t serial = next_serial();
    const int empty = vq_ledger_empty(s_ledger);
    if (serial == 0 || serial == 0xFFFFFFFFu ||
        (!empty && s_ledger[VQ_LEDGER_ITEM_COUNT] >= VQ_LEDGER_ITEM_MAX) ||
        (dict < 0 && !empty && s_ledger[VQ_LEDGER_DICT_COUNT] >= VQ_LEDGER_DICT_MAX))
        return VQ_NO_ROOM;
    rc = vq_extension_enable(&s_section);
    if (rc != 0) return rc;
    vq_ledger_start(s_ledger);
    append_item(serial, dict >= 0 ? dict : vq_ledger_add_key(s_ledger, 1, 1, key), n, 1);
    restamp();
    *serial_out = serial;
    return VQ_OK;
}

// Returns 1 when the game may change the record and 0 when it must not. During a registry
// callback, or without an inventory, the answer is 0.
int vq_mod_equipment_record_guard(const void *record)
{
    if (vq_reg_callback_active() || inventory() == nullptr) return 0;
    const uint8_t *first = vq_inventory_record(0);
    const uint8_t *p = (const uint8_t *)record;
    const ptrdiff_t off = p - first;
    // Pointers outside the 4096 bytes of records, or not at the start of one, are no ledger matter
    // and pass. Offset 160 is record 5; 170 leaves a remainder of 10 and passes.
    if (p < first || off >= RECORDS * RECORD_BYTES || off % RECORD_BYTES != 0) return 1;
    // With a malformed ledger it is unknown which records are held, so all of them are protected.
    if (!ledger_ok() || vq_ledger_find_record(s_ledger, int(off / RECORD_BYTES)) >= 0) return 0;
    return 1;
}

// The ItemId of saved selection k, or 0 when its position is out of range.
static int selection_item(int k)
{
    const VqNativeApi *api = vq_api_native();
    const uint8_t *list = inventory() + INV_BAG;
    int count = api->slot_limit(api);
    // A selection made from storage refers to the list the game currently shows, with that list's
    // own limit, instead of the bag.
    if (api->selection_from_storage[k] != 0 && *api->active_list_override != nullptr) {
        list = (const uint8_t *)*api->active_list_override;
        count = *api->override_limit;
    }
    const int pos = api->selection_index[k];
    if (pos < 0 || pos >= count) return 0;
    return int16_t(list_get(list, pos));
}

// Returns 1 when the tool may be used. Both selections are examined whichever index is given, and
// one ledger item among them is enough to refuse.
static int tool_guard(uint32_t index)
{
    if (index > 1 || inventory() == nullptr) return 0;
    for (int k = 0; k < 2; k++) {
        const int code = selection_item(k);
        if (code < CODE_RECORD || code >= CODE_RECORD_END) continue;
        if (!ledger_ok() || vq_ledger_find_record(s_ledger, code - CODE_RECORD) >= 0) return 0;
    }
    return 1;
}

// The game's payload: {u32 kind, u32 value, pointer record, u32 extra, u32 0}.
typedef struct GuardPayload {
    uint32_t kind;
    uint32_t value;
    const void *record;
    uint32_t extra;
    uint32_t zero;
} GuardPayload;

// The sense is reversed from the guards above: 1 objects to the action, 0 lets it pass. A null
// payload or an unknown kind is objected to.
static int on_inventory_guard(void *payload, void *)
{
    if (payload == nullptr) return 1;
    const GuardPayload *g = (const GuardPayload *)payload;
    switch (g->kind) {
    case 0:
        // Codes outside 256 to 383 are not equipment records, so the ledger has no say over them.
        if (g->value < CODE_RECORD || g->value >= CODE_RECORD_END) return 0;
        return !ledger_ok() || vq_ledger_find_record(s_ledger, int(g->value) - CODE_RECORD) >= 0;
    case 1:
        return vq_mod_equipment_record_guard(g->record) == 0;
    case 2:
        return tool_guard(g->extra) == 0;
    default:
        return 1;
    }
}

void vq_inventory_api_install(void)
{
    // Binding the guard makes vq_legacy_record_editable follow the ledger as well.
    vq_legacy_guard_bind(vq_mod_equipment_record_guard);
    vq_hook_add(VQ_HOOK_INVENTORY_GUARD, on_inventory_guard, nullptr, -100, nullptr);
    vq_extension_register(&s_section);
}

// Brings the stored states up to date after a load. Items are only ever downgraded here; none
// returns to held.
void vq_inventory_api_loaded(void)
{
    if (!ledger_ok() || inventory() == nullptr || vq_ledger_empty(s_ledger)) return;
    const uint32_t stamp = vq_records_stamp(inventory() + INV_RECORDS);
    const uint32_t stored = vq_ledger_u32(s_ledger + VQ_LEDGER_STAMP);
    for (int i = 0; i < s_ledger[VQ_LEDGER_ITEM_COUNT]; i++) {
        uint8_t *e = vq_ledger_item(s_ledger, i);
        const uint8_t *record = vq_inventory_record(e[VQ_ITEM_RECORD]);
        // If the stamp over all records differs, each item that is not empty counts as changed,
        // even one whose own fingerprint still matches.
        if (record[0] == 0)
            e[VQ_ITEM_STATE] = VQ_ITEM_EMPTIED;
        else if (stamp != stored ||
                 vq_record_fingerprint(record) != vq_ledger_u32(e + VQ_ITEM_PRINT))
            e[VQ_ITEM_STATE] = VQ_ITEM_CHANGED;
    }
}

// Refreshes the stamp so that it matches the records about to be saved; validate_ledger compares
// the two at the next load.
void vq_inventory_api_before_save(void)
{
    if (!vq_api_native_loaded() || !ledger_ok() || vq_ledger_empty(s_ledger)) return;
    restamp();
}

// Copies the ledger for a given runtime state. The stamp is computed from that state's records,
// not from the live inventory, so the copy fits the state even if the game has moved on. The live
// ledger is not changed.
int vq_inventory_snapshot_ledger(uint8_t *out, uint32_t size, const uint8_t *runtime_state,
                                 uint32_t length)
{
    if (out == nullptr || size != VQ_LEDGER_BYTES || runtime_state == nullptr ||
        length < RS_MIN_LENGTH || !ledger_ok())
        return -1;
    memcpy(out, s_ledger, VQ_LEDGER_BYTES);
    if (!vq_ledger_empty(out))
        vq_ledger_put_u32(out + VQ_LEDGER_STAMP, vq_records_stamp(runtime_state + RS_RECORDS));
    return 0;
}

static const VqInventoryActions s_actions = {sizeof(VqInventoryActions), inv_grant, inv_inspect,
                                             inv_destroy, inv_adopt};
static const VqEquipmentGuard s_guard = {sizeof(VqEquipmentGuard), vq_mod_equipment_record_guard};

const VqInventoryActions *vq_inventory_actions(void)
{
    return &s_actions;
}

const VqEquipmentGuard *vq_equipment_guard(void)
{
    return &s_guard;
}

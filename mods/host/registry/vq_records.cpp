// Content definitions, gear effects, catalog entries and shop offers: their
// registration checks, their typed lookups and the content preview.
#include "mods/host/registry/vq_records.h"

#include <string.h>

#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/registry/vq_registry.h"

// The terminator must lie inside the field, so a 48-byte key holds at most 47 characters. Later
// code can then treat the field as a C string.
int vq_record_text_ok(const char *field, size_t size)
{
    return field[0] != '\0' && memchr(field, '\0', size) != nullptr;
}

int vq_record_submit(const char *batch, int domain, const char *key, const void *record,
                     uint32_t size, uint32_t tag, const void *required, int require_count,
                     uint32_t ordinal)
{
    // The initializer is positional and has to follow the field order of VqRegSubmission. Domain
    // and require_count are narrowed to 8 bits, so callers must pass small values.
    const VqRegSubmission s = {
        uint8_t(domain),        key, record,  size, static_cast<const VqRegRequirement *>(required),
        uint8_t(require_count), tag, ordinal,
    };
    // Staging copies the record, its key and the requirements, so callers may pass locals and
    // temporaries.
    return vq_reg_submit(batch, &s);
}

// Every record starts with its version and size.
static int header_ok(const void *record, uint32_t size)
{
    // Reads the first eight bytes whatever the record type, so version and size must stay the
    // first two fields of each record.
    uint32_t head[2];
    memcpy(head, record, sizeof head);
    return head[0] == 1 && head[1] == size;
}

const void *vq_record_find(int domain, const char *key, uint32_t tag, uint32_t size)
{
    // The registry compares the tag and the stored length; header_ok then checks that the record's
    // own version and size agree with them.
    const void *record = vq_reg_find_typed(domain, key, tag, size);
    return record != nullptr && header_ok(record, size) ? record : nullptr;
}

const void *vq_record_walk(int domain, uint32_t tag, uint32_t size, int n,
                           int (*accept)(const void *record, int arg), int arg, int *count)
{
    int hits = 0;
    const void *found = nullptr;
    const int total = vq_reg_count(domain);
    // The loop ends at the n-th hit, so the count is complete only when nothing is found. With
    // matches at positions 0, 3 and 5, n = 1 returns the one at 3 and counts 2, while n = -1
    // counts 3.
    for (int i = 0; i < total && found == nullptr; i++) {
        // Goes back through the key lookup, which also hides records of mods that are not running.
        // A position n can therefore name another record after a mod stops.
        const void *record = vq_record_find(domain, vq_reg_key(domain, i), tag, size);
        if (record == nullptr || (accept != nullptr && !accept(record, arg))) continue;
        if (hits == n) found = record;
        hits++;
    }
    if (count != nullptr) *count = hits;
    return found;
}

// Registration starts the same way for every type: 7 for NULL, 6 for a wrong
// version or size.
static int record_header(const void *record, uint32_t size)
{
    if (record == nullptr) return VQ_INVALID;
    return header_ok(record, size) ? VQ_OK : VQ_BAD_VERSION;
}

// The arrays arrive as plain pointers, so their sizes come from the shared constants; a record
// type with other field sizes cannot use this.
static int key_and_name_ok(const char *key, const char *name)
{
    return vq_record_text_ok(key, VQ_RECORD_KEY_BYTES) &&
           vq_record_text_ok(name, VQ_RECORD_NAME_BYTES);
}

// The check of one mod slot of a definition of the given armor flag: 0, 11
// for an effect the gear cannot hold, 12 for a group that is not the effect's.
static int mod_slot_status(int armor, uint8_t slot)
{
    // Slot byte 106 is 3 * 32 + 10: effect 10 in group 3.
    const int id = slot & 31, group = slot >> 5;
    if (id > 20 || (armor && id == 16)) return VQ_INCOMPATIBLE;
    // Effect 0 is an empty slot and may carry no group, so byte 32 (group 1, effect 0) is a
    // conflict.
    if (id == 0) return group != 0 ? VQ_CONFLICT : VQ_OK;
    return group != vq_mod_effect_group(armor, id) ? VQ_CONFLICT : VQ_OK;
}

// Bounds slot_count by the capacity and so by 10, which keeps loops up to slot_count inside
// slots[10].
static int content_shape_ok(const VqContentDef *d)
{
    return d->kind >= 1 && d->kind <= 9 && d->capacity <= 10 && d->slot_count <= d->capacity;
}

int vq_content_register(const char *batch, const VqContentDef *d)
{
    int st = record_header(d, sizeof *d);
    if (st != VQ_OK) return st;
    if (d->ordinal == 0 || !key_and_name_ok(d->key, d->name) || d->item_code == 0)
        return VQ_INVALID;
    if (!content_shape_ok(d)) return VQ_INVALID;
    for (int i = 0; i < 10; i++) {
        if (d->slots[i] == 0) continue;
        // Empty slots may sit anywhere, but a filled one must lie below slot_count: with a count
        // of 3, slots[3] and later have to be 0.
        if (i >= d->slot_count) return VQ_INVALID;
        st = mod_slot_status(d->kind == 9, d->slots[i]);
        if (st != VQ_OK) return st;
    }
    for (uint16_t bonus : d->bonus)
        if (bonus > 999) return VQ_INVALID;
    return vq_record_submit(batch, VQ_DOMAIN_CONTENT, d->key, d, sizeof *d, VQ_TAG_CONTENT, nullptr,
                            0, 0);
}

int vq_effect_register(const char *batch, const VqEffectDef *d)
{
    const int st = record_header(d, sizeof *d);
    if (st != VQ_OK) return st;
    if (!key_and_name_ok(d->key, d->name) || d->ordinal == 0) return VQ_INVALID;
    if (d->armor > 1 || d->group > 7 || d->removable > 1) return VQ_INVALID;
    // The id range is settled before vq_mod_effect_group is asked for the group of that id.
    if (d->effect_id == 0 || d->effect_id > 20 || (d->armor && d->effect_id == 16))
        return VQ_INCOMPATIBLE;
    if (d->group != vq_mod_effect_group(d->armor, d->effect_id)) return VQ_CONFLICT;
    return vq_record_submit(batch, VQ_DOMAIN_EFFECT, d->key, d, sizeof *d, VQ_TAG_EFFECT, nullptr,
                            0, 0);
}

int vq_catalog_entry_register(const char *batch, const VqCatalogEntry *e)
{
    const int st = record_header(e, sizeof *e);
    if (st != VQ_OK) return st;
    if (!key_and_name_ok(e->key, e->name) || !vq_record_text_ok(e->effect_key, VQ_RECORD_KEY_BYTES))
        return VQ_INVALID;
    if (e->slot > 127 || e->amount >= 100000) return VQ_INVALID;
    // Names the effect by key and tag as a requirement of the entry. The effect need not be
    // registered yet, since submission checks only the form of the key.
    const VqRegRequirement effect = {VQ_DOMAIN_EFFECT, e->effect_key, VQ_TAG_EFFECT};
    // The ordinal is the slot plus one, so slot 0 gives 1 and slot 127 gives 128, while 0 remains
    // what records without an ordinal pass.
    return vq_record_submit(batch, VQ_DOMAIN_CATALOG, e->key, e, sizeof *e, VQ_TAG_CATALOG, &effect,
                            1, uint32_t(e->slot) + 1);
}

int vq_shop_offer_register(const char *batch, const VqShopOffer *o)
{
    const int st = record_header(o, sizeof *o);
    if (st != VQ_OK) return st;
    if (!key_and_name_ok(o->key, o->name) ||
        !vq_record_text_ok(o->target_key, VQ_RECORD_KEY_BYTES) || o->price >= 100000)
        return VQ_INVALID;
    // Must come before the choice below, which would take any kind other than VQ_OFFER_ITEM as an
    // unlock.
    if (o->kind != VQ_OFFER_ITEM && o->kind != VQ_OFFER_UNLOCK) return VQ_INVALID;
    // An item offer asks for VQ_TAG_CONTENT as well as the domain, because economy policies live
    // in the content domain too.
    const VqRegRequirement target =
        o->kind == VQ_OFFER_ITEM
            ? VqRegRequirement{VQ_DOMAIN_CONTENT, o->target_key, VQ_TAG_CONTENT}
            : VqRegRequirement{VQ_DOMAIN_CATALOG, o->target_key, VQ_TAG_CATALOG};
    return vq_record_submit(batch, VQ_DOMAIN_SHOP, o->key, o, sizeof *o, VQ_TAG_SHOP_OFFER, &target,
                            1, 0);
}

// The typed lookups of the four plain record types.
#define VQ_RECORD_LOOKUPS(prefix, Type, domain, tag)                                               \
    const Type *prefix##_find(const char *key)                                                     \
    {                                                                                              \
        return static_cast<const Type *>(vq_record_find(domain, key, tag, sizeof(Type)));          \
    }                                                                                              \
    const Type *prefix##_at(int n)                                                                 \
    {                                                                                              \
        if (n < 0) return nullptr;                                                                 \
        return static_cast<const Type *>(                                                          \
            vq_record_walk(domain, tag, sizeof(Type), n, nullptr, 0, nullptr));                    \
    }                                                                                              \
    int prefix##_count(void)                                                                       \
    {                                                                                              \
        int count = 0;                                                                             \
        vq_record_walk(domain, tag, sizeof(Type), -1, nullptr, 0, &count);                         \
        return count;                                                                              \
    }

// Each line defines three functions, such as vq_content_find, vq_content_at and vq_content_count.
// Policies have handwritten ones because they also filter by route.
VQ_RECORD_LOOKUPS(vq_content, VqContentDef, VQ_DOMAIN_CONTENT, VQ_TAG_CONTENT)
VQ_RECORD_LOOKUPS(vq_effect, VqEffectDef, VQ_DOMAIN_EFFECT, VQ_TAG_EFFECT)
VQ_RECORD_LOOKUPS(vq_catalog_entry, VqCatalogEntry, VQ_DOMAIN_CATALOG, VQ_TAG_CATALOG)
VQ_RECORD_LOOKUPS(vq_shop_offer, VqShopOffer, VQ_DOMAIN_SHOP, VQ_TAG_SHOP_OFFER)

int vq_content_preview(const char *key, uint8_t image[32])
{
    const int access = vq_reg_access();
    if (access != VQ_OK) return access;
    if (image == nullptr) return VQ_INVALID;
    const VqContentDef *d = vq_content_find(key);
    if (d == nullptr) return VQ_NOT_FOUND;
    if (!content_shape_ok(d)) return VQ_INVALID;

    const VqNativeApi *api = vq_api_native();
    if (!vq_api_native_loaded() || api->base_item == nullptr) return VQ_NOT_FOUND;
    const uint8_t *base = api->base_item(d->item_code);
    // A base record whose first byte is 0 counts as missing, and its kind at byte 6 must match the
    // definition.
    if (base == nullptr || base[0] == 0 || base[6] != d->kind) return VQ_INCOMPATIBLE;

    // Armor effects above 16 exist only through the economy mod.
    if (d->kind == 9)
        for (int i = 0; i < d->slot_count; i++)
            if ((d->slots[i] & 31) > 16 && !vq_mod_is_running("vq_economy")) return VQ_NOT_FOUND;

    // All refusals come before this line, so a failed preview leaves the caller's image untouched.
    // Bytes 3 and 31 are not written below and stay 0.
    memset(image, 0, 32);
    image[0] = base[0]; // icon
    image[1] = d->capacity;
    image[2] = d->item_code;
    // Bytes 4 to 6 come from the base item; byte 6 is the kind compared above.
    memcpy(image + 4, base + 4, 3);
    image[7] = d->stat;
    memcpy(image + 8, d->stats, 2);
    memcpy(image + 10, base + 10, 4);
    for (int i = 0; i < 3; i++) {
        // Bonuses fill bytes 14 to 19, low byte first: 999 is stored as 0xE7, 0x03.
        image[14 + 2 * i] = uint8_t(d->bonus[i] & 0xFF);
        image[15 + 2 * i] = uint8_t(d->bonus[i] >> 8);
    }
    image[20] = d->slot_count;
    // Copies all ten slots; registration made sure that those from slot_count on are 0.
    memcpy(image + 21, d->slots, 10);
    return VQ_OK;
}

// The initializers are positional, so their order must match the VqContentRegistry fields.
static const VqContentRegistry s_content_registry = {
    sizeof(VqContentRegistry), vq_content_register, vq_content_find,
    vq_content_count,          vq_content_at,       vq_content_preview,
};

const VqContentRegistry *vq_content_registry(void)
{
    return &s_content_registry;
}

// STAND-IN for the registry record types: registration stages each record
// under its type tag without the per-type range checks, the lookups and the
// content preview are whole. Replaced by the record-type module.
#include <string.h>

#include "mods/host/vq_game_api.h"
#include "mods/host/vq_mod.h"
#include "mods/host/vq_native.h"
#include "mods/host/vq_records.h"
#include "mods/host/vq_registry.h"

// Puts the four record types through one path each way: thin typed functions pass a RecordType,
// holding domain, tag and size, to submit for storing and to find or at for reading. Counting is a
// full walk by at, so it sees just the records that find accepts. vq_content_preview joins a
// content definition with the game's base item into a 32-byte image, and depends on the lookups
// and on a loaded game.
enum : uint32_t {
    TAG_CONTENT = 0x54434F43u, // "COCT"
    TAG_EFFECT = 0x54464645u,  // "EFFT"
    TAG_CATALOG = 0x54544143u, // "CATT"
    TAG_OFFER = 0x54464F53u,   // "SOFT"
};

typedef struct RecordType {
    int domain;
    uint32_t tag, size;
} RecordType;

static const RecordType kContent = {VQ_DOMAIN_CONTENT, TAG_CONTENT, sizeof(VqContentDef)};
static const RecordType kEffect = {VQ_DOMAIN_EFFECT, TAG_EFFECT, sizeof(VqEffectDef)};
static const RecordType kCatalog = {VQ_DOMAIN_CATALOG, TAG_CATALOG, sizeof(VqCatalogEntry)};
static const RecordType kOffer = {VQ_DOMAIN_SHOP, TAG_OFFER, sizeof(VqShopOffer)};

// Every record starts with u32 version, u32 size and the 48-byte key.
static int submit(const RecordType *t, const char *batch, const void *record, uint32_t ordinal)
{
    if (record == nullptr) return VQ_INVALID;
    uint32_t head[2];
    memcpy(head, record, sizeof head);
    // The header is tested before the key at byte 8 is read. The key must be 1 to 47 characters,
    // since its 48 bytes have to hold the terminator.
    if (head[0] != 1 || head[1] != t->size) return VQ_BAD_VERSION;
    const char *key = (const char *)record + 8;
    if (key[0] == '\0' || strnlen(key, 48) >= 48) return VQ_INVALID;
    VqRegSubmission s = {uint8_t(t->domain), key, record, t->size, nullptr, 0, t->tag, ordinal};
    return vq_reg_submit(batch, &s);
}

// The tag and size go into the lookup, and the stored header is checked again because callers cast
// the result straight to their record type; a mismatch reads as absent.
static const void *find(const RecordType *t, const char *key)
{
    if (key == nullptr) return nullptr;
    const void *p = vq_reg_find_typed(t->domain, key, t->tag, t->size);
    if (p == nullptr) return nullptr;
    uint32_t head[2];
    memcpy(head, p, sizeof head);
    return head[0] == 1 && head[1] == t->size ? p : nullptr;
}

// n counts accepted records, not keys: with the second of three keys rejected, n = 1 gives the
// third. count is written only when the walk ends without a match, which count_of forces with n =
// -1.
static const void *at(const RecordType *t, int n, int *count)
{
    int hits = 0;
    const int keys = vq_reg_count(t->domain);
    for (int i = 0; i < keys; i++) {
        const void *p = find(t, vq_reg_key(t->domain, i));
        if (p == nullptr) continue;
        if (hits++ == n) return p;
    }
    if (count) *count = hits;
    return nullptr;
}

static int count_of(const RecordType *t)
{
    int n = 0;
    at(t, -1, &n);
    return n;
}

int vq_content_register(const char *batch, const VqContentDef *r)
{
    return submit(&kContent, batch, r, 0);
}
int vq_effect_register(const char *batch, const VqEffectDef *r)
{
    return submit(&kEffect, batch, r, 0);
}
int vq_catalog_entry_register(const char *batch, const VqCatalogEntry *r)
{
    // Slot 0 becomes ordinal 1, apart from the 0 the other types pass. The null test keeps r from
    // being read before submit refuses it.
    return submit(&kCatalog, batch, r, r ? uint32_t(r->slot) + 1 : 0);
}
int vq_shop_offer_register(const char *batch, const VqShopOffer *r)
{
    return submit(&kOffer, batch, r, 0);
}

const VqContentDef *vq_content_find(const char *key)
{
    return (const VqContentDef *)find(&kContent, key);
}
const VqContentDef *vq_content_at(int n)
{
    return n < 0 ? nullptr : (const VqContentDef *)at(&kContent, n, nullptr);
}
int vq_content_count(void)
{
    return count_of(&kContent);
}
const VqEffectDef *vq_effect_find(const char *key)
{
    return (const VqEffectDef *)find(&kEffect, key);
}
const VqEffectDef *vq_effect_at(int n)
{
    return n < 0 ? nullptr : (const VqEffectDef *)at(&kEffect, n, nullptr);
}
int vq_effect_count(void)
{
    return count_of(&kEffect);
}
const VqCatalogEntry *vq_catalog_entry_find(const char *key)
{
    return (const VqCatalogEntry *)find(&kCatalog, key);
}
const VqCatalogEntry *vq_catalog_entry_at(int n)
{
    return n < 0 ? nullptr : (const VqCatalogEntry *)at(&kCatalog, n, nullptr);
}
int vq_catalog_entry_count(void)
{
    return count_of(&kCatalog);
}
const VqShopOffer *vq_shop_offer_find(const char *key)
{
    return (const VqShopOffer *)find(&kOffer, key);
}
const VqShopOffer *vq_shop_offer_at(int n)
{
    return n < 0 ? nullptr : (const VqShopOffer *)at(&kOffer, n, nullptr);
}
int vq_shop_offer_count(void)
{
    return count_of(&kOffer);
}

int vq_content_preview(const char *key, uint8_t image[32])
{
    const int access = vq_reg_access();
    if (access != VQ_OK) return access;
    if (image == nullptr) return VQ_INVALID;
    const VqContentDef *d = vq_content_find(key);
    if (d == nullptr) return VQ_NOT_FOUND;
    // The limit of 10 also keeps the loop below inside slots[10].
    if (d->kind < 1 || d->kind > 9 || d->capacity > 10 || d->count > d->capacity) return VQ_INVALID;
    const VqNativeApi *api = vq_api_native();
    if (!vq_api_native_loaded() || api->base_item == nullptr) return VQ_NOT_FOUND;
    const uint8_t *base = api->base_item(d->base_item);
    if (base == nullptr || base[0] == 0 || base[6] != d->kind) return VQ_INCOMPATIBLE;
    // The low five bits are the effect id: 0x31 & 0x1F is 17, which on armor needs the economy
    // mod, while 0x30 gives 16 and does not.
    if (d->kind == 9)
        for (int i = 0; i < d->count; i++)
            if ((d->slots[i] & 0x1F) > 16 && !vq_mod_is_running("vq_economy")) return VQ_NOT_FOUND;
    // Bytes 3 and 31 are not filled below and stay zero.
    uint8_t out[32] = {};
    out[0] = base[0];
    out[1] = d->capacity;
    out[2] = d->base_item;
    memcpy(out + 4, base + 4, 3);
    out[7] = d->stat;
    memcpy(out + 8, d->stats, 2);
    memcpy(out + 10, base + 10, 4);
    for (int i = 0; i < 3; i++) {
        // Low byte first: 999 is 0x03E7 and is stored as E7 03.
        out[14 + 2 * i] = uint8_t(d->bonus[i]);
        out[15 + 2 * i] = uint8_t(d->bonus[i] >> 8);
    }
    out[20] = d->count;
    memcpy(out + 21, d->slots, 10);
    memcpy(image, out, 32);
    return 0;
}

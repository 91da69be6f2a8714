// The record types mods declare in the content registry: content (item)
// definitions, gear-effect definitions, catalog entries and shop offers, their
// typed lookups, and the content preview that turns a content definition into
// the 32-byte equipment record a grant writes. Game thread only.
#pragma once

#include <stdint.h>

/// A content (item) definition, domain 0.
typedef struct VqContentDef {
    uint32_t version;  /* 0: 1 */
    uint32_t size;     /* 4: 148 */
    char key[48];      /* 8 */
    char name[64];     /* 56 */
    uint16_t ordinal;  /* 120: stable, non-zero */
    uint8_t kind;      /* 122: 1..9 (9 armor), the base item's kind */
    uint8_t base_item; /* 123: item code 1..255 */
    uint8_t stat;      /* 124: record byte 7 */
    uint8_t stats[2];  /* 125: u16, record bytes 8 and 9 */
    uint8_t capacity;  /* 127: mod-slot capacity 0..10 */
    uint8_t count;     /* 128: mod-slot count, at most capacity */
    uint8_t slots[10]; /* 129: effect id (low 5 bits), group (high 3) */
    uint8_t zero0;     /* 139 */
    uint16_t bonus[3]; /* 140: at most 999 each */
    uint16_t zero1;    /* 146 */
} VqContentDef;
static_assert(sizeof(VqContentDef) == 148, "a content definition is 148 bytes");

/// A gear-effect definition, domain 1.
typedef struct VqEffectDef {
    uint32_t version;  /* 0: 1 */
    uint32_t size;     /* 4: 128 */
    char key[48];      /* 8 */
    char name[64];     /* 56 */
    uint16_t ordinal;  /* 120: stable, non-zero */
    uint8_t armor;     /* 122: 0 gun, 1 armor */
    uint8_t id;        /* 123: 1..20, not 16 for armor */
    uint8_t group;     /* 124: 0..7, vq_mod_effect_group(armor, id) */
    uint8_t removable; /* 125: 0 or 1 */
    uint8_t zero[2];   /* 126 */
} VqEffectDef;
static_assert(sizeof(VqEffectDef) == 128, "an effect definition is 128 bytes");

/// A catalog entry, domain 2.
typedef struct VqCatalogEntry {
    uint32_t version;    /* 0: 1 */
    uint32_t size;       /* 4: 176 */
    char key[48];        /* 8 */
    char name[64];       /* 56 */
    char effect_key[48]; /* 120: the gear effect the entry is about */
    uint16_t slot;       /* 168: 0..127 */
    uint8_t zero[2];     /* 170 */
    uint32_t amount;     /* 172: below 100000 */
} VqCatalogEntry;
static_assert(sizeof(VqCatalogEntry) == 176, "a catalog entry is 176 bytes");

/// A shop offer, domain 3.
typedef struct VqShopOffer {
    uint32_t version;     /* 0: 1 */
    uint32_t size;        /* 4: 176 */
    char key[48];         /* 8 */
    char name[64];        /* 56 */
    char target[48];      /* 120: content key (kind 1) or catalog entry key (kind 2) */
    uint32_t price;       /* 168: below 100000 */
    uint16_t stock_limit; /* 172: 0 = unlimited */
    uint8_t kind;         /* 174: 1 grants an item, 2 unlocks a catalog entry */
    uint8_t zero;         /* 175 */
} VqShopOffer;
static_assert(sizeof(VqShopOffer) == 176, "a shop offer is 176 bytes");

/* Registration (during the current mod's init): 1 staged, or a VqStatus;
 * 7 for a NULL record and 6 for a wrong version or size before anything. */
int vq_content_register(const char *batch, const VqContentDef *record);
int vq_effect_register(const char *batch, const VqEffectDef *record);
int vq_catalog_entry_register(const char *batch, const VqCatalogEntry *record);
int vq_shop_offer_register(const char *batch, const VqShopOffer *record);

/* Lookups of the sealed registry (NULL or 0 otherwise): by key, the n-th in
 * canonical order, and the count of records of the type. */
const VqContentDef *vq_content_find(const char *key);
const VqContentDef *vq_content_at(int n);
int vq_content_count(void);
const VqEffectDef *vq_effect_find(const char *key);
const VqEffectDef *vq_effect_at(int n);
int vq_effect_count(void);
const VqCatalogEntry *vq_catalog_entry_find(const char *key);
const VqCatalogEntry *vq_catalog_entry_at(int n);
int vq_catalog_entry_count(void);
const VqShopOffer *vq_shop_offer_find(const char *key);
const VqShopOffer *vq_shop_offer_at(int n);
int vq_shop_offer_count(void);

/// The 32-byte equipment record image of content key: 0, or a VqStatus (the
/// registry's code, 7 NULL image or bad definition, 2 unknown key / no game /
/// economy mod needed, 11 base item missing or of another kind).
int vq_content_preview(const char *key, uint8_t image[32]);

// The record types mods declare in the content registry: economy policies,
// content (item) definitions, gear effects, catalog entries and shop offers,
// with their registration checks and typed lookups; the content preview that
// turns a definition into an equipment record image, and the payout hooks of
// the economy policies. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Each record type is stored and looked up under its own tag; the values are
// part of what mods and the host agree on, so they never change.
#define VQ_TAG_ECONOMY_POLICY 0x31504551u /* "QEP1" */
#define VQ_TAG_CONTENT 0x31434451u        /* "QDC1" */
#define VQ_TAG_EFFECT 0x31464551u         /* "QEF1" */
#define VQ_TAG_CATALOG 0x31544351u        /* "QCT1" */
#define VQ_TAG_SHOP_OFFER 0x31485351u     /* "QSH1" */

#define VQ_RECORD_KEY_BYTES 48
#define VQ_RECORD_NAME_BYTES 64

/// A payout of one battle, built by the economy mod.
typedef struct VqEconomyEvent {
    uint32_t version;    /* 0: 1 */
    uint32_t size;       /* 4: 40 */
    uint32_t generation; /* 8: registry generation */
    uint32_t zero;       /* 12 */
    uint64_t sequence;   /* 16: non-zero, growing per payout */
    uint32_t amount;     /* 24: 1/10000 Junk */
    uint32_t carry;      /* 28: carried remainder, 1/100000000 Junk, <= 99999999 */
    uint32_t factor;     /* 32: 1/10000, 0 = none */
    uint8_t kind;        /* 36: 1 */
    uint8_t flag;        /* 37: 0 or 1 */
    uint8_t zero2[2];    /* 38 */
} VqEconomyEvent;
static_assert(sizeof(VqEconomyEvent) == 40, "the payout event is 40 bytes");

/// What a payout comes to.
typedef struct VqEconomyPayout {
    uint32_t whole;     /* whole Junk, at most 99999 */
    uint32_t remainder; /* 1/100000000 Junk */
} VqEconomyPayout;

/// Filled by a payout adjuster, preset to {0, 10000}.
typedef struct VqPolicyAdjust {
    uint32_t add;        /* whole Junk */
    uint32_t multiplier; /* 1/10000 */
} VqPolicyAdjust;

enum { VQ_POLICY_ADJUSTER = 1, VQ_POLICY_LISTENER = 2, VQ_POLICY_PRESET = 3 };

/// The values of a playstyle preset; their meaning belongs to the economy mod.
typedef struct VqPolicyPreset {
    uint32_t version;     /* 0: 1 */
    uint32_t size;        /* 4: 40 */
    uint8_t reserved[8];  /* 8 */
    uint16_t a;           /* 16: <= 10000 */
    uint16_t unused_a;    /* 18 */
    uint16_t b;           /* 20: <= 10000 */
    uint16_t c;           /* 22 */
    uint16_t d;           /* 24: c + d <= 10000 */
    uint8_t reserved2[4]; /* 26 */
    uint8_t switches[9];  /* 30: each 0 or 1 */
    uint8_t one;          /* 39: 1 */
} VqPolicyPreset;
static_assert(sizeof(VqPolicyPreset) == 40, "the preset block is 40 bytes");

typedef struct VqEconomyPolicyEntry {
    uint32_t version;                                                    /* 0: 1 */
    uint32_t size;                                                       /* 4: 184 */
    char key[VQ_RECORD_KEY_BYTES];                                       /* 8 */
    char name[VQ_RECORD_NAME_BYTES];                                     /* 56 */
    uint8_t route;                                                       /* 120: VQ_POLICY_* */
    uint8_t zero[7];                                                     /* 121 */
    int (*preview)(const VqEconomyEvent *event, VqPolicyAdjust *adjust); /* 128: route 1 */
    void (*notify)(const VqEconomyEvent *event, const VqEconomyPayout *payout); /* 136: route 2 */
    VqPolicyPreset preset;                                                      /* 144: route 3 */
} VqEconomyPolicyEntry;
static_assert(sizeof(VqEconomyPolicyEntry) == 184, "a policy is 184 bytes");
static_assert(offsetof(VqEconomyPolicyEntry, preview) == 128, "preview at 128");
static_assert(offsetof(VqEconomyPolicyEntry, preset) == 144, "preset at 144");

typedef struct VqContentDef {
    uint32_t version;                /* 0: 1 */
    uint32_t size;                   /* 4: 148 */
    char key[VQ_RECORD_KEY_BYTES];   /* 8 */
    char name[VQ_RECORD_NAME_BYTES]; /* 56 */
    uint16_t ordinal;                /* 120: stable, non-zero */
    uint8_t kind;                    /* 122: 1..9 (9 armor), the base item's kind */
    uint8_t item_code;               /* 123: base item 1..255 */
    uint8_t stat;                    /* 124: record byte 7 */
    uint8_t stats[2];                /* 125: record bytes 8 and 9 (u16) */
    uint8_t capacity;                /* 127: mod slots 0..10 */
    uint8_t slot_count;              /* 128: at most the capacity */
    uint8_t slots[10];               /* 129: effect id (low 5 bits), group (high 3) */
    uint8_t zero;                    /* 139 */
    uint16_t bonus[3];               /* 140: each at most 999 */
    uint16_t zero2;                  /* 146 */
} VqContentDef;
static_assert(sizeof(VqContentDef) == 148, "a content definition is 148 bytes");
static_assert(offsetof(VqContentDef, bonus) == 140, "bonus stats at 140");

typedef struct VqEffectDef {
    uint32_t version;                /* 0: 1 */
    uint32_t size;                   /* 4: 128 */
    char key[VQ_RECORD_KEY_BYTES];   /* 8 */
    char name[VQ_RECORD_NAME_BYTES]; /* 56 */
    uint16_t ordinal;                /* 120: stable, non-zero */
    uint8_t armor;                   /* 122: 0 gun, 1 armor */
    uint8_t effect_id;               /* 123: 1..20, not 16 on armor */
    uint8_t group;                   /* 124: vq_mod_effect_group(armor, id) */
    uint8_t removable;               /* 125: 0 or 1 */
    uint8_t zero[2];                 /* 126 */
} VqEffectDef;
static_assert(sizeof(VqEffectDef) == 128, "an effect definition is 128 bytes");

typedef struct VqCatalogEntry {
    uint32_t version;                     /* 0: 1 */
    uint32_t size;                        /* 4: 176 */
    char key[VQ_RECORD_KEY_BYTES];        /* 8 */
    char name[VQ_RECORD_NAME_BYTES];      /* 56 */
    char effect_key[VQ_RECORD_KEY_BYTES]; /* 120: the gear effect */
    uint16_t slot;                        /* 168: 0..127 */
    uint8_t zero[2];                      /* 170 */
    uint32_t amount;                      /* 172: below 100000 */
} VqCatalogEntry;
static_assert(sizeof(VqCatalogEntry) == 176, "a catalog entry is 176 bytes");

enum { VQ_OFFER_ITEM = 1, VQ_OFFER_UNLOCK = 2 };

typedef struct VqShopOffer {
    uint32_t version;                     /* 0: 1 */
    uint32_t size;                        /* 4: 176 */
    char key[VQ_RECORD_KEY_BYTES];        /* 8 */
    char name[VQ_RECORD_NAME_BYTES];      /* 56 */
    char target_key[VQ_RECORD_KEY_BYTES]; /* 120: content (kind 1) or catalog entry (2) */
    uint32_t price;                       /* 168: below 100000 */
    uint16_t stock;                       /* 172: 0 = unlimited */
    uint8_t kind;                         /* 174: VQ_OFFER_* */
    uint8_t zero;                         /* 175 */
} VqShopOffer;
static_assert(sizeof(VqShopOffer) == 176, "a shop offer is 176 bytes");

/* Registration, during the calling mod's init: 1 staged, else a VqStatus
 * (7 for NULL, 6 for a wrong version or size, then the record's checks, then
 * what the registry's submission says). */
int vq_economy_policy_register(const char *batch, const VqEconomyPolicyEntry *record);
int vq_content_register(const char *batch, const VqContentDef *record);
int vq_effect_register(const char *batch, const VqEffectDef *record);
int vq_catalog_entry_register(const char *batch, const VqCatalogEntry *record);
int vq_shop_offer_register(const char *batch, const VqShopOffer *record);

/* Lookups in the sealed registry: the stored record, the n-th in canonical
 * order, the count; NULL or 0 otherwise. */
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
/// Policies of any route by key; per route (1..3) by position and count.
const VqEconomyPolicyEntry *vq_economy_policy_find(const char *key);
const VqEconomyPolicyEntry *vq_economy_policy_at(int route, int n);
int vq_economy_policy_count(int route);

/// The 32-byte equipment record a grant of the content definition writes:
/// 0, or a VqStatus (access code; 7; 2 unknown key, no game or no base
/// items; 11 base item missing or of another kind).
int vq_content_preview(const char *key, uint8_t image[32]);

/// What the route-1 policies make of a payout: 0 and *payout, or a VqStatus.
int vq_economy_policy_preview(const VqEconomyEvent *event, VqEconomyPayout *payout);
/// Hands a payout to every route-2 policy once per sequence: 0, or a VqStatus
/// (12 for a sequence not above the last accepted one).
int vq_economy_policy_notify(const VqEconomyEvent *event, const VqEconomyPayout *payout);
/// Forgets the last sequence (a game was read or started): the registry's
/// access code when not 0, else the current generation.
int vq_economy_policy_reset(void);

/// The service "content_registry" version 1.
typedef struct VqContentRegistry {
    uint64_t size; /* 48 */
    int (*register_content)(const char *batch, const VqContentDef *record);
    const VqContentDef *(*find)(const char *key);
    int (*count)(void);
    const VqContentDef *(*at)(int n);
    int (*preview)(const char *key, uint8_t image[32]);
} VqContentRegistry;
static_assert(sizeof(VqContentRegistry) == 48, "the table is 48 bytes");

/// The service "economy_policy" version 1.
typedef struct VqEconomyPolicyTable {
    uint64_t size; /* 48 */
    int (*register_policy)(const char *batch, const VqEconomyPolicyEntry *record);
    const VqEconomyPolicyEntry *(*find)(const char *key);
    int (*count)(int route);
    const VqEconomyPolicyEntry *(*at)(int route, int n);
    int (*preview)(const VqEconomyEvent *event, VqEconomyPayout *payout);
} VqEconomyPolicyTable;
static_assert(sizeof(VqEconomyPolicyTable) == 48, "the table is 48 bytes");

const VqContentRegistry *vq_content_registry(void);
const VqEconomyPolicyTable *vq_economy_policy_table(void);

/* Shared by the record files. */
/// 1 when the fixed field holds a non-empty text ended inside it.
int vq_record_text_ok(const char *field, size_t size);
/// Stages a record with no requirements (or the given ones) under its tag.
int vq_record_submit(const char *batch, int domain, const char *key, const void *record,
                     uint32_t size, uint32_t tag, const void *required, int require_count,
                     uint32_t ordinal);
/// The record of tag under key when it is sound (version 1, its size), else NULL.
const void *vq_record_find(int domain, const char *key, uint32_t tag, uint32_t size);
/// Walks the sound records of tag in canonical order for which accept()
/// (when given) holds: the n-th of them, or NULL; *count (when given) gets
/// the number of hits seen, all of them when n is negative.
const void *vq_record_walk(int domain, uint32_t tag, uint32_t size, int n,
                           int (*accept)(const void *record, int arg), int arg, int *count);

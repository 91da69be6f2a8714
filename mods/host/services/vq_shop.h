// Catalog entry states and the Junk shop: the services "catalog_entries" and
// "economy_shop" version 1. Per save, which catalog entries are discovered
// or unlocked and how many of each limited offer were bought; sales run in
// two steps, a quote and a purchase presenting it. Game thread only.
#pragma once

#include <stdint.h>

#include "mods/host/registry/vq_records.h"

/// A quote, handed to the buyer and presented back unchanged.
typedef struct VqShopQuote {
    uint32_t generation; /* registry generation */
    uint32_t zero0;
    uint64_t id;
    char key[48]; /* the offer */
    uint32_t price;
    uint16_t remaining; /* 0 for an unlimited offer */
    uint8_t unlimited;
    uint8_t zero1;
} VqShopQuote;
static_assert(sizeof(VqShopQuote) == 72, "a quote is 72 bytes");

/// The service "catalog_entries" version 1.
typedef struct VqCatalogEntries {
    uint64_t size; /* 64 */
    int (*entry_register)(const char *batch, const VqCatalogEntry *record);
    const VqCatalogEntry *(*entry_find)(const char *key);
    int (*entry_count)(void);
    const VqCatalogEntry *(*entry_at)(int n);
    /* the entry record when discovered, else NULL */
    const VqCatalogEntry *(*visible)(const char *key);
    /* status; on 0 the state 0..3 (bit 0 discovered, bit 1 unlocked) */
    int (*state)(const char *key, int *out);
    /* status: discovers, and with unlock 1 also unlocks */
    int (*discover)(const char *key, uint32_t unlock);
} VqCatalogEntries;
static_assert(sizeof(VqCatalogEntries) == 64, "the table is 64 bytes");

/// The service "economy_shop" version 1.
typedef struct VqEconomyShop {
    uint64_t size; /* 56 */
    int (*offer_register)(const char *batch, const VqShopOffer *record);
    const VqShopOffer *(*offer_find)(const char *key);
    int (*offer_count)(void);
    const VqShopOffer *(*offer_at)(int n);
    int (*quote)(const char *key, VqShopQuote *out);
    /* status; for an item offer the granted item's serial */
    int (*buy)(const VqShopQuote *quote, uint32_t *serial);
} VqEconomyShop;
static_assert(sizeof(VqEconomyShop) == 56, "the table is 56 bytes");

/// Registers the sections "vq_host/catalog" and "vq_host/shop" (host start).
void vq_shop_api_install(void);
/// Hooks 12 and 39: forgets every quote and the busy flag.
void vq_shop_api_loaded(void);
const VqCatalogEntries *vq_catalog_entries(void);
const VqEconomyShop *vq_economy_shop(void);
/// Sets the last quote id handed out (tests reach the counter's end with it).
void vq_shop_api_set_counter(uint32_t counter);

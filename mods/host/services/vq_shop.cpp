// Catalog entry states and the Junk shop. A purchase checks everything that
// can fail (including planning the grant and turning its sections on) before
// the Junk is spent, so a sale either completes or spends nothing.
#include "mods/host/services/vq_shop.h"

#include <string.h>

#include "mods/host/saves/vq_extension.h"
#include "mods/host/services/vq_inventory_api.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/services/vq_service.h"

// Hands out and redeems numbered quotes, and keeps two fixed tables of 50-byte entries, one of
// catalog states and one of purchase counts, registered as extension sections. A quote records
// price, stock left, wallet balance and a hash of the inventory in a slot; buying rebuilds these
// and goes on only when they match. The shop uses the catalog's own check and write steps to
// unlock an entry that was paid for. Quoting and buying set one busy flag, which also holds off
// discovery; vq_shop_api_loaded empties the slots and drops the flag.
enum {
    ENTRY_BYTES = 50, // key[48], then the state byte and a zero (catalog) or a u16 count (shop)
    KEY_BYTES = 48,
    CATALOG_ENTRIES = 20,
    CATALOG_BYTES = 1024,
    SHOP_ENTRIES = 10,
    SHOP_BYTES = 512,
    QUOTE_SLOTS = 32,
    INV_BLOCK_BYTES = 4612,
};
static_assert(CATALOG_ENTRIES * ENTRY_BYTES + 24 == CATALOG_BYTES, "20 entries, 24 zero bytes");
static_assert(SHOP_ENTRIES * ENTRY_BYTES + 12 == SHOP_BYTES, "10 entries, 12 zero bytes");

static uint8_t s_catalog[CATALOG_BYTES];
static uint8_t s_shop[SHOP_BYTES];
static const VqExtensionSection s_catalog_section = {
    "vq_host/catalog", 1, 1, CATALOG_BYTES, s_catalog, nullptr, nullptr, nullptr,
};
static const VqExtensionSection s_shop_section = {
    "vq_host/shop", 1, 1, SHOP_BYTES, s_shop, nullptr, nullptr, nullptr,
};

typedef struct QuoteSlot {
    VqShopQuote quote;
    uint32_t balance;
    uint32_t inventory_hash;
    uint32_t state; /* 0 empty, 1 quoted, 2 used */
} QuoteSlot;
static_assert(sizeof(QuoteSlot) == 88, "a quote slot is 88 bytes");

// Indexed by the low five bits of the quote id, so quote 33 replaces quote 1 in slot 1 and the
// older one can no longer be redeemed.
static QuoteSlot s_slots[QUOTE_SLOTS];
static uint32_t s_counter;
static int s_busy;

/* ---- tables ---- */

typedef struct Table {
    uint8_t *data;
    int entries;
    const VqExtensionSection *section;
} Table;
static const Table kCatalog = {s_catalog, CATALOG_ENTRIES, &s_catalog_section};
static const Table kShop = {s_shop, SHOP_ENTRIES, &s_shop_section};

static uint8_t *entry_at(const Table *t, int i)
{
    return t->data + ENTRY_BYTES * i;
}

// Usable means the section is available, each filled key ends within its 48 bytes, and no key
// occurs twice; an entry whose first byte is zero counts as free. With duplicates, find_entry
// would only ever see the first, so the whole table is refused.
static int table_usable(const Table *t)
{
    if (!vq_extension_available(t->section)) return 0;
    for (int i = 0; i < t->entries; i++) {
        const char *k = (const char *)entry_at(t, i);
        if (k[0] == 0) continue;
        if (memchr(k, 0, KEY_BYTES) == nullptr) return 0;
        for (int j = 0; j < i; j++)
            if (strncmp((const char *)entry_at(t, j), k, KEY_BYTES) == 0) return 0;
    }
    return 1;
}

// The entry with key, else -1 (free: the first free one, else -1).
static int find_entry(const Table *t, const char *key, int or_free)
{
    for (int i = 0; i < t->entries; i++)
        if (entry_at(t, i)[0] != 0 && strncmp((const char *)entry_at(t, i), key, KEY_BYTES) == 0)
            return i;
    if (or_free)
        for (int i = 0; i < t->entries; i++)
            if (entry_at(t, i)[0] == 0) return i;
    return -1;
}

// A free entry is wiped first, so bytes left behind its key cannot become a state or count; an
// entry already holding the key keeps its own. At most 47 bytes are copied, which leaves the
// terminator zero.
static void write_key(uint8_t *entry, const char *key)
{
    if (entry[0] == 0) memset(entry, 0, ENTRY_BYTES);
    memcpy(entry, key, strnlen(key, KEY_BYTES - 1));
}

/* ---- catalog ---- */

static int catalog_state(const char *key, int *out)
{
    const int access = vq_reg_access();
    if (access != VQ_OK) return access;
    if (key == nullptr || out == nullptr) return VQ_INVALID;
    if (vq_catalog_entry_find(key) == nullptr) return VQ_NOT_FOUND;
    if (!table_usable(&kCatalog)) return VQ_COMPANION_UNAVAILABLE;
    const int i = find_entry(&kCatalog, key, 0);
    // A key without an entry reads as 0, neither discovered nor unlocked. A stored byte above 3
    // has unknown bits and makes the state unavailable instead of being masked.
    const int state = i < 0 ? 0 : entry_at(&kCatalog, i)[KEY_BYTES];
    if (state > 3) return VQ_COMPANION_UNAVAILABLE;
    *out = state;
    return VQ_OK;
}

static const VqCatalogEntry *catalog_visible(const char *key)
{
    int state = 0;
    if (catalog_state(key, &state) != VQ_OK || !(state & 1)) return nullptr;
    return vq_catalog_entry_find(key);
}

// Everything the discovery of key needs before its entry is written: 0 and
// the entry index, or a status. Turns the catalog section on.
static int discovery_check(const char *key, int *index)
{
    int state = 0;
    int rc = catalog_state(key, &state);
    if (rc != VQ_OK) return rc;
    // VQ_NO_ROOM arises only for a key that has no entry while all 20 are filled; a known key gets
    // its own index back.
    const int i = find_entry(&kCatalog, key, 1);
    if (i < 0) return VQ_NO_ROOM;
    rc = vq_extension_enable(&s_catalog_section);
    if (rc != 0) return rc;
    *index = i;
    return VQ_OK;
}

static void discovery_write(int i, const char *key, int bits)
{
    uint8_t *e = entry_at(&kCatalog, i);
    write_key(e, key);
    // Bits are only added: discovering (1) an entry already at 3 leaves 3.
    e[KEY_BYTES] |= uint8_t(bits);
}

static int game_not_now(void)
{
    return !vq_api_native_loaded() || vq_api_native_in_battle();
}

static int catalog_discover(const char *key, uint32_t unlock)
{
    const int access = vq_reg_access();
    if (access != VQ_OK) return access;
    if (s_busy || game_not_now()) return VQ_NOT_NOW;
    if (unlock > 1) return VQ_INVALID;
    int i = -1;
    const int rc = discovery_check(key, &i);
    if (rc != VQ_OK) return rc;
    discovery_write(i, key, unlock ? 3 : 1);
    return VQ_OK;
}

/* ---- shop ---- */

static const VqJunkWallet *wallet(void)
{
    const VqJunkWallet *w = (const VqJunkWallet *)vq_service_get("junk", 1);
    return w && w->enabled && w->junk && w->spend_junk ? w : nullptr;
}

// 32-bit FNV-1a over the inventory block, compared with the value taken at quote time to notice
// that the inventory changed in between.
static uint32_t inventory_hash(void)
{
    const uint8_t *inv = (const uint8_t *)vq_api_native()->inventory;
    uint32_t h = 2166136261u;
    for (int i = 0; i < INV_BLOCK_BYTES; i++)
        h = (h ^ inv[i]) * 16777619u;
    return h;
}

// The count is stored low byte first: bytes 0x2C 0x01 read as 300. An offer without an entry has
// no purchases on record and gives 0.
static int bought_of(const char *key)
{
    const int i = find_entry(&kShop, key, 0);
    if (i < 0) return 0;
    const uint8_t *e = entry_at(&kShop, i);
    return e[KEY_BYTES] | e[KEY_BYTES + 1] << 8;
}

// Runs for the quote and again for the purchase, so both apply the same refusals. It writes q and
// balance only after the last of them, and spends or enables nothing.
static int build_quote(const char *key, VqShopQuote *q, uint32_t *balance)
{
    const VqShopOffer *offer = vq_shop_offer_find(key);
    if (offer == nullptr) return VQ_NOT_FOUND;
    const VqJunkWallet *w = wallet();
    if (w == nullptr || !vq_reg_readonly_begin()) return VQ_NOT_FOUND;
    const int enabled = w->enabled();
    vq_reg_readonly_end();
    if (!enabled) return VQ_NOT_FOUND;
    int remaining = 0;
    if (offer->stock != 0) {
        if (!table_usable(&kShop)) return VQ_COMPANION_UNAVAILABLE;
        const int bought = bought_of(key);
        // With a stock of 5, 3 bought leaves 2 and 5 bought gives VQ_NO_ROOM; 6, a saved count
        // above the offer's limit, is a conflict and would otherwise make remaining negative.
        if (bought > offer->stock) return VQ_CONFLICT;
        if (bought == offer->stock) return VQ_NO_ROOM;
        remaining = offer->stock - bought;
    }
    if (offer->kind == 2) {
        int state = 0;
        const int rc = catalog_state(offer->target_key, &state);
        if (rc != VQ_OK) return rc;
        if (state & 2) return VQ_CONFLICT;
    }
    memset(q, 0, sizeof *q);
    q->generation = vq_reg_generation();
    memcpy(q->key, key, strnlen(key, KEY_BYTES - 1));
    q->price = offer->price;
    q->remaining = uint16_t(remaining);
    q->unlimited = offer->stock == 0;
    *balance = 0;
    if (vq_reg_readonly_begin()) {
        *balance = w->junk();
        vq_reg_readonly_end();
    }
    return VQ_OK;
}

static int shop_quote(const char *key, VqShopQuote *out)
{
    const int access = vq_reg_access();
    if (access != VQ_OK) return access;
    if (s_busy || game_not_now()) return VQ_NOT_NOW;
    if (key == nullptr || out == nullptr) return VQ_INVALID;
    // Checked before the increment, so the id never wraps to 0, which shop_buy refuses.
    if (s_counter == 0xFFFFFFFFu) return VQ_NO_ROOM;
    s_busy = 1;
    VqShopQuote q;
    uint32_t balance = 0;
    const int rc = build_quote(key, &q, &balance);
    if (rc == VQ_OK) {
        q.id = ++s_counter;
        QuoteSlot *slot = &s_slots[q.id & (QUOTE_SLOTS - 1)];
        slot->quote = q;
        slot->balance = balance;
        slot->inventory_hash = inventory_hash();
        slot->state = 1;
        *out = q;
    }
    s_busy = 0;
    return rc;
}

static int same_quote(const VqShopQuote *a, const VqShopQuote *b)
{
    return a->generation == b->generation && a->id == b->id &&
           strncmp(a->key, b->key, KEY_BYTES) == 0 && a->price == b->price &&
           a->remaining == b->remaining && a->unlimited == b->unlimited;
}

// Reads the balance once more right before paying, because preparing the grant and enabling
// sections ran since buy_steps compared it.
static int spend(const QuoteSlot *slot, uint32_t price)
{
    const VqJunkWallet *w = wallet();
    if (w == nullptr || !vq_reg_readonly_begin()) return 0;
    const int spent = w->enabled() && w->junk() == slot->balance && w->spend_junk(price);
    vq_reg_readonly_end();
    return spent;
}

static int buy_steps(const VqShopQuote *quote, QuoteSlot *slot, uint32_t *serial)
{
    char key[KEY_BYTES] = {};
    memcpy(key, quote->key, strnlen(quote->key, KEY_BYTES - 1));
    VqShopQuote fresh;
    uint32_t balance = 0;
    int rc = build_quote(key, &fresh, &balance);
    if (rc != VQ_OK) return rc;
    // The balance must equal the quoted one, not just cover the price, so even Junk earned since
    // the quote refuses the purchase.
    if (balance != slot->balance || inventory_hash() != slot->inventory_hash ||
        fresh.price != quote->price || balance < quote->price ||
        fresh.remaining != quote->remaining)
        return VQ_CONFLICT;
    const VqShopOffer *offer = vq_shop_offer_find(key);
    VqGrantPlan plan;
    int catalog_at = -1, shop_at = -1;
    if (offer->kind == 1) {
        if (serial == nullptr) return VQ_INVALID;
        rc = vq_inventory_prepare_grant(offer->target_key, &plan);
    } else {
        rc = discovery_check(offer->target_key, &catalog_at);
    }
    if (rc != VQ_OK) return rc;
    if (offer->stock != 0) {
        shop_at = find_entry(&kShop, key, 1);
        if (shop_at < 0) return VQ_NO_ROOM;
        rc = vq_extension_enable(&s_shop_section);
        if (rc != 0) return rc;
    }
    // Last step that may refuse: no status is looked at below it, so a new check belongs above.
    if (!spend(slot, quote->price)) return VQ_CONFLICT;
    // Marked used only after payment, so a refused purchase leaves the quote open while a
    // completed one cannot be presented twice.
    slot->state = 2;
    if (offer->kind == 1)
        *serial = vq_inventory_commit_grant(&plan);
    else
        discovery_write(catalog_at, offer->target_key, 3);
    // Stays -1 for an unlimited offer, whose sales are not counted. Counting from 255 to 256
    // stores the bytes 0x00 0x01.
    if (shop_at >= 0) {
        uint8_t *e = entry_at(&kShop, shop_at);
        write_key(e, key);
        const int count = (e[KEY_BYTES] | e[KEY_BYTES + 1] << 8) + 1;
        e[KEY_BYTES] = uint8_t(count);
        e[KEY_BYTES + 1] = uint8_t(count >> 8);
    }
    return VQ_OK;
}

static int shop_buy(const VqShopQuote *quote, uint32_t *serial)
{
    const int access = vq_reg_access();
    if (access != VQ_OK) return access;
    if (s_busy || game_not_now()) return VQ_NOT_NOW;
    if (quote == nullptr) return VQ_INVALID;
    if (quote->generation != vq_reg_generation()) return VQ_STALE;
    QuoteSlot *slot = &s_slots[quote->id & (QUOTE_SLOTS - 1)];
    // Id 0 is never handed out. The stored copy must equal the presented one, so an altered price
    // or a slot since taken by a newer quote is a conflict.
    if (quote->id == 0 || slot->state != 1 || !same_quote(&slot->quote, quote)) return VQ_CONFLICT;
    s_busy = 1;
    const int rc = buy_steps(quote, slot, serial);
    s_busy = 0;
    return rc;
}

void vq_shop_api_install(void)
{
    vq_extension_register(&s_catalog_section);
    vq_extension_register(&s_shop_section);
}

// s_counter is left alone, so ids go on rising and a quote from before the load finds an empty
// slot or one with another id.
void vq_shop_api_loaded(void)
{
    memset(s_slots, 0, sizeof s_slots);
    s_busy = 0;
}

void vq_shop_api_set_counter(uint32_t counter)
{
    s_counter = counter;
}

static const VqCatalogEntries s_catalog_table = {
    sizeof(VqCatalogEntries),
    vq_catalog_entry_register,
    vq_catalog_entry_find,
    vq_catalog_entry_count,
    vq_catalog_entry_at,
    catalog_visible,
    catalog_state,
    catalog_discover,
};
static const VqEconomyShop s_shop_table = {
    sizeof(VqEconomyShop),
    vq_shop_offer_register,
    vq_shop_offer_find,
    vq_shop_offer_count,
    vq_shop_offer_at,
    shop_quote,
    shop_buy,
};

const VqCatalogEntries *vq_catalog_entries(void)
{
    return &s_catalog_table;
}

const VqEconomyShop *vq_economy_shop(void)
{
    return &s_shop_table;
}

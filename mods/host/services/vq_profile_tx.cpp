// Profile purchases: the product table, the staged slots of the companion
// section "vq_host/transactions" and their promotion once a save is safe.
#include "mods/host/services/vq_profile_tx.h"

#include <string.h>

#include "mods/host/saves/vq_extension.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/services/vq_service.h"

// Sells product bits for junk in two stages: a purchase spends the price and stages the bits in a
// slot, and a later commit or load hands them to the product's promote callback and frees the
// slot. Products are added first, by the mod that owns them, and are found only while that mod
// runs. Purchase and promotion share s_busy, so a callback made by one cannot start another
// purchase or commit. The slot bytes are checked for shape before they are compared as strings,
// because the comparisons rely on terminated texts.
enum {
    TX_SLOTS = 12,
    TX_SLOT_BYTES = 116,
    TX_NAME = 0, // 48 bytes, NUL-terminated; empty = free slot
    TX_NAME_BYTES = 48,
    TX_KEY = 48, // 64 bytes, NUL-terminated
    TX_KEY_BYTES = 64,
    TX_BITS = 112, // staged bits, then three zero bytes
    TX_SECTION_BYTES = 1408,
    TX_PRODUCT_MAX = 8,
    TX_PRICE_LIMIT = 100000,
};
static_assert(TX_SLOTS * TX_SLOT_BYTES + 16 == TX_SECTION_BYTES, "12 slots and 16 zero bytes");

typedef struct VqProductSlot {
    char name[TX_NAME_BYTES];
    // Kept so that each lookup can ask whether the owning mod is running at that moment.
    char owner[TX_NAME_BYTES];
    VqProfileProduct product; /* name points at the copy above */
} VqProductSlot;

static uint8_t s_data[TX_SECTION_BYTES];
static const VqExtensionSection s_section = {
    "vq_host/transactions", 1, 1, TX_SECTION_BYTES, s_data, nullptr, nullptr, nullptr,
};
static VqProductSlot s_products[TX_PRODUCT_MAX];
static int s_product_count;
static int s_busy;

void vq_profile_transactions_install(void)
{
    vq_extension_register(&s_section);
}

static int allowed_char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c == '-' || c == '/' || c == '.';
}

// A text of allowed characters ended within limit bytes; empty texts pass.
static int allowed_text(const char *text, size_t limit)
{
    // A result equal to limit means no NUL was found, so a 48-byte field holds at most 47
    // characters.
    size_t n = strnlen(text, limit);
    if (n >= limit) return 0;
    for (size_t i = 0; i < n; i++)
        if (!allowed_char(text[i])) return 0;
    return 1;
}

static uint8_t *slot_at(int i)
{
    return s_data + TX_SLOT_BYTES * i;
}

static int section_well_formed(void)
{
    for (int i = 0; i < TX_SLOTS; i++) {
        const uint8_t *s = slot_at(i);
        // A free slot is recognised by its first byte alone and its other bytes are not examined,
        // which is why a purchase clears the slot before filling it.
        if (s[TX_NAME] == 0) continue;
        const char *key = (const char *)s + TX_KEY;
        if (!allowed_text((const char *)s + TX_NAME, TX_NAME_BYTES) || key[0] == '\0' ||
            !allowed_text(key, TX_KEY_BYTES) || s[TX_BITS] == 0 || s[TX_BITS + 1] != 0 ||
            s[TX_BITS + 2] != 0 || s[TX_BITS + 3] != 0)
            return 0;
    }
    return 1;
}

static int slot_holds(const uint8_t *s, const char *product, const char *key)
{
    return s[TX_NAME] != 0 && strcmp((const char *)s + TX_NAME, product) == 0 &&
           strcmp((const char *)s + TX_KEY, key) == 0;
}

// The first registered product of that name whose owner mod runs.
static const VqProfileProduct *running_product(const char *name)
{
    for (int i = 0; i < s_product_count; i++)
        if (strcmp(s_products[i].name, name) == 0 && vq_mod_is_running(s_products[i].owner))
            return &s_products[i].product;
    return nullptr;
}

static int tx_add(const VqProfileProduct *product)
{
    if (vq_reg_registration_access() != VQ_OK) return 0;
    const char *owner = vq_mod_current();
    if (owner == nullptr || product == nullptr || product->size != sizeof(VqProfileProduct))
        return 0;
    const char *name = product->name;
    if (name == nullptr || strnlen(name, TX_NAME_BYTES) >= TX_NAME_BYTES) return 0;
    // Staged bits are stored in a single byte, so a product can define at most the bits of 255.
    if (product->bits == 0 || product->bits > 255) return 0;
    if (!product->admit || !product->owned || !product->promote) return 0;
    if (s_product_count >= TX_PRODUCT_MAX) return 0;
    const size_t owner_len = strlen(owner);
    // The name must be the owner's name followed by a slash: owner "abc" may add "abc/hat" but not
    // "abcd/hat". The strncmp match also proves that name is long enough for name[owner_len] to be
    // read.
    if (owner_len >= TX_NAME_BYTES || strncmp(name, owner, owner_len) != 0 ||
        name[owner_len] != '/')
        return 0;
    // Names are unique across all owners, so running_product has at most one candidate.
    for (int i = 0; i < s_product_count; i++)
        if (strcmp(s_products[i].name, name) == 0) return 0;
    VqProductSlot *slot = &s_products[s_product_count++];
    memset(slot, 0, sizeof *slot);
    memcpy(slot->name, name, strlen(name) + 1);
    memcpy(slot->owner, owner, owner_len + 1);
    slot->product = *product;
    // The struct copy still points at the caller's string; aiming it at the slot's own copy frees
    // the caller from keeping that string alive.
    slot->product.name = slot->name;
    return 1;
}

static uint32_t tx_pending(const char *product, const char *key)
{
    if (vq_reg_access() != VQ_OK || product == nullptr || key == nullptr) return 0;
    if (!section_well_formed() || !vq_extension_available(&s_section)) return 0;
    uint32_t bits = 0;
    // Bits of all matching slots are joined, so the answer does not depend on a pair being held in
    // one slot only.
    for (int i = 0; i < TX_SLOTS; i++)
        if (slot_holds(slot_at(i), product, key)) bits |= slot_at(i)[TX_BITS];
    return bits;
}

// What the wallet and the product say before anything is spent.
typedef struct VqBuyQuestions {
    int enabled, admitted;
    uint32_t balance;
    uint8_t owned;
} VqBuyQuestions;

static int ask_before_buying(const VqJunkWallet *wallet, const VqProfileProduct *p, const char *key,
                             uint32_t bits, VqBuyQuestions *out)
{
    // On a refusal out is left unfilled, so the caller must stop on 0 before reading any answer.
    if (!vq_reg_readonly_begin()) return 0;
    out->enabled = wallet->enabled();
    out->admitted = p->admit(key, bits);
    out->balance = wallet->junk();
    out->owned = p->owned(key);
    vq_reg_readonly_end();
    return 1;
}

// Spends the price when the balance is still the one the buyer saw.
static int spend(const VqJunkWallet *wallet, uint32_t balance, uint32_t price)
{
    if (!vq_reg_readonly_begin()) return 0;
    int spent = 0;
    // The balance is read again because the section was enabled after the first reading; if it has
    // moved, nothing is spent and the purchase fails.
    if (wallet->junk() == balance) spent = wallet->spend_junk(price) != 0;
    vq_reg_readonly_end();
    return spent;
}

static int buy_steps(const VqProfileProduct *p, const VqJunkWallet *wallet, const char *product,
                     const char *key, uint32_t bits, uint32_t price)
{
    VqBuyQuestions q;
    if (!ask_before_buying(wallet, p, key, bits, &q)) return 0;
    if (!q.enabled || !q.admitted || q.balance < price) return 0;
    // Refuses a purchase that would add nothing: bits 3 with 1 owned and 2 pending leaves 0. With
    // 1 owned and nothing pending, 2 remains and the purchase goes on at the full price.
    if ((bits & ~uint32_t(q.owned) & ~tx_pending(product, key)) == 0) return 0;
    int at = -1;
    // A slot already holding this product and key is preferred, and a free one is sought only if
    // there is none, so repeated purchases gather in one slot.
    for (int i = 0; i < TX_SLOTS && at < 0; i++)
        if (slot_holds(slot_at(i), product, key)) at = i;
    for (int i = 0; i < TX_SLOTS && at < 0; i++)
        if (slot_at(i)[TX_NAME] == 0) at = i;
    if (at < 0) return 0;
    // All steps that can refuse come before or with the spending. After it only memory writes
    // remain, so the price is not taken without the bits being staged.
    if (vq_extension_enable(&s_section) != 0) return 0;
    if (!spend(wallet, q.balance, price)) return 0;
    uint8_t *s = slot_at(at);
    if (s[TX_NAME] == 0) memset(s, 0, TX_SLOT_BYTES);
    // Both copies fit: product equals a registered name shorter than 48 bytes, and tx_buy has
    // limited key to 63 characters.
    memcpy(s + TX_NAME, product, strlen(product) + 1);
    memcpy(s + TX_KEY, key, strlen(key) + 1);
    // Adds to what an earlier purchase staged, so 1 followed by 2 gives 3. The cast loses nothing,
    // as bits lies within the product's mask of at most 255.
    s[TX_BITS] |= uint8_t(bits);
    return 1;
}

static int tx_buy(const char *product, const char *key, uint32_t bits, uint32_t price)
{
    if (vq_reg_access() != VQ_OK || s_busy) return 0;
    if (!vq_api_native_loaded() || vq_api_native_in_battle()) return 0;
    if (key == nullptr || key[0] == '\0' || !allowed_text(key, TX_KEY_BYTES)) return 0;
    if (bits == 0 || price >= TX_PRICE_LIMIT || !section_well_formed()) return 0;
    const VqProfileProduct *p = product ? running_product(product) : nullptr;
    // Each requested bit must belong to the product: with a mask of 5, asking for 2 is refused.
    if (p == nullptr || (bits & ~p->bits) != 0) return 0;
    const VqJunkWallet *wallet = (const VqJunkWallet *)vq_service_get("junk", 1);
    if (wallet == nullptr || !wallet->enabled || !wallet->junk || !wallet->spend_junk) return 0;
    // Held across all wallet and product callbacks; buy_steps has many early returns, so the flag
    // is set and cleared around it here.
    s_busy = 1;
    const int bought = buy_steps(p, wallet, product, key, bits, price);
    s_busy = 0;
    return bought;
}

static void promote_slot(uint8_t *s)
{
    const VqProfileProduct *p = running_product((const char *)s + TX_NAME);
    // The slot stays as it is when the owner mod is not running, and the next commit or load tries
    // again.
    if (p == nullptr || !vq_reg_readonly_begin()) return;
    const char *key = (const char *)s + TX_KEY;
    const uint32_t staged = s[TX_BITS];
    // Bits the product already owns need no promotion, so a slot loaded again after its bits were
    // granted is simply cleared.
    int done = (staged & ~uint32_t(p->owned(key))) == 0;
    // promote gets the whole staged set, including bits already owned: with 3 staged and 1 owned
    // it is passed 3. A return of 0 keeps the slot for a later attempt.
    if (!done) done = p->promote(key, staged) != 0;
    vq_reg_readonly_end();
    if (done) memset(s, 0, TX_SLOT_BYTES);
}

void vq_profile_transactions_committed(void)
{
    if (vq_reg_access() != VQ_OK || s_busy || !section_well_formed()) return;
    s_busy = 1;
    for (int i = 0; i < TX_SLOTS; i++)
        if (slot_at(i)[TX_NAME] != 0) promote_slot(slot_at(i));
    s_busy = 0;
}

void vq_profile_transactions_loaded(void)
{
    // Cleared first, because a flag still set would make the promotion below return at once.
    s_busy = 0;
    vq_profile_transactions_committed();
}

static const VqProfileTransactions s_table = {sizeof(VqProfileTransactions), tx_add, tx_pending,
                                              tx_buy};

uint8_t *vq_profile_transactions_data(void)
{
    return s_data;
}

const VqProfileTransactions *vq_profile_transactions(void)
{
    return &s_table;
}

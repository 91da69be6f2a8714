// The profile purchases section as a companion file may bring it: the bytes
// become the 1408-byte section, then a purchase and a promotion run on it.
// A refused purchase spends nothing and changes no byte; a damaged section
// is never changed; a well-formed one stays well-formed.
#include <ctype.h>
#include <string.h>

#include <cstdlib>

#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/services/vq_service.h"
#include "fuzz_game.h"
#include "fuzz_host.h"

namespace
{

// The wallet and the product.
uint32_t s_balance;
int s_promote_ok;
int Enabled(void)
{
    return 1;
}
uint32_t Junk(void)
{
    return s_balance;
}
int Spend(uint32_t price)
{
    if (s_balance < price) return 0;
    s_balance -= price;
    return 1;
}
const VqJunkWallet kWallet = {Enabled, Junk, Spend};
int Admit(const char *, uint32_t)
{
    return 1;
}
uint8_t Owned(const char *key)
{
    return uint8_t(key[0] & 0x11);
}
int Promote(const char *, uint32_t)
{
    return s_promote_ok ^= 1;
}
const VqProfileProduct kProduct = {48, "fz/p", 0xFF, Admit, Owned, Promote};

int Init(const char *)
{
    const VqProfileTransactions *tx =
        (const VqProfileTransactions *)vq_service_get("profile_transactions", 1);
    if (tx == nullptr || tx->add(&kProduct) != 1) return 1;
    return vq_service_publish("junk", 1, &kWallet, "fz");
}
const VqModDescriptor kMod = {"fz", "Fuzz", "1", nullptr, Init, nullptr};

const VqProfileTransactions *Start(void)
{
    if (!FuzzBindGame() || !vq_mod_bind_native()) std::abort();
    static const VqModDescriptor *const mods[] = {&kMod, nullptr};
    FuzzStartHost("profile-tx", mods);
    if (!vq_mod_is_running("fz")) std::abort();
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
    return (const VqProfileTransactions *)vq_service_get("profile_transactions", 1);
}

// Well-formedness, written apart from the host's own check.
bool Allowed(const uint8_t *text, size_t limit, bool may_be_empty)
{
    size_t n = 0;
    while (n < limit && text[n] != 0) {
        const uint8_t c = text[n++];
        if (!isalnum(c) && !strchr("_-/.", c)) return false;
    }
    return n < limit && (may_be_empty || n > 0);
}

bool WellFormed(const uint8_t *section)
{
    for (int i = 0; i < 12; i++) {
        const uint8_t *s = section + 116 * i;
        if (s[0] == 0) continue;
        if (!Allowed(s, 48, false) || !Allowed(s + 48, 64, false) || s[112] == 0 || s[113] ||
            s[114] || s[115])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const VqProfileTransactions *tx = Start();
    if (tx == nullptr) std::abort();
    uint8_t *section = vq_profile_transactions_data();
    memset(section, 0, 1408);
    memcpy(section, data, size < 1408 ? size : 1408);
    const bool formed = WellFormed(section);

    // A purchase on the key of the first slot, with bits and price from the input's end.
    char key[64] = "wolf";
    if (section[48] != 0) memcpy(key, section + 48, 63);
    const uint32_t bits = size > 1408 ? data[1408] : 2;
    const uint32_t price = size > 1410 ? uint32_t(data[1409] | data[1410] << 8) : 5;
    s_balance = 1000;
    uint8_t before[1408];
    memcpy(before, section, sizeof before);
    const uint32_t pending = tx->pending("fz/p", key);
    if (!formed && pending != 0) std::abort();
    const int bought = tx->buy("fz/p", key, bits, price);
    if (!bought && (s_balance != 1000 || memcmp(before, section, sizeof before) != 0)) std::abort();
    if (bought && (!formed || s_balance != 1000 - price)) std::abort();
    if (bought && (tx->pending("fz/p", key) & bits) != bits) std::abort();

    memcpy(before, section, sizeof before);
    vq_profile_transactions_committed();
    if (!formed && memcmp(before, section, sizeof before) != 0) std::abort();
    if (formed != WellFormed(section)) std::abort();
    return 0;
}

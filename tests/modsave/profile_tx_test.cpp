// Profile purchases: Junk is spent only when bits are staged in the save's
// companion, and the bits reach the profile only once a save is safe.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "game/gameplay/mod_state.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "mods/host/saves/vq_extension.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/services/vq_service.h"
#include "support/modsave_support.h"

namespace
{

// The economy mod's wallet, as the test sets it.
struct Wallet {
    int enabled = 1;
    uint32_t balance = 1000;
    int spends = 0;
    uint32_t drift = 0; // added to the balance after each read
} s_wallet;

int Enabled(void)
{
    return s_wallet.enabled;
}
// Hands back the balance from before the drift is added, so with drift 1 and a balance of 1000 two
// reads in a row give 1000 and 1001.
uint32_t Junk(void)
{
    const uint32_t b = s_wallet.balance;
    s_wallet.balance += s_wallet.drift;
    return b;
}
int SpendJunk(uint32_t price)
{
    // The check comes before the subtraction because the balance is unsigned and would wrap; a
    // refused spend changes neither the balance nor the count.
    if (s_wallet.balance < price) return 0;
    s_wallet.balance -= price;
    s_wallet.spends++;
    return 1;
}
const VqJunkWallet kWallet = {Enabled, Junk, SpendJunk};

// The profile of the test mod's product.
struct Profile {
    int admit = 1;
    uint8_t owned = 0;
    int promote_ok = 1;
    std::vector<std::string> promoted; // "key:bits"
    bool ask_pending = false;
    // Starts at a value no test expects, so reading 0 later proves that Owned ran and that its
    // nested call answered 0.
    uint32_t pending_seen = 0xDEAD;
} s_profile;

const VqProfileTransactions *Tx(void)
{
    return (const VqProfileTransactions *)vq_service_get("profile_transactions", 1);
}

int Admit(const char *, uint32_t)
{
    return s_profile.admit;
}
// With ask_pending set it calls back into the transaction table for the same key, which is how a
// test observes pending from within a product callback.
uint8_t Owned(const char *key)
{
    if (s_profile.ask_pending) s_profile.pending_seen = Tx()->pending("test/bestiary", key);
    return s_profile.owned;
}
// Records every attempt, failed ones too, but adds the bits to owned only on success; tests can
// therefore count retries apart from results.
int Promote(const char *key, uint32_t bits)
{
    s_profile.promoted.push_back(std::string(key) + ":" + std::to_string(bits));
    if (s_profile.promote_ok) s_profile.owned |= uint8_t(bits);
    return s_profile.promote_ok;
}

// The mask 0x0F allows bits 0x1 to 0x8, so 0x10 is the first bit that a purchase must refuse.
const VqProfileProduct kProduct = {48, "test/bestiary", 0x0F, Admit, Owned, Promote};
FieldActor s_player;

// Results are collected during the start and compared afterwards, since the start callbacks
// capture no locals.
std::vector<int> s_add_results;

// Call this once per process: it resets neither the wallet, the profile nor s_add_results, and it
// expects exactly one add result. A failed ASSERT here returns from this helper only, not from the
// calling test.
void StartShop(const SaveDir &d)
{
    map_cards(d);
    Save_BindModHost();
    ModState_BindModHost();
    ASSERT_EQ(vq_mod_bind_native(), 1);
    // The product has to be added inside the start callback, because registration is closed once
    // the start is over.
    start_with_test_mod(d, [] {
        s_add_results.push_back(Tx()->add(&kProduct));
        ASSERT_EQ(vq_service_publish("junk", 1, &kWallet, "test"), 0);
    });
    ASSERT_EQ(s_add_results, std::vector<int>{1});
    g_SaveRuntimeState[38] = 100; // a game runs
    g_PlayerEntity = &s_player;
    g_GameStateBlock = 0;
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
}

VQ_PROCESS_TEST(ProfileTx, TheTableIsPublishedWithItsSize)
{
    SaveDir d;
    StartShop(d);
    ASSERT_NE(Tx(), nullptr);
    EXPECT_EQ(Tx()->size, 32u);
    EXPECT_EQ(Tx()->add(&kProduct), 0) << "registration is closed after the start";
}

// balance_after and pending_after are running totals, so the rows depend on their order and a new
// row shifts the numbers below it.
struct Step {
    const char *name;
    const char *key;
    uint32_t bits, price;
    int bought;
    uint32_t balance_after;
    uint32_t pending_after;
};

VQ_PROCESS_TEST(ProfileTx, OwnedOrStagedBitsAreNotSoldAgain)
{
    SaveDir d;
    StartShop(d);
    s_profile.owned = 0x1;
    // A purchase needs at least one bit that is neither owned nor staged. 0x3 fails because 0x1 is
    // owned and 0x2 staged, while 0xE over a staged 0x6 sells for the new bit 0x8 at the full
    // price: 980 - 5 = 975.
    const Step steps[] = {
        {"owned bit", "wolf", 0x1, 10, 0, 1000, 0},
        {"bit 2", "wolf", 0x2, 10, 1, 990, 0x2},
        {"bit 2 again: staged", "wolf", 0x2, 10, 0, 990, 0x2},
        {"owned and staged together", "wolf", 0x3, 10, 0, 990, 0x2},
        {"bit 4 joins the slot", "wolf", 0x4, 10, 1, 980, 0x6},
        {"a new bit beside staged ones", "wolf", 0xE, 5, 1, 975, 0xE},
        {"another key", "bat", 0x2, 5, 1, 970, 0x2},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(Tx()->buy("test/bestiary", s.key, s.bits, s.price), s.bought) << s.name;
        EXPECT_EQ(s_wallet.balance, s.balance_after) << s.name;
        EXPECT_EQ(Tx()->pending("test/bestiary", s.key), s.pending_after) << s.name;
    }
    EXPECT_EQ(s_wallet.spends, 4);
}

VQ_PROCESS_TEST(ProfileTx, TheThirteenthKeyIsRefusedBeforeSpending)
{
    SaveDir d;
    StartShop(d);
    // Twelve different keys at price 1 take all the slots and leave 1000 - 12 = 988; the refused
    // thirteenth must not alter that.
    for (int i = 0; i < 12; i++) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(Tx()->buy("test/bestiary", key.c_str(), 1, 1), 1) << key;
    }
    EXPECT_EQ(Tx()->buy("test/bestiary", "k12", 1, 1), 0);
    EXPECT_EQ(s_wallet.spends, 12);
    EXPECT_EQ(s_wallet.balance, 988u);
    EXPECT_EQ(Tx()->buy("test/bestiary", "k3", 2, 1), 1) << "a key with a slot still buys";
}

VQ_PROCESS_TEST(ProfileTx, RefusalsSpendNothing)
{
    SaveDir d;
    StartShop(d);
    // Enough to pay 100000, so that row is refused for its price and not for lack of Junk. The two
    // sales at the end need 99999 + 1.
    s_wallet.balance = 200000;
    // These strings must outlive the table below, which keeps only their c_str pointers.
    const std::string key64(64, 'a'), key63(63, 'a');
    struct Case {
        const char *name;
        const char *product, *key;
        uint32_t bits, price;
        void (*setup)(void);
        int bought;
    } cases[] = {
        {"price 100000", "test/bestiary", "p", 1, 100000, nullptr, 0},
        {"NULL key", "test/bestiary", nullptr, 1, 1, nullptr, 0},
        {"empty key", "test/bestiary", "", 1, 1, nullptr, 0},
        {"blank in the key", "test/bestiary", "a b", 1, 1, nullptr, 0},
        {"key of 64 characters", "test/bestiary", key64.c_str(), 1, 1, nullptr, 0},
        {"bits 0", "test/bestiary", "p", 0, 1, nullptr, 0},
        {"bit outside the product", "test/bestiary", "p", 0x10, 1, nullptr, 0},
        {"unknown product", "test/other", "p", 1, 1, nullptr, 0},
        {"NULL product", nullptr, "p", 1, 1, nullptr, 0},
        {"in battle", "test/bestiary", "p", 1, 1, [] { g_GameStateBlock = 0x2; }, 0},
        {"no game", "test/bestiary", "p", 1, 1, [] { g_SaveRuntimeState[38] = 0; }, 0},
        {"economy off", "test/bestiary", "p", 1, 1, [] { s_wallet.enabled = 0; }, 0},
        {"not admitted", "test/bestiary", "p", 1, 1, [] { s_profile.admit = 0; }, 0},
        {"balance below the price", "test/bestiary", "p", 1, 300000, nullptr, 0},
        {"balance moved between the reads", "test/bestiary", "p", 1, 1, [] { s_wallet.drift = 1; },
         0},
        {"price 99999", "test/bestiary", "p", 1, 99999, nullptr, 1},
        {"key of 63 characters", "test/bestiary", key63.c_str(), 1, 1, nullptr, 1},
    };
    for (const Case &c : cases) {
        // Undoes whatever the previous row's setup changed, so each refusal has a single cause;
        // the balance is put back at the end of the loop.
        s_wallet.enabled = 1;
        s_wallet.drift = 0;
        s_profile.admit = 1;
        g_GameStateBlock = 0;
        g_SaveRuntimeState[38] = 100;
        if (c.setup) c.setup();
        const uint32_t before = s_wallet.balance;
        EXPECT_EQ(Tx()->buy(c.product, c.key, c.bits, c.price), c.bought) << c.name;
        const uint32_t drift = s_wallet.drift ? 1 : 0; // the moved balance itself
        // A refused purchase in the drift row reads the balance twice, and each read adds 1:
        // 200000 becomes 200002 with nothing spent.
        EXPECT_EQ(s_wallet.balance, c.bought ? before - c.price : before + drift * 2) << c.name;
        if (!c.bought) s_wallet.balance = before;
    }
    EXPECT_EQ(s_wallet.spends, 2);
}

VQ_PROCESS_TEST(ProfileTx, AFailedPromotionKeepsTheSlotForTheNextCommit)
{
    SaveDir d;
    StartShop(d);
    ASSERT_EQ(Tx()->buy("test/bestiary", "wolf", 0x2, 10), 1);
    s_profile.promote_ok = 0;
    // Promote is called and fails, so bit 0x2 stays staged; the next commit offers the same bits
    // again and only then empties the slot.
    vq_profile_transactions_committed();
    EXPECT_EQ(s_profile.promoted, std::vector<std::string>{"wolf:2"});
    EXPECT_EQ(Tx()->pending("test/bestiary", "wolf"), 0x2u);
    s_profile.promote_ok = 1;
    vq_profile_transactions_committed();
    EXPECT_EQ(s_profile.promoted, (std::vector<std::string>{"wolf:2", "wolf:2"}));
    EXPECT_EQ(Tx()->pending("test/bestiary", "wolf"), 0u);
    EXPECT_EQ(s_profile.owned, 0x2);
    vq_profile_transactions_committed();
    EXPECT_EQ(s_profile.promoted.size(), 2u) << "nothing left to promote";
}

VQ_PROCESS_TEST(ProfileTx, ASavedGamePromotesWhatItPaidFor)
{
    SaveDir d;
    StartShop(d);
    ASSERT_EQ(Tx()->buy("test/bestiary", "wolf", 0x4, 10), 1);
    EXPECT_TRUE(s_profile.promoted.empty());
    // No explicit commit call here: saving the game must itself trigger the promotion.
    ASSERT_EQ(save_game("bu00:SAVE1"), 0);
    EXPECT_EQ(s_profile.promoted, std::vector<std::string>{"wolf:4"});
    EXPECT_EQ(Tx()->pending("test/bestiary", "wolf"), 0u);
}

VQ_PROCESS_TEST(ProfileTx, PendingInsideTheProfileCallbackIsRefused)
{
    SaveDir d;
    StartShop(d);
    ASSERT_EQ(Tx()->buy("test/bestiary", "wolf", 0x1, 10), 1);
    // Set only after the first purchase, so 0x1 is really staged when the callback asks and an
    // answer of 0 can only be a refusal.
    s_profile.ask_pending = true;
    EXPECT_EQ(Tx()->buy("test/bestiary", "wolf", 0x2, 10), 1);
    EXPECT_EQ(s_profile.pending_seen, 0u) << "inside the read-only window";
    EXPECT_EQ(Tx()->pending("test/bestiary", "wolf"), 0x3u);
}

VQ_PROCESS_TEST(ProfileTx, ProductsAreCheckedWhenAdded)
{
    SaveDir d;
    // 0x80 is the highest bit that fits the uint8_t returned by Owned; the mask 256 below lies
    // just beyond it.
    static const VqProfileProduct ok2 = {48, "test/second", 0x80, Admit, Owned, Promote};
    // Static storage lets the captureless lambda below reach these tables.
    static VqProfileProduct bad[] = {
        {47, "test/size", 1, Admit, Owned, Promote},
        {48, "other/prefix", 1, Admit, Owned, Promote},
        {48, "test", 1, Admit, Owned, Promote},
        {48, "test/bestiary", 1, Admit, Owned, Promote}, // a second time
        {48, "test/zero", 0, Admit, Owned, Promote},
        {48, "test/wide", 256, Admit, Owned, Promote},
        {48, "test/noadmit", 1, nullptr, Owned, Promote},
        {48, "test/nopromote", 1, Admit, Owned, nullptr},
        {48, nullptr, 1, Admit, Owned, Promote},
    };
    // 5 characters of prefix plus 43 make 48, a length that is refused.
    static const std::string long_name = "test/" + std::string(43, 'x'); // 48 characters
    static VqProfileProduct too_long = {48, long_name.c_str(), 1, Admit, Owned, Promote};
    map_cards(d);
    start_with_test_mod(d, [] {
        s_add_results.push_back(Tx()->add(&kProduct));
        s_add_results.push_back(Tx()->add(&ok2));
        for (const VqProfileProduct &p : bad)
            s_add_results.push_back(Tx()->add(&p));
        s_add_results.push_back(Tx()->add(&too_long));
        s_add_results.push_back(Tx()->add(nullptr));
        // Six more fill the table of eight; the ninth is refused.
        static std::string names[7];
        static VqProfileProduct more[7];
        for (int i = 0; i < 7; i++) {
            names[i] = "test/p" + std::to_string(i);
            more[i] = {48, names[i].c_str(), 1, Admit, Owned, Promote};
            s_add_results.push_back(Tx()->add(&more[i]));
        }
    });
    // Two products accepted, eleven refusals (nine bad entries, the long name, NULL), six more
    // accepted, then one refused. Refused products take no place in the table: 2 + 6 = 8.
    const std::vector<int> want = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0};
    EXPECT_EQ(s_add_results, want);
}

VQ_PROCESS_TEST(ProfileTx, HostSectionsCarryTheHostPrefix)
{
    static uint8_t data[4];
    static const VqExtensionSection named = {"vq_host/probe", 1,       1,      4, data,
                                             nullptr,         nullptr, nullptr};
    // Differs from the section above only in its name, so the two results show the effect of the
    // prefix.
    static const VqExtensionSection bare = {"host/probe", 1, 1, 4, data, nullptr, nullptr, nullptr};
    EXPECT_EQ(vq_extension_register(&named), 0);
    EXPECT_EQ(vq_extension_register(&bare), -1);
}

} // namespace

// Catalog entry states and the Junk shop: a purchase presents its quote and
// completes only while nothing has changed since, spending Junk only then.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/services/vq_ledger.h"
#include "support/item_world.h"

namespace
{

// Checks the catalog and the Junk shop through their published tables, against a fake world that
// holds the wallet, the bag and the battle flag. A purchase takes two steps: quote fills a
// VqShopQuote, and buy accepts it only while the world still matches it. The tests change
// something between the two steps and then compare status, balance and number of spends, since a
// refusal must cost nothing. Catalog offers end in the same entry state as a direct unlock, which
// State reads back.
int State(const char *key)
{
    int state = -1;
    const int rc = catalog()->state(key, &state);
    // A failed lookup is folded into a value no entry state uses: status 7 becomes -107, which
    // cannot pass for 0, 1 or 3.
    return rc == 0 ? state : -100 - rc;
}

VQ_PROCESS_TEST(JunkShop, TheTablesArePublishedWithTheirSizes)
{
    start_item_world();
    ASSERT_NE(catalog(), nullptr);
    ASSERT_NE(shop(), nullptr);
    EXPECT_EQ(catalog()->size, 64u);
    EXPECT_EQ(shop()->size, 56u);
    // One entry more than the twenty that can be discovered, which the next test needs to reach
    // the limit.
    EXPECT_EQ(catalog()->entry_count(), 21);
    EXPECT_EQ(shop()->offer_count(), 3);
}

// An entry starts at 0 and is not visible, goes to 1 when discovered and to 3 when unlocked.
VQ_PROCESS_TEST(JunkShop, DiscoverThenUnlock)
{
    start_item_world();
    EXPECT_EQ(State("test/cat3"), 0);
    EXPECT_EQ(catalog()->visible("test/cat3"), nullptr);
    ASSERT_EQ(catalog()->discover("test/cat3", 0), 0);
    EXPECT_EQ(State("test/cat3"), 1);
    EXPECT_NE(catalog()->visible("test/cat3"), nullptr);
    ASSERT_EQ(catalog()->discover("test/cat3", 1), 0);
    EXPECT_EQ(State("test/cat3"), 3);
    struct Case {
        const char *name, *key;
        uint32_t unlock;
        int status;
    } cases[] = {
        {"unlock 2", "test/cat4", 2, 7},
        {"not an entry", "test/heat", 0, 2},
        {"NULL key", nullptr, 0, 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(catalog()->discover(c.key, c.unlock), c.status) << c.name;
    // test/cat3 is known already, so this loop ends with exactly twenty distinct entries, and
    // discovering one again is no error.
    for (int i = 0; i < 20; i++) {
        const std::string key = "test/cat" + std::to_string(i);
        EXPECT_EQ(catalog()->discover(key.c_str(), 0), 0) << key;
    }
    EXPECT_EQ(catalog()->discover("test/cat20", 0), 9) << "the 21st distinct entry";
    EXPECT_EQ(State("test/cat20"), 0);
    // Works although the limit is reached, because a known entry needs no new place.
    EXPECT_EQ(catalog()->discover("test/cat7", 1), 0) << "a known entry still changes";
    int state = 0;
    EXPECT_EQ(catalog()->state(nullptr, &state), 7);
}

VQ_PROCESS_TEST(JunkShop, AnItemOfferGrantsAndSpends)
{
    ItemWorld &w = start_item_world();
    VqShopQuote q;
    ASSERT_EQ(shop()->quote("test/offer_blade", &q), 0);
    EXPECT_EQ(q.id, 1u);
    EXPECT_EQ(q.price, 100u);
    EXPECT_EQ(q.unlimited, 1);
    // With unlimited set, remaining stays 0 and does not mean sold out.
    EXPECT_EQ(q.remaining, 0);
    EXPECT_STREQ(q.key, "test/offer_blade");
    uint32_t serial = 0;
    ASSERT_EQ(shop()->buy(&q, &serial), 0);
    EXPECT_EQ(serial, 1u);
    EXPECT_EQ(w.balance, 900u);
    EXPECT_EQ(w.bag(0), 256);
    EXPECT_EQ(shop()->buy(&q, &serial), 12) << "a quote is used once";
    EXPECT_EQ(w.balance, 900u);
}

VQ_PROCESS_TEST(JunkShop, PurchasesRefusedWhenAnythingChanged)
{
    ItemWorld &w = start_item_world();
    struct Case {
        const char *name;
        // Runs after the quote and before the purchase, and may change the world or the quote
        // itself.
        void (*between)(ItemWorld &, VqShopQuote &);
        int status;
    } cases[] = {
        {"Junk earned", [](ItemWorld &w, VqShopQuote &) { w.balance += 1; }, 12},
        {"Junk spent", [](ItemWorld &w, VqShopQuote &) { w.balance -= 1; }, 12},
        {"an item picked up", [](ItemWorld &w, VqShopQuote &) { w.set_bag(5, 3); }, 12},
        {"an item moved",
         [](ItemWorld &w, VqShopQuote &) {
             // The slot is copied before it is cleared. The bag holds the same items afterwards,
             // yet the purchase is refused: position counts, not just content.
             w.set_bag(4, w.bag(3));
             w.set_bag(3, 0);
         },
         12},
        {"another price", [](ItemWorld &, VqShopQuote &q) { q.price = 1; }, 12},
        {"id 0", [](ItemWorld &, VqShopQuote &q) { q.id = 0; }, 12},
        {"another generation", [](ItemWorld &, VqShopQuote &q) { q.generation += 1; }, 10},
        {"a load in between",
         [](ItemWorld &, VqShopQuote &) {
             uint8_t card[8192] = {};
             vq_hook_dispatch(VQ_HOOK_SAVE_READ, card);
             new_game();
         },
         12},
        {"economy off", [](ItemWorld &w, VqShopQuote &) { w.wallet_enabled = 0; }, 2},
        {"in battle", [](ItemWorld &w, VqShopQuote &) { w.battle = 1; }, 5},
        {"unchanged", [](ItemWorld &, VqShopQuote &) {}, 0},
    };
    for (const Case &c : cases) {
        // Undoes what earlier cases leave behind; slot 3 must be filled again for the case that
        // moves it. The balance may drift, since each case takes a new quote.
        w.wallet_enabled = 1, w.battle = 0;
        w.set_bag(3, 7);
        VqShopQuote q;
        ASSERT_EQ(shop()->quote("test/offer_blade", &q), 0) << c.name;
        c.between(w, q);
        // Read after the change and not before it, so the checks below see only what buy itself
        // does.
        const uint32_t balance = w.balance;
        const int spends = w.spends;
        uint32_t serial = 0;
        EXPECT_EQ(shop()->buy(&q, &serial), c.status) << c.name;
        if (c.status != 0) {
            EXPECT_EQ(w.balance, balance) << c.name;
            EXPECT_EQ(w.spends, spends) << c.name;
            EXPECT_EQ(serial, 0u) << c.name;
        }
    }
    // Only the last case, "unchanged", may spend.
    EXPECT_EQ(w.spends, 1);
}

VQ_PROCESS_TEST(JunkShop, ALimitedOfferSellsOutAndCountsInTheSave)
{
    ItemWorld &w = start_item_world();
    for (int i = 0; i < 2; i++) {
        VqShopQuote q;
        ASSERT_EQ(shop()->quote("test/offer_two", &q), 0) << i;
        // Counts the purchase being quoted: 2 at first, then 1, and the third quote is refused
        // with 9.
        EXPECT_EQ(q.remaining, 2 - i);
        EXPECT_EQ(q.unlimited, 0);
        uint32_t serial = 0;
        ASSERT_EQ(shop()->buy(&q, &serial), 0) << i;
    }
    VqShopQuote q;
    EXPECT_EQ(shop()->quote("test/offer_two", &q), 9);
    EXPECT_EQ(w.balance, 980u);
    EXPECT_EQ(shop()->buy(nullptr, nullptr), 7);
}

VQ_PROCESS_TEST(JunkShop, ACatalogOfferUnlocksOnce)
{
    ItemWorld &w = start_item_world();
    VqShopQuote q;
    ASSERT_EQ(shop()->quote("test/offer_cat", &q), 0);
    // A catalog offer can be bought without a place for the serial; an item offer is refused with
    // 7 for that, as the next test shows.
    ASSERT_EQ(shop()->buy(&q, nullptr), 0);
    EXPECT_EQ(State("test/cat0"), 3);
    EXPECT_EQ(w.balance, 950u);
    EXPECT_EQ(shop()->quote("test/offer_cat", &q), 12) << "already unlocked";
    EXPECT_EQ(vq_inventory_ledger()[0], 0) << "nothing granted";
}

VQ_PROCESS_TEST(JunkShop, ItemOffersNeedRoomBeforeSpending)
{
    ItemWorld &w = start_item_world();
    VqShopQuote q;
    ASSERT_EQ(shop()->quote("test/offer_blade", &q), 0);
    EXPECT_EQ(shop()->buy(&q, nullptr), 7);
    ASSERT_EQ(shop()->quote("test/offer_blade", &q), 0);
    w.limit = 0; // no bag slot, and the inventory is as quoted
    uint32_t serial = 0;
    // The missing slot is found before the wallet is touched, so there is no spend to give back.
    EXPECT_EQ(shop()->buy(&q, &serial), 9);
    EXPECT_EQ(w.spends, 0);
}

VQ_PROCESS_TEST(JunkShop, TheQuoteCounterEnds)
{
    start_item_world();
    // The next id is one higher, 0xFFFFFFFF, and it is the last. After it quote fails with 9 and
    // does not wrap to 0, an id that buy refuses.
    vq_shop_api_set_counter(0xFFFFFFFEu);
    VqShopQuote q;
    ASSERT_EQ(shop()->quote("test/offer_blade", &q), 0);
    EXPECT_EQ(q.id, 0xFFFFFFFFu);
    EXPECT_EQ(shop()->quote("test/offer_blade", &q), 9);
    EXPECT_EQ(q.id, 0xFFFFFFFFu) << "the refused quote left out alone";
}

VQ_PROCESS_TEST(JunkShop, TheWalletCannotReenterTheShop)
{
    ItemWorld &w = start_item_world();
    int inner = -1;
    // Runs while the shop is calling the wallet. The inner call is refused with 5, yet the outer
    // quote still succeeds.
    w.on_junk = [&inner] {
        VqShopQuote q;
        inner = shop()->quote("test/offer_blade", &q);
    };
    VqShopQuote q;
    ASSERT_EQ(shop()->quote("test/offer_blade", &q), 0);
    EXPECT_EQ(inner, 5) << "refused inside the wallet";
    // The catalog is closed during the wallet call as well, and the entry's state of 0 confirms
    // that nothing was stored.
    w.on_junk = [&inner] { inner = catalog()->discover("test/cat1", 0); };
    ASSERT_EQ(shop()->quote("test/offer_blade", &q), 0);
    EXPECT_EQ(inner, 5);
    EXPECT_EQ(State("test/cat1"), 0);
}

} // namespace

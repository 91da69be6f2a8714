// The settings engine's battle payout with the host's real payout preview:
// the Junk payment and its bonus for few hits, a payment held for room,
// the rare guarantee, the economy-mod pick by weight, bundle draws and the
// rewards a held one blocks.
#include <string.h>

#include "mods/builtin/economy/economy_battle.h"
#include "mods/host/registry/vq_registry.h"
#include "support/mods_fixture.h"

namespace
{

// Holds one policy, one progress record and one battle context for repeated vq_econ_battle calls.
// Progress carries over from call to call, so held rewards, draw words and the event number build
// up within a test as they would over several battles.
class Payout : public ModsTest
{
  protected:
    void SetUp() override
    {
        ModsTest::SetUp();
        ASSERT_EQ(vq_econ_builtin(0, 100, &policy), 0);
        // The flags start at zero so that a test switches on just the rewards it studies;
        // everything else keeps the built-in policy's values.
        policy.engine = 1;
        policy.flags = 0;
        memset(&progress, 0, sizeof progress);
        // Each new payment moves this on by one, so 2 after a battle means one was made and 1
        // means none.
        progress.next_event = 1;
        context = {};
        context.room = 99999;
        context.won = 1;
        context.generation = vq_reg_generation();
        context.preview = vq_economy_policy_preview;
    }
    VqEconomyPolicy policy{};
    VqEconomyProgress progress{};
    VqEconomyBattleContext context{};
    VqEconomyBattleResult out{};
};

TEST_F(Payout, TheJunkPaymentGoesThroughThePreview)
{
    struct Case {
        const char *name;
        uint16_t income;
        uint16_t flags;
        uint32_t hits;
        uint16_t performance;
        uint8_t scavenger;
        uint32_t base, junk;
    };
    // Base amounts are in ten-thousandths of a Junk: 40000 is 4. Two hits at 50 % raise the base
    // by a quarter, to 50000, which pays 5. Scavenger leaves the requested base at 40000 and shows
    // only in the final 6.
    const Case cases[] = {
        {"plain", 4, VQ_ECON_EXTRA_INCOME, 2, 50, 0, 40000, 4},
        {"two hits, 50 %", 4, VQ_ECON_EXTRA_INCOME | VQ_ECON_FEW_HITS, 2, 50, 0, 50000, 5},
        {"four hits get no bonus", 4, VQ_ECON_EXTRA_INCOME | VQ_ECON_FEW_HITS, 4, 50, 0, 40000, 4},
        {"Scavenger's one and a half", 4, VQ_ECON_EXTRA_INCOME, 0, 0, 1, 40000, 6},
        {"no income flag", 4, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Run again by hand because all the rows share one fixture object. It does not reset out,
        // so the last row, expecting 0 after the 6 before it, also needs the battle call to
        // overwrite the old result.
        SetUp();
        policy.income = c.income;
        policy.flags = c.flags;
        // Chances are out of 10000, so this payment is certain and the payment word must stay at
        // 0.
        policy.payment_chance = 10000;
        policy.performance = c.performance;
        context.hits = c.hits;
        context.scavenger = c.scavenger;
        vq_econ_battle(&policy, &progress, &context, &out);
        EXPECT_EQ(out.request.amount, c.base) << c.name;
        EXPECT_EQ(out.junk, c.junk) << c.name;
        EXPECT_EQ(out.notify, c.junk != 0) << c.name;
        EXPECT_EQ(progress.payment_word, 0u) << c.name << ": a certain payment draws nothing";
        EXPECT_EQ(progress.next_event, c.junk != 0 ? 2u : 1u) << c.name;
    }
}

TEST_F(Payout, APaymentBeyondTheRoomIsHeldAndPaidLater)
{
    policy.income = 30;
    policy.flags = VQ_ECON_EXTRA_INCOME;
    policy.payment_chance = 10000;
    // Less room than the payment of 30. The whole amount is held, not split into 20 now and 10
    // later.
    context.room = 20;
    vq_econ_battle(&policy, &progress, &context, &out);
    EXPECT_EQ(out.junk, 0u);
    EXPECT_EQ(out.notify, 1);
    EXPECT_EQ(out.held, 1);
    EXPECT_EQ(progress.junk.kind, VQ_ECON_HELD_JUNK);
    EXPECT_EQ(progress.junk.count, 30u);

    // Still no room: held again, no new payment.
    vq_econ_battle(&policy, &progress, &context, &out);
    EXPECT_EQ(out.held, 1);
    EXPECT_EQ(out.notify, 0);
    EXPECT_EQ(progress.next_event, 2u);
    // Room exactly equal to the held count is enough to deliver it.
    context.room = 30;
    vq_econ_battle(&policy, &progress, &context, &out);
    EXPECT_EQ(out.junk, 30u);
    EXPECT_EQ(out.notify, 0) << "the held payment makes no new one";
    EXPECT_EQ(progress.junk.kind, 0);
}

TEST_F(Payout, TheRareGuaranteeAndLuckyFind)
{
    struct Case {
        const char *name;
        uint8_t lucky;
        int battles_to_rare;
    };
    // With double counting, four battles make 8 and five make 10, yet the rare is expected in the
    // sixth battle, not the fifth.
    for (const Case &c : {Case{"plain", 0, 10}, Case{"Lucky Find counts twice", 1, 6}}) {
        SetUp();
        policy.flags = VQ_ECON_BONUS_RARES;
        // No rare can come from chance, so the battle count measures the guarantee alone.
        policy.rare_chance = 0;
        policy.rare_guarantee = 10;
        context.lucky_find = c.lucky;
        int battle = 0;
        // The limit of 20 ends the loop even if no rare ever comes; the count check then fails
        // instead of the test hanging.
        while (progress.item.kind == 0 && battle < 20) {
            vq_econ_battle(&policy, &progress, &context, &out);
            battle++;
        }
        EXPECT_EQ(battle, c.battles_to_rare) << c.name;
        EXPECT_EQ(progress.dry_battles, 0) << c.name;
        // A held item blocks further rares until delivered.
        const VqEconomyHeld held = progress.item;
        // Twelve more battles exceed the guarantee of 10, so another rare would fall due here if
        // the held one did not block it.
        for (int i = 0; i < 12; i++)
            vq_econ_battle(&policy, &progress, &context, &out);
        EXPECT_EQ(memcmp(&held, &progress.item, sizeof held), 0) << c.name;
    }
}

TEST_F(Payout, OnlySalvagerLeftMakesEveryModPickSalvager)
{
    policy.flags = VQ_ECON_BONUS_RARES;
    policy.rare_guarantee = 1;
    // Bit n stands for the mod with code n, so bit 2 leaves just code 2 to pick.
    context.mods_left = 1 << 2;
    context.econ_guarantee = 1;
    for (uint32_t seed = 1; seed < 40; seed++) {
        // Emptied each round, since an item still held would block the next pick and the checks
        // would see the old one.
        progress.item = {};
        // The product wraps in 32 bits. The odd multiplier gives every seed a different word,
        // spread over the range.
        progress.rare_word = seed * 2654435761u;
        vq_econ_battle(&policy, &progress, &context, &out);
        EXPECT_EQ(progress.item.kind, VQ_ECON_HELD_MOD) << seed;
        EXPECT_EQ(progress.item.code, 2) << seed;
    }
}

TEST_F(Payout, BundleDrawsSplitBySuperAndDuperChance)
{
    policy.flags = VQ_ECON_SUPER_DROPS | VQ_ECON_DUPER_DROPS;
    policy.super_chance = 3000;
    policy.duper_chance = 2000;
    int seen[3] = {};
    for (uint32_t seed = 1; seed < 400; seed++) {
        progress.bundle = {};
        progress.bundle_word = seed * 2246822519u;
        // The draw advances the word it is given, so it works on a copy; the battle then starts
        // from the same word and must reach the same result.
        uint32_t word = progress.bundle_word;
        const uint32_t r = vq_econ_draw(&word, 10000);
        vq_econ_battle(&policy, &progress, &context, &out);
        // The two chances are stacked on one draw: 0 to 2999 gives code 11, 3000 to 4999 gives
        // code 12, and the rest gives none. A draw of 4200, for example, gives 12.
        const int want = r < 3000 ? 11 : r < 5000 ? 12 : 0;
        EXPECT_EQ(progress.bundle.code, want) << "draw " << r;
        seen[want == 11 ? 0 : want == 12 ? 1 : 2]++;
    }
    // Without these three checks the loop could pass while never reaching one of the outcomes.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    // A held bundle blocks the next.
    progress.bundle = {};
    progress.bundle.kind = VQ_ECON_HELD_BUNDLE;
    progress.bundle.code = 12;
    // An unchanged word shows that a blocked bundle skips the draw itself, not just the reward.
    const uint32_t word = progress.bundle_word;
    vq_econ_battle(&policy, &progress, &context, &out);
    EXPECT_EQ(progress.bundle.code, 12);
    EXPECT_EQ(progress.bundle_word, word);
}

} // namespace

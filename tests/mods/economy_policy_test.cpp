// Playstyles: validation, the built-ins and their matching, registered
// playstyles, the section codec, preview, apply and seeding.
#include <string.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "mods/builtin/economy/economy_policy.h"

namespace
{

// Hands out a fresh copy, so callers can change fields freely. The price level is a separate
// argument because a built-in takes it from outside.
VqEconomyPolicy builtin(int index, int price = 100)
{
    VqEconomyPolicy p;
    EXPECT_EQ(vq_econ_builtin(index, price, &p), VQ_ECON_OK) << index;
    return p;
}

// A settings record that validates: extra income, Counter routing.
VqEconomyPolicy settings()
{
    return builtin(3);
}

void set_key(VqEconomyPolicy &p, const char *key)
{
    // The whole key is cleared first because validation refuses a nonzero byte after the NUL. The
    // copy brings no NUL of its own, so the text must be shorter than the array.
    memset(p.key, 0, sizeof p.key);
    memcpy(p.key, key, strlen(key));
}

TEST(EconomyPolicy, ValidationTakesTheFirstFailure)
{
    struct Case {
        const char *name;
        std::function<void(VqEconomyPolicy &)> change;
        int code;
    };
    // Every case changes a valid Steady Income record, and the code names the first rule broken.
    // Chances count in 1/10000: 6000 + 4000 is exactly 100% and passes, 6000 + 4001 gives 6. A
    // single chance of 10001 gives 5 although the sum is too high as well. In a key a '/' takes
    // precedence over '.' as separator, so ".a/b" is fine while "a.b/" fails. Engine 0 returns 0
    // before the settings are looked at, even with route 9.
    const Case cases[] = {
        {"Steady Income", [](VqEconomyPolicy &) {}, 0},
        {"engine 2", [](VqEconomyPolicy &p) { p.engine = 2; }, 1},
        {"Bag with bonus rares only",
         [](VqEconomyPolicy &p) { p.route = 1, p.flags = 0x02, p.rare_chance = 500; }, 0},
        {"Bag with extra income", [](VqEconomyPolicy &p) { p.route = 1; }, 7},
        {"chances 6000 + 4000",
         [](VqEconomyPolicy &p) { p.flags |= 0x0C, p.super_chance = 6000, p.duper_chance = 4000; },
         0},
        {"chances 6000 + 4001",
         [](VqEconomyPolicy &p) { p.flags |= 0x0C, p.super_chance = 6000, p.duper_chance = 4001; },
         6},
        {"one chance 10001 before the sum",
         [](VqEconomyPolicy &p) { p.super_chance = 10001, p.duper_chance = 5000; }, 5},
        {"route 2", [](VqEconomyPolicy &p) { p.route = 2; }, 2},
        {"flag bit 8", [](VqEconomyPolicy &p) { p.flags |= 0x100; }, 3},
        {"price 90", [](VqEconomyPolicy &p) { p.price = 90; }, 4},
        {"algorithm 2", [](VqEconomyPolicy &p) { p.algorithm = 2; }, 12},
        {"reserved byte", [](VqEconomyPolicy &p) { p.reserved = 1; }, 12},
        {"redeem Super worth 0", [](VqEconomyPolicy &p) { p.flags |= 0x10, p.super_value = 0; }, 8},
        {"empty steal of 0", [](VqEconomyPolicy &p) { p.flags |= 0x80; }, 9},
        {"few hits without income", [](VqEconomyPolicy &p) { p.flags = 0x42, p.rare_chance = 1; },
         10},
        {"income that never pays", [](VqEconomyPolicy &p) { p.payment_chance = 0; }, 11},
        {"key a.b", [](VqEconomyPolicy &p) { set_key(p, "a.b"); }, 0},
        {"key begins with its separator", [](VqEconomyPolicy &p) { set_key(p, ".ab"); }, 13},
        {"key ends with its separator", [](VqEconomyPolicy &p) { set_key(p, "ab/"); }, 13},
        {"key without separator", [](VqEconomyPolicy &p) { set_key(p, "abc"); }, 13},
        {"'/' is the separator over '.'", [](VqEconomyPolicy &p) { set_key(p, ".a/b"); }, 0},
        {"'/' at the end even with a '.'", [](VqEconomyPolicy &p) { set_key(p, "a.b/"); }, 13},
        {"uppercase", [](VqEconomyPolicy &p) { set_key(p, "my.Style"); }, 13},
        {"empty key", [](VqEconomyPolicy &p) { set_key(p, ""); }, 0},
        {"a byte after the NUL", [](VqEconomyPolicy &p) { p.key[40] = 'x'; }, 13},
        {"no NUL", [](VqEconomyPolicy &p) { memset(p.key, 'a', sizeof p.key); }, 13},
        {"Enhanced skips the settings", [](VqEconomyPolicy &p) { p.engine = 0, p.route = 9; }, 0},
    };
    for (const Case &c : cases) {
        // A new copy for each case keeps one change from reaching the next.
        VqEconomyPolicy p = settings();
        c.change(p);
        EXPECT_EQ(vq_econ_validate(&p), c.code) << c.name;
    }
    // A null policy shares code 1 with an unknown engine, and a code beyond the known ones still
    // gets a text.
    EXPECT_EQ(vq_econ_validate(nullptr), 1);
    EXPECT_STREQ(vq_econ_reason(6), "Super and Duper Junk chances add up to more than 100%.");
    EXPECT_STREQ(vq_econ_reason(18), "Unknown result.");
}

TEST(EconomyPolicy, BuiltinsAreRecognisedByWhatTheyPay)
{
    for (int i = 0; i < vq_econ_builtin_count(); i++)
        EXPECT_EQ(vq_econ_match_builtin(&(const VqEconomyPolicy &)builtin(i, 125)), i);
    // The price level takes no part in matching: records made at 125 and 75 are still recognised
    // as their built-in.
    VqEconomyPolicy light = builtin(2, 75);
    EXPECT_EQ(vq_econ_match_builtin(&light), 2);
    light.duper_chance = 300; // bit 3 is off: not compared
    set_key(light, "");
    EXPECT_EQ(vq_econ_match_builtin(&light), 2);
    // Income is compared, unlike the key and a chance whose switch is off, so this change ends the
    // match with -1.
    light.income = 2;
    EXPECT_EQ(vq_econ_match_builtin(&light), -1);
    VqEconomyPolicy out;
    // Index 5 is one past the last built-in and gives 14, while an unsupported price level gives
    // 4, the same code validation uses.
    EXPECT_EQ(vq_econ_builtin(5, 100, &out), 14);
    EXPECT_EQ(vq_econ_builtin(1, 80, &out), 4);
    EXPECT_EQ(vq_econ_builtin_name(4), std::string("Treasure Hunter"));
    EXPECT_EQ(vq_econ_builtin_name(5), nullptr);
}

TEST(EconomyPolicy, RegisteredPlaystyleBlock)
{
    uint8_t block[40] = {1, 0, 0, 0, 40};
    block[8] = 5;     // income
    block[10] = 9;    // boss income
    block[20] = 0x10; // payment chance 10000 (0x2710)
    block[21] = 0x27;
    block[31] = 1; // extra battle Junk
    // The block counts the other way from the policy: 1 is Counter here, while route 1 in a policy
    // is Bag.
    block[38] = 1; // Counter
    block[39] = 1;
    VqEconomyPolicy p;
    EXPECT_EQ(vq_econ_from_preset("my.style", block, 100, &p), 0);
    EXPECT_EQ(p.engine, 1);
    EXPECT_EQ(p.flags, 1);
    EXPECT_EQ(p.income, 5);
    EXPECT_EQ(p.boss_income, 9);
    EXPECT_EQ(p.payment_chance, 10000);
    EXPECT_EQ(vq_econ_from_preset("vq.mine", block, 100, &p), 13);
    // This key also lacks a separator, which alone would give 13. The expected 14 shows that the
    // length is tested first.
    EXPECT_EQ(vq_econ_from_preset(std::string(48, 'a').c_str(), block, 100, &p), 14);
    block[38] = 0; // Bag routing with extra income
    EXPECT_EQ(vq_econ_from_preset("my.style", block, 100, &p), 7);
}

// A valid state with nearly every part of the progress filled, so that a field lost by the codec
// shows up. The held Junk sits exactly at its cap of 99999. The fixed seed makes every call return
// the same state, which the comparisons below need.
VqEconomyState active_state()
{
    VqEconomyState s;
    vq_econ_state_reset(&s);
    s.policy = builtin(4);
    s.active = 1;
    vq_econ_seed(&s.progress, 1234);
    s.progress.next_event = 5;
    s.progress.dry_battles = 7;
    s.progress.carry = 99999999;
    s.progress.item = {2, 0, 0, 3, 0, 1, 2};
    s.progress.bundle = {4, 0, 0, 11, 0, 1, 3};
    s.progress.junk = {5, 0, 0, 0, 0, 99999, 4};
    return s;
}

TEST(EconomyState, SectionRoundTripsEveryPlaystyle)
{
    std::vector<VqEconomyState> states;
    for (int i = 0; i < vq_econ_builtin_count(); i++) {
        VqEconomyState s = active_state();
        s.policy = builtin(i, 125);
        states.push_back(s);
    }
    VqEconomyState custom = active_state();
    set_key(custom.policy, "my.style/two");
    // With all eight switches on, the numbers behind them must be valid too: an empty steal worth
    // 0, for example, would be refused with 9.
    custom.policy.flags = 0xFF;
    custom.policy.performance = 10, custom.policy.steal_junk = 3, custom.policy.income = 2;
    custom.policy.super_chance = 100, custom.policy.duper_chance = 50;
    states.push_back(custom);
    VqEconomyState inactive;
    vq_econ_state_reset(&inactive);
    states.push_back(inactive);
    for (const VqEconomyState &s : states) {
        ASSERT_EQ(vq_econ_state_validate(&s), 0) << s.policy.key;
        uint8_t section[160];
        vq_econ_encode(&s, section);
        VqEconomyState back;
        // The 0xAA filling exposes anything decode leaves unwritten, since memcmp below compares
        // the whole structure, padding included.
        memset(&back, 0xAA, sizeof back);
        ASSERT_EQ(vq_econ_decode(section, &back), 0) << s.policy.key;
        EXPECT_EQ(memcmp(&back, &s, sizeof s), 0) << s.policy.key;
    }
}

TEST(EconomyState, EveryOneByteChangeIsRefused)
{
    // Every byte changed (to its value + 1, and to 0xFF) in a valid section
    // gives 15, 13 or a policy code, and leaves the state as it was.
    const VqEconomyState s = active_state();
    uint8_t good[160];
    vq_econ_encode(&s, good);
    uint8_t zero[160] = {};
    for (const uint8_t *base : {(const uint8_t *)good, (const uint8_t *)zero}) {
        for (int at = 0; at < 160; at++) {
            // Adding 0x80 modulo 256 flips the top bit, while adding 1 makes the smallest step and
            // turns 0xFF into 0. Two bases, 160 bytes and two changes give 640 decodes.
            for (int delta : {1, 0x80}) {
                uint8_t bad[160];
                memcpy(bad, base, 160);
                bad[at] = uint8_t(bad[at] + delta);
                // Starting from a known state lets the test see a partial write: decode may store
                // nothing until the whole section is accepted.
                VqEconomyState kept = active_state();
                const int code = vq_econ_decode(bad, &kept);
                // Some bytes are free numbers: the changed section reads
                // back as exactly what it says.
                if (code == 0) {
                    EXPECT_NE(base, zero) << "a changed zero section loads, byte " << at;
                    uint8_t again[160];
                    // A section that loads must encode back to the same 160 bytes, otherwise
                    // decode has silently altered the changed byte.
                    vq_econ_encode(&kept, again);
                    EXPECT_EQ(memcmp(again, bad, 160), 0) << "byte " << at;
                    continue;
                }
                EXPECT_TRUE(code == 15 || code == 13 || (code >= 1 && code <= 12))
                    << "byte " << at << " code " << code;
                EXPECT_EQ(memcmp(&kept, &(const VqEconomyState &)active_state(), sizeof kept), 0);
            }
        }
    }
    uint8_t key_len[160];
    memcpy(key_len, good, 160);
    // The loop above accepts several codes; this pins byte 28 to 13, the code for a bad key.
    key_len[28] = uint8_t(key_len[28] + 1);
    VqEconomyState out;
    EXPECT_EQ(vq_econ_decode(key_len, &out), 13);
}

TEST(EconomyState, HeldJunkAboveTheCapIsDamaged)
{
    VqEconomyState s = active_state();
    uint8_t section[160];
    vq_econ_encode(&s, section);
    VqEconomyState out;
    EXPECT_EQ(vq_econ_decode(section, &out), 0);
    // 100000 is 0x0186A0, stored low byte first. The valid 99999 is 0x01869F, so in effect only
    // the lowest byte goes up by one.
    section[80 + 64] = 0xA0, section[80 + 65] = 0x86, section[80 + 66] = 0x01; // 100000
    EXPECT_EQ(vq_econ_decode(section, &out), 15);
}

int enable_ok()
{
    return 1;
}
int enable_refused()
{
    return 0;
}

TEST(EconomyState, ApplyCodesAndCounters)
{
    VqEconomyState s;
    vq_econ_state_reset(&s);
    const VqEconomyPolicy steady = builtin(3), enhanced = builtin(0);
    EXPECT_EQ(vq_econ_apply(&s, &steady, 0, enable_ok), 16);
    EXPECT_EQ(vq_econ_apply(&s, &steady, 1, enable_refused), 17);
    // A refused enable must not leave the state half applied.
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(vq_econ_apply(&s, &steady, 1, enable_ok), 0);
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.progress.next_event, 1u);
    vq_econ_seed(&s.progress, 7);
    s.progress.next_event = 9, s.progress.dry_battles = 4;
    // Progress after some play. Going to Enhanced and back must neither restart nor reseed it, or
    // the counters would begin again with each switch.
    const VqEconomyProgress kept = s.progress;
    // The same third argument gave 16 above. Here the playstyle is already active, and that is
    // decided first.
    EXPECT_EQ(vq_econ_apply(&s, &steady, 0, enable_ok), 0); // already in use: nothing to do
    EXPECT_EQ(vq_econ_apply(&s, &enhanced, 1, enable_ok), 0);
    EXPECT_EQ(s.policy.engine, 0);
    // Enhanced changes only the engine; the earlier settings stay in the record.
    EXPECT_EQ(s.policy.flags, steady.flags);
    EXPECT_EQ(vq_econ_apply(&s, &steady, 1, enable_ok), 0);
    EXPECT_EQ(memcmp(&s.progress, &kept, sizeof kept), 0);
    VqEconomyPolicy bad = steady;
    bad.price = 1;
    EXPECT_EQ(vq_econ_apply(&s, &bad, 1, enable_ok), 4);

    VqEconomyPreview pv;
    // Held bundles are valued at the new playstyle's rates: 3 at 10 and 2 at 20 make 70. The 75 is
    // the price level in force now, which the preview sets against the policy's 100.
    const VqEconomyContext ctx = {3, 2, 75, 9};
    VqEconomyState fresh;
    vq_econ_state_reset(&fresh);
    const VqEconomyPolicy light = builtin(2);
    EXPECT_EQ(vq_econ_preview(&fresh, &light, &ctx, &pv), 0);
    EXPECT_EQ(pv.change, 1u);
    EXPECT_EQ(pv.redeemed_junk, 3u * 10 + 2u * 20);
    EXPECT_EQ(pv.price_now, 75);
    EXPECT_EQ(pv.price_after, 100);
    EXPECT_EQ(pv.first_use, 1);
    EXPECT_EQ(pv.held_rare_waits, 1);
}

TEST(EconomyState, SeedingGivesNonZeroWords)
{
    struct Case {
        // Adding 0x9E3779B9 to the last seed wraps to exactly 0 in 32 bits, the value a word must
        // not take.
        uint32_t seed;
    } cases[] = {{0}, {1}, {0xFFFFFFFFu}, {0u - 0x9E3779B9u}}; // the last makes x zero for k = 1
    for (const Case &c : cases) {
        VqEconomyProgress p = {};
        vq_econ_seed(&p, c.seed);
        EXPECT_NE(p.payment_word, 0u);
        EXPECT_NE(p.rare_word, 0u);
        EXPECT_NE(p.bundle_word, 0u);
    }
    VqEconomyProgress p = {};
    vq_econ_seed(&p, 0u - 0x9E3779B9u);
    // The zero is replaced by a fixed constant, so the result stays reproducible for that seed.
    EXPECT_EQ(p.payment_word, 0x6D2B79F5u);
}

} // namespace

// Registry record types: registration checks, typed lookups, the content
// preview and the economy policies' payout preview and notification.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/registry/vq_records.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/services/vq_service.h"
#include "support/modhost_fixture.h"

// Runs record registrations through a host with one test mod. A test passes a lambda to
// start_with, which stores it in s_init and starts the host; the mod's init declares batch "b" and
// then calls the lambda, so everything registered there belongs to that batch. Lookups, previews
// and notifications follow once the host is up. Small builders supply baseline records that the
// cases alter a field or two at a time. The payout callbacks read and write file-level variables,
// which lets a test steer them after registration, and the content preview reads its base items
// from a fake native table.
static std::function<void()> s_init;
static int init_ma(const char *)
{
    // The batch has to exist before s_init runs, because registrations naming an undeclared batch
    // are refused.
    EXPECT_EQ(vq_reg_declare_batch("b", 0, nullptr, 0), VQ_OK);
    // An empty function is skipped, since calling an empty std::function throws; the service table
    // test passes nullptr and relies on this.
    if (s_init) s_init();
    return 0;
}
// The id "ma" is also the prefix that the record keys must carry: "ma/x" is accepted from this mod
// and "mb/x" is not.
static const VqModDescriptor s_ma = {"ma", "Mod ma", "1", nullptr, init_ma, nullptr};

// Order matters here: the ini file and s_init must be in place before start_host, because the
// mod's init runs inside that call. When start_with returns, the batch has been judged and the
// lookups can be used.
static void start_with(std::function<void()> init)
{
    // Static, so the directory object outlives this call and is still there while the test body
    // goes on using the host.
    static ModhostDir d;
    d.write("vq_mods.ini", "Manage mods/All mods=1\n");
    s_init = std::move(init);
    use_mod_table({&s_ma});
    start_host(d);
}

// A gun content definition on base item 5 with no mod slots.
static VqContentDef content(const char *key)
{
    // Zeroing leaves the slot count, slots, bonuses and stats at 0, which is valid, so a case that
    // changes one field is refused for that field alone.
    VqContentDef d = {};
    d.version = 1;
    d.size = sizeof d;
    snprintf(d.key, sizeof d.key, "%s", key);
    snprintf(d.name, sizeof d.name, "Test gun");
    d.ordinal = 1;
    d.kind = 1;
    d.item_code = 5;
    d.capacity = 4;
    return d;
}

// Builds a policy whose callbacks are both null. Callers add preview for route 1 and notify for
// route 2, while route 3 works without either and carries its data in the preset.
static VqEconomyPolicyEntry policy(const char *key, int route)
{
    VqEconomyPolicyEntry p = {};
    p.version = 1;
    p.size = sizeof p;
    snprintf(p.key, sizeof p.key, "%s", key);
    snprintf(p.name, sizeof p.name, "Policy");
    p.route = uint8_t(route);
    // The preset has a version and size of its own, checked apart from those of the enclosing
    // entry, so a preset policy needs both headers filled.
    if (route == VQ_POLICY_PRESET) {
        p.preset.version = 1;
        p.preset.size = sizeof p.preset;
        p.preset.one = 1;
    }
    return p;
}

// Each case alters a fresh definition, so no change leaks into the next one. A refused definition
// is simply not staged and leaves the batch intact, which is why the accepted ones can still be
// counted at the end.
VQ_PROCESS_TEST(Records, ContentDefinitionChecks)
{
    struct Case {
        const char *name;
        std::function<void(VqContentDef &)> change;
        int expected;
    };
    const Case cases[] = {
        {"sound", [](VqContentDef &) {}, VQ_STAGED},
        {"wrong version", [](VqContentDef &d) { d.version = 2; }, VQ_BAD_VERSION},
        {"wrong size", [](VqContentDef &d) { d.size = 147; }, VQ_BAD_VERSION},
        {"ordinal 0", [](VqContentDef &d) { d.ordinal = 0; }, VQ_INVALID},
        {"empty name", [](VqContentDef &d) { d.name[0] = 0; }, VQ_INVALID},
        {"unended key", [](VqContentDef &d) { memset(d.key, 'a', sizeof d.key); }, VQ_INVALID},
        {"item code 0", [](VqContentDef &d) { d.item_code = 0; }, VQ_INVALID},
        {"kind 10", [](VqContentDef &d) { d.kind = 10; }, VQ_INVALID},
        {"capacity 11", [](VqContentDef &d) { d.capacity = 11; }, VQ_INVALID},
        {"count above capacity", [](VqContentDef &d) { d.slot_count = 5; }, VQ_INVALID},
        {"third slot with count 2",
         [](VqContentDef &d) {
             // A slot packs the effect in its low five bits and the group above them: 1 | 1 << 5
             // is 33, effect 1 in group 1. Slot 1 may stay empty, but slot 2 lies beyond the count
             // of 2 and must be 0.
             d.slot_count = 2;
             d.slots[0] = 1 | 1 << 5;
             d.slots[2] = 9;
         },
         VQ_INVALID},
        {"gun effect 3 in group 2",
         [](VqContentDef &d) {
             d.slot_count = 1;
             // The value is 67, effect 3 in group 2. The next case keeps the effect but uses group
             // 1, value 35, and is staged, so it is the pairing that conflicts.
             d.slots[0] = 3 | 2 << 5;
         },
         VQ_CONFLICT},
        {"gun effect 3 in group 1",
         [](VqContentDef &d) {
             d.slot_count = 1;
             d.slots[0] = 3 | 1 << 5;
         },
         VQ_STAGED},
        {"effect 21",
         [](VqContentDef &d) {
             d.slot_count = 1;
             // 21 still fits in the five effect bits, so it is read as an effect with group 0 and
             // refused as an effect, not as a malformed slot.
             d.slots[0] = 21;
         },
         VQ_INCOMPATIBLE},
        {"armor effect 16",
         [](VqContentDef &d) {
             // Kind 9 is armor. The kind decides which effects a slot may hold, so it has to
             // change together with the slot.
             d.kind = 9;
             d.slot_count = 1;
             d.slots[0] = 16;
         },
         VQ_INCOMPATIBLE},
        {"empty slot with a group",
         [](VqContentDef &d) {
             d.slot_count = 1;
             // The value is 32: effect 0, an empty slot, but with group 1 set.
             d.slots[0] = 1 << 5;
         },
         VQ_CONFLICT},
        {"bonus 1000", [](VqContentDef &d) { d.bonus[2] = 1000; }, VQ_INVALID},
        {"bonus 999", [](VqContentDef &d) { d.bonus[2] = 999; }, VQ_STAGED},
        {"key of another mod", [](VqContentDef &d) { strcpy(d.key, "mb/x"); }, VQ_INVALID},
    };
    // Capturing by reference works because init runs inside start_with, while cases is still
    // alive.
    start_with([&cases] {
        int n = 0;
        for (const Case &c : cases) {
            // The running number gives every case its own key, "ma/c0", "ma/c1" and so on. A
            // shared key would count as declared twice and fail the whole batch.
            VqContentDef d = content(("ma/c" + std::to_string(n++)).c_str());
            c.change(d);
            EXPECT_EQ(vq_content_register("b", &d), c.expected) << c.name;
        }
        EXPECT_EQ(vq_content_register("b", nullptr), VQ_INVALID);
    });
    // The three are "sound", "gun effect 3 in group 1" and "bonus 999".
    EXPECT_EQ(vq_content_count(), 3);
}

// The accepted records form a chain inside one batch: offer ma/o points to catalog entry ma/cat,
// which points to effect ma/e. The lookups at the end succeed only if the whole chain resolves
// when the batch is sealed.
VQ_PROCESS_TEST(Records, EffectCatalogAndShopChecks)
{
    start_with([] {
        // The numbers after the name are ordinal 1, 0 for a gun effect (1 is armor), effect 7,
        // group 2 and removable 1. The cases below use the same order.
        VqEffectDef e = {1, sizeof e, "ma/e", "Burst", 1, 0, 7, 2, 1, {}};
        EXPECT_EQ(vq_effect_register("b", &e), VQ_STAGED);
        struct Case {
            const char *name;
            VqEffectDef def;
            int expected;
        } cases[] = {
            {"armor 16", {1, sizeof e, "ma/e1", "x", 1, 1, 16, 0, 0, {}}, VQ_INCOMPATIBLE},
            {"id 0", {1, sizeof e, "ma/e2", "x", 1, 0, 0, 0, 0, {}}, VQ_INCOMPATIBLE},
            {"wrong group", {1, sizeof e, "ma/e3", "x", 1, 0, 7, 1, 0, {}}, VQ_CONFLICT},
            {"removable 2", {1, sizeof e, "ma/e4", "x", 1, 0, 7, 2, 2, {}}, VQ_INVALID},
            {"ordinal 0", {1, sizeof e, "ma/e5", "x", 0, 0, 7, 2, 0, {}}, VQ_INVALID},
            {"armor bag +1", {1, sizeof e, "ma/e6", "x", 2, 1, 8, 5, 0, {}}, VQ_STAGED},
        };
        for (const Case &c : cases)
            EXPECT_EQ(vq_effect_register("b", &c.def), c.expected) << c.name;

        // 99999 is the largest accepted amount; ma/cat3 below asks for 100000 and is refused.
        VqCatalogEntry cat = {1, sizeof cat, "ma/cat", "Entry", "ma/e", 3, {}, 99999};
        EXPECT_EQ(vq_catalog_entry_register("b", &cat), VQ_STAGED);
        // Everything but the 128 is acceptable here, so that value alone causes the refusal.
        VqCatalogEntry far = {1, sizeof cat, "ma/cat2", "Entry", "ma/e", 128, {}, 1};
        EXPECT_EQ(vq_catalog_entry_register("b", &far), VQ_INVALID);
        VqCatalogEntry dear = {1, sizeof cat, "ma/cat3", "Entry", "ma/e", 1, {}, 100000};
        EXPECT_EQ(vq_catalog_entry_register("b", &dear), VQ_INVALID);

        // The price has the same ceiling as the catalog amount: 99999 passes and the 100000 of
        // ma/o3 does not. The 2 is the offer kind, which calls for a catalog entry as target.
        VqShopOffer offer = {1, sizeof offer, "ma/o", "Offer", "ma/cat", 99999, 0, 2, 0};
        EXPECT_EQ(vq_shop_offer_register("b", &offer), VQ_STAGED);
        VqShopOffer kind3 = {1, sizeof offer, "ma/o2", "Offer", "ma/cat", 1, 0, 3, 0};
        EXPECT_EQ(vq_shop_offer_register("b", &kind3), VQ_INVALID);
        VqShopOffer priced = {1, sizeof offer, "ma/o3", "Offer", "ma/cat", 100000, 0, 2, 0};
        EXPECT_EQ(vq_shop_offer_register("b", &priced), VQ_INVALID);
    });
    // Only ma/e and ma/e6 were staged.
    EXPECT_EQ(vq_effect_count(), 2);
    ASSERT_NE(vq_catalog_entry_find("ma/cat"), nullptr);
    EXPECT_EQ(vq_catalog_entry_find("ma/cat")->amount, 99999u);
    ASSERT_NE(vq_shop_offer_at(0), nullptr);
    EXPECT_STREQ(vq_shop_offer_at(0)->key, "ma/o");
    // An index past the end or below zero gives null, so a caller can walk the offers until the
    // first null.
    EXPECT_EQ(vq_shop_offer_at(1), nullptr);
    EXPECT_EQ(vq_shop_offer_at(-1), nullptr);
}

// Registration checks the offer by itself and stages it. Whether the target exists with the right
// type is settled at the seal, so the error appears in the batch state and not in the return
// value.
VQ_PROCESS_TEST(Records, AShopOfferOfTheWrongTargetTypeIsNotReady)
{
    start_with([] {
        VqContentDef d = content("ma/gun");
        EXPECT_EQ(vq_content_register("b", &d), VQ_STAGED);
        // Kind 2 wants a catalog entry; ma/gun is content.
        VqShopOffer offer = {1, sizeof offer, "ma/o", "Offer", "ma/gun", 10, 0, 2, 0};
        EXPECT_EQ(vq_shop_offer_register("b", &offer), VQ_STAGED);
    });
    const char *message = nullptr;
    EXPECT_EQ(vq_reg_batch_state("ma", "b", &message), VQ_REQUIREMENT_NOT_READY);
    EXPECT_STREQ(message, "ma/o needs ma/gun, not ready");
}

VQ_PROCESS_TEST(Records, PolicyRoutesAndLookupsAcrossTags)
{
    // Static, so the capture-free init lambda below can name these pointers. The lambdas convert
    // to plain function pointers because they capture nothing.
    static int (*const adjust)(const VqEconomyEvent *, VqPolicyAdjust *) =
        [](const VqEconomyEvent *, VqPolicyAdjust *) { return 0; };
    static void (*const listen)(const VqEconomyEvent *, const VqEconomyPayout *) =
        [](const VqEconomyEvent *, const VqEconomyPayout *) {};
    start_with([] {
        struct Case {
            const char *name;
            VqEconomyPolicyEntry p;
            int expected;
        };
        std::vector<Case> cases;
        VqEconomyPolicyEntry p = policy("ma/adjust", 1);
        p.preview = adjust;
        cases.push_back({"adjuster", p, VQ_STAGED});
        p = policy("ma/both", 1);
        p.preview = adjust;
        // A route 1 policy may only preview. Adding a notify callback to an otherwise valid
        // adjuster makes it invalid.
        p.notify = listen;
        cases.push_back({"adjuster with notify", p, VQ_INVALID});
        p = policy("ma/listen", 2);
        p.notify = listen;
        cases.push_back({"listener", p, VQ_STAGED});
        cases.push_back({"preset", policy("ma/preset", 3), VQ_STAGED});
        cases.push_back({"route-3 vq. key", policy("vq.hard", 3), VQ_INVALID});
        p = policy("ma/p2", 3);
        // The two values are checked by their sum: 6000 and 4001 are each below 10000, but
        // together they make 10001.
        p.preset.c = 6000;
        p.preset.d = 4001;
        cases.push_back({"c + d 10001", p, VQ_INVALID});
        p = policy("ma/p3", 3);
        p.preset.switches[8] = 2;
        cases.push_back({"switch 2", p, VQ_INVALID});
        p = policy("ma/p4", 3);
        // The entry's own size stays right, so this reaches the separate check of the preset
        // header, which answers VQ_BAD_VERSION and not VQ_INVALID.
        p.preset.size = 39;
        cases.push_back({"preset size", p, VQ_BAD_VERSION});
        cases.push_back({"route 4", policy("ma/r4", 4), VQ_INVALID});
        for (const Case &c : cases)
            EXPECT_EQ(vq_economy_policy_register("b", &c.p), c.expected) << c.name;
        VqContentDef d = content("ma/gun");
        EXPECT_EQ(vq_content_register("b", &d), VQ_STAGED);
    });
    // Each route counts only its own staged policies, and an unknown route such as 4 gives 0, not
    // an error code.
    EXPECT_EQ(vq_economy_policy_count(1), 1);
    EXPECT_EQ(vq_economy_policy_count(2), 1);
    EXPECT_EQ(vq_economy_policy_count(3), 1);
    EXPECT_EQ(vq_economy_policy_count(4), 0);
    // The index runs within the route: the preset is number 0 of route 3 although two other
    // policies were staged before it.
    EXPECT_STREQ(vq_economy_policy_at(3, 0)->key, "ma/preset");
    EXPECT_EQ(vq_economy_policy_at(3, 1), nullptr);
    EXPECT_EQ(vq_content_count(), 1);
    EXPECT_STREQ(vq_content_at(0)->key, "ma/gun");
    // Content and policies share a domain and are told apart by their tags.
    EXPECT_EQ(vq_content_find("ma/preset"), nullptr);
    EXPECT_EQ(vq_economy_policy_find("ma/gun"), nullptr);
    EXPECT_NE(vq_economy_policy_find("ma/listen"), nullptr);
    EXPECT_EQ(vq_effect_find("ma/gun"), nullptr);
}

// The adjustment the test policy gives, and what the listener saw.
static VqPolicyAdjust s_adjust = {0, 10000};
// What the adjuster callback returns. 0 lets the preview go on; another value, such as 9, becomes
// the result of the preview itself.
static int s_adjust_result;
static std::vector<uint64_t> s_heard;

// Registers one adjuster and one listener. Their callbacks read the variables above when called,
// not when registered, so a test can set a new adjustment for each preview without restarting the
// host.
static void start_with_payout_policies(void)
{
    start_with([] {
        VqEconomyPolicyEntry a = policy("ma/adjust", 1);
        a.preview = [](const VqEconomyEvent *, VqPolicyAdjust *adj) {
            *adj = s_adjust;
            return s_adjust_result;
        };
        EXPECT_EQ(vq_economy_policy_register("b", &a), VQ_STAGED);
        VqEconomyPolicyEntry l = policy("ma/listen", 2);
        l.notify = [](const VqEconomyEvent *e, const VqEconomyPayout *) {
            s_heard.push_back(e->sequence);
        };
        EXPECT_EQ(vq_economy_policy_register("b", &l), VQ_STAGED);
    });
}

// Call this only after the host has started: the generation is read here, and an event from
// another generation is refused as stale.
static VqEconomyEvent event(uint64_t sequence, uint32_t amount, uint32_t carry, uint32_t factor)
{
    VqEconomyEvent e = {};
    e.version = 1;
    e.size = sizeof e;
    e.generation = vq_reg_generation();
    e.sequence = sequence;
    e.amount = amount;
    e.carry = carry;
    e.factor = factor;
    e.kind = 1;
    return e;
}

// Amount, multiplier and factor count in ten-thousandths, so amount times multiplier is in units
// of 10^-8. Dividing by 10^8 gives the whole payout, and the rest becomes the remainder, to be
// passed in later as carry. A factor of 0 means no scaling.
VQ_PROCESS_TEST(Records, PayoutPreview)
{
    // Must precede the table, whose events take the current generation as they are built.
    start_with_payout_policies();
    struct Case {
        const char *name;
        VqPolicyAdjust adjust;
        int result;
        VqEconomyEvent event;
        int expected;
        VqEconomyPayout payout;
    } cases[] = {
        // 25000 x 10000 + 60000000 = 310000000: 3 whole, 10000000 left.
        {"2.5 Junk and carry", {0, 10000}, 0, event(1, 25000, 60000000, 0), 0, {3, 10000000}},
        // (10000 + 1 x 10000) x 20000 = 400000000.
        {"add 1, double", {1, 20000}, 0, event(1, 10000, 0, 0), 0, {4, 0}},
        {"multiplier 40001", {0, 40001}, 0, event(1, 10000, 0, 0), VQ_INVALID, {}},
        {"add 65536", {65536, 10000}, 0, event(1, 10000, 0, 0), VQ_INVALID, {}},
        {"policy refuses", {0, 10000}, 9, event(1, 10000, 0, 0), 9, {}},
        // 10000 x 10000 = 10^8, halved by factor 5000: 0.5 Junk.
        {"factor 5000", {0, 10000}, 0, event(1, 10000, 0, 5000), 0, {0, 50000000}},
        // M = 10000 - 10000 = 0: only the carry is left.
        {"multiplier 0", {0, 0}, 0, event(1, 10000, 7, 0), 0, {0, 7}},
        // 4294967295 x 40000 + 0 = 171798691800000 >= 10^13: capped.
        {"cap", {0, 40000}, 0, event(1, 0xFFFFFFFFu, 0, 0), 0, {99999, 0}},
        {"sequence 0", {0, 10000}, 0, event(0, 1, 0, 0), VQ_INVALID, {}},
        {"carry 10^8", {0, 10000}, 0, event(1, 1, 100000000, 0), VQ_INVALID, {}},
    };
    for (const Case &c : cases) {
        s_adjust = c.adjust;
        s_adjust_result = c.result;
        // The filler matches no expected payout, so a preview that reports success without writing
        // its result fails the comparison.
        VqEconomyPayout out = {0xAAAA, 0xAAAA};
        EXPECT_EQ(vq_economy_policy_preview(&c.event, &out), c.expected) << c.name;
        if (c.expected == 0) {
            EXPECT_EQ(out.whole, c.payout.whole) << c.name;
            EXPECT_EQ(out.remainder, c.payout.remainder) << c.name;
        }
        // Checked for refused and failing previews too: an early exit that left the read-only
        // window open would block later registry access.
        EXPECT_EQ(vq_reg_callback_active(), 0) << c.name << ": the window is closed";
    }
    VqEconomyEvent stale = event(1, 1, 0, 0);
    stale.generation++;
    VqEconomyPayout out;
    EXPECT_EQ(vq_economy_policy_preview(&stale, &out), VQ_STALE);
    VqEconomyEvent small = event(1, 1, 0, 0);
    small.size = 36;
    EXPECT_EQ(vq_economy_policy_preview(&small, &out), VQ_BAD_VERSION);
}

// Sequences must rise: after 5, both a repeated 5 and an older 4 are conflicts. Only a reset or a
// new game lets 5 through again.
VQ_PROCESS_TEST(Records, NotifyOncePerSequenceUntilReset)
{
    start_with_payout_policies();
    const VqEconomyPayout payout = {3, 10000000};
    const VqEconomyEvent e5 = event(5, 1, 0, 0), e4 = event(4, 1, 0, 0);
    EXPECT_EQ(vq_economy_policy_notify(&e5, &payout), 0);
    EXPECT_EQ(vq_economy_policy_notify(&e5, &payout), VQ_CONFLICT);
    EXPECT_EQ(vq_economy_policy_notify(&e4, &payout), VQ_CONFLICT);
    // One above the payout cap of 99999. The event carries the fresh sequence 6, so the refusal
    // can only come from the payout.
    const VqEconomyPayout too_much = {100000, 0};
    const VqEconomyEvent e6 = event(6, 1, 0, 0);
    EXPECT_EQ(vq_economy_policy_notify(&e6, &too_much), VQ_INVALID);
    EXPECT_EQ(vq_economy_policy_reset(), int(vq_reg_generation()));
    EXPECT_EQ(vq_economy_policy_notify(&e5, &payout), 0);
    // A new game starts the sequences afresh too.
    EXPECT_EQ(vq_economy_policy_notify(&e5, &payout), VQ_CONFLICT);
    int choice = 2;
    // The dispatch alone clears the remembered sequence; no explicit reset is needed.
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, &choice);
    EXPECT_EQ(vq_economy_policy_notify(&e5, &payout), 0);
    // One entry for each accepted call. The conflicts and the oversized payout never reached the
    // listener.
    EXPECT_EQ(s_heard, (std::vector<uint64_t>{5, 5, 5}));
}

// The fake native table of the preview: a loaded game whose base items are
// the records below.
static uint8_t s_items[255][32];
static int s_loaded = 1;
static uint8_t s_inventory[4612];
static int s_index[2], s_storage[2], s_limit;
static uint16_t *s_override;

static void bind_fake_native(void)
{
    const VqNativeApi table = {
        s_inventory,
        [] { return s_loaded; },
        [] { return 0; },
        [](const VqNativeApi *) { return 20; },
        [](uint32_t code) -> const uint8_t * {
            // Item codes start at 1, so code 5 reads s_items[4]. Code 0 and codes above 255 have
            // no record and give null.
            return code >= 1 && code <= 255 ? s_items[code - 1] : nullptr;
        },
        s_index,
        s_storage,
        &s_limit,
        &s_override,
    };
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    ASSERT_EQ(vq_api_native_bind(&table), 1);
}

// The image starts as a copy of the base item, and the definition's values are written over it.
// Registration does not look at base items, so the three definitions that cannot be previewed are
// still staged and fail only when asked for.
VQ_PROCESS_TEST(Records, ContentPreviewBuildsTheRecordImage)
{
    // Base item 5: icon 0x41, bytes 4..6 = 7 8 1 (kind 1), 10..13 = 0xA0..0xA3.
    const uint8_t base5[32] = {0x41, 0, 0, 0, 7, 8, 1, 0, 0, 0, 0xA0, 0xA1, 0xA2, 0xA3};
    memcpy(s_items[4], base5, 32);
    s_items[5][0] = 0x42; // item 6: an armor
    // Byte 6 of an item record is its kind.
    s_items[5][6] = 9;
    bind_fake_native();
    start_with([] {
        VqContentDef d = content("ma/gun");
        d.stat = 0x33;
        d.stats[0] = 0x34;
        d.stats[1] = 0x12;
        d.slot_count = 2;
        // The slots land from byte 21 on, after the count in byte 20: 2 | 1 << 5 is 0x22, and the
        // next slot is 9.
        d.slots[0] = 2 | 1 << 5;
        d.slots[1] = 9;
        // Bonuses are stored low byte first from byte 14: 999 is 0x3E7 and becomes E7 03, and
        // 0x102 becomes 02 01.
        d.bonus[0] = 999;
        d.bonus[1] = 0x102;
        EXPECT_EQ(vq_content_register("b", &d), VQ_STAGED);
        VqContentDef wrong_kind = content("ma/wrongkind");
        wrong_kind.item_code = 6;
        EXPECT_EQ(vq_content_register("b", &wrong_kind), VQ_STAGED);
        VqContentDef missing = content("ma/missing");
        // Item 7 was never filled in, so its record is all zero and counts as empty.
        missing.item_code = 7;
        EXPECT_EQ(vq_content_register("b", &missing), VQ_STAGED);
        VqContentDef heavy = content("ma/heavy");
        heavy.kind = 9;
        heavy.item_code = 6;
        heavy.slot_count = 1;
        heavy.slots[0] = 17;
        EXPECT_EQ(vq_content_register("b", &heavy), VQ_STAGED);
    });
    // Bytes 1 and 2 equal the capacity 4 and item code 5, and bytes 7 to 9 are stat and stats.
    // Bytes 4 to 6 and 10 to 13 come through unchanged from the base item.
    const uint8_t expected[32] = {0x41, 4,    5,    0,    7,    8,    1,    0x33, 0x34, 0x12, 0xA0,
                                  0xA1, 0xA2, 0xA3, 0xE7, 0x03, 0x02, 0x01, 0,    0,    2,    0x22,
                                  9,    0,    0,    0,    0,    0,    0,    0,    0,    0};
    uint8_t image[32];
    ASSERT_EQ(vq_content_preview("ma/gun", image), 0);
    EXPECT_EQ(0, memcmp(image, expected, 32));

    struct Case {
        const char *name;
        const char *key;
        int expected;
    } cases[] = {
        {"unknown key", "ma/none", VQ_NOT_FOUND},
        {"base of another kind", "ma/wrongkind", VQ_INCOMPATIBLE},
        {"base item empty", "ma/missing", VQ_INCOMPATIBLE},
        {"armor effect 17 without the economy mod", "ma/heavy", VQ_NOT_FOUND},
    };
    for (const Case &c : cases) {
        memset(image, 0xEE, sizeof image);
        EXPECT_EQ(vq_content_preview(c.key, image), c.expected) << c.name;
    }
    EXPECT_EQ(vq_content_preview("ma/gun", nullptr), VQ_INVALID);
    // Left to the end because it affects every later preview. The key is known and worked above,
    // so the result can only come from the missing game.
    s_loaded = 0;
    EXPECT_EQ(vq_content_preview("ma/gun", image), VQ_NOT_FOUND) << "no game";
}

VQ_PROCESS_TEST(Records, TheServiceTablesOfferTheOperations)
{
    start_with(nullptr);
    const VqContentRegistry *content_table =
        static_cast<const VqContentRegistry *>(vq_service_get("content_registry", 1));
    ASSERT_NE(content_table, nullptr);
    // Pins the table layout: adding or removing a member changes the size that users of version 1
    // see.
    EXPECT_EQ(content_table->size, 48u);
    EXPECT_EQ(content_table->preview, vq_content_preview);
    const VqEconomyPolicyTable *policy_table =
        static_cast<const VqEconomyPolicyTable *>(vq_service_get("economy_policy", 1));
    ASSERT_NE(policy_table, nullptr);
    EXPECT_EQ(policy_table->size, 48u);
    EXPECT_EQ(policy_table->preview, vq_economy_policy_preview);
}

// The content registry: submissions, the seal's failure cases, lookups and
// the thread binding.
#include <string.h>

#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "child_process.h"
#include "support/modhost_fixture.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/services/vq_service.h"

// The test mods' inits run whatever the test puts here.
static std::function<void()> s_init_ma, s_init_mb;
// Always reports success, even when an ASSERT inside the lambda fails, since that leaves only the
// lambda. The host therefore starts in any case and the test's later checks still run.
static int init_ma(const char *)
{
    if (s_init_ma) s_init_ma();
    return 0;
}
static int init_mb(const char *)
{
    if (s_init_mb) s_init_mb();
    return 0;
}
static const VqModDescriptor s_ma = {"ma", "Mod ma", "1", nullptr, init_ma, nullptr};
static const VqModDescriptor s_mb = {"mb", "Mod mb", "1", nullptr, init_mb, nullptr};

// Set s_init_ma and s_init_mb before calling this, as the inits and the seal happen inside
// start_host. The extra text follows the line that turns all mods on, so it can turn a single one
// off again.
static void start_with_test_mods(const char *extra_ini = "")
{
    static ModhostDir d;
    d.write("vq_mods.ini", std::string("Manage mods/All mods=1\n") + extra_ini);
    use_mod_table({&s_ma, &s_mb});
    start_host(d);
}

// Submits a fixed four-byte payload, so tests vary only the batch, domain, key, tag, requirements
// and ordinal. Typed lookups must then ask for size 4.
static int submit(const char *batch, int domain, const char *key, uint32_t tag = 1,
                  const VqRegRequirement *req = nullptr, int req_count = 0, uint32_t ordinal = 0)
{
    // Static, so the bytes remain valid after the call returns, through the seal and later
    // lookups.
    static const uint8_t payload[4] = {1, 2, 3, 4};
    VqRegSubmission s = {(uint8_t)domain,    key, payload, sizeof payload, req,
                         (uint8_t)req_count, tag, ordinal};
    return vq_reg_submit(batch, &s);
}

// State 0 with an empty message means the batch was accepted. Passing null as message checks the
// state alone.
static void expect_batch(const char *owner, const char *name, int state, const char *message)
{
    const char *got = nullptr;
    EXPECT_EQ(vq_reg_batch_state(owner, name, &got), state) << owner << ":" << name;
    if (message != nullptr && got != nullptr) {
        EXPECT_STREQ(got, message) << owner << ":" << name;
    }
}

// Neither submission wins: both stage normally, and the clash found at the seal fails both
// batches. Other batches of the same mod are untouched.
VQ_PROCESS_TEST(Registry, SameKeyTwiceFailsBothBatches)
{
    s_init_ma = [] {
        ASSERT_EQ(vq_reg_declare_batch("one", 0, nullptr, 0), VQ_OK);
        ASSERT_EQ(vq_reg_declare_batch("two", 0, nullptr, 0), VQ_OK);
        ASSERT_EQ(vq_reg_declare_batch("fine", 0, nullptr, 0), VQ_OK);
        // A repeated batch name is refused at once, unlike a repeated key. The first declaration
        // stays usable, as the submissions below show.
        EXPECT_EQ(vq_reg_declare_batch("one", 0, nullptr, 0), VQ_DECLARED_TWICE);
        EXPECT_EQ(submit("one", 0, "ma/dup"), VQ_STAGED);
        EXPECT_EQ(submit("two", 0, "ma/dup"), VQ_STAGED);
        EXPECT_EQ(submit("fine", 0, "ma/ok"), VQ_STAGED);
        EXPECT_EQ(submit("fine", 1, "ma/dup"), VQ_STAGED); // another domain: no clash
    };
    start_with_test_mods();
    expect_batch("ma", "one", VQ_DECLARED_TWICE, "ma/dup is declared twice");
    expect_batch("ma", "two", VQ_DECLARED_TWICE, "ma/dup is declared twice");
    expect_batch("ma", "fine", 0, "");
    // Only ma/ok is left in this domain, since both copies of ma/dup went down with their batches.
    EXPECT_EQ(vq_reg_count(0), 1);
    EXPECT_EQ(vq_reg_count(1), 1);
}

// Covers the ways a batch can fail through its requirements. p and q need each other and form the
// cycle; r needs p but is not part of the loop, so it gets the ordinary requirement failure.
VQ_PROCESS_TEST(Registry, MissingBatchCycleAndPropagation)
{
    s_init_ma = [] {
        const char *const never[] = {"mb:never"};
        // A bare name means a batch of the same mod, while "mb:base" names a batch of another mod.
        const char *const to_q[] = {"q"};
        const char *const to_p[] = {"p"};
        const char *const to_mb[] = {"mb:base"};
        ASSERT_EQ(vq_reg_declare_batch("lost", 0, never, 1), VQ_OK);
        // q is not declared yet at this point. That is accepted, because requirements are resolved
        // at the seal and not when declared.
        ASSERT_EQ(vq_reg_declare_batch("p", 0, to_q, 1), VQ_OK);
        ASSERT_EQ(vq_reg_declare_batch("q", 0, to_p, 1), VQ_OK);
        ASSERT_EQ(vq_reg_declare_batch("r", 0, to_p, 1), VQ_OK);
        ASSERT_EQ(vq_reg_declare_batch("ok", 0, to_mb, 1), VQ_OK);
    };
    s_init_mb = [] { ASSERT_EQ(vq_reg_declare_batch("base", 1, nullptr, 0), VQ_OK); };
    start_with_test_mods();
    expect_batch("ma", "lost", VQ_BATCH_REQUIREMENT_FAILED,
                 "requires mb:never, which nobody declared");
    expect_batch("ma", "p", VQ_BATCH_CYCLE, "batch requirements form a cycle");
    expect_batch("ma", "q", VQ_BATCH_CYCLE, "batch requirements form a cycle");
    expect_batch("ma", "r", VQ_BATCH_REQUIREMENT_FAILED, "requires p, which failed");
    expect_batch("ma", "ok", 0, "");
    std::string log;
    // Failures are logged under their mod.
    testing::internal::CaptureStderr();
    vq_mod_log("ma", "marker");
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[mods] ma: marker\n");
}

// Shows failures spreading inside one mod but not across mods. The broken base batch of ma takes
// down fx, which has no error of its own, while user keeps its more specific message. Mod mb has
// no base batch and is unaffected.
VQ_PROCESS_TEST(Registry, EntryRequirementsAndBaseBatch)
{
    s_init_ma = [] {
        // The second argument, 1, marks this as the mod's base batch, on which its other batches
        // depend without naming it.
        ASSERT_EQ(vq_reg_declare_batch("base", 1, nullptr, 0), VQ_OK);
        ASSERT_EQ(vq_reg_declare_batch("fx", 0, nullptr, 0), VQ_OK);
        ASSERT_EQ(vq_reg_declare_batch("user", 0, nullptr, 0), VQ_OK);
        EXPECT_EQ(submit("fx", 1, "ma/e", 5), VQ_STAGED);
        // The entry exists with tag 5 but the requirement asks for tag 6. Domain, key and tag must
        // all match for it to be met.
        VqRegRequirement wrong_tag = {1, "ma/e", 6};
        EXPECT_EQ(submit("user", 0, "ma/c", 1, &wrong_tag, 1), VQ_STAGED);
        // Two entries with one stable ordinal fail the base batch, and with it the rest.
        EXPECT_EQ(submit("base", 2, "ma/o1", 3, nullptr, 0, 7), VQ_STAGED);
        EXPECT_EQ(submit("base", 2, "ma/o2", 3, nullptr, 0, 7), VQ_STAGED);
    };
    s_init_mb = [] {
        ASSERT_EQ(vq_reg_declare_batch("fx", 0, nullptr, 0), VQ_OK);
        EXPECT_EQ(submit("fx", 1, "mb/e", 5), VQ_STAGED);
        VqRegRequirement right = {1, "mb/e", 5};
        // The required entry sits in the same batch, which is enough: a batch can satisfy its own
        // requirements.
        EXPECT_EQ(submit("fx", 0, "mb/c", 9, &right, 1), VQ_STAGED);
    };
    start_with_test_mods();
    expect_batch("ma", "base", VQ_DECLARED_TWICE, "duplicate stable ordinal ma/o1");
    expect_batch("ma", "user", VQ_REQUIREMENT_NOT_READY, "ma/c needs ma/e, not ready");
    expect_batch("ma", "fx", VQ_BATCH_REQUIREMENT_FAILED, "its mod's base batch base failed");
    expect_batch("mb", "fx", 0, "");
    // ma/e was staged but its batch failed, so mb/e is the only entry left and takes index 0.
    EXPECT_EQ(vq_reg_count(1), 1);
    EXPECT_STREQ(vq_reg_key(1, 0), "mb/e");
    EXPECT_EQ(vq_reg_key(1, 1), nullptr);
    EXPECT_EQ(vq_reg_key(1, -1), nullptr);
    const void *p = vq_reg_find_typed(0, "mb/c", 9, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(memcmp(p, "\1\2\3\4", 4), 0);
    // A lookup needs the exact tag and size. Tag 0 is no wildcard, and domain 4 is outside the
    // valid range 0 to 3; each mismatch gives null.
    EXPECT_EQ(vq_reg_find_typed(0, "mb/c", 8, 4), nullptr);
    EXPECT_EQ(vq_reg_find_typed(0, "mb/c", 9, 5), nullptr);
    EXPECT_EQ(vq_reg_find_typed(0, "mb/c", 0, 4), nullptr);
    EXPECT_EQ(vq_reg_find_typed(4, "mb/c", 9, 4), nullptr);
}

// The order does not depend on when entries were submitted. Batch a sorts before b although it was
// declared second, so ma/1 comes after ma/9: the batch name is compared before the key.
VQ_PROCESS_TEST(Registry, CanonicalOrderIsOwnerBatchKey)
{
    s_init_ma = [] {
        ASSERT_EQ(vq_reg_declare_batch("b", 0, nullptr, 0), VQ_OK);
        ASSERT_EQ(vq_reg_declare_batch("a", 0, nullptr, 0), VQ_OK);
        submit("b", 3, "ma/1");
        submit("a", 3, "ma/9");
        submit("a", 3, "ma/2");
    };
    s_init_mb = [] {
        ASSERT_EQ(vq_reg_declare_batch("a", 0, nullptr, 0), VQ_OK);
        submit("a", 3, "mb/0");
    };
    start_with_test_mods();
    ASSERT_EQ(vq_reg_count(3), 4);
    const char *want[] = {"ma/2", "ma/9", "ma/1", "mb/0"};
    for (int i = 0; i < 4; i++)
        EXPECT_STREQ(vq_reg_key(3, i), want[i]) << i;
}

// A mod may stage 256 entries in domain 0. The next one is refused on the spot and also fails the
// batch at the seal, so none of the 256 accepted entries survives. The effects batch uses domain 1
// and is not affected.
VQ_PROCESS_TEST(Registry, The257thContentEntryIsRefusedAndFailsTheMod)
{
    static int last = 0, count_ok = 0;
    s_init_ma = [] {
        ASSERT_EQ(vq_reg_declare_batch("many", 0, nullptr, 0), VQ_OK);
        ASSERT_EQ(vq_reg_declare_batch("effects", 0, nullptr, 0), VQ_OK);
        // Static, so the key strings outlive the init lambda. The longest, "ma/k256", fits easily
        // in 16 bytes.
        static char keys[257][16];
        for (int i = 0; i < 257; i++) {
            snprintf(keys[i], sizeof keys[i], "ma/k%d", i);
            last = submit("many", 0, keys[i]);
            count_ok += last == VQ_STAGED;
        }
        submit("effects", 1, "ma/e");
    };
    start_with_test_mods();
    EXPECT_EQ(count_ok, 256);
    EXPECT_EQ(last, VQ_NO_ROOM);
    expect_batch("ma", "many", VQ_NO_ROOM, "its mod is over the content limit");
    expect_batch("ma", "effects", 0, "");
    EXPECT_EQ(vq_reg_count(0), 0);
}

struct BadSubmission {
    const char *name;
    const char *batch;
    int domain;
    const char *key;
    int expected;
};

// A key needs its mod's prefix plus at least one more character, and may be 47 characters long in
// all. The last two cases are the accepted counterparts of the refusals above them.
VQ_PROCESS_TEST(Registry, SubmissionChecks)
{
    // Filled during init and compared after the start. Static, because the init lambda captures
    // nothing.
    static int results[16];
    static const BadSubmission cases[] = {
        {"no batch declared", "none", 0, "ma/x", VQ_INVALID},
        {"domain 4", "b", 4, "ma/x", VQ_INVALID},
        {"other mod's prefix", "b", 0, "mb/x", VQ_INVALID},
        {"prefix alone", "b", 0, "ma/", VQ_INVALID},
        {"upper case", "b", 0, "ma/X", VQ_INVALID},
        {"48 characters", "b", 0, "ma/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", VQ_INVALID},
        {"47 characters", "b", 0, "ma/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", VQ_STAGED},
        {"allowed marks", "b", 0, "ma/a_b-c.d/e", VQ_STAGED},
    };
    s_init_ma = [] {
        ASSERT_EQ(vq_reg_declare_batch("b", 0, nullptr, 0), VQ_OK);
        int i = 0;
        for (const BadSubmission &c : cases)
            results[i++] = submit(c.batch, c.domain, c.key);
        EXPECT_EQ(vq_reg_submit("b", nullptr), VQ_INVALID);
        // The generation stays 0 until the seal, so inits can never see a valid one.
        EXPECT_EQ(vq_reg_generation(), 0u);
    };
    start_with_test_mods();
    int i = 0;
    for (const BadSubmission &c : cases)
        EXPECT_EQ(results[i++], c.expected) << c.name;
    // Outside a mod's init, and after the seal: not now.
    EXPECT_EQ(submit("b", 0, "ma/late"), VQ_NOT_NOW);
    EXPECT_EQ(vq_reg_declare_batch("late", 0, nullptr, 0), VQ_NOT_NOW);
}

// The batch of a mod that is off is still recorded, with a state that says why it failed, but its
// entries are left out of the registry.
VQ_PROCESS_TEST(Registry, ABatchOfAModThatIsOffFails)
{
    s_init_mb = [] {
        ASSERT_EQ(vq_reg_declare_batch("b", 0, nullptr, 0), VQ_OK);
        submit("b", 0, "mb/x");
    };
    start_with_test_mods("Manage mods/Mod mb=0\n");
    expect_batch("mb", "b", VQ_MOD_NOT_RUNNING, "its mod is not running");
    EXPECT_EQ(vq_reg_count(0), 0);
}

VQ_PROCESS_TEST(Registry, SealsOnceAndGuardsTheWindow)
{
    start_with_test_mods();
    EXPECT_EQ(vq_reg_generation(), 1u);
    EXPECT_EQ(vq_reg_access(), VQ_OK);
    // start_host has already sealed the registry. A second seal changes nothing, as the unchanged
    // generation shows.
    vq_registry_seal();
    EXPECT_EQ(vq_reg_generation(), 1u);

    // Opens the read-only window, which does not nest: a second begin returns 0. Until it ends,
    // registry access, adding or dispatching hooks, new event ids and service publishing are all
    // refused.
    ASSERT_EQ(vq_reg_readonly_begin(), 1);
    EXPECT_EQ(vq_reg_readonly_begin(), 0);
    EXPECT_EQ(vq_reg_access(), VQ_NOT_NOW);
    EXPECT_EQ(vq_reg_callback_active(), 1);
    EXPECT_EQ(vq_hook_add(
                  VQ_HOOK_FRAME, [](void *, void *) { return 0; }, nullptr, 0, nullptr),
              -1);
    EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_FRAME, nullptr), -1);
    EXPECT_EQ(vq_event_id("in.window"), -1);
    // Static, because the service stays published under this address after the test body ends.
    static int api;
    EXPECT_EQ(vq_service_publish("in_window", 1, &api, nullptr), -1);
    EXPECT_EQ(vq_log("tag", "quiet"), 0); // the line is written, the event is not sent
    vq_reg_readonly_end();
    EXPECT_EQ(vq_reg_callback_active(), 0);
    // The same call failed inside the window, so this shows that the refusal came from the window
    // and left nothing behind.
    EXPECT_EQ(vq_service_publish("in_window", 1, &api, nullptr), 0);
}

// The registry belongs to the thread that started the host. Other threads get refusals or empty
// answers, and their reset has no effect.
VQ_PROCESS_TEST(Registry, AnotherThreadGetsRefusalsAndCannotTakeOver)
{
    start_with_test_mods();
    // Each variable starts with a value other than the one expected, so a call that never ran
    // would be noticed.
    int access = 0, active = 0, window = 1, count = 1;
    uint32_t generation = 1;
    const void *found = &access;
    std::thread t([&] {
        access = vq_reg_access();
        active = vq_reg_callback_active();
        window = vq_reg_readonly_begin();
        generation = vq_reg_generation();
        count = vq_reg_count(0);
        found = vq_reg_find_typed(0, "ma/x", 1, 4);
        vq_registry_reset();
    });
    // The join must come before the checks, since the thread writes these locals by reference.
    t.join();
    EXPECT_EQ(access, VQ_WRONG_THREAD);
    // A foreign thread is told that a callback is active, the answer that makes a caller hold
    // back.
    EXPECT_EQ(active, 1);
    EXPECT_EQ(window, 0);
    EXPECT_EQ(generation, 0u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(vq_reg_access(), VQ_OK);
    // Still 1, so the reset tried by the other thread did not clear the sealed registry.
    EXPECT_EQ(vq_reg_generation(), 1u);
}

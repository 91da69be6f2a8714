// Handler order, re-entry, nesting, the new-game forward and named events.
#include <stdint.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "support/modhost_fixture.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"

// Checks how handlers are registered and dispatched: their order, the claim they return, and the
// limits on nesting, re-entry, table size and threads. Most tests start the host in a fresh
// directory, add handlers with vq_hook_add and then dispatch a hook or emit an event. The
// recording handlers append their user text here, so the vector shows which ones ran and in what
// order. The tests expect it to be empty at their start. Counts and ids include what the host and
// its built-in mods register during the start.
static std::vector<std::string> s_ran;

static int record(void *, void *user)
{
    // The user pointer must be a C string, since a std::string is built from it. Registrations
    // with a NULL user are therefore never dispatched in these tests.
    s_ran.push_back((const char *)user);
    return 0;
}
static int record_claim(void *, void *user)
{
    s_ran.push_back((const char *)user);
    // A result of 1 claims the hook and becomes the result of the dispatch; later handlers still
    // run.
    return 1;
}

VQ_PROCESS_TEST(Hooks, NothingRunsBeforeTheStart)
{
    // Adding works before the host starts, but a dispatch then runs nothing and returns 0.
    ASSERT_EQ(vq_hook_add(VQ_HOOK_FRAME, record, (void *)"early", 0, nullptr), 0);
    EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_FRAME, nullptr), 0);
    EXPECT_TRUE(s_ran.empty());
}

VQ_PROCESS_TEST(Hooks, PriorityThenRegistrationOrderAndEveryHandlerRuns)
{
    ModhostDir d;
    start_host(d);
    ASSERT_EQ(vq_hook_add(VQ_HOOK_SCENE_START, record, (void *)"x", 0, nullptr), 0);
    // Lower priorities run first, so -1000 comes before the two at 0, which keep their order of
    // adding. Its claim does not stop the three after it.
    ASSERT_EQ(vq_hook_add(VQ_HOOK_SCENE_START, record_claim, (void *)"first", -1000, nullptr), 0);
    ASSERT_EQ(vq_hook_add(VQ_HOOK_SCENE_START, record, (void *)"y", 0, nullptr), 0);
    ASSERT_EQ(vq_hook_add(VQ_HOOK_SCENE_START, record, (void *)"late", 110, nullptr), 0);
    ASSERT_EQ(vq_hook_add(VQ_HOOK_FRAME, record, (void *)"other hook", 0, nullptr), 0);
    EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_SCENE_START, nullptr), 1);
    std::vector<std::string> want = {"first", "x", "y", "late"};
    EXPECT_EQ(s_ran, want);
}

struct BadAdd {
    const char *name;
    int id;
    VqHookFn fn;
};

VQ_PROCESS_TEST(Hooks, RefusedRegistrations)
{
    ModhostDir d;
    start_host(d);
    // Event ids start at 54 and the first five are taken, so 59 is in range but has no name yet.
    // The same id becomes valid further down, when "new.event" receives it.
    const BadAdd cases[] = {
        {"negative id", -1, record},
        // "save.committed", "bestiary.unlock", "wardrobe.worn" and the phone's
        // "phone.call_start" and "phone.call_end" exist
        {"unregistered event id", 54 + 5, record},
        {"past every id", 54 + 64, record},
        {"no function", VQ_HOOK_FRAME, nullptr},
    };
    for (const BadAdd &c : cases)
        EXPECT_EQ(vq_hook_add(c.id, c.fn, nullptr, 0, "vq_qol"), -1) << c.name;
    int id = vq_event_id("new.event");
    EXPECT_EQ(id, 59);
    EXPECT_EQ(vq_hook_add(id, record, (void *)"event", 0, nullptr), 0);
    EXPECT_EQ(vq_event_emit(id, nullptr), 0);
    // Only event ids may be emitted; a built-in hook such as the frame is refused.
    EXPECT_EQ(vq_event_emit(VQ_HOOK_FRAME, nullptr), -1);
    std::vector<std::string> want = {"event"};
    EXPECT_EQ(s_ran, want);

    // The table holds 256 handlers: the event's, the host's frame handler
    // (releases of save records), its inventory guard, its frame-drawn handler
    // (mod pictures), the built-in mods' (stacked items 11, economy 15,
    // quality of life 24, language 13, battle rewards 2, Mod Catalog 6,
    // rebalance 15, shops 14, collection 5, wardrobe 9, warp 2, quick save 3,
    // cheats 3, phone calls 9), the host's tick runner that their first tick
    // brings, and the ones added here.
    int added = 4 + 11 + 15 + 24 + 13 + 2 + 6 + 15 + 14 + 5 + 9 + 2 + 3 + 3 + 9 + 1;
    // The sum above is 136, so 120 more handlers should fit into the 256. A built-in mod that
    // gains or loses a handler changes its number in that sum.
    while (vq_hook_add(VQ_HOOK_STEAL, record, nullptr, 0, nullptr) == 0)
        added++;
    EXPECT_EQ(added, VQ_HOOK_HANDLER_MAX);
}

// 99 is a result that no dispatch or add gives here.
static int s_inner_result = 99;
static int redispatch_self(void *, void *)
{
    s_inner_result = vq_hook_dispatch(VQ_HOOK_STEAL, nullptr);
    return 1;
}
static int add_during_dispatch(void *, void *)
{
    s_inner_result = vq_hook_add(VQ_HOOK_FRAME, record, nullptr, 0, nullptr);
    return 0;
}

VQ_PROCESS_TEST(Hooks, ReentryAndAddingDuringADispatchAreRefused)
{
    ModhostDir d;
    start_host(d);
    ASSERT_EQ(vq_hook_add(VQ_HOOK_STEAL, redispatch_self, nullptr, 0, nullptr), 0);
    ASSERT_EQ(vq_hook_add(VQ_HOOK_STEAL, record, (void *)"after", 1, nullptr), 0);
    // The inner dispatch of the same hook is refused without disturbing the outer one: the second
    // handler still runs, exactly once, and the claim comes through.
    EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_STEAL, nullptr), 1);
    EXPECT_EQ(s_inner_result, -1);
    std::vector<std::string> want = {"after"};
    EXPECT_EQ(s_ran, want);

    ASSERT_EQ(vq_hook_add(VQ_HOOK_PAD_READ, add_during_dispatch, nullptr, 0, nullptr), 0);
    vq_hook_dispatch(VQ_HOOK_PAD_READ, nullptr);
    EXPECT_EQ(s_inner_result, -1);
}

// Hook n's handler dispatches hook n + 1 and keeps what it got.
static int s_nested[64];
static int dispatch_next(void *, void *user)
{
    // The hook id travels in the user pointer itself, so one function serves all ten hooks.
    intptr_t id = (intptr_t)user;
    s_nested[id] = vq_hook_dispatch((int)id + 1, nullptr);
    return 0;
}

VQ_PROCESS_TEST(Hooks, EightNestedDispatchesAtMost)
{
    ModhostDir d;
    start_host(d);
    for (intptr_t id = 20; id < 30; id++)
        ASSERT_EQ(vq_hook_add((int)id, dispatch_next, (void *)id, 0, nullptr), 0);
    // Hook 20 is the first level and hook 27 the eighth. The handler of 27 tries 28 as the ninth
    // and gets -1, but returns 0 itself, so the levels above see 0. The depth must be back at 0
    // afterwards, or later dispatches would run out of levels.
    EXPECT_EQ(vq_hook_dispatch(20, nullptr), 0);
    for (int id = 20; id < 27; id++)
        EXPECT_EQ(s_nested[id], 0) << id;
    EXPECT_EQ(s_nested[27], -1); // the ninth level
    EXPECT_EQ(vq_hook_dispatch_depth(), 0);
}

struct NewGameCase {
    const char *name;
    uint32_t command;
    bool claim;
    bool new_game_runs;
};

VQ_PROCESS_TEST(Hooks, UnclaimedCommand1117StartsANewGame)
{
    ModhostDir d;
    start_host(d);
    // The two variables are static because a lambda converts to a plain function pointer only when
    // it captures nothing.
    static bool claim;
    static int new_game_payload;
    ASSERT_EQ(vq_hook_add(
                  VQ_HOOK_INVENTORY_COMMAND, [](void *, void *) { return claim ? 1 : 0; }, nullptr,
                  0, nullptr),
              0);
    ASSERT_EQ(vq_hook_add(
                  VQ_HOOK_NEW_GAME,
                  [](void *p, void *) {
                      new_game_payload = *(int *)p;
                      return 0;
                  },
                  nullptr, 0, nullptr),
              0);
    const NewGameCase cases[] = {
        {"unclaimed 1117", 1117, false, true},
        {"claimed 1117", 1117, true, false},
        {"other command", 1116, false, false},
    };
    for (const NewGameCase &c : cases) {
        claim = c.claim;
        // Reset for each case, so that 0 means the new-game handler did not run.
        new_game_payload = 0;
        uint32_t payload[2] = {c.command, 0};
        vq_hook_dispatch(VQ_HOOK_INVENTORY_COMMAND, payload);
        EXPECT_EQ(new_game_payload, c.new_game_runs ? 2 : 0) << c.name;
    }
}

VQ_PROCESS_TEST(Hooks, NamedEventsUpToSixtyFour)
{
    ModhostDir d;
    start_host(d);
    static std::vector<std::string> names;
    EXPECT_EQ(vq_event_id("save.committed"), 54);  // the host's own, first
    EXPECT_EQ(vq_event_id("bestiary.unlock"), 55); // the collection's
    EXPECT_EQ(vq_event_id("wardrobe.worn"), 56);   // the wardrobe's
    EXPECT_EQ(vq_event_id("phone.call_end"), 58);  // then the phone's two
    // With the space reserved, push_back never moves the strings, and the c_str() pointers handed
    // to vq_event_id stay valid.
    names.reserve(VQ_EVENT_MAX + 1);
    int last = -1;
    // Five names exist already, so the loop starts at 5 and fills ids 59 to 117.
    for (int i = 5; i < VQ_EVENT_MAX; i++) {
        names.push_back("event." + std::to_string(i));
        last = vq_event_id(names.back().c_str());
        EXPECT_EQ(last, 54 + i);
    }
    // Asking for a known name returns its old id, here "event.10" with 64, even when the table is
    // full. Only a new name is refused.
    EXPECT_EQ(vq_event_id(names[5].c_str()), 54 + 10);
    EXPECT_EQ(vq_event_id("one.too.many"), -1);
    EXPECT_EQ(vq_hook_name(last), names.back());
    EXPECT_STREQ(vq_hook_name(VQ_HOOK_FRAME), "frame");
    EXPECT_STREQ(vq_hook_name(VQ_HOOK_STEAL), "?");
}

VQ_PROCESS_TEST(Hooks, SaveCommittedCarriesTheCardPath)
{
    ModhostDir d;
    start_host(d);
    static std::string path;
    ASSERT_EQ(vq_hook_add(
                  vq_event_id("save.committed"),
                  [](void *p, void *) {
                      path = (const char *)p;
                      return 0;
                  },
                  nullptr, 0, nullptr),
              0);
    ASSERT_NE(vq_save_committed_listener, nullptr);
    // Calling the listener directly takes the place of a save; the host passes the path on as the
    // payload of the event.
    vq_save_committed_listener("memory-cards/bu00/VEDEZO-04913000000A");
    EXPECT_EQ(path, "memory-cards/bu00/VEDEZO-04913000000A");
}

VQ_PROCESS_TEST(Hooks, AnotherThreadIsRefused)
{
    ModhostDir d;
    start_host(d);
    ASSERT_EQ(vq_hook_add(VQ_HOOK_FRAME, record, (void *)"game", 0, nullptr), 0);
    // The results start at 0, so each -1 must come from the call on the other thread. They are
    // read only after the join, which keeps the two threads from touching them at once.
    int add = 0, dispatch = 0, event = 0;
    std::thread t([&] {
        add = vq_hook_add(VQ_HOOK_FRAME, record, (void *)"thread", 0, nullptr);
        dispatch = vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
        event = vq_event_id("thread.event");
    });
    t.join();
    EXPECT_EQ(add, -1);
    EXPECT_EQ(dispatch, -1);
    EXPECT_EQ(event, -1);
    EXPECT_TRUE(s_ran.empty());
}

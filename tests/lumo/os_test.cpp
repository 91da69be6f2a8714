// The host OS layer: log lines, bells, locks and threads.
#include "lumo/lumo_log.h"
#include "lumo/lumo_os.h"
#include "support/lumo_test_support.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <gtest/gtest.h>
#include <string>

// Checks the host layer by what its callers can see: captured log lines with their priority, the
// return values of bell waits, and the id of the thread a function ran on. Thread bodies are plain
// functions without arguments, so they reach their bell or result through statics. A wait on
// another thread's result has a time limit, except where the bell itself is under test.
TEST(LumoLog, LineFormatAndPriorityPerLevel)
{
    LogCapture log;
    struct Case {
        int level;
        SDL_LogPriority priority;
        const char *line;
    } cases[] = {
        {0, SDL_LOG_PRIORITY_DEBUG, "[D][lumo/src/lumo/kernel.c:42][OpenEvent] value 7"},
        {1, SDL_LOG_PRIORITY_INFO, "[I][lumo/src/lumo/kernel.c:42][OpenEvent] value 7"},
        {2, SDL_LOG_PRIORITY_WARN, "[W][lumo/src/lumo/kernel.c:42][OpenEvent] value 7"},
        {3, SDL_LOG_PRIORITY_ERROR, "[E][lumo/src/lumo/kernel.c:42][OpenEvent] value 7"},
    };
    for (const Case &c : cases)
        lumo_log(c.level, "lumo/src/lumo/kernel.c", 42, "OpenEvent", "value %d", 7);
    lumo_log(4, "lumo/src/lumo/kernel.c", 42, "OpenEvent", "never shown");

    const std::vector<CapturedLog> lines = log.Lines();
    ASSERT_EQ(lines.size(), 4u) << "level 4 is ignored, debug is shown";
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(lines[i].text, cases[i].line);
        EXPECT_EQ(lines[i].priority, int(cases[i].priority));
    }
}

TEST(LumoLog, LongMessageIsCutTo1023Characters)
{
    LogCapture log;
    const std::string message(2000, 'x');
    lumo_log(1, "f.c", 1, "fn", "%s", message.c_str());
    const std::vector<CapturedLog> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The limit covers the message alone; the prefix comes on top, so the whole line is longer
    // than 1023 characters.
    EXPECT_EQ(lines[0].text, "[I][f.c:1][fn] " + std::string(1023, 'x'));
}

TEST(LumoOs, BellKeepsAtMostOneWakeUp)
{
    static LumoOsBell *bell = Lumo_OsBellCreate(); // lives for the run, like the kernel's
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(Lumo_OsBellWait(bell, 1500), 0) << "no ring: times out";
    // Two rings before any wait leave a single wake-up: the first wait with time 0 takes it and
    // the second finds nothing.
    Lumo_OsBellRing(bell);
    Lumo_OsBellRing(bell);
    EXPECT_EQ(Lumo_OsBellWait(bell, 0), 1);
    EXPECT_EQ(Lumo_OsBellWait(bell, 0), 0) << "the second ring was not kept";
}

TEST(LumoOs, BellWakesAWaitingThread)
{
    static LumoOsBell *s_bell = Lumo_OsBellCreate();
    ASSERT_NE(s_bell, nullptr);
    ASSERT_EQ(Lumo_OsThreadStart([] { Lumo_OsBellRing(s_bell); }, "bell ringer"), 0);
    // The ring may come before or after this wait begins. The bell keeps one ring, so either order
    // wakes it.
    EXPECT_EQ(Lumo_OsBellWait(s_bell, LUMO_OS_WAIT_FOREVER), 1);
}

TEST(LumoOs, ThreadRunsOnItsOwnThreadAndLockIsRecursive)
{
    static std::atomic<uint64_t> s_seen{0};
    static LumoOsLock *lock = Lumo_OsLockCreate();
    ASSERT_NE(lock, nullptr);
    Lumo_OsLock(lock);
    // The same thread locks twice; a lock that is not recursive would block here for good. Each
    // lock needs its own unlock.
    Lumo_OsLock(lock);
    Lumo_OsUnlock(lock);
    Lumo_OsUnlock(lock);

    ASSERT_EQ(Lumo_OsThreadStart([] { s_seen = Lumo_OsThreadSelf(); }, "worker"), 0);
    const uint64_t start = Lumo_OsNowUs();
    // Zero means the worker has not run yet, and the limit of five seconds turns a thread that
    // never starts into a failed check.
    while (s_seen.load() == 0 && Lumo_OsNowUs() - start < 5000000)
        SDL_Delay(1);
    EXPECT_NE(s_seen.load(), 0u);
    EXPECT_NE(s_seen.load(), Lumo_OsThreadSelf());
    EXPECT_GE(Lumo_OsNowUs(), start);
}

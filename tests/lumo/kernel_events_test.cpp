// Kernel event slots, raised and posted queues, critical sections, interrupt
// lines, DMA callbacks, the random generator, controller ports and card BIOS calls.
#include "lumo/kernel.h"
#include "lumo/lumo_os.h"
#include "support/lumo_test_support.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// Drives the kernel from the caller's side: a raise is queued by class and event_spec, then served
// to the enabled slots that match, which either keep a mark for TestEvent or call a handler.
// Outside a critical section the service happens within the raise; inside one it waits for the
// exit. Interrupt lines and DMA channels are tested for the same deferral, through pending lines
// and completions. Handlers and thread bodies are plain function pointers that cannot capture, so
// they report through statics.
static constexpr unsigned long kCd = KEVENT_CLASS_CD;

// A slot starts out disabled and ignores raises, so it is enabled here before the id is handed
// out.
static long OpenMark(unsigned long cls, long event_spec)
{
    const long id = OpenEvent(cls, event_spec, KEVENT_MODE_MARK, nullptr);
    EnableEvent(id);
    return id;
}

// Handlers take no arguments: one instantiation per event_spec records which one ran.
static std::vector<int> s_calls;
template <int N> static long Record(void)
{
    s_calls.push_back(N);
    return 0;
}
// The comma fold opens the slots from left to right, one for each number. With 0 to 15 it takes
// all 16 kernel slots and leaves none for another OpenEvent.
template <int... N> static void OpenRecorders(std::integer_sequence<int, N...>)
{
    (EnableEvent(OpenEvent(kCd, N, KEVENT_MODE_CALL, Record<N>)), ...);
}

// Adds nothing to KernelTest but a suite name of its own, as do the other empty fixtures below.
class KernelEvents : public KernelTest
{
};

// An id is 0xF1000000 plus the slot number. With all 16 slots taken, closing slot 3 frees the only
// place, so the next open must return that same id.
TEST_F(KernelEvents, SeventeenthOpenIsRefusedAndClosedSlotIsReused)
{
    for (long slot = 0; slot < 16; ++slot)
        EXPECT_EQ(OpenEvent(kCd, 1, KEVENT_MODE_MARK, nullptr), 0xF1000000L + slot);
    EXPECT_EQ(OpenEvent(kCd, 1, KEVENT_MODE_MARK, nullptr), -1);
    EXPECT_EQ(CloseEvent(0xF1000003), 1);
    EXPECT_EQ(OpenEvent(kCd, 1, KEVENT_MODE_MARK, nullptr), 0xF1000003L);

    // Slot numbers above 15 are refused by every call.
    EXPECT_EQ(CloseEvent(0xF1000010), 0);
    EXPECT_EQ(EnableEvent(0xF1000010), 0);
    EXPECT_EQ(DisableEvent(0xF1000010), 0);
    EXPECT_EQ(TestEvent(0xF1000010), 0);
    EXPECT_EQ(WaitEvent(0xF1000010), 0);
}

TEST_F(KernelEvents, MarkedEventIsTakenOnceAndOnlyWhileEnabled)
{
    const long id = OpenEvent(kCd, 5, KEVENT_MODE_MARK, nullptr);
    Lumo_KernelRaise(kCd, 5);
    EXPECT_EQ(TestEvent(id), 0) << "disabled slots do not fire";

    EnableEvent(id);
    Lumo_KernelRaise(kCd, 5);
    Lumo_KernelRaise(kCd, 5);
    // A raise with another event_spec must not touch the slot opened for 5.
    Lumo_KernelRaise(kCd, 6);
    EXPECT_EQ(TestEvent(id), 1);
    EXPECT_EQ(TestEvent(id), 0) << "two raises before a test count once";

    DeliverEvent(kCd, 5);
    // Takes back the mark of the delivery above before anyone has tested it.
    UnDeliverEvent(kCd, 5);
    EXPECT_EQ(TestEvent(id), 0) << "undelivered";
    // The mark must be set before WaitEvent: no other thread here would raise the event to end a
    // wait.
    DeliverEvent(kCd, 5);
    EXPECT_EQ(WaitEvent(id), 1) << "already fired: no wait";

    DisableEvent(id);
    EXPECT_EQ(WaitEvent(id), 0) << "not enabled: no wait";
}

static long s_second_id;
static bool s_second_ran_inside_first;
static bool s_second_ran;

// The first handler copies s_second_ran right after its own raise. The copy must still be false,
// because a raise made during the service is only queued, and the loop delivers it once the
// handler has returned.
TEST_F(KernelEvents, HandlerRaisingAnEventIsServedAfterItReturns)
{
    static auto first = []() -> long {
        Lumo_KernelRaise(kCd, 2);
        s_second_ran_inside_first = s_second_ran;
        return 0;
    };
    static auto second = []() -> long {
        s_second_ran = true;
        return 0;
    };
    EnableEvent(OpenEvent(kCd, 1, KEVENT_MODE_CALL, first));
    s_second_id = OpenEvent(kCd, 2, KEVENT_MODE_CALL, second);
    EnableEvent(s_second_id);
    Lumo_KernelRaise(kCd, 1);
    EXPECT_FALSE(s_second_ran_inside_first);
    EXPECT_TRUE(s_second_ran) << "the same service loop delivers it";
}

// Entering does not nest: after two enters a single exit already leaves the section and serves the
// queued raise.
TEST_F(KernelEvents, CriticalSectionDefersDeliveryUntilExit)
{
    const long id = OpenMark(kCd, 9);
    Con_EnterCriticalSection();
    Con_EnterCriticalSection(); // already inside: no second level
    Lumo_KernelRaise(kCd, 9);
    EXPECT_EQ(TestEvent(id), 0);
    Con_ExitCriticalSection();
    EXPECT_EQ(TestEvent(id), 1);
    Con_ExitCriticalSection(); // not inside any more: nothing
    Lumo_KernelRaise(kCd, 9);
    EXPECT_EQ(TestEvent(id), 1) << "outside, raises are served at once";
}

// The queue holds 32 raises. Specs run 0 to 15 twice, and the 33rd (i = 32) has spec 0 again,
// which is the 0000 in the log line. Unlike marks, which merge, each queued raise calls its
// handler, so the order can be compared one by one.
TEST_F(KernelEvents, ThirtyThirdRaiseIsDroppedAndTheRestKeepOrder)
{
    OpenRecorders(std::make_integer_sequence<int, 16>{});
    LogCapture log;
    Con_EnterCriticalSection();
    for (int i = 0; i < 33; ++i)
        Lumo_KernelRaise(kCd, uint32_t(i % 16));
    EXPECT_TRUE(s_calls.empty());
    Con_ExitCriticalSection();

    std::vector<int> expected;
    for (int i = 0; i < 32; ++i)
        expected.push_back(i % 16);
    EXPECT_EQ(s_calls, expected);
    EXPECT_EQ(log.Count("dropped event F0000003/0000"), 1);
}

TEST_F(KernelEvents, WaitEventLeavesAndRetakesTheCriticalSection)
{
    static long s_id = OpenMark(kCd, 3);
    Con_EnterCriticalSection();
    // The raiser needs the kernel lock, which the critical section holds.
    ASSERT_EQ(Lumo_OsThreadStart(
                  [] {
                      // Gives the main thread time to reach WaitEvent. A raise that comes sooner
                      // blocks on the kernel lock until WaitEvent lets go of it, so the result is
                      // the same.
                      SDL_Delay(20);
                      Lumo_KernelRaise(kCd, 3);
                  },
                  "raiser"),
              0);
    // If WaitEvent kept the critical section while waiting, the raiser could never get the lock
    // and this call would not return.
    EXPECT_EQ(WaitEvent(s_id), 1);

    // Back inside: a raise now waits for the exit again.
    Lumo_KernelRaise(kCd, 3);
    EXPECT_EQ(TestEvent(s_id), 0);
    Con_ExitCriticalSection();
    EXPECT_EQ(TestEvent(s_id), 1);
}

TEST_F(KernelEvents, PostedCallbackRunsOnTheIrqThread)
{
    if (!InNewProcess()) return;
    unsetenv("LUMO_AUDIO_CLOCK");
    // Zero stands for "not run yet". It is atomic because the irq thread writes it while this
    // thread polls.
    static std::atomic<uint64_t> s_ran_on{0};
    const uint64_t self = Lumo_OsThreadSelf();
    Lumo_KernelPost([] { s_ran_on = Lumo_OsThreadSelf(); });
    const uint64_t start = Lumo_OsNowUs();
    // The five-second limit turns a callback that never runs into a failed check instead of a
    // hang.
    while (s_ran_on.load() == 0 && Lumo_OsNowUs() - start < 5000000)
        SDL_Delay(1);
    EXPECT_NE(s_ran_on.load(), 0u);
    EXPECT_NE(s_ran_on.load(), self);
}

TEST_F(KernelEvents, AudioClockPostsWaitForAPollAndOverflowIsDropped)
{
    if (!InNewProcess()) return;
    setenv("LUMO_AUDIO_CLOCK", "video", 1);
    static int s_ran;
    LogCapture log;
    // The queue holds 16 posts, so the 17th is dropped and logged, and 16 callbacks run later.
    for (int i = 0; i < 17; ++i)
        Lumo_KernelPost([] { ++s_ran; });
    EXPECT_EQ(log.Count("dropped a posted interrupt"), 1);
    EXPECT_EQ(s_ran, 0) << "no irq thread in audio-clock mode";
    // No event is open here; the call is made for its side effect and the result is not used.
    TestEvent(0xF1000000); // polls the timers, which serves the queue
    EXPECT_EQ(s_ran, 16);
}

class KernelLines : public KernelTest
{
};

TEST_F(KernelLines, HandlersMaskAndPendingLines)
{
    static int s_vblank_calls;
    EXPECT_EQ(InterruptCallback(11, [] {}), nullptr);
    EXPECT_EQ(VSyncCallback([] { ++s_vblank_calls; }), nullptr);
    Lumo_KernelVBlank();
    EXPECT_EQ(s_vblank_calls, 1);

    // Counter 3 names the VBlank line: masked, a vblank stays pending until unmasked.
    EXPECT_EQ(StopRCnt(0xF2000003), 1);
    // The masked line keeps this vblank pending, so the count stays at 1 until the unmask below.
    Lumo_KernelVBlank();
    EXPECT_EQ(s_vblank_calls, 1);
    // The return value is 0 for counter 3 although the call does unmask the line; the pending
    // vblank is served before it returns.
    EXPECT_EQ(StartRCnt(0xF2000003), 0);
    EXPECT_EQ(s_vblank_calls, 2);
    EXPECT_EQ(StartRCnt(0xF2000004), 0);
    EXPECT_EQ(StopRCnt(0xF2000004), 0);

    static int s_line_calls;
    const KernelCallback handler = [] { ++s_line_calls; };
    EXPECT_EQ(InterruptCallback(2, handler), nullptr);
    EXPECT_EQ(InterruptCallback(2, nullptr), handler);
    EXPECT_EQ(s_line_calls, 0);
}

class KernelDma : public KernelTest
{
};

TEST_F(KernelDma, CompletionsDuringADispatchAreServedLowestChannelFirst)
{
    static std::vector<int> s_order;
    EXPECT_EQ(DMACallback(7, [] {}), nullptr);
    Lumo_DmaComplete(7); // ignored
    // Channel 4 completes 3 and then 1 from inside its own handler. Both only become pending, and
    // after the return the lowest goes first, giving 4, 1, 3; nested calls would give 4, 3, 1.
    DMACallback(4, [] {
        s_order.push_back(4);
        Lumo_DmaComplete(3);
        Lumo_DmaComplete(1);
    });
    DMACallback(1, [] { s_order.push_back(1); });
    const KernelCallback three = [] { s_order.push_back(3); };
    EXPECT_EQ(DMACallback(3, three), nullptr);
    Lumo_DmaComplete(4);
    EXPECT_EQ(s_order, (std::vector<int>{4, 1, 3}));
    EXPECT_EQ(DMACallback(3, nullptr), three);
}

class KernelMisc : public KernelTest
{
};

TEST_F(KernelMisc, RandomGeneratorStartsFromSeedOne)
{
    EXPECT_EQ(Lumo_Rand(), 16838);
    // Moves the generator on, so that the seeding below has something to undo.
    Lumo_Rand();
    Lumo_Srand(1);
    EXPECT_EQ(Lumo_Rand(), 16838);
    EXPECT_EQ(GetVideoMode(), 0);
}

class KernelPads : public KernelTest
{
};

// The rows build on each other: the third sets kind 0x73 and the fourth reads it back with kind 0.
// A call returns the previous kind, or 0 for a bad port or slot.
TEST_F(KernelPads, KindsAndFrames)
{
    struct Case {
        const char *name;
        int port, slot, kind, previous;
    } cases[] = {
        {"port 0 slot 0 starts digital", 0, 0, 0, 0x41},
        {"multitap slots start empty", 1, 3, 0, 0xFF},
        {"set a kind", 0, 1, 0x73, 0xFF},
        {"kind 0 only reads", 0, 1, 0, 0x73},
        {"bad port", 2, 0, 0x41, 0},
        {"bad slot", 0, 4, 0x41, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Lumo_PadsSetKind(c.port, c.slot, c.kind), c.previous) << c.name;

    uint8_t frame[40];
    // The values 1 to 40 differ from the 0xEE guard, so a 35th copied byte would show up in
    // out[34].
    for (int i = 0; i < 40; ++i)
        frame[i] = uint8_t(i + 1);
    Lumo_PadsSet(1, frame, 40);
    uint8_t out[100];
    std::memset(out, 0xEE, sizeof out);
    Lumo_PadsGet(1, out, 100);
    EXPECT_EQ(std::memcmp(out, frame, 34), 0);
    EXPECT_EQ(out[34], 0xEE) << "34 bytes at most";
    std::memset(out, 0xEE, sizeof out);
    Lumo_PadsGet(2, out, 100);
    Lumo_PadsGet(0, out, 0);
    EXPECT_EQ(out[0], 0xEE) << "bad port or length copies nothing";
}

class KernelCard : public KernelTest
{
};

// The high digit of a channel is the port and the low digit the slot, so 0x13 is port 1 slot 3.
// Slot 0 reports done (spec 4), slots 1 to 3 a time-out (0x100). Info and load raise both classes,
// clear only the hardware one, and a bad channel returns 0 and raises nothing.
TEST_F(KernelCard, BiosCallsCompleteAtOnceThroughEvents)
{
    const long sw_done = OpenMark(KEVENT_CLASS_CARD_SW, 4);
    const long hw_done = OpenMark(KEVENT_CLASS_CARD_HW, 4);
    const long sw_timeout = OpenMark(KEVENT_CLASS_CARD_SW, 0x100);
    const long hw_timeout = OpenMark(KEVENT_CLASS_CARD_HW, 0x100);
    struct Case {
        const char *name;
        long (*call)(long);
        long channel;
        long result;
        int fired[4]; // sw done, hw done, sw time-out, hw time-out
    } cases[] = {
        {"info, port 0 slot 0", _card_info, 0x00, 1, {1, 1, 0, 0}},
        {"info, multitap slot", _card_info, 0x01, 1, {0, 0, 1, 1}},
        {"info, bad channel", _card_info, 0x04, 0, {0, 0, 0, 0}},
        {"info, negative channel", _card_info, -1, 0, {0, 0, 0, 0}},
        {"load, port 1", _card_load, 0x10, 1, {1, 1, 0, 0}},
        {"load, port 1 slot 3", _card_load, 0x13, 1, {0, 0, 1, 1}},
        {"clear writes block 63", _card_clear, 0x00, 1, {0, 1, 0, 0}},
        {"clear, multitap slot", _card_clear, 0x12, 1, {0, 0, 0, 1}},
    };
    const long ids[4] = {sw_done, hw_done, sw_timeout, hw_timeout};
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(c.channel), c.result) << c.name;
        // TestEvent takes the mark it finds, so testing all four ids also clears them for the next
        // row.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(TestEvent(ids[i]), c.fired[i]) << c.name << " " << i;
    }
    // Null data is accepted for a multitap slot: the call still returns 1, and the failure arrives
    // as a hardware time-out event.
    EXPECT_EQ(_card_write(0x11, 5, nullptr), 1);
    EXPECT_EQ(TestEvent(hw_timeout), 1);
    EXPECT_EQ(TestEvent(sw_timeout), 0);
    EXPECT_EQ(_card_write(0x20, 5, nullptr), 0);
}

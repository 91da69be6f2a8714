// Root counters, kernel time (audio clock, pause, speed) and VSync. Each test
// runs in a new process, so it picks the clock mode before the kernel's first use.
#include "lumo/kernel.h"
#include "lumo/lumo_os.h"
#include "platform/lumo_video.h"
#include "support/lumo_test_support.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Tests the counters under two clocks. In audio-clock mode kernel time moves only by the audio
// frames a test hands over, or by the vblanks it waits for, so ticks can be counted exactly. On
// the host clock the irq thread delivers the ticks in real time, and kernel time is checked only
// against bounds read before and after it. UseAudioClock has to come before any other kernel call
// in a test. The VSync tests count vblanks and record the order in which events and callbacks run.
static constexpr unsigned long kRcnt0 = KEVENT_CLASS_RCNT0;
static constexpr unsigned long kRcnt2 = KEVENT_CLASS_RCNT2;
// The interrupt line of a root counter is 4 plus its number.
static constexpr int kLineRcnt0 = 4;
static constexpr int kLineRcnt2 = 6;
static constexpr int kFramesPerVideoFrame = 735; // 44100 / 60

// Atomic because on the host clock the irq thread counts while the test thread reads.
static std::atomic<int> s_ticks;
static void CountTick(void)
{
    ++s_ticks;
}

// Asking the kernel for its mode also settles it for this process, so the variable must be set
// first. The assert fails if earlier kernel use had already fixed the other mode.
static void UseAudioClock(bool on)
{
    if (on)
        setenv("LUMO_AUDIO_CLOCK", "video", 1);
    else
        unsetenv("LUMO_AUDIO_CLOCK");
    ASSERT_EQ(Lumo_KernelAudioClockMode(), on ? 1 : 0);
}

// Linux lists one folder per thread under /proc/self/task, with the thread's name in comm. A
// thread that ends during the scan gives an empty name and is not counted; -1 means the list could
// not be read.
static int CountThreadsNamed(const char *name)
{
    int n = 0;
    DIR *dir = opendir("/proc/self/task");
    if (!dir) return -1;
    while (const dirent *ent = readdir(dir)) {
        if (ent->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + ent->d_name + "/comm");
        std::string text;
        std::getline(comm, text);
        if (text == name) ++n;
    }
    closedir(dir);
    return n;
}

TEST(KernelTimers, AudioClock240HzCounterFires240TimesInOneSecond)
{
    if (!InNewProcess()) return;
    UseAudioClock(true);
    EXPECT_EQ(Lumo_KernelAudioBatch(1000), 1000) << "no timer user yet";
    InterruptCallback(kLineRcnt2, CountTick);
    EXPECT_EQ(SetRCnt(kRcnt2, 17640, 0x1000), 1);
    EXPECT_EQ(CountThreadsNamed("lumo_irq"), 0) << "audio-clock mode starts no thread";

    // 17640 counts at 4233600/s: 4166 us and 2/3 per tick.
    EXPECT_EQ(Lumo_KernelAudioBatch(1000), 184) << "ceil(4166 x 44100 / 1e6) frames";
    // 60 steps of 735 frames are 44100 frames, exactly one second, and each step covers four
    // periods of the counter.
    for (int frame = 0; frame < 60; ++frame)
        Lumo_KernelAdvanceAudio(kFramesPerVideoFrame);
    EXPECT_EQ(Lumo_KernelNowUs(), 1000000u);
    EXPECT_EQ(s_ticks.load(), 240);
    Lumo_KernelAdvanceAudio(183); // 4149 us short of the 241st tick (1004166 us)
    EXPECT_EQ(s_ticks.load(), 240);
    // The 184th frame brings the time to 1004172 us, past the tick at 1004166.
    Lumo_KernelAdvanceAudio(1);
    EXPECT_EQ(s_ticks.load(), 241);
}

TEST(KernelTimers, AudioBatchLoopStopsAtEachTick)
{
    if (!InNewProcess()) return;
    UseAudioClock(true);
    const long id = OpenEvent(kRcnt2, 2, KEVENT_MODE_MARK, nullptr);
    EnableEvent(id);
    // The counter's line is masked at start and no handler is installed here, so without this call
    // the marks would stay pending and TestEvent would return 0.
    StartRCnt(kRcnt2);
    SetRCnt(kRcnt2, 17640, 0x1000);
    int produced = 0, batches = 0, events = 0;
    while (produced < 44100) {
        // A batch ends at the next tick. This matters because a marked event holds one mark: if a
        // batch covered two ticks, the loop would count only one of them.
        int n = Lumo_KernelAudioBatch(kFramesPerVideoFrame);
        // Cuts the last batch so that the loop ends at exactly 44100 frames.
        if (n > 44100 - produced) n = 44100 - produced;
        Lumo_KernelAdvanceAudio(n);
        produced += n;
        ++batches;
        events += int(TestEvent(id));
    }
    EXPECT_EQ(events, 240) << "one batch per tick, so every tick is seen";
    // The 240th tick falls at 999999 us, which frame 44100 (ceil(999999 x 0.0441)) reaches.
    EXPECT_EQ(batches, 240);
}

TEST(KernelTimers, SystemClockTargetOneGivesThe32usFloor)
{
    if (!InNewProcess()) return;
    UseAudioClock(true);
    InterruptCallback(kLineRcnt0, CountTick);
    SetRCnt(kRcnt0, 1, 0x1001);
    Lumo_KernelAdvanceAudio(441); // 10000 us
    // A target of 1 is raised to a period of 32 us, so 10000 us hold 312 whole periods. The single
    // advance has to catch up on all of them, one call each.
    EXPECT_EQ(s_ticks.load(), 10000 / 32);
}

TEST(KernelTimers, MaskedCounterLineStaysPendingUntilStarted)
{
    if (!InNewProcess()) return;
    UseAudioClock(true);
    const long id = OpenEvent(kRcnt2, 2, KEVENT_MODE_MARK, nullptr);
    EnableEvent(id);
    SetRCnt(kRcnt2, 17640, 0x1000);
    // 735 frames are 16666 us, more than three periods, so the counter has fired by now and only
    // the mask holds the event back.
    Lumo_KernelAdvanceAudio(kFramesPerVideoFrame);
    EXPECT_EQ(TestEvent(id), 0) << "line 6 is masked at start";
    EXPECT_EQ(StartRCnt(kRcnt2), 1);
    EXPECT_EQ(TestEvent(id), 1);
    EXPECT_EQ(StartRCnt(0xF2000004), 0);
}

TEST(KernelTimers, LongStallRebasesWithoutABurst)
{
    if (!InNewProcess()) return;
    UseAudioClock(true);
    InterruptCallback(kLineRcnt2, CountTick);
    SetRCnt(kRcnt2, 17640, 0x1000);
    // A single step of 240 periods is too far behind to catch up: the missed ticks are dropped and
    // the next period starts from the current time. Shorter delays, such as 10000 us in the tests
    // around this one, are made up tick by tick.
    Lumo_KernelAdvanceAudio(44100); // one second without a service
    EXPECT_EQ(s_ticks.load(), 0);
    // 184 frames are 4172 us, just over the 4166 us period; 183 would fall short of it.
    Lumo_KernelAdvanceAudio(184); // one period after the re-base
    EXPECT_EQ(s_ticks.load(), 1);
}

TEST(KernelTimers, GetRCntCountsWithinThePeriod)
{
    if (!InNewProcess()) return;
    UseAudioClock(true);
    EXPECT_EQ(GetRCnt(kRcnt2), 0) << "never programmed";
    // Counter 3 names the VBlank line and has no count to read, so it gives 0.
    EXPECT_EQ(GetRCnt(0xF2000003), 0);
    InterruptCallback(kLineRcnt2, CountTick);
    SetRCnt(kRcnt2, 17640, 0x1000);
    Lumo_KernelAdvanceAudio(441); // 10000 us: ticks at 4166 and 8332
    EXPECT_EQ(s_ticks.load(), 2);
    // (10000 - 8332) us x (4233600 x 512 / 15625 = 138726) >> 15.
    EXPECT_EQ(GetRCnt(kRcnt2), 7061);
    // Pause and speed do nothing in audio-clock mode.
    Lumo_KernelPauseHostClock(1);
    Lumo_KernelSetHostClockSpeed(4);
    // Another 10000 us. A working pause would leave the time at 10000, and a speed of 4 would take
    // it to 50000.
    Lumo_KernelAdvanceAudio(441);
    EXPECT_EQ(Lumo_KernelNowUs(), 20000u);
}

TEST(KernelTimers, IrqThreadDrivesCountersOnTheHostClock)
{
    if (!InNewProcess()) return;
    UseAudioClock(false);
    InterruptCallback(kLineRcnt2, CountTick);
    // A second handler, so the thread count below also shows that further kernel calls do not
    // start another thread.
    InterruptCallback(kLineRcnt0, [] {});
    SetRCnt(kRcnt2, 17640, 0x1000);
    const uint64_t start = Lumo_OsNowUs();
    // Ten ticks take about 42 ms; the ten-second limit only keeps a thread that never ticks from
    // hanging the test.
    while (s_ticks.load() < 10 && Lumo_OsNowUs() - start < 10000000)
        SDL_Delay(5);
    EXPECT_GE(s_ticks.load(), 10);
    // The thread names itself once it runs, so count only after it ticked.
    EXPECT_EQ(CountThreadsNamed("lumo_irq"), 1) << "started once";
}

// Reads the kernel time between two host-clock reads.
struct Sandwich {
    uint64_t before, kernel, after;
};
// The order of the three reads matters: the kernel was read somewhere between before and after.
// The host time between two readings a and b is therefore at least b.before - a.after and at most
// b.after - a.before.
static Sandwich ReadKernelTime(void)
{
    Sandwich s;
    s.before = Lumo_OsNowUs();
    s.kernel = Lumo_KernelNowUs();
    s.after = Lumo_OsNowUs();
    return s;
}

TEST(KernelTimers, PausedClockStandsStillAndResumesWithoutAJump)
{
    if (!InNewProcess()) return;
    UseAudioClock(false);
    SetRCnt(0xF2000001, 0, 0); // counts, no interrupt
    VSync(0);                  // the display runs before the clock is paused
    const int vblanks = VSync(-1);
    Lumo_KernelPauseHostClock(1);
    const uint64_t frozen = Lumo_KernelNowUs();
    const long count = GetRCnt(0xF2000001);
    SDL_Delay(20);
    EXPECT_EQ(Lumo_KernelNowUs(), frozen);
    EXPECT_EQ(GetRCnt(0xF2000001), count);
    Lumo_KernelPauseHostClock(1); // pausing twice changes nothing
    EXPECT_EQ(Lumo_KernelNowUs(), frozen);

    // Read before the resume, so the host time measured from here can only be longer than the time
    // the kernel clock has been running again.
    const uint64_t resume_at = Lumo_OsNowUs();
    Lumo_KernelPauseHostClock(0);
    const Sandwich after = ReadKernelTime();
    EXPECT_GE(after.kernel, frozen);
    EXPECT_LE(after.kernel - frozen, after.after - resume_at) << "continues from the frozen time";
    // The vblank count stood still too: none passed during the pause and none were made up at the
    // resume.
    EXPECT_EQ(VSync(-1), vblanks);
}

TEST(KernelTimers, SpeedChangeKeepsKernelTimeContinuous)
{
    if (!InNewProcess()) return;
    UseAudioClock(false);
    const Sandwich a = ReadKernelTime();
    Lumo_KernelSetHostClockSpeed(2);
    const Sandwich b = ReadKernelTime();
    EXPECT_GE(b.kernel, a.kernel);
    // The new speed applies to an unknown part of this interval, so twice the host time is the
    // upper bound.
    EXPECT_LE(b.kernel - a.kernel, 2 * (b.after - a.before)) << "no jump";

    SDL_Delay(20);
    const Sandwich c = ReadKernelTime();
    EXPECT_GE(c.kernel - b.kernel, 2 * (c.before - b.after)) << "twice the host rate";
    EXPECT_LE(c.kernel - b.kernel, 2 * (c.after - b.before));

    // Paused, only the speed is stored; the resume applies it.
    Lumo_KernelPauseHostClock(1);
    const uint64_t frozen = Lumo_KernelNowUs();
    // The clock stands still, so the new speed must not move the frozen time; it shows only in the
    // readings after the resume.
    Lumo_KernelSetHostClockSpeed(1);
    EXPECT_EQ(Lumo_KernelNowUs(), frozen);
    Lumo_KernelPauseHostClock(0);
    const Sandwich d = ReadKernelTime();
    SDL_Delay(20);
    const Sandwich e = ReadKernelTime();
    // Had speed 2 remained, the 20 ms sleep would count as about 40 ms and break this bound.
    EXPECT_LE(e.kernel - d.kernel, e.after - d.before) << "back at the host rate";
    EXPECT_GE(e.kernel - d.kernel, e.before - d.after);
}

static std::vector<int> s_vsync_order;
template <int N> static void VSyncSlot(void)
{
    s_vsync_order.push_back(N);
}

TEST(KernelVSync, WaitsVblanksAndRunsEventsThenCallbacks)
{
    if (!InNewProcess()) return;
    UseAudioClock(true);
    // Slots run from 0 to 7. An empty slot returns null as well, so the real proof of the refusal
    // is that 8 is missing from the recorded order below.
    EXPECT_EQ(VSyncCallbacks(8, VSyncSlot<8>), nullptr);
    EXPECT_EQ(VSyncCallbacks(-1, VSyncSlot<8>), nullptr);
    VSyncCallbacks(7, VSyncSlot<7>);
    VSyncCallbacks(0, VSyncSlot<0>);
    // VSyncCallback shares the table as slot 4, which is why it runs between 0 and 7.
    EXPECT_EQ(VSyncCallback(VSyncSlot<4>), nullptr);
    EnableEvent(OpenEvent(KEVENT_CLASS_VBLANK_COUNTER, 2, KEVENT_MODE_CALL, [] {
        s_vsync_order.push_back(100);
        return 0L;
    }));
    EnableEvent(OpenEvent(KEVENT_CLASS_VBLANK, 0x1000, KEVENT_MODE_CALL, [] {
        s_vsync_order.push_back(101);
        return 0L;
    }));

    const int start = VSync(-1);
    const int elapsed = VSync(1); // time since the last frame, 64 us units
    EXPECT_GE(elapsed, 0) << "elapsed time, no wait";
    EXPECT_LE(elapsed, 0xFFFF);
    EXPECT_EQ(VSync(-1), start) << "neither waits nor presents";
    EXPECT_TRUE(s_vsync_order.empty());

    VSync(0);
    EXPECT_EQ(VSync(-1), start + 1);
    // Events come before callbacks, and callbacks run by slot number, not by the order they were
    // set: 7 was installed first and runs last.
    EXPECT_EQ(s_vsync_order, (std::vector<int>{100, 101, 0, 4, 7}));
    EXPECT_EQ(VSyncCallback(nullptr), VSyncSlot<4>);
}

// VSync(n) waits until n vblanks after the schedule, the count at which the last wait ended. In
// the fourth row the count goes from 6 to 9 outside VSync, past the target 8, so one vblank is
// waited and 10 is the new schedule. In the last row it goes from 16 to 17, still short of 18, so
// the target holds and only one vblank is left to wait.
TEST(KernelVSync, ScheduleKeepsCadenceAndRestartsWhenLate)
{
    if (!InNewProcess()) return;
    static int s_vblanks;
    VSyncCallback([] { ++s_vblanks; });
    const int start = VSync(-1);
    struct Step {
        const char *name;
        int skipped; // vblanks that pass outside VSync before the call
        int mode;
        int counter_after; // relative to start
    } steps[] = {
        {"first VSync(2) aims two past schedule 0", 0, 2, 2},
        {"on time", 0, 2, 4},
        {"on time again", 0, 2, 6},
        {"past the target: one vblank, schedule restarts", 3, 2, 10},
        {"cadence from the new schedule", 0, 2, 12},
        {"VSync(0) waits one", 0, 0, 13},
        {"VSync(3) after VSync(0)", 0, 3, 16},
        {"one vblank outside VSync, the target still ahead", 1, 2, 18},
    };
    for (const Step &s : steps) {
        // Lets vblanks pass without VSync, like a frame that took too long.
        for (int i = 0; i < s.skipped; ++i)
            Lumo_VideoVSync(0);
        VSync(s.mode);
        EXPECT_EQ(VSync(-1) - start, s.counter_after) << s.name;
        // Also the vblanks that passed while the game ran between two waits.
        EXPECT_EQ(s_vblanks, s.counter_after) << s.name << ": callbacks once per vblank counted";
    }
}

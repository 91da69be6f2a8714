// Kernel time and root counters: a microsecond clock that can be paused, sped
// up or driven by produced audio; the three root counters and their timer
// service; VSync with its schedule and the eight VSync callbacks.
#include "lumo/kernel.h"
#include "lumo/kernel_internal.h"
#include "lumo/lumo_os.h"
#include "lumo/lumo_platform_ops.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

enum { kCounters = 3, kVSyncSlots = 8 };

static constexpr uint64_t kRebaseLimitUs = 200000; // older ticks are dropped, not fired
static constexpr uint64_t kIdleDeadlineUs = 0x7FFFFFFF;
static constexpr uint32_t kAudioRate = 44100;

struct RootCounter {
    uint64_t last;        // time of the last tick, us
    uint64_t next;        // time of the next tick, us
    uint32_t period;      // whole microseconds per tick
    uint32_t frac_step;   // leftover of a period, in 1/rate us
    uint32_t frac_acc;    // accumulated leftover; a whole rate adds 1 us
    uint32_t rate;        // counts per second
    uint32_t rate_per_us; // counts per us, in 1/32768 units
    uint32_t target;      // 1..65536
    uint32_t irq;         // mode bit 12: the counter interrupts
};

// Counts per second by counter, when mode bit 0 (system clock) is clear.
static const uint32_t kCounterRate[kCounters] = {6711647, 15734, 4233600};
static constexpr uint32_t kSystemClockRate = 33868800;

static std::atomic<int64_t> s_audio_clock{-1}; // -1 undecided, 0 off, 1 on
static std::atomic<uint64_t> s_speed{1};
static std::atomic<int64_t> s_base;
static std::atomic<bool> s_paused;
static std::atomic<uint64_t> s_paused_time;
static std::atomic<uint64_t> s_audio_time;
static std::atomic<uint32_t> s_audio_remainder; // in 1/44100 us
static std::atomic<uint64_t> s_next_deadline;

static RootCounter s_counters[kCounters]; // under the kernel lock
static KernelCallback s_vsync_callbacks[kVSyncSlots];
static int32_t s_vsync_schedule;   // vblank the previous waiting VSync aimed at; game thread
static uint32_t s_vsync_delivered; // the last vblank whose callbacks ran; game thread
static bool s_vsync_delivering;    // s_vsync_delivered holds a count

int Lumo_KernelAudioClockMode(void)
{
    int64_t mode = s_audio_clock.load();
    if (mode < 0) {
        const char *env = std::getenv("LUMO_AUDIO_CLOCK");
        const int64_t decided = (env && std::strcmp(env, "video") == 0) ? 1 : 0;
        s_audio_clock.compare_exchange_strong(mode, decided);
        mode = s_audio_clock.load();
    }
    return int(mode);
}

uint64_t Lumo_KernelNowUs(void)
{
    if (Lumo_KernelAudioClockMode()) return s_audio_time.load();
    if (s_paused.load()) return s_paused_time.load();
    // Wrapping unsigned arithmetic: base may exceed the scaled host time.
    return Lumo_OsNowUs() * s_speed.load() - uint64_t(s_base.load());
}

uint64_t Kernel_NextDeadline(void)
{
    return s_next_deadline.load();
}

void Lumo_KernelPauseHostClock(int pause)
{
    if (Lumo_KernelAudioClockMode()) return;
    Kernel_Lock();
    if (pause && !s_paused.load()) {
        s_paused_time.store(Lumo_KernelNowUs());
        s_paused.store(true);
    } else if (!pause && s_paused.load()) {
        s_base.store(int64_t(Lumo_OsNowUs() * s_speed.load() - s_paused_time.load()));
        s_paused.store(false);
    }
    Kernel_Unlock();
    Kernel_RingIrq();
}

void Lumo_KernelSetHostClockSpeed(uint64_t speed)
{
    if (Lumo_KernelAudioClockMode()) return;
    Kernel_Lock();
    if (s_paused.load()) {
        s_speed.store(speed); // the resume applies it
    } else {
        const uint64_t host = Lumo_OsNowUs();
        const uint64_t now = host * s_speed.load() - uint64_t(s_base.load());
        s_base.store(int64_t(speed * host - now));
        s_speed.store(speed);
    }
    Kernel_Unlock();
    Kernel_RingIrq();
}

// --- Root counters ---

static bool CounterActive(const RootCounter &rc)
{
    return rc.period != 0 && rc.irq != 0;
}

long SetRCnt(unsigned long counter_id, unsigned short target, long mode)
{
    const uint32_t counter = uint32_t(counter_id) & 0xFFFF;
    if (counter >= kCounters) return 0;
    Kernel_StartIrqThread();
    Kernel_Lock();
    RootCounter &rc = s_counters[counter];
    const uint32_t rate = (mode & 1) ? kSystemClockRate : kCounterRate[counter];
    const uint32_t ticks = target ? target : 65536u;
    // ticks x 1000000 / rate microseconds, split so no step leaves 32 bits:
    // 1000000 = 15625 x 64.
    const uint32_t scaled = ticks * 15625u;
    const uint64_t rest64 = uint64_t(scaled % rate) * 64u;
    uint32_t period = (scaled / rate) * 64u + uint32_t(rest64 / rate);
    uint32_t frac_step = uint32_t(rest64 % rate);
    if (period <= 31) {
        period = 32;
        frac_step = 0;
    }
    rc.rate = rate;
    rc.target = ticks;
    rc.period = period;
    rc.frac_step = frac_step;
    rc.rate_per_us = uint32_t(uint64_t(rate) * 512u / 15625u);
    rc.irq = uint32_t(mode) & 0x1000u;
    const uint64_t now = Lumo_KernelNowUs();
    rc.last = now;
    rc.next = now + period;
    rc.frac_acc = 0;
    s_next_deadline.store(now);
    Kernel_Unlock();
    Kernel_RingIrq();
    return 1;
}

long GetRCnt(unsigned long counter_id)
{
    const uint32_t counter = uint32_t(counter_id) & 0xFFFF;
    if (counter >= kCounters) return 0;
    Kernel_Lock();
    const RootCounter &rc = s_counters[counter];
    uint32_t count = 0;
    if (rc.period != 0) {
        const uint32_t into = uint32_t((Lumo_KernelNowUs() - rc.last) % rc.period);
        count = (into * rc.rate_per_us) >> 15;
        if (count > rc.target - 1) count = rc.target - 1;
    }
    Kernel_Unlock();
    return long(count);
}

// Interrupt-line mask bit of a counter; counter 3 names the VBlank line.
static uint32_t CounterLineBit(uint32_t counter)
{
    return counter < kCounters ? 0x10u << counter : 1u << KERNEL_LINE_VBLANK;
}

long StartRCnt(unsigned long counter_id)
{
    const uint32_t counter = uint32_t(counter_id) & 0xFFFF;
    if (counter > kCounters) return 0;
    Kernel_Lock();
    g_KernelCore.mask |= CounterLineBit(counter);
    Kernel_ServicePending();
    Kernel_Unlock();
    Kernel_RingIrq();
    return counter < kCounters ? 1 : 0;
}

long StopRCnt(unsigned long counter_id)
{
    const uint32_t counter = uint32_t(counter_id) & 0xFFFF;
    if (counter > kCounters) return 0;
    Kernel_Lock();
    g_KernelCore.mask &= ~CounterLineBit(counter);
    Kernel_Unlock();
    return 1;
}

long ResetCallback(void)
{
    Kernel_Lock();
    Kernel_Unlock();
    return 0;
}

bool Kernel_ServiceTimers(uint64_t *next_tick)
{
    Kernel_Lock();
    const uint64_t now = Lumo_KernelNowUs();
    const uint8_t was_servicing = g_KernelCore.servicing;
    g_KernelCore.servicing = 1;
    bool any = false;
    uint64_t earliest = ~uint64_t(0);
    for (uint32_t c = 0; c < kCounters; ++c) {
        RootCounter &rc = s_counters[c];
        if (!CounterActive(rc)) continue;
        if (now > rc.next && now - rc.next > kRebaseLimitUs) {
            rc.last = now;
            rc.next = now + rc.period;
            rc.frac_acc = 0;
        }
        const int line = KERNEL_LINE_RCNT0 + int(c);
        while (CounterActive(rc) && now >= rc.next) {
            rc.last = rc.next;
            rc.next += rc.period;
            rc.frac_acc += rc.frac_step;
            if (rc.frac_acc >= rc.rate) {
                rc.frac_acc -= rc.rate;
                rc.next += 1;
            }
            if (g_KernelCore.mask & (1u << line))
                Kernel_ServiceLine(line);
            else
                g_KernelCore.pending |= 1u << line;
        }
        if (!CounterActive(rc)) continue;
        any = true;
        if (rc.next < earliest) earliest = rc.next;
    }
    g_KernelCore.servicing = was_servicing;
    const uint64_t deadline = any ? earliest : now + kIdleDeadlineUs;
    s_next_deadline.store(deadline);
    Kernel_ServicePending();
    Kernel_Unlock();
    if (next_tick) *next_tick = deadline;
    return any;
}

// --- Audio clock ---

int Lumo_KernelAudioBatch(int limit)
{
    if (!Lumo_KernelAudioClockMode()) return limit;
    Lumo_KernelPoll();
    if (Kernel_IrqState() == KERNEL_IRQ_NONE) return limit;
    const uint64_t at = s_audio_time.load();
    const uint64_t deadline = s_next_deadline.load();
    if (at >= deadline) return 1;
    const uint64_t frames =
        ((deadline - at) * kAudioRate - s_audio_remainder.load() + 999999) / 1000000;
    if (frames >= uint64_t(limit)) return limit < 1 ? 1 : limit;
    return frames < 1 ? 1 : int(frames);
}

void Lumo_KernelAdvanceAudio(int frames)
{
    if (!Lumo_KernelAudioClockMode() || frames <= 0) return;
    const uint64_t total = uint64_t(frames) * 1000000u + s_audio_remainder.load();
    s_audio_time.fetch_add(total / kAudioRate);
    s_audio_remainder.store(uint32_t(total % kAudioRate));
    Lumo_KernelPoll();
}

// --- VSync ---

KernelCallback VSyncCallbacks(int slot, KernelCallback fn)
{
    if (slot < 0 || slot >= kVSyncSlots) return nullptr;
    Kernel_Lock();
    const KernelCallback previous = s_vsync_callbacks[slot];
    s_vsync_callbacks[slot] = fn;
    Kernel_Unlock();
    return previous;
}

KernelCallback VSyncCallback(KernelCallback fn)
{
    return VSyncCallbacks(4, fn);
}

void Kernel_VSyncDispatch(void)
{
    for (KernelCallback fn : s_vsync_callbacks)
        if (fn) fn();
}

int VSync(int mode)
{
    Lumo_KernelPoll();
    const LumoPlatformOps *platform = Lumo_Platform();
    if (mode < 0) return platform->VideoVSync(-1);
    const int elapsed = platform->VideoVSync(1);
    // Without a platform no vblank ever comes: fail rather than wait for one.
    if (mode == 1 || elapsed < 0) return elapsed;

    // Vblank counts wrap: compare them by signed 32-bit distance.
    const uint32_t c = uint32_t(platform->VideoVSync(-1));
    // A counter that was set back is followed from where it stands, not waited for.
    if (!s_vsync_delivering || int32_t(c - s_vsync_delivered) < 0) s_vsync_delivered = c;
    s_vsync_delivering = true;
    uint32_t d = mode != 0 ? uint32_t(s_vsync_schedule) + uint32_t(mode) : c + 1;
    if (int32_t(d - c) < 1) d = c + 1;
    uint32_t e;
    for (;;) {
        platform->VideoVSync(0);
        e = uint32_t(platform->VideoVSync(-1));
        // Every vblank the counter passed since the last delivery, also those
        // that went by while the game ran between two waits (a slow frame, a
        // load): the callbacks (the game's timers) count them all, as the
        // console's interrupt would, whatever the frame rate of the logic.
        for (; int32_t(e - s_vsync_delivered) > 0; ++s_vsync_delivered) {
            Lumo_PadsClearPolled();
            Lumo_KernelVBlank();
        }
        if (int32_t(e - d) >= 0) break;
    }
    // On time or a little late: keep the cadence; later than a whole interval: restart it.
    s_vsync_schedule = int32_t((e - d) < uint32_t(mode) ? d : e);
    return elapsed;
}

/*
 * Keeps what the sound code asks of the kernel in one global record, which tests set up, read and
 * clear. Raised events are only logged, while posted callbacks wait until a test runs them. The
 * audio clock works as a pair: one call limits a batch to the next timer deadline, and the other
 * adds the frames and notes a batch that overran.
 */
#include "fake_kernel.h"

FakeKernel g_FakeKernel;

void FakeKernel_Reset(void)
{
    g_FakeKernel = FakeKernel{};
}

void FakeKernel_RunPosted(void)
{
    // The list is swapped out first, so a callback that posts again adds to the next run instead
    // of growing the vector being walked.
    std::vector<KernelCallback> run;
    run.swap(g_FakeKernel.posted);
    for (KernelCallback fn : run)
        fn();
}

int FakeKernel_Count(uint32_t cls)
{
    int n = 0;
    for (const FakeKernelRaise &r : g_FakeKernel.raises)
        n += r.cls == cls;
    return n;
}

void Con_EnterCriticalSection(void)
{
    g_FakeKernel.critical_depth++;
}
void Con_ExitCriticalSection(void)
{
    g_FakeKernel.critical_depth--;
}

KernelCallback InterruptCallback(int line, KernelCallback handler)
{
    if (line < 0 || line > 10) return nullptr;
    KernelCallback previous = g_FakeKernel.interrupts[line];
    g_FakeKernel.interrupts[line] = handler;
    return previous;
}

KernelCallback DMACallback(int channel, KernelCallback fn)
{
    if (channel < 0 || channel > 6) return nullptr;
    KernelCallback previous = g_FakeKernel.dma[channel];
    g_FakeKernel.dma[channel] = fn;
    return previous;
}

long OpenEvent(unsigned long, long, long, KernelHandler)
{
    return 0xF1000000L + g_FakeKernel.open_events++;
}
long CloseEvent(long)
{
    return 1;
}
long EnableEvent(long)
{
    return 1;
}
long DisableEvent(long)
{
    return 1;
}
long WaitEvent(long)
{
    g_FakeKernel.wait_calls++;
    return 1;
}
void DeliverEvent(unsigned long cls, unsigned long event_spec)
{
    g_FakeKernel.raises.push_back({static_cast<uint32_t>(cls), static_cast<uint32_t>(event_spec)});
}
long ResetCallback(void)
{
    return 0;
}

void Lumo_KernelRaise(uint32_t cls, uint32_t event_spec)
{
    g_FakeKernel.raises.push_back({cls, event_spec});
}
void Lumo_KernelPost(KernelCallback fn)
{
    g_FakeKernel.posted.push_back(fn);
}

int Lumo_KernelAudioBatch(int limit)
{
    if (g_FakeKernel.tick_frames <= 0) return limit;
    const uint64_t tick = static_cast<uint64_t>(g_FakeKernel.tick_frames);
    // With tick_frames 100 and audio_frames 250 this gives 50. Exactly on a deadline it gives the
    // full 100, never 0.
    const int to_deadline = static_cast<int>(tick - g_FakeKernel.audio_frames % tick);
    return to_deadline < limit ? to_deadline : limit;
}

void Lumo_KernelAdvanceAudio(int frames)
{
    g_FakeKernel.batches++;
    const uint64_t tick = static_cast<uint64_t>(g_FakeKernel.tick_frames);
    const uint64_t before = g_FakeKernel.audio_frames;
    g_FakeKernel.audio_frames += static_cast<uint64_t>(frames);
    if (tick == 0) return;
    const uint64_t crossed = g_FakeKernel.audio_frames / tick - before / tick;
    // Landing on a deadline is fine: from 250 to 300 fires the timer once. From 250 to 350 also
    // fires once but counts as an overrun, since 50 frames lie past 300.
    if (crossed > 1 || (crossed == 1 && g_FakeKernel.audio_frames % tick != 0))
        g_FakeKernel.crossed_deadline++;
    g_FakeKernel.timer_fires += static_cast<int>(crossed);
}

// The platform's pad poll and pacing reach these; the sound tests never
// run a vblank, so they only need to exist.
int Lumo_PadsSetKind(int, int, int)
{
    return 0xFF;
}
void Lumo_PadsSet(int, const uint8_t *, int) {}
void Lumo_KernelPauseHostClock(int) {}
void Lumo_KernelSetHostClockSpeed(uint64_t) {}

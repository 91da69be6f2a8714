// A recording stand-in for the kernel services the sound code calls, so the
// SPU, CD and audio-clock paths can be tested on their own.
#pragma once

#include "lumo/kernel.h"

#include <cstdint>
#include <vector>

struct FakeKernelRaise {
    uint32_t cls;
    uint32_t event_spec;
};

struct FakeKernel {
    std::vector<FakeKernelRaise> raises; // Lumo_KernelRaise and DeliverEvent
    std::vector<KernelCallback> posted;  // Lumo_KernelPost, run by FakeKernel_RunPosted
    KernelCallback dma[7];
    KernelCallback interrupts[11];
    int open_events;
    int wait_calls;
    int critical_depth;
    // Audio clock: a timer deadline every `tick_frames` frames (0: none).
    int tick_frames;
    uint64_t audio_frames; // advanced by Lumo_KernelAdvanceAudio
    int batches;
    int crossed_deadline; // a batch that ran past a deadline
    int timer_fires;
};

extern FakeKernel g_FakeKernel;

void FakeKernel_Reset(void);
/// Runs the posted callbacks (as the kernel service would) and clears them.
void FakeKernel_RunPosted(void);
/// Number of raises of class `cls` recorded.
int FakeKernel_Count(uint32_t cls);

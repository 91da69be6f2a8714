// Kernel state and calls shared by the kernel's own sources (events and lines
// in kernel.cpp, root counters and VSync in kernel_timers.cpp).
#pragma once

#include "lumo/kernel.h"

#include <cstdint>

enum {
    KERNEL_LINE_COUNT = 11,
    KERNEL_LINE_VBLANK = 0,
    KERNEL_LINE_RCNT0 = 4, // root counters 0..2 on lines 4..6
};

// Irq-thread state: 0 not started, 1 running, -1 never started (audio-clock
// mode or a failed start: timers are then polled by the SDK calls).
enum { KERNEL_IRQ_NONE = 0, KERNEL_IRQ_RUNNING = 1, KERNEL_IRQ_NEVER = -1 };

struct KernelCore {
    uint32_t mask;     // bit n: line n enabled
    uint32_t pending;  // bit n: line n fired and not yet served
    uint8_t critical;  // a thread is inside Con_EnterCriticalSection
    uint8_t servicing; // a service loop runs: new work queues instead of recursing
};
/// The line and service state; guarded by the kernel lock.
extern KernelCore g_KernelCore;

/// Takes the recursive kernel lock (creating the kernel objects on first use).
void Kernel_Lock(void);
/// Releases one level of the kernel lock.
void Kernel_Unlock(void);
/// Whether the calling thread holds the kernel lock.
bool Kernel_OwnsLock(void);
/// Serves pending lines, raised events and posted callbacks. Kernel lock held.
void Kernel_ServicePending(void);
/// Serves one interrupt line: its events, then its handler. Kernel lock held.
void Kernel_ServiceLine(int line);
/// Starts "lumo_irq" once (never in audio-clock mode).
void Kernel_StartIrqThread(void);
/// Wakes "lumo_irq" to look at the timers again.
void Kernel_RingIrq(void);
int Kernel_IrqState(void);

/// Fires due root-counter ticks and serves the kernel's pending work. Takes the
/// kernel lock. Returns whether a counter is active; `next_tick` gets the
/// earliest next tick (or now + 0x7FFFFFFF with no active counter).
bool Kernel_ServiceTimers(uint64_t *next_tick);
/// The earliest next tick as last computed by the timer service.
uint64_t Kernel_NextDeadline(void);
/// Handler of the VBlank line: runs the VSync callbacks in slot order.
void Kernel_VSyncDispatch(void);

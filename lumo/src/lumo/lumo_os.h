// Thin host OS layer under Lumo: clock, thread identity, locks, bells
// (wake-up signals) and detached worker threads. Any thread may call these.
#pragma once

#include <cstdint>

typedef struct LumoOsLock LumoOsLock;
typedef struct LumoOsBell LumoOsBell;
typedef void (*LumoOsThreadFn)(void);

/// Wait without limit in Lumo_OsBellWait.
enum : uint64_t { LUMO_OS_WAIT_FOREVER = ~uint64_t(0) };

/// Monotonic host time since SDL start, in microseconds.
uint64_t Lumo_OsNowUs(void);
/// The calling thread's id (never 0).
uint64_t Lumo_OsThreadSelf(void);

/// A recursive mutex; null on failure.
LumoOsLock *Lumo_OsLockCreate(void);
void Lumo_OsLock(LumoOsLock *lock);
void Lumo_OsUnlock(LumoOsLock *lock);

/// A bell: a semaphore that starts at 0; null on failure.
LumoOsBell *Lumo_OsBellCreate(void);
/// Rings the bell unless a ring is already pending (at most one wake-up is kept).
void Lumo_OsBellRing(LumoOsBell *bell);
/// Waits for a ring, at most `timeout_us` rounded up to whole milliseconds
/// (LUMO_OS_WAIT_FOREVER: no limit). Returns 1 when rung, 0 on time-out.
int Lumo_OsBellWait(LumoOsBell *bell, uint64_t timeout_us);

/// Starts `fn` on a detached thread named `name`, at high priority.
/// Returns 0, or -1 after logging a warning.
int Lumo_OsThreadStart(LumoOsThreadFn fn, const char *name);

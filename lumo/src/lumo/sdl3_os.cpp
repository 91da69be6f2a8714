// Host OS layer: logging, the microsecond clock, thread identity, locks,
// bells and detached threads, over SDL3.
#include "lumo/lumo_log.h"
#include "lumo/lumo_os.h"

#include <SDL3/SDL.h>

#include <cstdarg>
#include <cstdio>

// Wraps SDL3 logging, clock, mutex, semaphore and thread calls behind the program's own opaque
// types. Locks and bells are SDL mutexes and semaphores cast to those types, so a handle must come
// from the matching create call here. A bell is a semaphore that starts at zero: a ring before the
// wait is kept, and repeated rings normally collapse into one wake-up.
void lumo_log(int level, const char *source_file, int line, const char *function,
              const char *format, ...)
{
    // The level indexes both kPriority and the letters "DIWE", so it must be 0 to 3.
    if (level < 0 || level > 3) return;

    char message[1024];
    va_list ap;
    va_start(ap, format);
    // Longer messages are cut to 1023 characters plus the terminator.
    const int n = std::vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    if (n < 0) message[0] = '\0';

    //! Set once without a guard: a second racing setter writes the same value.
    static bool s_priority_set = false;
    if (!s_priority_set) {
        SDL_SetLogPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_DEBUG);
        s_priority_set = true;
    }
    static const SDL_LogPriority kPriority[4] = {SDL_LOG_PRIORITY_DEBUG, SDL_LOG_PRIORITY_INFO,
                                                 SDL_LOG_PRIORITY_WARN, SDL_LOG_PRIORITY_ERROR};
    SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, kPriority[level], "[%c][%s:%d][%s] %s",
                   "DIWE"[level], source_file, line, function, message);
}

uint64_t Lumo_OsNowUs(void)
{
    return SDL_GetTicksNS() / 1000;
}

uint64_t Lumo_OsThreadSelf(void)
{
    return SDL_GetCurrentThreadID();
}

LumoOsLock *Lumo_OsLockCreate(void)
{
    return reinterpret_cast<LumoOsLock *>(SDL_CreateMutex());
}

void Lumo_OsLock(LumoOsLock *lock)
{
    SDL_LockMutex(reinterpret_cast<SDL_Mutex *>(lock));
}

void Lumo_OsUnlock(LumoOsLock *lock)
{
    SDL_UnlockMutex(reinterpret_cast<SDL_Mutex *>(lock));
}

LumoOsBell *Lumo_OsBellCreate(void)
{
    return reinterpret_cast<LumoOsBell *>(SDL_CreateSemaphore(0));
}

void Lumo_OsBellRing(LumoOsBell *bell)
{
    SDL_Semaphore *sem = reinterpret_cast<SDL_Semaphore *>(bell);
    if (!sem) return;
    //! Test then signal without a guard: two racing rings may leave two wake-ups.
    if (SDL_GetSemaphoreValue(sem) == 0) SDL_SignalSemaphore(sem);
}

int Lumo_OsBellWait(LumoOsBell *bell, uint64_t timeout_us)
{
    Sint32 ms = -1;
    // A negative timeout makes SDL wait without limit.
    if (timeout_us != LUMO_OS_WAIT_FOREVER) {
        // Rounds up so that a short wait does not become a poll: 1 us waits 1 ms and 1500 us waits
        // 2 ms. Testing the remainder avoids the overflow that adding 999 could cause.
        const uint64_t whole = timeout_us / 1000 + (timeout_us % 1000 != 0 ? 1 : 0);
        ms = whole > 0x7FFFFFFF ? 0x7FFFFFFF : Sint32(whole);
    }
    SDL_Semaphore *sem = reinterpret_cast<SDL_Semaphore *>(bell);
    if (!sem) {
        // No bell to wait on: sleep instead of spinning the caller's loop.
        SDL_Delay(ms < 0 || ms > 100 ? 100 : Uint32(ms));
        return 0;
    }
    return SDL_WaitSemaphoreTimeout(sem, ms) ? 1 : 0;
}

static int ThreadEntry(void *data)
{
    // SDL sets priority only for the calling thread, so this has to run inside the new one.
    SDL_SetCurrentThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    reinterpret_cast<LumoOsThreadFn>(data)();
    return 0;
}

int Lumo_OsThreadStart(LumoOsThreadFn fn, const char *name)
{
    SDL_Thread *thread = SDL_CreateThread(ThreadEntry, name, reinterpret_cast<void *>(fn));
    if (!thread) {
        LUMO_LOGW("cannot start thread %s: %s", name, SDL_GetError());
        return -1;
    }
    // A detached thread cannot be joined; SDL frees it when its function returns.
    SDL_DetachThread(thread);
    return 0;
}

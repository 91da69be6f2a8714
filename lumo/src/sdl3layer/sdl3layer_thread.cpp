// Threads, mutexes, semaphores, condition variables and atomics. The SDL2
// objects are handed out as the layer's opaque types; SDL2's mutexes are
// recursive, as SDL3's are.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_thread.h>
#include <SDL3/SDL_mutex.h>
#include <SDL3/SDL_atomic.h>

// Hands out SDL2's threads and locks as opaque SDL3L pointers and casts them back through the Sdl2
// overloads, which the argument type selects. No wrapper is allocated, so each object lives until
// the matching SDL2 destroy, wait or detach call. Most calls accept a null object and do nothing
// or report failure. The atomics don't use SDL2; they work on the caller's fields with compiler
// built-ins.
static SDL_Thread *Sdl2(SDL3L_Thread *t)
{
    return reinterpret_cast<SDL_Thread *>(t);
}
static SDL_mutex *Sdl2(SDL3L_Mutex *m)
{
    return reinterpret_cast<SDL_mutex *>(m);
}
static SDL_sem *Sdl2(SDL3L_Semaphore *s)
{
    return reinterpret_cast<SDL_sem *>(s);
}
static SDL_cond *Sdl2(SDL3L_Condition *c)
{
    return reinterpret_cast<SDL_cond *>(c);
}

// SDL2 takes its time-outs as Uint32 with all bits meaning "no limit".
static Uint32 Sdl2Timeout(Sint32 ms)
{
    // Casting a negative number directly would give a long but finite wait for values such as -2,
    // so all negatives map to the one "no limit" value. 250 stays 250, and 0 checks without
    // waiting.
    return ms < 0 ? SDL_MUTEX_MAXWAIT : Uint32(ms);
}

extern "C" SDL3L_Thread *SDL3L_CreateThread(SDL3L_ThreadFunction fn, const char *name, void *data)
{
    if (!fn) {
        SDL_SetError("Parameter 'fn' is invalid");
        return nullptr;
    }
    return reinterpret_cast<SDL3L_Thread *>(SDL_CreateThread(fn, name, data));
}

extern "C" const char *SDL3L_GetThreadName(SDL3L_Thread *thread)
{
    return thread ? SDL_GetThreadName(Sdl2(thread)) : nullptr;
}

extern "C" SDL3L_ThreadID SDL3L_GetCurrentThreadID(void)
{
    return SDL_ThreadID();
}

extern "C" SDL3L_ThreadID SDL3L_GetThreadID(SDL3L_Thread *thread)
{
    // A null thread asks for the calling thread's own id.
    return thread ? SDL_GetThreadID(Sdl2(thread)) : SDL_ThreadID();
}

extern "C" bool SDL3L_SetCurrentThreadPriority(SDL3L_ThreadPriority priority)
{
    static const SDL_ThreadPriority kMap[] = {SDL_THREAD_PRIORITY_LOW, SDL_THREAD_PRIORITY_NORMAL,
                                              SDL_THREAD_PRIORITY_HIGH,
                                              SDL_THREAD_PRIORITY_TIME_CRITICAL};
    // The priority is used as an index into kMap, so it must be in range, and the table must keep
    // SDL3's order from low to time critical.
    if (priority < SDL3L_THREAD_PRIORITY_LOW || priority > SDL3L_THREAD_PRIORITY_TIME_CRITICAL)
        return SDL_SetError("Parameter 'priority' is invalid") == 0;
    return SDL_SetThreadPriority(kMap[priority]) == 0;
}

// Waiting also frees the thread object, so a handle can be waited for once, and not after it has
// been detached. For a null thread, status is left unwritten.
extern "C" void SDL3L_WaitThread(SDL3L_Thread *thread, int *status)
{
    if (!thread) return;
    SDL_WaitThread(Sdl2(thread), status);
}

extern "C" void SDL3L_DetachThread(SDL3L_Thread *thread)
{
    if (thread) SDL_DetachThread(Sdl2(thread));
}

extern "C" SDL3L_Mutex *SDL3L_CreateMutex(void)
{
    return reinterpret_cast<SDL3L_Mutex *>(SDL_CreateMutex());
}
extern "C" void SDL3L_LockMutex(SDL3L_Mutex *mutex)
{
    if (mutex) SDL_LockMutex(Sdl2(mutex));
}
extern "C" bool SDL3L_TryLockMutex(SDL3L_Mutex *mutex)
{
    // A null mutex counts as taken, in line with SDL3L_LockMutex, which ignores it. SDL2 returns
    // nonzero both when another thread holds the mutex and on an error, and either gives false.
    return !mutex || SDL_TryLockMutex(Sdl2(mutex)) == 0;
}
extern "C" void SDL3L_UnlockMutex(SDL3L_Mutex *mutex)
{
    if (mutex) SDL_UnlockMutex(Sdl2(mutex));
}
extern "C" void SDL3L_DestroyMutex(SDL3L_Mutex *mutex)
{
    if (mutex) SDL_DestroyMutex(Sdl2(mutex));
}

extern "C" SDL3L_Semaphore *SDL3L_CreateSemaphore(Uint32 initial_value)
{
    return reinterpret_cast<SDL3L_Semaphore *>(SDL_CreateSemaphore(initial_value));
}
extern "C" void SDL3L_DestroySemaphore(SDL3L_Semaphore *sem)
{
    if (sem) SDL_DestroySemaphore(Sdl2(sem));
}
extern "C" void SDL3L_WaitSemaphore(SDL3L_Semaphore *sem)
{
    if (sem) SDL_SemWait(Sdl2(sem));
}
extern "C" bool SDL3L_TryWaitSemaphore(SDL3L_Semaphore *sem)
{
    // False covers a count of zero, an error and a null semaphore alike.
    return sem && SDL_SemTryWait(Sdl2(sem)) == 0;
}
extern "C" bool SDL3L_WaitSemaphoreTimeout(SDL3L_Semaphore *sem, Sint32 timeoutMS)
{
    if (!sem) return false;
    // A negative time-out waits without limit, so true comes back only once the count could be
    // taken.
    if (timeoutMS < 0) return SDL_SemWait(Sdl2(sem)) == 0;
    return SDL_SemWaitTimeout(Sdl2(sem), Sdl2Timeout(timeoutMS)) == 0;
}
extern "C" void SDL3L_SignalSemaphore(SDL3L_Semaphore *sem)
{
    if (sem) SDL_SemPost(Sdl2(sem));
}
extern "C" Uint32 SDL3L_GetSemaphoreValue(SDL3L_Semaphore *sem)
{
    // The count may have changed by the time the caller looks at it, so it can't tell whether a
    // later wait will block.
    return sem ? SDL_SemValue(Sdl2(sem)) : 0;
}

extern "C" SDL3L_Condition *SDL3L_CreateCondition(void)
{
    return reinterpret_cast<SDL3L_Condition *>(SDL_CreateCond());
}
extern "C" void SDL3L_DestroyCondition(SDL3L_Condition *cond)
{
    if (cond) SDL_DestroyCond(Sdl2(cond));
}
extern "C" void SDL3L_SignalCondition(SDL3L_Condition *cond)
{
    // Wakes one waiter, where a broadcast wakes all of them.
    if (cond) SDL_CondSignal(Sdl2(cond));
}
extern "C" void SDL3L_BroadcastCondition(SDL3L_Condition *cond)
{
    if (cond) SDL_CondBroadcast(Sdl2(cond));
}
extern "C" void SDL3L_WaitCondition(SDL3L_Condition *cond, SDL3L_Mutex *mutex)
{
    // The caller must hold the mutex. It is released during the wait and held again on return, and
    // as a wait may end without a signal, the caller should test its condition in a loop.
    if (cond && mutex) SDL_CondWait(Sdl2(cond), Sdl2(mutex));
}
extern "C" bool SDL3L_WaitConditionTimeout(SDL3L_Condition *cond, SDL3L_Mutex *mutex,
                                           Sint32 timeoutMS)
{
    if (!cond || !mutex) return false;
    if (timeoutMS < 0) return SDL_CondWait(Sdl2(cond), Sdl2(mutex)) == 0;
    // False means the time ran out or the wait failed; after a time-out the mutex is held again
    // all the same.
    return SDL_CondWaitTimeout(Sdl2(cond), Sdl2(mutex), Sdl2Timeout(timeoutMS)) == 0;
}

// Atomics: the compiler's sequentially consistent built-ins on the plain fields.
template <typename T> static bool Cas(T *at, T oldval, T newval)
{
    // The false argument asks for the strong form, which doesn't fail when the values match, so
    // callers need no retry for that. On a mismatch the built-in writes the value found into
    // oldval, which is a local copy, so the caller learns only that the swap failed.
    return __atomic_compare_exchange_n(at, &oldval, newval, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST);
}
template <typename T> static T Swap(T *at, T v)
{
    return __atomic_exchange_n(at, v, __ATOMIC_SEQ_CST);
}
template <typename T> static T Load(T *at)
{
    return __atomic_load_n(at, __ATOMIC_SEQ_CST);
}

extern "C" bool SDL3L_CompareAndSwapAtomicInt(SDL3L_AtomicInt *a, int oldval, int newval)
{
    return Cas(&a->value, oldval, newval);
}
extern "C" int SDL3L_SetAtomicInt(SDL3L_AtomicInt *a, int v)
{
    // Returns the value that was there before: setting 9 over 5 returns 5.
    return Swap(&a->value, v);
}
extern "C" int SDL3L_GetAtomicInt(SDL3L_AtomicInt *a)
{
    return Load(&a->value);
}
extern "C" int SDL3L_AddAtomicInt(SDL3L_AtomicInt *a, int v)
{
    // Also returns the earlier value: adding 3 to 5 returns 5 and leaves 8.
    return __atomic_fetch_add(&a->value, v, __ATOMIC_SEQ_CST);
}
extern "C" bool SDL3L_CompareAndSwapAtomicU32(SDL3L_AtomicU32 *a, Uint32 oldval, Uint32 newval)
{
    return Cas(&a->value, oldval, newval);
}
extern "C" Uint32 SDL3L_SetAtomicU32(SDL3L_AtomicU32 *a, Uint32 v)
{
    return Swap(&a->value, v);
}
extern "C" Uint32 SDL3L_GetAtomicU32(SDL3L_AtomicU32 *a)
{
    return Load(&a->value);
}
extern "C" bool SDL3L_CompareAndSwapAtomicPointer(void **a, void *oldval, void *newval)
{
    // Compares the pointers themselves, not what they point to.
    return Cas(a, oldval, newval);
}
extern "C" void *SDL3L_SetAtomicPointer(void **a, void *v)
{
    return Swap(a, v);
}
extern "C" void *SDL3L_GetAtomicPointer(void **a)
{
    return Load(a);
}
extern "C" void SDL3L_MemoryBarrierReleaseFunction(void)
{
    // Keeps earlier reads and writes from moving past later writes, so data filled in before a
    // flag is set is visible to a thread that sees the flag and then uses the acquire fence below.
    __atomic_thread_fence(__ATOMIC_RELEASE);
}
extern "C" void SDL3L_MemoryBarrierAcquireFunction(void)
{
    // Keeps later reads and writes from moving ahead of earlier reads, the reader's half of the
    // pair.
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
}

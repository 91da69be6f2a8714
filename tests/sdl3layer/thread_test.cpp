// Threads, mutexes, semaphores, condition variables and atomics of the layer.
#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(Sdl3LayerThread, CreateWaitNameIdAndPriority)
{
    // Lives on this test's stack and is shared with the worker, so the worker must be joined
    // before the test returns.
    struct Data {
        SDL_ThreadID id;
        int value;
        SDL_Semaphore *started;
    } data{0, 41, SDL_CreateSemaphore(0)};
    SDL_Thread *thread = SDL_CreateThread(
        [](void *p) {
            auto *d = static_cast<Data *>(p);
            // Stored before the semaphore is signalled. The test compares it only after the join,
            // when the worker can no longer write.
            d->id = SDL_GetCurrentThreadID();
            SDL_SetCurrentThreadPriority(SDL_THREAD_PRIORITY_NORMAL);
            SDL_SignalSemaphore(d->started);
            return d->value + 1;
        },
        "layer worker", &data);
    ASSERT_NE(thread, nullptr);
    EXPECT_STREQ(SDL_GetThreadName(thread), "layer worker");
    SDL_WaitSemaphore(data.started); // the thread's id is known once it runs
    const SDL_ThreadID id = SDL_GetThreadID(thread);
    SDL_DestroySemaphore(data.started);
    int status = 0;
    // Joins the worker and passes on its return value, 41 + 1 = 42. The thread handle is invalid
    // afterwards, which is why its name and id are read earlier.
    SDL_WaitThread(thread, &status);
    EXPECT_EQ(status, 42);
    EXPECT_EQ(data.id, id);
    EXPECT_NE(id, SDL_GetCurrentThreadID());
    // A null thread stands for the calling one.
    EXPECT_EQ(SDL_GetThreadID(nullptr), SDL_GetCurrentThreadID());
    EXPECT_EQ(SDL_CreateThread(nullptr, "none", nullptr), nullptr);
    EXPECT_STRNE(SDL_GetError(), "");
}

TEST(Sdl3LayerThread, DetachedThreadRunsToTheEnd)
{
    // Static, so that the lambda can use it without a capture, as a C callback needs, and so that
    // it outlives the test function.
    static SDL_Semaphore *s_done = SDL_CreateSemaphore(0);
    SDL_Thread *thread = SDL_CreateThread(
        [](void *) {
            SDL_SignalSemaphore(s_done);
            return 0;
        },
        "detached", nullptr);
    ASSERT_NE(thread, nullptr);
    // Gives up the handle, which can't be waited on any more. The semaphore is then the only sign
    // that the thread ran.
    SDL_DetachThread(thread);
    // The limit of five seconds turns a thread that never signals into a failed test, not a hang.
    EXPECT_TRUE(SDL_WaitSemaphoreTimeout(s_done, 5000));
}

TEST(Sdl3LayerSync, MutexIsRecursiveAndExcludes)
{
    struct Shared {
        SDL_Mutex *mutex = SDL_CreateMutex();
        int counter = 0;
    } shared;
    ASSERT_NE(shared.mutex, nullptr);
    SDL_LockMutex(shared.mutex);
    // The same thread takes the mutex twice and so has to release it twice. With one unlock
    // missing, the two threads below would block for good.
    EXPECT_TRUE(SDL_TryLockMutex(shared.mutex)) << "recursive";
    SDL_UnlockMutex(shared.mutex);
    SDL_UnlockMutex(shared.mutex);

    auto add = [](void *p) {
        auto *s = static_cast<Shared *>(p);
        // Two threads adding 10000 each must give 20000. Without the lock, increments could
        // overlap and get lost.
        for (int i = 0; i < 10000; ++i) {
            SDL_LockMutex(s->mutex);
            ++s->counter;
            SDL_UnlockMutex(s->mutex);
        }
        return 0;
    };
    SDL_Thread *a = SDL_CreateThread(add, "a", &shared);
    SDL_Thread *b = SDL_CreateThread(add, "b", &shared);
    // Both joins come before the counter is read, since it is a plain int with no protection
    // outside the mutex.
    SDL_WaitThread(a, nullptr);
    SDL_WaitThread(b, nullptr);
    EXPECT_EQ(shared.counter, 20000);
    SDL_DestroyMutex(shared.mutex);
}

TEST(Sdl3LayerSync, SemaphoreValueTryAndTimeout)
{
    SDL_Semaphore *sem = SDL_CreateSemaphore(2);
    ASSERT_NE(sem, nullptr);
    EXPECT_EQ(SDL_GetSemaphoreValue(sem), 2u);
    // The try and the wait each take one, bringing the count from 2 to 0, so the next try must
    // fail without blocking.
    EXPECT_TRUE(SDL_TryWaitSemaphore(sem));
    SDL_WaitSemaphore(sem);
    EXPECT_EQ(SDL_GetSemaphoreValue(sem), 0u);
    EXPECT_FALSE(SDL_TryWaitSemaphore(sem));
    const Uint64 before = SDL_GetTicksNS();
    EXPECT_FALSE(SDL_WaitSemaphoreTimeout(sem, 5));
    // Asks for at least 4 ms of a 5 ms wait, which tolerates a timeout that ends slightly early.
    EXPECT_GE(SDL_GetTicksNS() - before, 4 * SDL_NS_PER_MS);
    SDL_SignalSemaphore(sem);
    EXPECT_EQ(SDL_GetSemaphoreValue(sem), 1u);
    // -1 waits without a limit; the count is 1 here, so it returns at once.
    EXPECT_TRUE(SDL_WaitSemaphoreTimeout(sem, -1));
    EXPECT_EQ(SDL_GetSemaphoreValue(nullptr), 0u);
    SDL_DestroySemaphore(sem);
}

TEST(Sdl3LayerSync, ConditionSignalsAWaiter)
{
    struct Shared {
        SDL_Mutex *mutex = SDL_CreateMutex();
        SDL_Condition *cond = SDL_CreateCondition();
        bool ready = false;
    } shared;
    ASSERT_NE(shared.mutex, nullptr);
    ASSERT_NE(shared.cond, nullptr);
    SDL_LockMutex(shared.mutex);
    // The wait releases the mutex and takes it again before it returns, even on a timeout, so the
    // test still holds it afterwards.
    EXPECT_FALSE(SDL_WaitConditionTimeout(shared.cond, shared.mutex, 5)) << "times out unsignalled";
    SDL_Thread *t = SDL_CreateThread(
        [](void *p) {
            auto *s = static_cast<Shared *>(p);
            SDL_LockMutex(s->mutex);
            s->ready = true;
            SDL_BroadcastCondition(s->cond);
            SDL_UnlockMutex(s->mutex);
            return 0;
        },
        "signaller", &shared);
    // The mutex is held from before the thread starts, so the signaller can't set ready until the
    // wait releases it. The loop checks the flag again because a wait may also end without a
    // signal.
    while (!shared.ready)
        SDL_WaitCondition(shared.cond, shared.mutex);
    SDL_UnlockMutex(shared.mutex);
    SDL_WaitThread(t, nullptr);
    EXPECT_TRUE(shared.ready);
    SDL_SignalCondition(shared.cond); // with no waiter: nothing happens
    SDL_DestroyCondition(shared.cond);
    SDL_DestroyMutex(shared.mutex);
}

TEST(Sdl3LayerAtomic, OperationsReturnWhatSdlDocuments)
{
    // The value goes 5, 7, 10, stays 10 on the failed swap, then 1, 0, 1, 2 and 1.
    SDL_AtomicInt a{5};
    EXPECT_EQ(SDL_SetAtomicInt(&a, 7), 5) << "previous value";
    EXPECT_EQ(SDL_AddAtomicInt(&a, 3), 7) << "previous value";
    EXPECT_EQ(SDL_GetAtomicInt(&a), 10);
    EXPECT_FALSE(SDL_CompareAndSwapAtomicInt(&a, 9, 1));
    EXPECT_TRUE(SDL_CompareAndSwapAtomicInt(&a, 10, 1));
    EXPECT_TRUE(SDL_AtomicDecRef(&a)) << "true when it reaches 0";
    EXPECT_EQ(SDL_AtomicIncRef(&a), 0) << "previous value";
    SDL_AtomicIncRef(&a);
    EXPECT_FALSE(SDL_AtomicDecRef(&a));
    EXPECT_EQ(SDL_GetAtomicInt(&a), 1);

    SDL_AtomicU32 u{0xFFFFFFFFu};
    EXPECT_EQ(SDL_SetAtomicU32(&u, 3u), 0xFFFFFFFFu);
    EXPECT_TRUE(SDL_CompareAndSwapAtomicU32(&u, 3u, 4u));
    EXPECT_EQ(SDL_GetAtomicU32(&u), 4u);

    int x = 0, y = 0;
    void *p = &x;
    EXPECT_EQ(SDL_SetAtomicPointer(&p, &y), &x);
    // p holds &y by now, so a swap that expects &x must fail and leave it unchanged.
    EXPECT_FALSE(SDL_CompareAndSwapAtomicPointer(&p, &x, nullptr));
    EXPECT_TRUE(SDL_CompareAndSwapAtomicPointer(&p, &y, nullptr));
    EXPECT_EQ(SDL_GetAtomicPointer(&p), nullptr);
    SDL_MemoryBarrierRelease();
    SDL_MemoryBarrierAcquire();
}

TEST(Sdl3LayerStdinc, EnvironmentAndErrors)
{
    EXPECT_EQ(SDL_setenv_unsafe("VQ_LAYER_TEST", "one", 1), 0);
    EXPECT_STREQ(SDL_getenv("VQ_LAYER_TEST"), "one");
    // The last argument is the overwrite flag. With 0 an existing value stays, yet the call still
    // reports success.
    EXPECT_EQ(SDL_setenv_unsafe("VQ_LAYER_TEST", "two", 0), 0);
    EXPECT_STREQ(SDL_getenv("VQ_LAYER_TEST"), "one") << "kept without overwrite";
    EXPECT_EQ(SDL_unsetenv_unsafe("VQ_LAYER_TEST"), 0);
    EXPECT_EQ(SDL_getenv("VQ_LAYER_TEST"), nullptr);
    EXPECT_EQ(SDL_setenv_unsafe("", "x", 1), -1);

    // SDL_SetError returns false by design, so a failing function can set the text and return in
    // one statement.
    EXPECT_FALSE(SDL_SetError("code %d", 12));
    EXPECT_STREQ(SDL_GetError(), "code 12");
    EXPECT_TRUE(SDL_ClearError());
    EXPECT_STREQ(SDL_GetError(), "");

    char *copy = SDL_strdup("text");
    EXPECT_STREQ(copy, "text");
    SDL_free(copy);
}

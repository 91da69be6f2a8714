#pragma once

#include <SDL3/SDL_stdinc.h>

typedef struct SDL3L_Thread SDL3L_Thread;
typedef Uint64 SDL3L_ThreadID;
typedef int (*SDL3L_ThreadFunction)(void *data);

typedef enum SDL3L_ThreadPriority {
    SDL3L_THREAD_PRIORITY_LOW,
    SDL3L_THREAD_PRIORITY_NORMAL,
    SDL3L_THREAD_PRIORITY_HIGH,
    SDL3L_THREAD_PRIORITY_TIME_CRITICAL
} SDL3L_ThreadPriority;

/// Starts `fn(data)` on a new thread called `name`; null on failure (see SDL_GetError).
SDL3L_EXTERN_C SDL3L_Thread *SDL3L_CreateThread(SDL3L_ThreadFunction fn, const char *name,
                                                void *data);
SDL3L_EXTERN_C const char *SDL3L_GetThreadName(SDL3L_Thread *thread);
SDL3L_EXTERN_C SDL3L_ThreadID SDL3L_GetCurrentThreadID(void);
/// The thread's id; null gives the calling thread's.
SDL3L_EXTERN_C SDL3L_ThreadID SDL3L_GetThreadID(SDL3L_Thread *thread);
SDL3L_EXTERN_C bool SDL3L_SetCurrentThreadPriority(SDL3L_ThreadPriority priority);
/// Waits for the thread to end and frees it; `status` (may be null) gets its result.
SDL3L_EXTERN_C void SDL3L_WaitThread(SDL3L_Thread *thread, int *status);
/// Lets the thread free itself when it ends.
SDL3L_EXTERN_C void SDL3L_DetachThread(SDL3L_Thread *thread);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_Thread SDL_Thread;
typedef SDL3L_ThreadID SDL_ThreadID;
typedef SDL3L_ThreadFunction SDL_ThreadFunction;
typedef SDL3L_ThreadPriority SDL_ThreadPriority;
#define SDL_THREAD_PRIORITY_LOW SDL3L_THREAD_PRIORITY_LOW
#define SDL_THREAD_PRIORITY_NORMAL SDL3L_THREAD_PRIORITY_NORMAL
#define SDL_THREAD_PRIORITY_HIGH SDL3L_THREAD_PRIORITY_HIGH
#define SDL_THREAD_PRIORITY_TIME_CRITICAL SDL3L_THREAD_PRIORITY_TIME_CRITICAL
#define SDL_CreateThread SDL3L_CreateThread
#define SDL_GetThreadName SDL3L_GetThreadName
#define SDL_GetCurrentThreadID SDL3L_GetCurrentThreadID
#define SDL_GetThreadID SDL3L_GetThreadID
#define SDL_SetCurrentThreadPriority SDL3L_SetCurrentThreadPriority
#define SDL_WaitThread SDL3L_WaitThread
#define SDL_DetachThread SDL3L_DetachThread
#endif

/*
 * Declares the layer's mutexes, counting semaphores and condition variables, and maps the SDL3
 * names onto them unless SDL3LAYER_IMPL is defined. The three types are opaque, so callers hold
 * only pointers, made by a Create call and given back to the matching Destroy call. A condition
 * works together with a mutex that guards the state being waited for.
 */
#pragma once

#include <SDL3/SDL_stdinc.h>

typedef struct SDL3L_Mutex SDL3L_Mutex;
typedef struct SDL3L_Semaphore SDL3L_Semaphore;
typedef struct SDL3L_Condition SDL3L_Condition;

// Mutexes are recursive, as in SDL.
SDL3L_EXTERN_C SDL3L_Mutex *SDL3L_CreateMutex(void);
SDL3L_EXTERN_C void SDL3L_LockMutex(SDL3L_Mutex *mutex);
SDL3L_EXTERN_C bool SDL3L_TryLockMutex(SDL3L_Mutex *mutex);
// Because the mutex is recursive, each successful lock needs its own unlock: after two locks by
// one thread, other threads stay out until the second unlock.
SDL3L_EXTERN_C void SDL3L_UnlockMutex(SDL3L_Mutex *mutex);
SDL3L_EXTERN_C void SDL3L_DestroyMutex(SDL3L_Mutex *mutex);

// The value counts the waits that can pass without blocking: starting from 2, two waits return at
// once and a third blocks until a signal.
SDL3L_EXTERN_C SDL3L_Semaphore *SDL3L_CreateSemaphore(Uint32 initial_value);
SDL3L_EXTERN_C void SDL3L_DestroySemaphore(SDL3L_Semaphore *sem);
SDL3L_EXTERN_C void SDL3L_WaitSemaphore(SDL3L_Semaphore *sem);
SDL3L_EXTERN_C bool SDL3L_TryWaitSemaphore(SDL3L_Semaphore *sem);
/// Waits at most `timeoutMS` milliseconds (-1: no limit); true when the value was taken.
SDL3L_EXTERN_C bool SDL3L_WaitSemaphoreTimeout(SDL3L_Semaphore *sem, Sint32 timeoutMS);
SDL3L_EXTERN_C void SDL3L_SignalSemaphore(SDL3L_Semaphore *sem);
SDL3L_EXTERN_C Uint32 SDL3L_GetSemaphoreValue(SDL3L_Semaphore *sem);

SDL3L_EXTERN_C SDL3L_Condition *SDL3L_CreateCondition(void);
SDL3L_EXTERN_C void SDL3L_DestroyCondition(SDL3L_Condition *cond);
SDL3L_EXTERN_C void SDL3L_SignalCondition(SDL3L_Condition *cond);
SDL3L_EXTERN_C void SDL3L_BroadcastCondition(SDL3L_Condition *cond);
// The caller must hold the mutex; it is released during the wait and held again on return. Test
// the awaited state in a loop, since another thread may change it before this one resumes.
SDL3L_EXTERN_C void SDL3L_WaitCondition(SDL3L_Condition *cond, SDL3L_Mutex *mutex);
/// Waits at most `timeoutMS` milliseconds (-1: no limit); false on time-out.
SDL3L_EXTERN_C bool SDL3L_WaitConditionTimeout(SDL3L_Condition *cond, SDL3L_Mutex *mutex,
                                               Sint32 timeoutMS);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_Mutex SDL_Mutex;
typedef SDL3L_Semaphore SDL_Semaphore;
typedef SDL3L_Condition SDL_Condition;
#define SDL_CreateMutex SDL3L_CreateMutex
#define SDL_LockMutex SDL3L_LockMutex
#define SDL_TryLockMutex SDL3L_TryLockMutex
#define SDL_UnlockMutex SDL3L_UnlockMutex
#define SDL_DestroyMutex SDL3L_DestroyMutex
#define SDL_CreateSemaphore SDL3L_CreateSemaphore
#define SDL_DestroySemaphore SDL3L_DestroySemaphore
#define SDL_WaitSemaphore SDL3L_WaitSemaphore
#define SDL_TryWaitSemaphore SDL3L_TryWaitSemaphore
#define SDL_WaitSemaphoreTimeout SDL3L_WaitSemaphoreTimeout
#define SDL_SignalSemaphore SDL3L_SignalSemaphore
#define SDL_GetSemaphoreValue SDL3L_GetSemaphoreValue
#define SDL_CreateCondition SDL3L_CreateCondition
#define SDL_DestroyCondition SDL3L_DestroyCondition
#define SDL_SignalCondition SDL3L_SignalCondition
#define SDL_BroadcastCondition SDL3L_BroadcastCondition
#define SDL_WaitCondition SDL3L_WaitCondition
#define SDL_WaitConditionTimeout SDL3L_WaitConditionTimeout
#endif

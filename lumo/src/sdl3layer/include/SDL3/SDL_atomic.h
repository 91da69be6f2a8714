/*
 * Offers SDL3's atomic integers, pointers and memory barriers under SDL3L_ names, then maps the
 * SDL3 names onto them for code outside the layer. The values sit inside structs so that callers
 * go through the functions instead of using plain reads and writes.
 */
#pragma once

#include <SDL3/SDL_stdinc.h>

// Sequentially consistent, like SDL's atomics.
typedef struct SDL3L_AtomicInt {
    int value;
} SDL3L_AtomicInt;
typedef struct SDL3L_AtomicU32 {
    Uint32 value;
} SDL3L_AtomicU32;

// Stores newval only if the value still equals oldval, and returns whether it did; a caller that
// loses the race must read again and retry.
SDL3L_EXTERN_C bool SDL3L_CompareAndSwapAtomicInt(SDL3L_AtomicInt *a, int oldval, int newval);
/// Stores `v`; returns the previous value.
SDL3L_EXTERN_C int SDL3L_SetAtomicInt(SDL3L_AtomicInt *a, int v);
SDL3L_EXTERN_C int SDL3L_GetAtomicInt(SDL3L_AtomicInt *a);
/// Adds `v`; returns the previous value.
SDL3L_EXTERN_C int SDL3L_AddAtomicInt(SDL3L_AtomicInt *a, int v);
SDL3L_EXTERN_C bool SDL3L_CompareAndSwapAtomicU32(SDL3L_AtomicU32 *a, Uint32 oldval, Uint32 newval);
SDL3L_EXTERN_C Uint32 SDL3L_SetAtomicU32(SDL3L_AtomicU32 *a, Uint32 v);
SDL3L_EXTERN_C Uint32 SDL3L_GetAtomicU32(SDL3L_AtomicU32 *a);
SDL3L_EXTERN_C bool SDL3L_CompareAndSwapAtomicPointer(void **a, void *oldval, void *newval);
SDL3L_EXTERN_C void *SDL3L_SetAtomicPointer(void **a, void *v);
SDL3L_EXTERN_C void *SDL3L_GetAtomicPointer(void **a);
SDL3L_EXTERN_C void SDL3L_MemoryBarrierReleaseFunction(void);
SDL3L_EXTERN_C void SDL3L_MemoryBarrierAcquireFunction(void);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_AtomicInt SDL_AtomicInt;
typedef SDL3L_AtomicU32 SDL_AtomicU32;
#define SDL_CompareAndSwapAtomicInt SDL3L_CompareAndSwapAtomicInt
#define SDL_SetAtomicInt SDL3L_SetAtomicInt
#define SDL_GetAtomicInt SDL3L_GetAtomicInt
#define SDL_AddAtomicInt SDL3L_AddAtomicInt
#define SDL_AtomicIncRef(a) SDL3L_AddAtomicInt(a, 1)
// Adding returns the previous value, so a result of 1 means the count has just reached 0. Going
// from 2 to 1 gives false, and only the last holder sees true.
#define SDL_AtomicDecRef(a) (SDL3L_AddAtomicInt(a, -1) == 1)
#define SDL_CompareAndSwapAtomicU32 SDL3L_CompareAndSwapAtomicU32
#define SDL_SetAtomicU32 SDL3L_SetAtomicU32
#define SDL_GetAtomicU32 SDL3L_GetAtomicU32
#define SDL_CompareAndSwapAtomicPointer SDL3L_CompareAndSwapAtomicPointer
#define SDL_SetAtomicPointer SDL3L_SetAtomicPointer
#define SDL_GetAtomicPointer SDL3L_GetAtomicPointer
#define SDL_MemoryBarrierRelease SDL3L_MemoryBarrierReleaseFunction
#define SDL_MemoryBarrierAcquire SDL3L_MemoryBarrierAcquireFunction
#endif

/*
 * Declares clock and delay calls in milliseconds, nanoseconds and performance-counter ticks, plus
 * unit factors.
 */
#pragma once

#include <SDL3/SDL_stdinc.h>

#define SDL_NS_PER_SECOND 1000000000LL
/* A plain int, unlike the 64-bit factor above: widen before multiplying, since 3000 * 1000000
   exceeds the int limit of 2147483647. */
#define SDL_NS_PER_MS 1000000
#define SDL_NS_PER_US 1000

SDL3L_EXTERN_C Uint64 SDL3L_GetTicks(void);
SDL3L_EXTERN_C Uint64 SDL3L_GetTicksNS(void);
SDL3L_EXTERN_C Uint64 SDL3L_GetPerformanceCounter(void);
SDL3L_EXTERN_C Uint64 SDL3L_GetPerformanceFrequency(void);
SDL3L_EXTERN_C void SDL3L_Delay(Uint32 ms);
SDL3L_EXTERN_C void SDL3L_DelayNS(Uint64 ns);

#ifndef SDL3LAYER_IMPL
#define SDL_GetTicks SDL3L_GetTicks
#define SDL_GetTicksNS SDL3L_GetTicksNS
#define SDL_GetPerformanceCounter SDL3L_GetPerformanceCounter
#define SDL_GetPerformanceFrequency SDL3L_GetPerformanceFrequency
#define SDL_Delay SDL3L_Delay
#define SDL_DelayNS SDL3L_DelayNS
#endif

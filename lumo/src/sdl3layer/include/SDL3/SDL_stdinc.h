/*
 * Base header of the layer: fixed-width integer types, the linkage macro for its prototypes, and
 * memory, string and environment helpers. The integer types keep SDL's own names outside the
 * SDL3LAYER_IMPL guard, because the prototypes need them in both modes.
 */
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
// C linkage keeps the function names unmangled, so C and C++ sources link to the same symbols.
#define SDL3L_EXTERN_C extern "C"
#else
#define SDL3L_EXTERN_C extern
#endif

typedef int8_t Sint8;
typedef uint8_t Uint8;
typedef int16_t Sint16;
typedef uint16_t Uint16;
typedef int32_t Sint32;
typedef uint32_t Uint32;
typedef int64_t Sint64;
typedef uint64_t Uint64;

// Nanoseconds since 1970-01-01 UTC.
typedef Sint64 SDL3L_Time;

SDL3L_EXTERN_C void *SDL3L_malloc(size_t size);
SDL3L_EXTERN_C void SDL3L_free(void *mem);
SDL3L_EXTERN_C char *SDL3L_strdup(const char *str);
SDL3L_EXTERN_C void *SDL3L_memset(void *dst, int c, size_t len);
SDL3L_EXTERN_C void *SDL3L_memcpy(void *dst, const void *src, size_t len);
/// The leading decimal integer of `str` (C's atoi).
SDL3L_EXTERN_C int SDL3L_atoi(const char *str);

SDL3L_EXTERN_C const char *SDL3L_getenv(const char *name);
/// Sets (or with overwrite false keeps) a process environment variable; not thread-safe.
SDL3L_EXTERN_C int SDL3L_setenv_unsafe(const char *name, const char *value, int overwrite);
SDL3L_EXTERN_C int SDL3L_unsetenv_unsafe(const char *name);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_Time SDL_Time;
#define SDL_malloc SDL3L_malloc
#define SDL_free SDL3L_free
#define SDL_strdup SDL3L_strdup
#define SDL_memset SDL3L_memset
#define SDL_memcpy SDL3L_memcpy
#define SDL_atoi SDL3L_atoi
// Takes the object itself, while SDL_zerop takes a pointer to it; given a pointer, SDL_zero would
// clear only the pointer variable.
#define SDL_zero(x) SDL3L_memset(&(x), 0, sizeof(x))
#define SDL_zerop(x) SDL3L_memset((x), 0, sizeof(*(x)))
#define SDL_getenv SDL3L_getenv
#define SDL_setenv_unsafe SDL3L_setenv_unsafe
#define SDL_unsetenv_unsafe SDL3L_unsetenv_unsafe
#endif

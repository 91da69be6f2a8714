#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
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

SDL3L_EXTERN_C const char *SDL3L_getenv(const char *name);
SDL3L_EXTERN_C void SDL3L_free(void *mem);

#ifndef SDL3LAYER_IMPL
#define SDL_getenv SDL3L_getenv
#define SDL_free SDL3L_free
#endif

#pragma once

#include <SDL3/SDL_stdinc.h>

typedef struct SDL3L_Color {
    Uint8 r, g, b, a;
} SDL3L_Color;
typedef struct SDL3L_FColor {
    float r, g, b, a;
} SDL3L_FColor;

// Only the packed formats the layer reports for display modes.
typedef Uint32 SDL3L_PixelFormat;
#define SDL3L_PIXELFORMAT_UNKNOWN 0u
#define SDL3L_PIXELFORMAT_XRGB8888 0x16161804u
#define SDL3L_PIXELFORMAT_ARGB8888 0x16362004u
// Bytes R, G, B, A in memory (ABGR8888 on a little-endian machine).
#define SDL3L_PIXELFORMAT_ABGR8888 0x16762004u
#define SDL3L_PIXELFORMAT_RGBA32 SDL3L_PIXELFORMAT_ABGR8888

#ifndef SDL3LAYER_IMPL
typedef SDL3L_Color SDL_Color;
typedef SDL3L_FColor SDL_FColor;
typedef SDL3L_PixelFormat SDL_PixelFormat;
#define SDL_PIXELFORMAT_UNKNOWN SDL3L_PIXELFORMAT_UNKNOWN
#define SDL_PIXELFORMAT_XRGB8888 SDL3L_PIXELFORMAT_XRGB8888
#define SDL_PIXELFORMAT_ARGB8888 SDL3L_PIXELFORMAT_ARGB8888
#define SDL_PIXELFORMAT_ABGR8888 SDL3L_PIXELFORMAT_ABGR8888
#define SDL_PIXELFORMAT_RGBA32 SDL3L_PIXELFORMAT_RGBA32
#endif

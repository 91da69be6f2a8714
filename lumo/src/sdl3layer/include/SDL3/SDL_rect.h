#pragma once

#include <SDL3/SDL_stdinc.h>

// The same fields as SDL2's rectangles, under the layer's own names.
typedef struct SDL3L_Point {
    int x, y;
} SDL3L_Point;
typedef struct SDL3L_FPoint {
    float x, y;
} SDL3L_FPoint;
typedef struct SDL3L_Rect {
    int x, y, w, h;
} SDL3L_Rect;
typedef struct SDL3L_FRect {
    float x, y, w, h;
} SDL3L_FRect;

#ifndef SDL3LAYER_IMPL
typedef SDL3L_Point SDL_Point;
typedef SDL3L_FPoint SDL_FPoint;
typedef SDL3L_Rect SDL_Rect;
typedef SDL3L_FRect SDL_FRect;
#endif

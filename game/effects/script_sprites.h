// Script sprites: small camera-facing sprites that field scripts drop into
// the scene without an effect instance (a four-cell flipbook puff or a
// fading flash). One pool of 22 records, emptied at scene start, advanced
// and drawn by the frame loop every frame. Game thread only.
#pragma once

#include "lumo/libgte.h"

#include <cstddef>
#include <cstdint>

/// One script sprite.
struct FieldFxScriptSprite {
    uint8_t state;     // 0  0 free, 1 running / rising, 2 falling (flash)
    uint8_t speed;     // 1  flipbook: frames per cell - 1; flash: level step
    uint8_t countdown; // 2  flipbook frames left on the current cell
    uint8_t cell;      // 3  flipbook u of the current cell (0, 16, 32, 48)
    int16_t x, y, z;   // 4  world position
    uint8_t kind;      // 10 0 flipbook, 1 flash
    uint8_t pad;       // 11
    int16_t level;     // 12 flash: subtracted from the colour
    int16_t size;      // 14 world units
    uint8_t r, g, b;   // 16 flash colour
    uint8_t pad2;      // 19
};
static_assert(sizeof(FieldFxScriptSprite) == 20 && offsetof(FieldFxScriptSprite, level) == 12);

/// What FieldFx_EmitScriptSpriteQuad draws: filled per sprite.
struct FieldFxScriptSpriteDraw {
    uint8_t r, g, b;
    uint8_t u, v;
    uint16_t clut;
    uint16_t tpage;
    SVector position;
    int16_t size;
};

enum {
    FIELDFX_SCRIPT_SPRITES = 22,    // records in the pool
    FIELDFX_SCRIPT_SPRITE_LIVE = 20 // most counted live records
};

/// The pool (null until the first clear) and its live count (0..20).
extern FieldFxScriptSprite *g_FieldFxScriptSpriteList;
extern int16_t g_FieldFxScriptSpriteCount;
/// The sprite being drawn.
extern FieldFxScriptSpriteDraw g_FieldFxScriptSpriteDraw;

/// Points the list at the pool, frees every record, count 0 (scene start).
void FieldFx_ClearScriptSprites(void);
/// Advances and draws the live sprites (after the field draw, GTE screen
/// offset set).
void FieldFx_UpdateScriptSprites(void);
/// Starts a sprite of `kind` (0 flipbook, 1 flash) at `position` with its
/// size, speed and flash colour; nothing without a position or a list. The
/// first free record of 0..min(count, 20) is taken, else record 0.
void FieldFx_SpawnScriptSprite(const SVector *position, int kind, int size, int speed, int r, int g,
                               int b);
/// Draws g_FieldFxScriptSpriteDraw as one 56-byte quad; nothing (and no
/// space taken) without a draw slot, view, projection or ordering table, or
/// when the packet buffer has no room left for it.
void FieldFx_EmitScriptSpriteQuad(void);

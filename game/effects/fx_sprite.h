// Effect sprites: the sprite state (texture preset, cell size, colour depth,
// blend mode) and the records drawn with it: glow sprites, oriented sprites,
// billboards, colour ramps, shaded rings and textured strips along particle
// chains. Each drawn quad is one 56-byte textured packet (72 bytes with its
// draw mode for a ring quad) from the active effect packet buffer; a quad
// that does not fit the rest of the buffer is not drawn and takes nothing.
// Game thread only.
#pragma once

#include "lumo/libgte.h"

#include <cstddef>
#include <cstdint>

/// One ramp entry: a colour and its frames; frames 255 marks the final one.
struct FieldFxColorRamp {
    uint8_t r, g, b; // 0
    uint8_t frames;  // 3
};
static_assert(sizeof(FieldFxColorRamp) == 4);

/// A cell quad placed by a caller's matrix.
struct FieldFxGlowSprite {
    uint8_t r, g, b;    // 0
    uint8_t cell;       // 3
    uint8_t clut;       // 4 CLUT byte: column (k & 15) x 16, row k >> 4
    uint8_t flip;       // 5 1 mirrors u, 2 mirrors v
    int16_t depth_bias; // 6
    uint16_t intensity; // 8 128 = unity
};
static_assert(sizeof(FieldFxGlowSprite) == 10);

/// A sprite at a world position: oriented by its angles or facing the screen.
struct FieldFxSprite {
    SVector position;   // 0  world
    SVector angles;     // 8  pitch, yaw, roll
    int32_t scale[3];   // 16 4096 = 1
    uint8_t r, g, b;    // 28
    uint8_t cell;       // 31
    uint8_t clut;       // 32
    int16_t depth_bias; // 34
    uint16_t intensity; // 36
};
static_assert(sizeof(FieldFxSprite) == 40 && offsetof(FieldFxSprite, depth_bias) == 34);

/// A ring of N Gouraud quads between radius A (vertices 0..N-1) and radius B
/// (vertices N..2N-1).
struct FieldFxRing {
    SVector *vertices;   // 0  2N entries
    uint8_t colour_b[3]; // 8
    uint8_t colour_a[3]; // 11
    uint16_t count;      // 14
    uint16_t radius_b;   // 16
    uint16_t radius_a;   // 18
    int16_t depth_bias;  // 20
    uint16_t intensity;  // 22
};
static_assert(sizeof(FieldFxRing) == 24 && offsetof(FieldFxRing, count) == 14);

/// One segment of a particle chain.
struct FieldFxChainSegment {
    uint8_t state;      // 0  0 off, 2 lit
    uint8_t cell;       // 1  cell offset 0..3
    uint16_t intensity; // 2  128 = unity
    int16_t pitch, yaw; // 4  turn of the first two segments (set by the owner)
    uint8_t r, g, b;    // 8
    SVector right;      // 12 edge point at +W
    SVector left;       // 20 edge point at -W
    Matrix matrix;      // 28 world space
};
static_assert(sizeof(FieldFxChainSegment) == 60 && offsetof(FieldFxChainSegment, matrix) == 28);

/// A chain of segments grown from a start matrix, drawn as a strip.
struct FieldFxParticleChain {
    FieldFxChainSegment *segments; // 0
    int16_t count;                 // 8
    int16_t owner_a;               // 10 owner's own word
    int16_t step;                  // 12 length L between segments
    uint16_t half_width;           // 14 W
    int16_t owner_b;               // 16 owner's own word
    uint16_t calls;                // 18 reset by building, counted by collision
    uint8_t base_cell;             // 20
    uint8_t clut;                  // 21
    uint8_t steering;              // 22 0 for the first two segments, then 1
    Matrix start;                  // 24 world space
};
static_assert(sizeof(FieldFxParticleChain) == 56 && offsetof(FieldFxParticleChain, start) == 24);

/// The sprite state, set by the setters below and read by every draw.
extern uint16_t g_FieldFxSpriteTpageX, g_FieldFxSpriteTpageY;
extern uint16_t g_FieldFxSpriteClutX, g_FieldFxSpriteClutY;
extern uint8_t g_FieldFxSpriteCellVBase;   // 0 or 96
extern uint8_t g_FieldFxSpriteColorMode;   // 0 4-bit, 1 8-bit
extern uint8_t g_FieldFxSpriteBlendMode;   // last mode set
extern uint8_t g_FieldFxSpriteBlendRate;   // 0..3
extern uint8_t g_FieldFxSpriteSemiTrans;   // 1 = semi-transparent
extern uint16_t g_FieldFxSpriteTpageValue; // page word of the state above
extern uint8_t g_FieldFxSpriteCellUMax, g_FieldFxSpriteCellVExtent;
extern SVector g_FieldFxCellQuad[4]; // 16 world units per pixel

/// Applies texture preset 0..3 (others keep page and CLUT); the page word.
int FieldFx_SetSpriteTexturePreset(int preset);
/// Cell of w x h pixels (low 8 bits): the unit quad and the u/v extents.
void FieldFx_SetSpriteCellSize(int w, int h);
/// 16 = 4-bit, 256 = 8-bit texels; other values print "Wrong Color Mode"
/// and keep the depth.
void FieldFx_SetSpriteColorMode(int bits);
/// 0 opaque, 1..4 semi-transparent at rate mode - 1; above 4 only the mode
/// is recorded.
void FieldFx_SetSpriteBlendMode(int mode);
/// The ramp's colour at `time` into rgb[3]; the ramp must end with a final
/// entry (frames 255).
void FieldFx_InterpolateColorRamp(const FieldFxColorRamp *ramp, uint32_t time, uint8_t rgb[3]);

/// The unit quad placed by `m`. view_relative 0: m's rotation is in world
/// space; otherwise it is taken as it is and m's translation is replaced by
/// its view-space position.
void FieldFx_DrawGlowSprite(const FieldFxGlowSprite *sprite, Matrix *m, int view_relative);
/// The unit quad turned by the sprite's angles and scaled, at its position.
void FieldFx_DrawOrientedSprite(const FieldFxSprite *sprite);
/// A screen-facing quad at the projected position, turned by the roll.
void FieldFx_DrawBillboard(const FieldFxSprite *sprite);
/// 1 when the point lies on the ground-plane footprint of the unit quad
/// placed by `m` (y ignored).
int FieldFx_IsPointInSpriteQuad(const int16_t point[3], const Matrix *m);

/// Fills the ring's 2N vertices.
void FieldFx_BuildRingGeometry(FieldFxRing *ring);
/// The ring's quads; matrix handling as for glow sprites.
void FieldFx_DrawShadedRing(const FieldFxRing *ring, Matrix *m, int view_relative);
/// Every segment's edge points and matrix from the start matrix; segments
/// from the third on steer toward the player (draws random numbers).
void FieldFx_BuildParticleChain(FieldFxParticleChain *chain);
/// The lit segments as textured quads.
void FieldFx_DrawTexturedStrip(const FieldFxParticleChain *chain);
/// Lights one more segment, re-rolls cells, fades lit segments and tests
/// the player against them (`hit` 1 on contact). 1 on the call after
/// 100 calls (the strip ends), else 0.
int FieldFx_UpdateStripCollision(FieldFxParticleChain *chain, const int16_t *ignored, int32_t *hit);

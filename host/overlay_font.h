// The overlay picture and its text: one RGBA surface that every host overlay
// paints into on the CPU, the embedded font and the two text routines.
#pragma once

#include <cstdint>

/// The overlay picture: premultiplied RGBA8 pixels (bytes R, G, B, A), rows
/// packed, one spare last row that is not part of the panel (its first pixel
/// is the backdrop colour). A zeroed surface is transparent.
struct OverlaySurface {
    uint32_t *pixels;
    int32_t width;
    int32_t height;
};

/// The one overlay surface of the program. Game thread.
extern OverlaySurface g_OverlaySurface;

/// 1 when the font can be used, 0 otherwise. The first call loads the font;
/// a failure is final for the run. Game thread.
int OverlayFontReady(void);
/// Draws `text` (one byte a code point) with its baseline at y. align 0
/// starts at x, 1 centres on x, 2 ends at x; size is the em in pixels;
/// colour not premultiplied. Needs a ready font. Game thread.
void DrawText(OverlaySurface *surface, const char *text, int align, float x, float y, float size,
              float r, float g, float b, float a);
/// As DrawText, with `spacing` pixels between consecutive characters.
void DrawSpaced(OverlaySurface *surface, const char *text, int align, float x, float y, float size,
                float spacing, float r, float g, float b, float a);
/// The unkerned width of `text` at `size` in pixels. Needs a ready font.
float OverlayTextWidth(const char *text, float size);
/// Blends one pixel of coverage c (0..255) in premultiplied "over"; shared
/// with the shape painters. Out-of-surface pixels and the spare row are left.
void OverlayBlendPixel(OverlaySurface *surface, int x, int y, float r, float g, float b, float a);

/// Tests: starts over with other font bytes (null: the embedded font).
void OverlayFontReset(const unsigned char *bytes, unsigned int length);

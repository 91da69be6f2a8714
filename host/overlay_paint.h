// The overlay paint kit: blended shapes, the panel frame, title, row band,
// value box and help box, and the panel layout. Measures are overlay units
// times the paint scale, truncated to pixels.
#pragma once

#include "host/overlay_font.h"

struct SettingsOverlayState;

/// What every painter passes around.
struct OverlayPaintContext {
    OverlaySurface *surface;
    SettingsOverlayState *state;
    float s; // overlay units to pixels
};

/// The panel's place in the window: scale, top-left corner and size in pixels.
struct OverlayLayout {
    float scale;
    int32_t x, y, width, height;
};

/// The palette (not premultiplied).
struct OverlayColour {
    float r, g, b;
};
constexpr OverlayColour kOverlayText = {0.92f, 0.94f, 0.98f};
constexpr OverlayColour kOverlayMuted = {0.55f, 0.62f, 0.74f};
constexpr OverlayColour kOverlayAccent = {0.9f, 0.14f, 0.15f};
constexpr OverlayColour kOverlayLine = {0.8f, 0.86f, 0.95f};
constexpr OverlayColour kOverlayBand = {0.42f, 0.58f, 0.8f};

/// Blends a filled rectangle (premultiplied over); clipped, spare row untouched.
void LookRect(OverlaySurface *surface, int x, int y, int w, int h, float r, float g, float b,
              float a);
/// The same with a palette colour.
void LookFill(OverlaySurface *surface, int x, int y, int w, int h, OverlayColour c, float a);
/// A one-pixel rectangle outline.
void LookBorder(OverlaySurface *surface, int x, int y, int w, int h, OverlayColour c, float a);
/// Anti-aliased filled rounded rectangle into the overlay surface.
void FillRoundRect(float x, float y, float w, float h, float radius, float r, float g, float b,
                   float a);
void LookCorners(OverlaySurface *surface, int x, int y, int w, int h, int length, int thickness,
                 float r, float g, float b, float a);
/// A triangle of `columns` columns; column c spans 2 + 2c rows from
/// row top - c; `tip` is the tip column's x and `step` -1 or +1 the
/// direction the triangle widens to.
void LookTriangle(OverlaySurface *surface, int tip, int step, int columns, int top, OverlayColour c,
                  float a);
void PaintFrame(const OverlayPaintContext *context, float width, float height);
void LookTitle(const OverlayPaintContext *context, const char *title, const char *subtitle,
               float width, float rule_y);
void LookRowBand(const OverlayPaintContext *context, int selected, int first, float width,
                 float top, float centre);
void PaintValueRow(const OverlayPaintContext *context, const char *label, const char *value,
                   int selected, int highlight, float centre, float baseline, float r, float g,
                   float b, float a);
void LookHelpBox(const OverlayPaintContext *context, const char *help, const char *hint, float top,
                 float height);
/// Letters drawn one by one, each followed by its advance plus `gap` pixels.
void LookLetters(OverlaySurface *surface, const char *text, float x, float y, float size, float gap,
                 OverlayColour c, float a);
/// Sizes and centres the panel of the current overlay (settings panel, prompt
/// or screenshot dialog, from g_SettingsOverlay) in a w x h window.
void OverlayComputeStateLayout(int w, int h, OverlayLayout *layout);

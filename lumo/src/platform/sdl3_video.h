// The console's display as the GP1 commands set it, the scaled VRAM target
// and the frame captures. Game thread only.
#pragma once

#include "platform/sdl3_common.h"

#include <SDL3/SDL.h>

#include <cstdint>

/// The console's display as the GP1 commands set it.
struct DisplayState {
    bool enabled;
    int32_t x, y;
    int32_t horizontal_range; // pixels: (x2 - x1) / 10 of the last range command
    int32_t vertical_range;   // lines
    int32_t width, height;
    bool interlaced, rgb24, pal;
    double rate;                  // Hz
    double period;                // microseconds
    int32_t applied_w, applied_h; // display size at the last display change; -1 none
    bool window_shown;
};
extern DisplayState g_Display;

/// A rectangle of a texture, in texels.
struct DisplayRegion {
    SDL_GPUTexture *texture;
    int x, y, w, h;
};

/// The scaled VRAM target; null without one.
SDL_GPUTexture *Display_ScaledTarget(void);
/// The blend snapshot of the scaled and in-between targets: at least w x h
/// texels, grown on demand (only what a semi-transparent group blends over
/// is copied, so it never needs the whole target); null when it cannot be
/// made (SDL's error kept). Released with the scaled target.
SDL_GPUTexture *Display_ScaledSnapshot(uint32_t w, uint32_t h);

// GP1 display operations.
void Draw_Reset(void);
void Draw_DisplayEnable(int on);
void Draw_DisplayArea(int32_t x, int32_t y);
void Draw_DisplayHorizontalRange(int32_t x1, int32_t x2);
void Draw_DisplayVerticalRange(int32_t y1, int32_t y2);
void Draw_SetDisplayMode(uint32_t mode);

/// The first display change shows the window at 1280 x 960 pixels; later
/// ones never resize it.
void ApplyDisplayPendingChanges(void);
/// Rebuilds the scaled VRAM target when the requested scale or precision
/// settings differ from the applied ones (see the source for the steps).
void ApplyPendingInternalRes(void);
/// A scaled target of (1024 x scale) x (512 x scale) with its snapshot: true
/// when made (the old pair released), false (logged) when not.
bool CreateScaledVramTarget(uint32_t scale);
/// Releases the display copy, supersampling half and widescreen textures.
void ReleaseTransientDisplayTextures(void);
/// The display area copied into a texture of its own, halved under
/// antialiasing; the input region when a texture cannot be made.
DisplayRegion PrepareDisplayTexture(SDL_GPUCommandBuffer *cmd, DisplayRegion region);
/// Releases the rendered frame's capture texture.
void Capture_Release(void);
/// Releases every texture of the display (platform stop).
void Display_Release(void);
/// Forgets the shown window and the applied size (tests that start again).
void Display_ForgetState(void);

/// A 24-bit display's rows as RGB888 (malloc); null when refused.
unsigned char *Sdl3Common_ReadRgb24(int x, int y, int width, int height);
/// A 15-bit VRAM region as RGB888 (malloc); null on failure.
unsigned char *AllocRgb888Region(int x, int y, int width, int height);
/// Reads a rectangle as RGBA bytes; 1 on success, 0 when refused.
int DownloadVramRegionAsRGBA8888(int x, int y, int w, int h, unsigned char *out);

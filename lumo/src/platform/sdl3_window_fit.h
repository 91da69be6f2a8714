// Window fit and the widescreen view: which texture region a present shows,
// at what aspect, where it lands in the window (centred, black bars), and in
// widescreen which slice of a wider picture becomes the 16:9 view. Game
// thread only.
#pragma once

#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"

#include <SDL3/SDL.h>

struct FitRect {
    int x, y, w, h;
};

/// Aspect mode 1: width / height (4/3 below one line). Mode 0: from the
/// display ranges, 4/3 for a full 256-dot 240-line NTSC picture. A range of
/// 0 or less gives 4/3.
float GetCurrentGameAspectRatio(int display_width, int display_height);
/// The aspect a present fits its picture to: 16/9 for a title composite in
/// widescreen (it is already as wide as the view), else the game's aspect.
float PictureAspect(bool title_composite);
/// The largest rectangle of `aspect` centred in the window; the whole window
/// for an aspect of 0 or less or an empty window.
FitRect FitGameToWindow(int window_width, int window_height, float aspect);

/// The widescreen view of one present.
struct WidescreenView {
    double x0, x1;  // source columns, in texels of the region
    double dy;      // vertical field shift, display pixels
    FitRect target; // where the slice lands in the window
    int fx, fy;     // integer prescale factors
};
/// Works out the 16:9 view of a region of srcW x srcH texels showing a
/// display `display_width` wide at aspect `aspect`, for a window of
/// image_w x image_h. `picture` (may be null) is the slot whose id is the
/// shown display y; `midpoint` (may be null) replaces its values for the
/// in-between frame.
WidescreenView ComputeWidescreenView(int image_w, int image_h, double display_width, double aspect,
                                     int srcW, int srcH, const WidescreenPicture *picture, int slot,
                                     const WidescreenMidpoint *midpoint);
/// The region [x0, x1) x [y0, y1) of `source` scaled up by whole factors into
/// the widescreen texture, so the final linear blit only scales down.
DisplayRegion PrescaleWidescreen(SDL_GPUCommandBuffer *cmd, DisplayRegion source, int fx, int fy,
                                 double x0, double y0, double x1, double y1);
/// The picture blit of a present with the display enabled: the display area
/// (or the whole VRAM in the VRAM view, or the 24-bit source) fitted into
/// `image`, black around it. `title` marks a 24-bit source that is the HD
/// title composite.
void BlitDisplayPicture(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *image, int image_w, int image_h,
                        bool in_between, const DisplayRegion *rgb24, bool title);
/// Releases the widescreen texture.
void WindowFit_Release(void);

// Window fit and the widescreen view of each present.
#include "platform/sdl3_window_fit.h"
#include "platform/frame_interp_internal.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"

#include <algorithm>
#include <cmath>

namespace
{

// Works out where the console's picture goes in the presented image and blits it there.
// BlitDisplayPicture picks the source texture and region, then fits the region into the image by
// its aspect. For the widescreen view it also asks ComputeWidescreenView for a crop and a target,
// and PrescaleWidescreen enlarges that crop by whole factors before a linear blit brings it to its
// final size. The enlarged copy lives in one texture kept between presents, until its size changes
// or WindowFit_Release frees it.
SDL_GPUTexture *s_wide;
// Size of s_wide in texels, 0 without a texture.
int s_wide_w, s_wide_h;

double Clamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The region a texture holds of a rectangle that may run past its edge.
DisplayRegion Inside(SDL_GPUTexture *texture, int x, int y, int w, int h, int tex_w, int tex_h)
{
    // A negative start moves to 0 with the width kept, while a start past the end moves to the
    // last texel.
    x = std::clamp(x, 0, tex_w - 1);
    y = std::clamp(y, 0, tex_h - 1);
    // Cuts the size at the texture's edge but never below one texel: x 800 and width 320 in a 1024
    // wide texture give a width of 224.
    return {texture, x, y, std::max(1, std::min(w, tex_w - x)),
            std::max(1, std::min(h, tex_h - y))};
}

} // namespace

float GetCurrentGameAspectRatio(int display_width, int display_height)
{
    constexpr float kFourThirds = 4.0f / 3.0f;
    // Square pixels use the display size alone; the range path below ignores both arguments.
    if (g_Video.aspect_mode == 1)
        return display_height < 1 ? kFourThirds : float(display_width) / float(display_height);
    // A range of 0 (a display not set up yet) would divide by zero.
    if (g_Display.horizontal_range <= 0 || g_Display.vertical_range <= 0) return kFourThirds;
    // A range of 256 over the full line count is 4:3. With 224 of 240 lines shown the picture is
    // flatter, and the result is about 1.43.
    const float lines = g_Display.pal ? 288.0f : 240.0f;
    return (float(g_Display.horizontal_range) / 256.0f) * kFourThirds /
           (float(g_Display.vertical_range) / lines);
}

float PictureAspect(bool title_composite)
{
    if (title_composite && g_Video.widescreen) return 16.0f / 9.0f;
    return GetCurrentGameAspectRatio(g_Display.width, g_Display.height);
}

FitRect FitGameToWindow(int window_width, int window_height, float aspect)
{
    // Written as a negated test so that NaN is caught as well as zero and negative values; the
    // whole window is returned then.
    if (!(aspect > 0.0f) || window_width <= 0 || window_height <= 0)
        return {0, 0, window_width, window_height};
    int w = window_width, h = window_height;
    // Fills the window's width or height and centres the other: 4:3 in 1920 x 1080 gives 1440 x
    // 1080 at x = 240.
    if (aspect >= float(window_width) / float(window_height))
        h = int(float(window_width) / aspect + 0.5f);
    else
        w = int(float(window_height) * aspect + 0.5f);
    return {(window_width - w) / 2, (window_height - h) / 2, w, h};
}

WidescreenView ComputeWidescreenView(int image_w, int image_h, double display_width, double aspect,
                                     int srcW, int srcH, const WidescreenPicture *picture, int slot,
                                     const WidescreenMidpoint *midpoint)
{
    const double W = display_width;
    const FitRect fit = FitGameToWindow(image_w, image_h, 16.0f / 9.0f);
    WidescreenView view = {0.0, double(srcW), 0.0, fit, 1, 1};
    const double h = std::floor(std::min(W * 16.0 / 9.0 / aspect, W / 0.75) * 0.5);
    // A view without width shows the whole source at 1:1 factors rather than
    // dividing by zero.
    if (!(h > 0.0) || !(W > 0.0) || srcW <= 0 || srcH <= 0) return view;
    // The source holds the scene squeezed to three quarters of its width, so W display pixels
    // cover W / 0.75 view pixels, and m is half of that.
    const double m = (W / 2.0) / 0.75;
    double base = W / 2.0, centre = W / 2.0, lo = centre - m, hi = centre + m, dx = 0.0, dy = 0.0;
    if (picture) {
        double offset = picture->offset, shift_x = picture->shift_x, shift_y = picture->shift_y;
        double left = picture->left, right = picture->right;
        float snapped_x = 0.0f, snapped_y = 0.0f;
        WidescreenFieldStep(slot, g_Video.physical_scale, &snapped_x, &snapped_y);
        if (midpoint) {
            offset = midpoint->offset;
            shift_x = midpoint->shift_x;
            shift_y = midpoint->shift_y;
            left = midpoint->left;
            right = midpoint->right;
            snapped_x = midpoint->snapped_x;
            snapped_y = midpoint->snapped_y;
        }
        centre = W / 2.0 + offset;
        // This base makes the view's centre land on the middle of the source: the centre lies 4 x
        // offset from base, and three quarters of that is 3 x offset. With W 320 and offset 33, 61
        // + 132 x 0.75 = 160.
        base = W / 2.0 - 3.0 * offset;
        lo = centre - m;
        hi = centre + m;
        double e = 0.0;
        if (picture->shifted) {
            // What snapping rounded off the exact shift, so the crop can move by less than one
            // snapped step.
            dx = shift_x - snapped_x;
            dy = shift_y - snapped_y;
            e = picture->bounded ? shift_x : 0.0;
        }
        if (left < right) {
            // Limits the view to the picture's own extent. A picture narrower than the view leaves
            // the target narrower too, with the cleared black showing beside it.
            lo = std::max(lo, e + left);
            hi = std::min(hi, e + right);
        }
    }
    const double qa = std::max(centre - h, lo);
    // Keeping qb at or above qa turns a picture wholly outside the view into an empty span instead
    // of a reversed one.
    const double qb = std::max(qa, std::min(centre + h, hi));
    // Squeezes view positions around base and converts them to source texels. For a 320 wide
    // source without a picture and h = 213, the span -53 to 373 becomes 0.25 to 319.75.
    const double x0 = (base + (qa - dx - base) * 0.75) * srcW / W;
    const double x1 = (base + (qb - dx - base) * 0.75) * srcW / W;
    const long p0 = std::lround((qa - (centre - h)) / (2.0 * h) * fit.w);
    const long p1 = std::lround((qb - (centre - h)) / (2.0 * h) * fit.w);
    view.dy = dy;
    // An empty crop or target keeps the defaults set above, the whole source in the whole fitted
    // area.
    if (x0 < x1 && p0 < p1) {
        view.x0 = x0;
        view.x1 = x1;
        view.target = {fit.x + int(p0), fit.y, int(p1 - p0), fit.h};
    }
    // The smallest whole factor that makes the crop at least as wide as the target; 1920 over
    // 319.5 texels gives 7. The 0.001 keeps a ratio a hair above a whole number from costing
    // another step.
    view.fx = std::max(1, int(std::ceil(fit.w / ((2.0 * h * 0.75 / W) * srcW) - 0.001)));
    // Rounds fit.h / (srcH - 2) up, since the present trims a texel at top and bottom: 1080 over
    // 238 gives 5. Sources under 3 rows would divide by zero or less.
    view.fy = srcH < 3 ? 1 : (srcH + fit.h - 3) / (srcH - 2);
    return view;
}

DisplayRegion PrescaleWidescreen(SDL_GPUCommandBuffer *cmd, DisplayRegion source, int fx, int fy,
                                 double x0, double y0, double x1, double y1)
{
    const double srcW = source.w, srcH = source.h;
    x0 = Clamp(x0, 0.0, srcW);
    x1 = Clamp(x1, x0, srcW);
    y0 = Clamp(y0, 0.0, srcH);
    y1 = Clamp(y1, y0, srcH);
    // Rounded outwards so that texels the crop only partly covers are copied whole.
    const int cx0 = int(std::floor(x0)), cx1 = int(std::ceil(x1));
    const int cy0 = int(std::floor(y0)), cy1 = int(std::ceil(y1));
    if (cx1 <= cx0 || cy1 <= cy0) return source;
    if (fx < 2) fx = 1;
    if (fy < 2) fy = 1;
    if (fx == 1 && fy == 1)
        return {source.texture, source.x + int(std::lround(x0)), source.y + int(std::lround(y0)),
                std::max(1, int(std::lround(x1 - x0))), std::max(1, int(std::lround(y1 - y0)))};
    const int w = source.w * fx, h = source.h * fy;
    // The size follows the whole source rather than the crop, so a scrolling crop reuses the
    // texture.
    if (!s_wide || s_wide_w != w || s_wide_h != h) {
        ReleaseGpuTexture(&s_wide);
        s_wide = NewGpuTexture(uint32_t(w), uint32_t(h),
                               SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
        s_wide_w = s_wide ? w : 0;
        s_wide_h = s_wide ? h : 0;
    }
    // Without the texture the unscaled crop is shown, rounded to whole texels; the next call tries
    // to make it again.
    if (!s_wide)
        return {source.texture, source.x + int(std::lround(x0)), source.y + int(std::lround(y0)),
                std::max(1, int(std::lround(x1 - x0))), std::max(1, int(std::lround(y1 - y0)))};
    SDL_GPUBlitInfo blit = {};
    blit.source = {
        source.texture,   0, 0, Uint32(source.x + cx0), Uint32(source.y + cy0), Uint32(cx1 - cx0),
        Uint32(cy1 - cy0)};
    blit.destination = {s_wide, 0, 0, 0, 0, Uint32((cx1 - cx0) * fx), Uint32((cy1 - cy0) * fy)};
    blit.load_op = SDL_GPU_LOADOP_DONT_CARE;
    // Nearest turns each texel into an even block, so the later linear blit softens only the block
    // borders.
    blit.filter = SDL_GPU_FILTER_NEAREST;
    SDL_BlitGPUTexture(cmd, &blit);
    // Enlarging lets a fractional crop start land closer to its place: 0.25 at factor 7 becomes
    // texel 2 of the copy. The limits keep the rectangle inside the texture and at least one texel
    // in size.
    const int rx = std::min(int(std::lround((x0 - cx0) * fx)), w - 1);
    const int ry = std::min(int(std::lround((y0 - cy0) * fy)), h - 1);
    const int rw = std::clamp(int(std::lround((x1 - x0) * fx)), 1, w - rx);
    const int rh = std::clamp(int(std::lround((y1 - y0) * fy)), 1, h - ry);
    return {s_wide, rx, ry, rw, rh};
}

void BlitDisplayPicture(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *image, int image_w, int image_h,
                        bool in_between, const DisplayRegion *rgb24, bool title)
{
    SDL_GPUTexture *scaled = Display_ScaledTarget();
    SDL_GPUTexture *source = scaled ? scaled : g_Platform.gpu.native_vram;
    int s = scaled ? int(g_Video.physical_scale) : 1;
    int display_y = g_Display.y;
    if (in_between && FrameInterp_Target()) {
        // The in-between frame at the row prepared for it.
        source = FrameInterp_Target();
        s = int(g_Video.physical_scale);
        display_y = FrameInterp_PreparedY();
    }
    float aspect = PictureAspect(rgb24 && title);
    // The raw VRAM view and 24-bit pictures never take the widescreen path, even with the setting
    // on.
    const bool wide = g_Video.widescreen && aspect > 0.0f && !rgb24 && !g_Platform.vram_view;
    DisplayRegion region;
    if (g_Platform.vram_view) {
        region = {source, 0, 0, 1024 * s, 512 * s};
        aspect = 2.0f;
    } else if (rgb24) {
        region = *rgb24;
    } else {
        region = Inside(source, g_Display.x * s, display_y * s, g_Display.width * s,
                        g_Display.height * s, 1024 * s, 512 * s);
        // A nearest blit reads only the display area, so it is shown straight
        // from the target; filtering (the widescreen view, the antialiasing
        // halving) reads around each pixel and must not reach past the area's
        // edge, so those read a copy of the area alone.
        if (wide || g_Video.aa_applied) region = PrepareDisplayTexture(cmd, region);
    }
    FitRect target = FitGameToWindow(image_w, image_h, aspect);
    bool linear = false;
    if (wide) {
        // The slot keyed by the shown display y; slot 1 wins when both are.
        int slot = -1;
        // Compares with g_Display.y rather than display_y, because an in-between frame may sit at
        // another row while its picture stays keyed by the shown one.
        for (int i = 0; i < 2; ++i)
            if (g_Video.pictures[i].id == g_Display.y) slot = i;
        const WidescreenView view = ComputeWidescreenView(
            image_w, image_h, g_Display.width, aspect, region.w, region.h,
            slot >= 0 ? &g_Video.pictures[slot] : nullptr, slot < 0 ? 0 : slot, nullptr);
        // The trimmed texel at top and bottom gives dy room to move: snapping leaves at most half
        // a step, so dy * s stays within 0.5 and the crop inside the source.
        region = PrescaleWidescreen(cmd, region, view.fx, view.fy, view.x0, 1.0 - view.dy * s,
                                    view.x1, region.h - 1.0 - view.dy * s);
        target = view.target;
        linear = true;
    }
    SDL_GPUBlitInfo blit = {};
    blit.source = {region.texture,  0, 0, Uint32(region.x), Uint32(region.y), Uint32(region.w),
                   Uint32(region.h)};
    blit.destination = {image,           0, 0, Uint32(target.x), Uint32(target.y), Uint32(target.w),
                        Uint32(target.h)};
    // The clear paints the bars around the target black.
    blit.load_op = SDL_GPU_LOADOP_CLEAR;
    blit.clear_color = {0.0f, 0.0f, 0.0f, 1.0f};
    blit.flip_mode = SDL_FLIP_NONE;
    blit.filter = linear ? SDL_GPU_FILTER_LINEAR : SDL_GPU_FILTER_NEAREST;
    SDL_BlitGPUTexture(cmd, &blit);
}

// Safe to follow with another present, as PrescaleWidescreen makes the texture again when it finds
// none.
void WindowFit_Release(void)
{
    ReleaseGpuTexture(&s_wide);
    s_wide_w = s_wide_h = 0;
}

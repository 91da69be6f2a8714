// The Lumo_Video setters and getters, and the widescreen picture slots.
// Setters refuse with -1 and keep the old value; after a GPU failure the
// resolution, antialiasing, precision, filtering and lighting setters refuse.
#include "platform/sdl3_video_settings.h"
#include "platform/lumo_frame_interp.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_present.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_window_fit.h"
#include "lumo/kernel.h"
#include "lumo/lumo_log.h"
#include "lumo/pgxp.h"

#include <algorithm>
#include <cmath>

namespace
{

// Keeps the settings in one global record, g_Video, and changes it through the setters below. The
// scale, antialiasing and precision setters store a requested value and then call
// ApplyPendingInternalRes, provided the window exists and the platform is initialised. The
// dithering and widescreen setters flush the queued draws before they change a mode or flag.
// Storing a widescreen picture works out its offset, shifts and midpoint from the display size,
// aspect and physical scale of that moment, so these values are as old as the last store.
constexpr WidescreenPicture kEmptyPicture = {-1, 0, 0, 0, false, false, 0.0f, 0.0f, 0};

VideoSettings Defaults(void)
{
    VideoSettings v = {};
    v.speed = 1;
    v.requested_scale = 1;
    v.physical_scale = 1;
    v.pictures[0] = v.pictures[1] = kEmptyPicture;
    return v;
}

// Applies a resolution or precision change at once when the window exists;
// otherwise the next display change or present does.
void ApplyIfRunning(void)
{
    if (g_Platform.window && g_Platform.initialised) ApplyPendingInternalRes();
}

void FlushQueuedDraws(void)
{
    if (g_Platform.initialised) Renderer_Ops()->FlushBuffer();
}

template <typename T> T Clamp(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

VideoSettings g_Video = Defaults();

void VideoSettings_Reset(void)
{
    g_Video = Defaults();
}

// Culling is passed on even in software mode; only the main PGXP switch is held off there.
void ApplyPgxpActivation(bool applied)
{
    const bool geometry = applied ? g_Video.geometry_applied : g_Video.geometry_requested;
    const bool effect = applied ? g_Video.effect_applied : g_Video.effect_requested;
    const bool filtering = applied ? g_Video.filtering_applied : g_Video.filtering_requested;
    // Frame interpolation needs the precise positions of what it blends.
    const bool active = !g_Platform.software_mode &&
                        (geometry || effect || filtering || Lumo_GpuGetFrameInterpolation());
    Lumo_PgxpSetActive(active ? 1 : 0);
    Lumo_PgxpSetCulling(geometry ? 1 : 0);
}

int Lumo_VideoSetSpeed(int speed)
{
    if (speed < 1 || speed > 4) return -1;
    // Setting the current speed again stops here, so it does not restart the pacing.
    if (uint32_t(speed) == g_Video.speed) return 0;
    // The vblank counter runs on at the new speed from where it stands.
    const uint32_t count = static_cast<uint32_t>(Lumo_VideoVSync(-1));
    // The count has to be read before this line, while the old speed is still in force, and handed
    // back after it.
    g_Video.speed = uint32_t(speed);
    Pacing_KeepCounter(count);
    Lumo_KernelSetHostClockSpeed(uint64_t(speed));
    Sdl3Audio_SetSpeed(speed);
    Pacing_Restart();
    Pacing_ClearFastForward();
    return 0;
}

int Lumo_VideoGetSpeed(void)
{
    return int(g_Video.speed);
}

int Lumo_VideoSetInternalResolution(int scale)
{
    // Refused values return before anything is stored, so the previous request stands.
    if (scale <= 0 || g_Platform.gpu_stopped) return -1;
    if (scale > 8) {
        LUMO_LOGW("internal resolution %dx exceeds maximum value of %dx", scale, 8);
        return -1;
    }
    g_Video.requested_scale = uint32_t(scale);
    ApplyIfRunning();
    return 0;
}

int Lumo_VideoGetInternalResolution(void)
{
    // Reports the scale in use, not the one requested. Antialiasing doubles the physical scale, so
    // a physical 8 with antialiasing applied reads back as 4.
    return int(g_Video.physical_scale >> (g_Video.aa_applied ? 1 : 0));
}

int Lumo_VideoSetAntialiasing(int on)
{
    if (g_Platform.gpu_stopped) return -1;
    g_Video.aa_requested = on != 0;
    ApplyIfRunning();
    return 0;
}

int Lumo_VideoGetAntialiasing(void)
{
    // Unlike the resolution getter this returns the request, which can differ from what is applied
    // until the target is rebuilt.
    return g_Video.aa_requested;
}

namespace
{

// The precision settings: stored as requested, applied with the scaled
// target when a window exists; without one the applied value and the PGXP
// switches follow at once (model filtering leaves the culling as it is).
int SetPrecision(bool *requested, bool *applied, int on, bool culling)
{
    if (g_Platform.gpu_stopped) return -1;
    *requested = on != 0;
    ApplyIfRunning();
    if (!g_Platform.window) {
        *applied = *requested;
        // All three requests count, so switching one setting off leaves PGXP on while another
        // still wants it.
        const bool active =
            !g_Platform.software_mode &&
            (g_Video.geometry_requested || g_Video.effect_requested || g_Video.filtering_requested);
        Lumo_PgxpSetActive(active ? 1 : 0);
        if (culling) Lumo_PgxpSetCulling(g_Video.geometry_requested ? 1 : 0);
    }
    return 0;
}

} // namespace

int Lumo_VideoSetGeometryCorrection(int on)
{
    return SetPrecision(&g_Video.geometry_requested, &g_Video.geometry_applied, on, true);
}

int Lumo_VideoGetGeometryCorrection(void)
{
    return g_Video.geometry_requested;
}

int Lumo_VideoSetEffectGeometryCorrection(int on)
{
    // SetPrecision makes the same test, but only after the PGXP effect switch would have changed;
    // testing here keeps a refusal free of side effects.
    if (g_Platform.gpu_stopped) return -1;
    Lumo_PgxpSetEffectEnabled(on != 0 ? 1 : 0);
    return SetPrecision(&g_Video.effect_requested, &g_Video.effect_applied, on, true);
}

int Lumo_VideoGetEffectGeometryCorrection(void)
{
    return g_Video.effect_requested;
}

int Lumo_VideoSetModelFiltering(int on)
{
    return SetPrecision(&g_Video.filtering_requested, &g_Video.filtering_applied, on, false);
}

int Lumo_VideoGetModelFiltering(void)
{
    return g_Video.filtering_requested;
}

int Lumo_VideoSetDynamicLighting(int on)
{
    if (g_Platform.gpu_stopped) return -1;
    g_Video.dynamic_lighting = on != 0;
    return 0;
}

int Lumo_VideoGetDynamicLighting(void)
{
    return g_Video.dynamic_lighting;
}

int Lumo_VideoSetDitheringMode(unsigned mode)
{
    if (mode > 1) return -1;
    // The flush comes before the store, so draws queued under the old mode go out while it is
    // still set.
    if (mode != g_Video.dithering_mode) FlushQueuedDraws();
    g_Video.dithering_mode = mode;
    return 0;
}

unsigned Lumo_VideoGetDitheringMode(void)
{
    return g_Video.dithering_mode;
}

int Lumo_VideoSetWidescreen(int on)
{
    const bool wanted = on != 0;
    if (wanted == g_Video.widescreen) return 0;
    FlushQueuedDraws();
    g_Video.widescreen = wanted;
    // The slots are emptied on both switching on and switching off, so pictures have to be stored
    // again after either.
    g_Video.pictures[0] = g_Video.pictures[1] = kEmptyPicture;
    g_Video.widescreen_centred = false;
    // The prescale texture serves only the widescreen view, so it is freed when that ends; without
    // a device there is nothing to free it with.
    if (!wanted && g_Platform.device) WindowFit_Release();
    return 0;
}

int Lumo_VideoGetWidescreen(void)
{
    return g_Video.widescreen;
}

int Lumo_VideoSetWidescreenCentred(int on)
{
    // Storing a picture clears this flag, and so does switching widescreen on or off, so set it
    // after those calls.
    if ((on != 0) != g_Video.widescreen_centred) FlushQueuedDraws();
    g_Video.widescreen_centred = on != 0;
    return 0;
}

int Lumo_VideoSetWidescreenField(int on)
{
    // Storing a picture clears this flag too, so the order is picture first, field second.
    if ((on != 0) != g_Video.widescreen_field) FlushQueuedDraws();
    g_Video.widescreen_field = on != 0;
    return 0;
}

int Lumo_VideoSetWidescreenPicture(int id, int left, int right)
{
    SetWidescreenPicture(id, left, right, false, 0, 0.0f, 0.0f);
    return 0;
}

int Lumo_VideoSetWidescreenPictureShifted(int id, int left, int right, int base, float dx, float dy)
{
    SetWidescreenPicture(id, left, right, true, base, dx, dy);
    return 0;
}

int Lumo_VideoSetAspectMode(unsigned mode)
{
    if (mode > 1) return -1;
    // Offsets of pictures already stored are not worked out again; they keep the aspect they were
    // stored under.
    g_Video.aspect_mode = mode;
    return 0;
}

// Rounds the exact shift to steps the target can show: 1 / (scale x 0.75) pixel across, because
// the view is squeezed to three quarters, and 1 / scale down. At scale 4 with base and offset 0, a
// shift of (0.4, 0.3) becomes (1/3, 0.25). The slot index is not checked and must be 0 or 1.
void WidescreenFieldStep(int slot, uint32_t scale, float *x, float *y)
{
    const WidescreenPicture &p = g_Video.pictures[slot];
    *x = *y = 0.0f;
    if (p.id < 0 || !p.shifted) return;
    // std::round is "rint" with halves away from zero.
    const double s = double(scale);
    const double k = double(p.base + p.offset);
    *x = float(k + std::round((double(p.shift_x) - k) * s * 0.75) / (s * 0.75));
    *y = float(std::round(double(p.shift_y) * s) / s);
}

void SetWidescreenPicture(int32_t id, int32_t left, int32_t right, bool shifted, int32_t base,
                          float dx, float dy)
{
    WidescreenPicture *slots = g_Video.pictures;
    // An id already held reuses its slot; otherwise slot 0 is taken when empty, else slot 1.
    int slot = slots[0].id == id ? 0 : slots[1].id == id ? 1 : slots[0].id == -1 ? 0 : 1;
    // With both slots held by other ids, the new picture starts a fresh pair: ids 0 and 240
    // followed by 16 leave 16 in slot 0 and slot 1 empty.
    if (slots[0].id != -1 && slots[slot].id != id && slots[1].id != -1) {
        slots[1] = kEmptyPicture;
        slot = 0;
    }
    FlushQueuedDraws();
    g_Video.widescreen_centred = false;
    g_Video.widescreen_field = false;

    const double w = double(g_Display.width);
    const double aspect = GetCurrentGameAspectRatio(g_Display.width, g_Display.height);
    // Half the width of the 16:9 view in display pixels. A 320 wide display at 4:3 gives
    // floor(213.33) = 213, so the view runs from -53 to 373 and may move by at most 53.
    // ComputeWidescreenView uses the same formula, and the two must stay equal or the offset no
    // longer fits the view.
    const double h = std::floor(std::min(w * 16.0 / 9.0 / aspect, w / 0.75) * 0.5);
    const double most = std::max(0.0, h - w / 2.0);
    const double ddx = Clamp(double(dx), -2.0, 2.0);
    double f = 0.0, g = 0.0;
    bool bounded = false;
    // A picture narrower than the view cannot fill it, so it gets no offset and stays unbounded.
    if (left < right && 2.0 * h <= double(right - left)) {
        const double l0 = w / 2.0 - h, r0 = w / 2.0 + h;
        // Moves the view just far enough to lie inside the picture. With left -20 and right 420,
        // the view start of -53 gives f = 33, and the view becomes -20 to 406.
        f = l0 < left ? std::ceil(left - l0) : r0 > right ? std::floor(right - r0) : 0.0;
        g = l0 < left + ddx ? left + ddx - l0 : r0 > right + ddx ? right + ddx - r0 : 0.0;
        bounded = true;
    }
    WidescreenPicture &p = slots[slot];
    p.id = id;
    p.left = left;
    p.right = right;
    p.offset = int32_t(Clamp(f, -most, most));
    p.shifted = shifted;
    p.bounded = bounded;
    // g is the same move with the picture displaced by ddx, unrounded. At the edge the two cancel:
    // in the case above a ddx of 0.5 gives g = 33.5 and a shift of 0, so no gap opens beside the
    // picture.
    p.shift_x = shifted ? float(ddx - (Clamp(g, -most, most) - Clamp(f, -most, most))) : 0.0f;
    p.shift_y = shifted ? float(Clamp(double(dy), -2.0, 2.0)) : 0.0f;
    p.base = shifted ? base : 0;

    const int other = slot ^ 1;
    // Without a partner of the same kind the slot is averaged with itself, so its midpoint equals
    // its own values.
    const int partner = slots[other].id != -1 && slots[other].shifted == shifted ? other : slot;
    float sx, sy, px, py;
    // Reads the slot back from g_Video, so the fields above must already be stored.
    WidescreenFieldStep(slot, g_Video.physical_scale, &sx, &sy);
    WidescreenFieldStep(partner, g_Video.physical_scale, &px, &py);
    const WidescreenPicture &q = slots[partner];
    // Only this slot's midpoint is written; the other slot's is not refreshed by this call.
    g_Video.midpoints[slot] = {(sx + px) / 2,
                               (sy + py) / 2,
                               (p.offset + q.offset) / 2.0f,
                               (p.shift_x + q.shift_x) / 2,
                               (p.shift_y + q.shift_y) / 2,
                               (p.left + q.left) / 2.0f,
                               (p.right + q.right) / 2.0f};
}

void DropWidescreenPicture(int32_t id)
{
    for (WidescreenPicture &p : g_Video.pictures)
        if (p.id == id) p = kEmptyPicture;
}

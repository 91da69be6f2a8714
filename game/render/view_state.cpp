// The field view: camera records, aiming, scroll transitions, the direction
// matrix and the screen-fade setters.
#include "game/render/view_state.h"

#include "game/render/field_background.h"
#include "game/render/field_frame.h"
#include "game/runtime/actors/combat_records.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "lumo/lumo_gte.h"
#include "vq/bytes_le.h"

#include <algorithm>
#include <cmath>

// Turns world points into the field's scroll and GTE screen offset, both held in this one global
// record. Render_InitViewState stores the camera and projection pointers and Render_LoadGeomState
// fills what they point to. After that the view is aimed with Render_SetViewport or moved by
// Render_StepCameraTransition, and the mode bits in the flags decide which of the two acts.
// Render_SetGteScreenOffset passes the resulting offset to the GTE, while s_subpixel keeps an
// exact copy of the aim for Render_GetCameraSubpixel. The fade setters share the record but write
// just its fade fields.
GeomScrollState g_GeomScroll;

namespace
{

// The exact (floating) camera aim kept beside the view for the widescreen
// presentation's sub-pixel scroll.
struct SubpixelRecord {
    // False until the first aim after a reset; exact[] holds nothing to average with before that.
    bool history;
    int16_t last[2];   // last smoothed integers
    double exact[2];   // exact smoothed screen position
    double scroll[2];  // exact scroll, clamped to the bounds
    // target and offset repeat what the aim wrote to the view, so a later mismatch shows that
    // something else has moved the view since.
    int16_t target[2]; // integer scroll target
    int16_t offset[2]; // screen offset
    bool valid;        // consumed by Render_GetCameraSubpixel
};
SubpixelRecord s_subpixel;

// Needs lo <= hi, with both inside the int16_t range, since the result is narrowed.
int16_t Clamp16(int v, int lo, int hi)
{
    return int16_t(v < lo ? lo : v > hi ? hi : v);
}

// Width, height and bounds of the current camera record (zero without one).
struct CameraPicture {
    int w, h;
    int bounds[4];
};
CameraPicture CurrentPicture(void)
{
    CameraPicture p{};
    const uint8_t *record = Render_CurrentCameraRecord();
    if (!record) return p;
    p.w = vq::ReadS16(record + CAMERA_WIDTH);
    p.h = vq::ReadS16(record + CAMERA_HEIGHT);
    // The bounds come from the live view, not from the camera record: low x, high x, low y, high
    // y. Without a record they stay zero, which pins a clamped scroll to 0.
    for (int i = 0; i < 4; ++i)
        p.bounds[i] = g_GeomScroll.bounds[i];
    return p;
}

// Projects the whole-unit point with the field camera around the screen centre.
void Project(int x, int y, int z, int *a, int *b)
{
    GeomScrollState &v = g_GeomScroll;
    // Registers 24 and 25 are the GTE's 16.16 screen offset. They stay at the centre after this
    // call, so geometry that needs the scrolled offset must have Render_SetGteScreenOffset called
    // again first.
    Lumo_GteCtrlWrite(24, 160 << 16);
    Lumo_GteCtrlWrite(25, 112 << 16);
    if (v.camera) {
        SetRotMatrix(v.camera);
        SetTransMatrix(v.camera);
    }
    if (v.projection) SetGeomScreen(*v.projection);
    // The GTE takes 16-bit coordinates, hence whole units. The result packs signed x in the low
    // half of sxy and signed y in the high half.
    const SVector p = {int16_t(x), int16_t(y), int16_t(z), 0};
    int32_t sxy = 0, depth = 0, flag = 0;
    RotTransPers(&p, &sxy, &depth, &flag);
    *a = int16_t(sxy & 0xFFFF);
    *b = int16_t(uint32_t(sxy) >> 16);
}

// Starts a screen fade: the old target becomes the start colour.
void StartFade(int frames, int r, int g, int b, uint8_t mode)
{
    GeomScrollState &v = g_GeomScroll;
    // The start is the previous target, even when the previous fade had not reached it. The blend
    // rate is not touched here; callers that need a certain one set it afterwards.
    for (int i = 0; i < 3; ++i)
        v.fade_start[i] = v.fade_target[i];
    v.fade_target[0] = int16_t(r);
    v.fade_target[1] = int16_t(g);
    v.fade_target[2] = int16_t(b);
    v.fade_mode = mode;
    v.fade_frames = uint16_t(frames);
    v.fade_counter = 0;
}

} // namespace

// Keeps both pointers without owning them, so they must outlive the view. The bounds become 0 and
// the fade fields are left as they are.
void Render_InitViewState(Matrix *camera, int32_t *projection)
{
    GeomScrollState &v = g_GeomScroll;
    v.flags = 0x70;
    v.tint = 96;
    v.camera_index = 0;
    // Height in whole units that Render_UpdateScrollPosition subtracts from the y of its point.
    v.target_height = 384;
    v.scroll[0] = v.scroll[1] = v.committed_scroll[0] = v.committed_scroll[1] = 0;
    v.screen_offset[0] = v.screen_offset[1] = 0;
    v.transition_start[0] = v.transition_start[1] = 0;
    v.transition_target[0] = v.transition_target[1] = 0;
    v.transition_step = v.transition_frames = 0;
    for (int16_t &b : v.bounds)
        b = 0;
    v.smoothed[0] = v.smoothed[1] = 0;
    v.digital_yaw = v.analogue_yaw = 0;
    v.clut_mark = 0;
    v.light_colour[0] = v.light_colour[1] = v.light_colour[2] = 255;
    v.scroll_centre[0] = v.scroll_centre[1] = 0;
    v.camera = camera;
    v.projection = projection;
    s_subpixel = SubpixelRecord{};
}

const uint8_t *Render_CurrentCameraRecord(void)
{
    const uint8_t *bg = Render_Background();
    if (!bg) return nullptr;
    // camera_index can be past the table of the current background, so it is checked on each
    // lookup.
    if (g_GeomScroll.camera_index >= vq::ReadU16(bg + BG_CAMERA_COUNT)) return nullptr;
    return bg + vq::ReadS32(bg + BG_CAMERAS_AT) + CAMERA_RECORD_BYTES * g_GeomScroll.camera_index;
}

int Render_LoadGeomState(int n)
{
    const uint8_t *bg = Render_Background();
    // Returns 0 here as well, so the caller cannot tell a rejected number from a loaded camera.
    if (!bg || n < 0 || n >= vq::ReadU16(bg + BG_CAMERA_COUNT)) return 0;
    GeomScrollState &v = g_GeomScroll;
    const uint8_t *record = bg + vq::ReadS32(bg + BG_CAMERAS_AT) + CAMERA_RECORD_BYTES * n;
    // Record layout as read here: projection distance at byte 0, nine 16-bit matrix entries from
    // byte 2, three 32-bit translations from byte 20.
    const int32_t h = vq::ReadU16(record);
    if (v.projection) *v.projection = h;
    SetGeomScreen(h);
    if (v.camera) {
        for (int i = 0; i < 9; ++i)
            v.camera->m[i / 3][i % 3] = vq::ReadS16(record + 2 + 2 * i);
        for (int i = 0; i < 3; ++i)
            v.camera->t[i] = vq::ReadS32(record + 20 + 4 * i);
    }
    v.camera_index = uint8_t(n);
    // Makes the next aim skip smoothing; otherwise it would average points projected by two
    // different cameras.
    v.flags |= VIEW_DIRTY;
    return 0;
}

int Render_SetViewport(const Vector *point)
{
    GeomScrollState &v = g_GeomScroll;
    if (!(v.flags & VIEW_ACTIVE)) return -24;
    // Any non-zero mode blocks aiming. That includes mode 4, in which a finished
    // Render_SetScrollMode scroll rests.
    if (v.flags & VIEW_MODE_MASK) return -23;
    int a, b;
    Project(point->vx >> 16, point->vy >> 16, point->vz >> 16, &a, &b);

    // The exact projection, kept only while it agrees with the GTE's.
    double fx = a, fy = b;
    if (v.camera && v.projection) {
        const Matrix &m = *v.camera;
        const double p[3] = {double(point->vx), double(point->vy), double(point->vz)};
        // Matrix entries have 4096 as 1.0 and the point is 16.16, hence the two divisions; the
        // translation is already in whole units.
        auto row = [&](int r) {
            return (m.m[r][0] * p[0] + m.m[r][1] * p[1] + m.m[r][2] * p[2]) / 4096.0 / 65536.0 +
                   m.t[r];
        };
        const double c = row(2);
        // Depth below 1 would make the division blow up or flip the sign, so the GTE's integers
        // stand in that case.
        if (c >= 1) {
            fx = row(0) * *v.projection / c + 160;
            fy = row(1) * *v.projection / c + 112;
            // A gap of more than 2 pixels on either axis drops both exact values, so the sub-pixel
            // path cannot drift from the integer one.
            if (std::fabs(fx - a) > 2 || std::fabs(fy - b) > 2) fx = a, fy = b;
        }
    }

    // Smoothing: the average of this frame's point and the last.
    int prev[2];
    double prev_exact[2];
    // With no usable past point, the current one is averaged with itself and the view jumps
    // straight to it.
    if (v.flags & VIEW_DIRTY) {
        prev[0] = a, prev[1] = b;
        prev_exact[0] = fx, prev_exact[1] = fy;
    } else {
        // The past point is the smoothed one, so the aim closes half the gap per call: from 100
        // towards a steady 200 it gives 150, then 175.
        prev[0] = v.smoothed[0], prev[1] = v.smoothed[1];
        // smoothed[] is also written by Render_ProjectPlayerPoint. If it no longer matches the
        // last aim, the exact history is stale and restarts from the integers.
        const bool kept =
            s_subpixel.history && s_subpixel.last[0] == prev[0] && s_subpixel.last[1] == prev[1];
        prev_exact[0] = kept ? s_subpixel.exact[0] : prev[0];
        prev_exact[1] = kept ? s_subpixel.exact[1] : prev[1];
    }
    s_subpixel.exact[0] = (fx + prev_exact[0]) / 2;
    s_subpixel.exact[1] = (fy + prev_exact[1]) / 2;
    const int mx = (a + prev[0]) / 2, my = (b + prev[1]) / 2;
    v.smoothed[0] = int16_t(mx);
    v.smoothed[1] = int16_t(my);

    const CameraPicture pic = CurrentPicture();
    // Scroll is the picture coordinate shown at the screen centre (160, 112). With a 640 wide
    // picture and mx 100, sx is 320 + 100 - 160 = 260.
    const int sx = pic.w / 2 + mx - 160, sy = my + pic.h / 2 - 112;
    const int *bd = pic.bounds;
    // All three cases equal w / 2 - clamped scroll + 160. For width 640 and sx 260 that is 220,
    // the same as 320 - mx; with a low bound of 300 it is 180.
    v.screen_offset[0] = int16_t(sx < bd[0]   ? pic.w / 2 - bd[0] + 160
                                 : sx > bd[1] ? pic.w / 2 - bd[1] + 160
                                              : 320 - mx);
    v.screen_offset[1] = int16_t(sy < bd[2]   ? pic.h / 2 - bd[2] + 112
                                 : sy > bd[3] ? pic.h / 2 - bd[3] + 112
                                              : 224 - my);

    s_subpixel.scroll[0] =
        std::clamp(s_subpixel.exact[0] + pic.w / 2 - 160, double(bd[0]), double(bd[1]));
    s_subpixel.scroll[1] =
        std::clamp(s_subpixel.exact[1] + pic.h / 2 - 112, double(bd[2]), double(bd[3]));
    s_subpixel.target[0] = Clamp16(sx, bd[0], bd[1]);
    s_subpixel.target[1] = Clamp16(sy, bd[2], bd[3]);
    s_subpixel.offset[0] = v.screen_offset[0];
    s_subpixel.offset[1] = v.screen_offset[1];
    s_subpixel.last[0] = int16_t(mx);
    s_subpixel.last[1] = int16_t(my);
    s_subpixel.history = s_subpixel.valid = true;
    v.scroll[0] = s_subpixel.target[0];
    v.scroll[1] = s_subpixel.target[1];
    return 0;
}

int Render_StepCameraTransition(void)
{
    GeomScrollState &v = g_GeomScroll;
    if (!(v.flags & VIEW_ACTIVE)) return -20;
    // Mode 4 reads as -4 in three signed bits, so a scroll resting there is not stepped.
    const int mode = int(v.flags << 29) >> 29; // the mode bits as a signed 3-bit value
    if (mode < 1 || mode > 3) return 0;
    const int x0 = v.transition_start[0], y0 = v.transition_start[1];
    const int x1 = v.transition_target[0], y1 = v.transition_target[1];
    const int e = v.transition_step, f = v.transition_frames;
    int x, dy;
    if (v.flags & VIEW_EASING) {
        // The angle runs from 2048 to 4096, so the cosine goes from -4096 to 4096 and the weight
        // (k + 4096) / 8192 from 0 to 1. Halfway, at 3072, it is one half. Zero frames would
        // divide by zero, so the start is used.
        const int k = rcos(f ? e * 2048 / f + 2048 : 2048);
        x = x0 + (x1 - x0) * (k + 4096) / 8192;
        dy = (y1 - y0) * (k + 4096) / 8192;
    } else {
        x = f ? x0 + e * (x1 - x0) / f : x0;
        dy = f ? e * (y1 - y0) / f : 0;
    }
    const CameraPicture pic = CurrentPicture();
    v.scroll[0] = int16_t(x);
    v.scroll[1] = int16_t(y0 + dy);
    v.screen_offset[0] = int16_t(pic.w / 2 - x + 160);
    v.screen_offset[1] = int16_t(pic.h / 2 - dy - y0 + 112);
    // Done before the end test below, so even a one-frame scroll from Render_SetScrollMode ends as
    // mode 2.
    if (mode == 1) v.flags = (v.flags & ~VIEW_MODE_MASK) | 2;
    // Steps count from 1 and step f is still applied, so the last one lands exactly on the target.
    // Mode 2 then rests in 4 and keeps the view there, while mode 3 returns to 0 and lets aiming
    // resume, unsmoothed at first.
    if (++v.transition_step > f) {
        const uint32_t now = v.flags & VIEW_MODE_MASK;
        v.flags = (v.flags & ~VIEW_MODE_MASK) | (now == 2 ? 4 : 0) | VIEW_DIRTY;
    }
    return 0;
}

int Render_SetScrollMode(int x, int y, int frames, int easing)
{
    GeomScrollState &v = g_GeomScroll;
    if (!(v.flags & VIEW_ACTIVE)) return -19;
    v.transition_start[0] = v.scroll[0];
    v.transition_start[1] = v.scroll[1];
    v.transition_step = 1;
    // Taken as given, without clamping to the bounds, unlike the target in
    // Render_UpdateScrollPosition.
    v.transition_target[0] = int16_t(x);
    v.transition_target[1] = int16_t(y);
    v.transition_frames = int16_t(frames);
    v.flags = (v.flags & ~(VIEW_MODE_MASK | VIEW_EASING)) | (easing == 8 ? 9 : 1);
    return 0;
}

int Render_UpdateScrollPosition(const Vector *point, int frames, int mode)
{
    GeomScrollState &v = g_GeomScroll;
    if (!(v.flags & VIEW_ACTIVE)) return -21;
    v.transition_start[0] = v.scroll[0];
    v.transition_start[1] = v.scroll[1];
    int px, py;
    Project(point->vx >> 16, (point->vy >> 16) - v.target_height, point->vz >> 16, &px, &py);
    const CameraPicture pic = CurrentPicture();
    v.transition_target[0] = Clamp16(px + pic.w / 2 - 160, pic.bounds[0], pic.bounds[1]);
    v.transition_target[1] = Clamp16(py + pic.h / 2 - 112, pic.bounds[2], pic.bounds[3]);
    v.transition_frames = int16_t(frames == -1 ? 30 : frames);
    v.transition_step = 1;
    // With -1 the mode bits are cleared but the easing choice survives; another value replaces the
    // low four bits. Mode 3 is then or-ed in, so the view goes back to aiming when the scroll
    // ends.
    const uint32_t kept =
        mode == -1 ? (v.flags & ~VIEW_MODE_MASK) : (uint32_t(mode) | (v.flags & ~0xFu));
    v.flags = kept | 3;
    return 0;
}

void Render_SetGteScreenOffset(void)
{
    Lumo_GteCtrlWrite(24, int32_t(uint32_t(int32_t(g_GeomScroll.screen_offset[0])) << 16));
    Lumo_GteCtrlWrite(25, int32_t(uint32_t(int32_t(g_GeomScroll.screen_offset[1])) << 16));
}

void Render_ResetGteScreenOffset(void)
{
    Lumo_GteCtrlWrite(24, 160 << 16);
    Lumo_GteCtrlWrite(25, 112 << 16);
}

int Render_GetCameraSubpixel(float *x, float *y, uint32_t *scroll)
{
    const GeomScrollState &v = g_GeomScroll;
    *x = *y = 0;
    *scroll = uint16_t(v.scroll[0]) | uint32_t(uint16_t(v.scroll[1])) << 16;
    // One aim serves one call: the mark is cleared even when the checks below fail.
    const bool was = s_subpixel.valid;
    s_subpixel.valid = false;
    // A transition step or other write since the aim makes the exact scroll meaningless for this
    // picture.
    if (!was || v.scroll[0] != s_subpixel.target[0] || v.scroll[1] != s_subpixel.target[1] ||
        v.screen_offset[0] != s_subpixel.offset[0] || v.screen_offset[1] != s_subpixel.offset[1])
        return 0;
    *x = float(std::clamp(v.scroll[0] - s_subpixel.scroll[0], -2.0, 2.0));
    *y = float(std::clamp(v.scroll[1] - s_subpixel.scroll[1], -2.0, 2.0));
    return 1;
}

void Render_ProjectPlayerPoint(void)
{
    int x = 0, y = 0, z = 0;
    if (g_PlayerEntity) {
        x = g_PlayerEntity->position.vx >> 16;
        y = g_PlayerEntity->position.vy >> 16;
        z = g_PlayerEntity->position.vz >> 16;
    }
    int a, b;
    Project(x, y, z, &a, &b);
    g_GeomScroll.smoothed[0] = int16_t(a);
    g_GeomScroll.smoothed[1] = int16_t(b);
}

void Render_DrawSprite(void)
{
    GeomScrollState &v = g_GeomScroll;
    const uint32_t pad = vq::ReadU32(g_PadPackets[0]);
    // Without analogue input the yaw set for digital movement is used.
    int yaw = (pad >> 28) == 0x7 ? v.analogue_yaw : v.digital_yaw;
    if (g_PlayerEntity && (g_FieldMoveLock & 0x10)) {
        // Mirrored rooms: the combat record's quarter-turn count (status
        // bits 17-18) turns the movement frame with the player.
        const auto *record = static_cast<const CombatRecord *>(g_PlayerEntity->combat_record);
        const uint32_t status = record ? record->status : 0;
        // A turn is 4096 units. The xor adds a half turn, and the shift moves bits 17-18 to 10-11,
        // so a count of 1 adds 0x400, a quarter turn.
        yaw = (yaw ^ 0x800) + int((status >> 7) & 0xC00);
    }
    const int c = rcos(yaw & 0xFFF), s = rsin(yaw & 0xFFF);
    Matrix &m = v.direction;
    m = Matrix{};
    m.m[0][0] = int16_t(c), m.m[0][2] = int16_t(s);
    m.m[1][1] = 4096;
    m.m[2][0] = int16_t(-s), m.m[2][2] = int16_t(c);
}

void CdRom_SetSeekPos(int frames)
{
    StartFade(frames, 255, 255, 255, FADE_BLEND);
    // Blend 2 subtracts the tile colour from the picture, so fading towards white darkens it to
    // black.
    g_GeomScroll.fade_blend = 2;
}

void CdRom_SetScreenPos(int frames, int r, int g, int b, int m)
{
    StartFade(frames, r, g, b, FADE_BLEND);
    // A blend outside 0..3 falls back to 1.
    g_GeomScroll.fade_blend = uint8_t(m >= 0 && m < 4 ? m : 1);
}

void Render_SetFadeColour(int frames)
{
    // Keeps the blend of the fade being undone, so the tile fades out the way it came in.
    StartFade(frames, 0, 0, 0, FADE_BLEND | FADE_END_OFF);
}

int Draw_ClearOnFlag(void)
{
    GameState &g = g_GameState;
    if (!(g.flags & 0x8000000u)) return 0;
    Rect screen = {0, 0, 320, 448};
    ClearImage(&screen, 0, 0, 1);
    DrawSync(0);
    const int rc = Render_PrepareFrame();
    // The request flag is still set on failure, so the next call tries again.
    if (rc < 0) return rc;
    g.story_day_flags |= 0x2;
    g.flags &= ~(0x8000000u | uint32_t(GAME_FLAG_MOVIE_MODE));
    return 0;
}

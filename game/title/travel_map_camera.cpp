/*
 * Moves the travel map's camera and its ten anchors, and derives the view matrices and the planes
 * for visibility tests. The shared eye and target are driven either by two glides or by a
 * point-by-point run along a path pair; starting a path run stops the glides. Both take their
 * points from g_FxCommonPathTable, which must be set first. In each frame the matrices are built
 * from eye and target, then the planes from the camera matrix, and only then are the bounds checks
 * valid for that view.
 */
#include "game/title/travel_map_camera.h"

#include "game/title/travel_map_layout.h"
#include "game/title/travel_map_locations.h"

#include <cstdlib>
#include <cstring>

Vector g_FxCommonCameraPosition;
Vector g_FxCommonCameraTarget;
TravelGlide g_FxCommonCameraGlide[2];
uint8_t g_FxCommonCameraPathIndex;
// Starts at the path's segment count; FxCommon_StepCameraPath moves on while it is 2 or more.
uint8_t g_FxCommonCameraPathRemaining;
uint8_t g_FxCommonCameraPathStep;
TravelAnchor g_FxCommonMotionPositions[10];
TravelAnchor g_FxCommonMotionDeltas[10];
int32_t g_FxCommonMotionBlendFrames;
// Goes from world to view space, while g_FxCommonCameraMatrix goes the other way and serves the
// frustum.
Matrix g_FxCommonViewMatrix;
Matrix g_FxCommonCameraMatrix;
SVector g_FxCommonCameraAngles;
TravelFrustum g_FxCommonFrustum;
TravelSpan g_FxCommonPathTable;
int16_t g_FxCommonMarkerFade;

namespace
{
// The plane code works in 32-bit arithmetic that wraps, as the console's did.
int32_t Wrap(int64_t v)
{
    return int32_t(uint32_t(uint64_t(v)));
}
int32_t Dot(const Vector &a, const Vector &b)
{
    uint32_t s = uint32_t(a.vx) * uint32_t(b.vx) + uint32_t(a.vy) * uint32_t(b.vy) +
                 uint32_t(a.vz) * uint32_t(b.vz);
    return int32_t(s);
}

SVector ToShort(const Vector &v)
{
    return {int16_t(v.vx), int16_t(v.vy), int16_t(v.vz), 0};
}

// The glide takes 1 << shift steps. accum adds the whole difference in each step and is shifted
// down afterwards: 100 to 180 with shift 3 runs 110, 120 and so on for eight steps. remaining is
// 16-bit, so shift must stay below 15.
void StartGlide(TravelGlide *glide, const Vector &from, const SVector &to, int shift)
{
    const int32_t start[3] = {from.vx, from.vy, from.vz};
    const int16_t end[3] = {to.vx, to.vy, to.vz};
    for (int c = 0; c < 3; ++c) {
        glide->accum[c] = 0;
        glide->origin[c] = int16_t(start[c]);
        glide->end[c] = end[c];
        glide->step[c] = int32_t(end[c]) - start[c];
    }
    glide->shift = uint16_t(shift);
    glide->remaining = int16_t(1 << shift);
}

void StepGlide(TravelGlide *glide, Vector *value)
{
    // A finished glide leaves the value alone. Its last step writes the end itself, so rounding
    // leaves no remainder.
    if (glide->remaining == 0) return;
    --glide->remaining;
    int32_t *out[3] = {&value->vx, &value->vy, &value->vz};
    for (int c = 0; c < 3; ++c) {
        glide->accum[c] = Wrap(int64_t(glide->accum[c]) + glide->step[c]);
        *out[c] = glide->remaining == 0 ? glide->end[c]
                                        : glide->origin[c] + (glide->accum[c] >> glide->shift);
    }
}

Vector Cross12(const Vector &a, const Vector &b)
{
    return {Wrap((int64_t(a.vy) * b.vz - int64_t(a.vz) * b.vy) >> 12),
            Wrap((int64_t(a.vz) * b.vx - int64_t(a.vx) * b.vz) >> 12),
            Wrap((int64_t(a.vx) * b.vy - int64_t(a.vy) * b.vx) >> 12), 0};
}

Vector Normal(const Vector &v)
{
    Vector out{};
    VectorNormal(&v, &out);
    return out;
}

// side holds the sign of the plane value on the inner side. A point on that side passes; one
// outside passes when |g| / length is below margin * 8 + 30, so margin 10 gives a limit of 110.
// Callers must rule out a length of 0 first.
int PlanePasses(int i, const Vector *point, int16_t margin)
{
    const TravelFrustum &f = g_FxCommonFrustum;
    int32_t g = Wrap(int64_t(Dot(f.normal[i], *point)) + f.distance[i]);
    if (f.side[i] > 0 && g >= 0) return 1;
    if (f.side[i] < 0 && g <= 0) return 1;
    int16_t m = int16_t(margin * 8 + 30);
    return std::llabs(int64_t(g)) / f.length[i] < m;
}
} // namespace

int FxCommon_SamplePath(uint32_t position, int path, TravelSpan table, Vector *out_position,
                        SVector *out_angles)
{
    // Failures return before the outputs are written, which FxCommon_StartCameraMove relies on.
    if (path < 0 || !out_position || !out_angles) return -1;
    TravelSpan p = TravelPack_Path(table, path);
    int n = TravelPack_PathCount(p);
    if (!p.data || n < 3) return -1;
    // The path is a loop of n - 2 points, and position counts 256 per segment: with n = 12,
    // position 2500 is segment 9 with fraction 196, so i is 9, j wraps to 0 and k is 1.
    uint32_t m = uint32_t(n - 2);
    uint32_t seg = position >> 8;
    int32_t f = int32_t(position & 255);
    uint32_t i = seg % m;
    uint32_t j = i + 1 == m ? 0 : i + 1;
    uint32_t k = (i + 2) % m;
    auto point = [&](uint32_t idx, int c) {
        return int32_t(TravelRead16(p.data + 8 + 8 * idx + 2 * c));
    };
    int32_t *out[3] = {&out_position->vx, &out_position->vy, &out_position->vz};
    for (int c = 0; c < 3; ++c)
        *out[c] = ((point(j, c) - point(i, c)) * f + point(i, c) * 256) >> 8;
    // Headings of this segment and the next, in units of 4096 per turn.
    int h1 = ratan2(point(j, 2) - point(i, 2), point(j, 0) - point(i, 0));
    int h2 = ratan2(point(k, 2) - point(j, 2), point(k, 0) - point(j, 0));
    int32_t a = int16_t(-h1);
    int32_t b = int16_t(-h2);
    // Takes the short way round: headings 1900 and -1900 differ by 3800, so b becomes 2196 and the
    // turn is only 296. Halfway along, at f = 128, the resulting heading is 2048.
    if (a - b > 2048) b = 4096 - h2;
    if (b - a > 2048) a = 4096 - h1;
    // The tilt is an eighth of the heading change, limited to 128 either way, with -3 to 3
    // flattened to 0; the headings 1900 and 2196 give -37.
    int32_t turn = (a - b) >> 3;
    if (turn > 128) turn = 128;
    if (turn < -128) turn = -128;
    if (turn >= -3 && turn <= 3) turn = 0;
    out_angles->vx = 0;
    out_angles->vy = int16_t(a + (((b - a) * f) >> 8));
    out_angles->vz = int16_t(turn);
    return n;
}

void FxCommon_StartCameraMove(int destination, int target_shift, int eye_shift, uint32_t position)
{
    if (destination < 0 || destination >= TRAVEL_DESTINATIONS) return;
    const TravelMapLocation &loc = g_FxCommonEffectSetup[destination];
    Vector target = g_FxCommonCameraTarget, eye = g_FxCommonCameraPosition;
    SVector angles{};
    // A failed sample keeps the previous end (the current value).
    FxCommon_SamplePath(position, loc.play_target_path, g_FxCommonPathTable, &target, &angles);
    FxCommon_SamplePath(position, loc.play_eye_path, g_FxCommonPathTable, &eye, &angles);
    SVector t = ToShort(target), e = ToShort(eye);
    FxCommon_SetMotionEndpoints(&e, &t, target_shift, eye_shift);
}

// The end points come eye first, but the shifts come target first. Glide 0 drives the target and
// glide 1 the eye.
void FxCommon_SetMotionEndpoints(const SVector *eye_end, const SVector *target_end,
                                 int target_shift, int eye_shift)
{
    StartGlide(&g_FxCommonCameraGlide[0], g_FxCommonCameraTarget, *target_end, target_shift);
    StartGlide(&g_FxCommonCameraGlide[1], g_FxCommonCameraPosition, *eye_end, eye_shift);
}

void FxCommon_StepCameraGlides(void)
{
    StepGlide(&g_FxCommonCameraGlide[0], &g_FxCommonCameraTarget);
    StepGlide(&g_FxCommonCameraGlide[1], &g_FxCommonCameraPosition);
}

void FxCommon_StartMotionBlend(int destination)
{
    for (int k = 0; k < 10; ++k) {
        Vector s{};
        SVector angles{};
        if (FxCommon_SamplePath(uint32_t(k) * 256, TRAVEL_PATH_LABELS + destination,
                                g_FxCommonPathTable, &s, &angles) < 0)
            continue;
        TravelAnchor &a = g_FxCommonMotionPositions[k];
        TravelAnchor &d = g_FxCommonMotionDeltas[k];
        // Coordinates are 16.16 fixed point, and each delta is a 32nd of the way, matching the 32
        // blend frames set below: from 100 to 164 it is 2.0 per frame.
        d.x = Wrap(int64_t(uint32_t(s.vx) << 16) - a.x) >> 5;
        d.y = Wrap(int64_t(uint32_t(s.vy) << 16) - a.y) >> 5;
        d.z = Wrap(int64_t(uint32_t(s.vz) << 16) - a.z) >> 5;
    }
    g_FxCommonMotionBlendFrames = 32;
}

void FxCommon_SetMotionAnchors(int destination)
{
    for (int k = 0; k < 10; ++k) {
        Vector s{};
        SVector angles{};
        g_FxCommonMotionDeltas[k] = {};
        if (FxCommon_SamplePath(uint32_t(k) * 256, TRAVEL_PATH_LABELS + destination,
                                g_FxCommonPathTable, &s, &angles) < 0)
            continue;
        g_FxCommonMotionPositions[k] = {int32_t(uint32_t(s.vx) << 16),
                                        int32_t(uint32_t(s.vy) << 16),
                                        int32_t(uint32_t(s.vz) << 16), 0};
    }
    g_FxCommonMotionBlendFrames = 0;
}

void FxCommon_StepMotionBlend(void)
{
    if (g_FxCommonMotionBlendFrames <= 0) return;
    --g_FxCommonMotionBlendFrames;
    for (int k = 0; k < 10; ++k) {
        TravelAnchor &a = g_FxCommonMotionPositions[k];
        const TravelAnchor &d = g_FxCommonMotionDeltas[k];
        a.x = Wrap(int64_t(a.x) + d.x);
        a.y = Wrap(int64_t(a.y) + d.y);
        a.z = Wrap(int64_t(a.z) + d.z);
    }
}

namespace
{
int SampleCameraPair(int path, uint32_t position, Vector *eye, Vector *target, int *count)
{
    SVector angles{};
    // The target path is the one numbered right after its eye path; the count comes from the eye
    // path.
    if (FxCommon_SamplePath(position, path + 1, g_FxCommonPathTable, target, &angles) < 0)
        return -1;
    *count = FxCommon_SamplePath(position, path, g_FxCommonPathTable, eye, &angles);
    return *count < 0 ? -1 : 0;
}
} // namespace

int FxCommon_InitCameraPath(int path, uint32_t position)
{
    if (path > TRAVEL_PATH_INTRO_EYE) return -1;
    Vector eye{}, target{};
    int count = 0;
    // The samples go into locals first, so a failure leaves the camera as it was.
    if (SampleCameraPair(path, position, &eye, &target, &count) < 0) return -1;
    g_FxCommonCameraTarget = target;
    g_FxCommonCameraPosition = eye;
    g_FxCommonCameraGlide[0].remaining = 0;
    g_FxCommonCameraGlide[1].remaining = 0;
    g_FxCommonCameraPathRemaining = uint8_t(count - 2);
    g_FxCommonCameraPathStep = 0;
    g_FxCommonCameraPathIndex = uint8_t(path);
    g_FxCommonMarkerFade = 0;
    return 0;
}

int FxCommon_StepCameraPath(void)
{
    // With 12 points the count starts at 10, so nine steps lead from point 0 to point 9 and the
    // tenth call returns 0, before the path would wrap round to point 0.
    if (g_FxCommonCameraPathRemaining < 2) return 0;
    if (g_FxCommonCameraPathIndex > TRAVEL_PATH_INTRO_EYE) return -1;
    uint32_t q = uint32_t((g_FxCommonCameraPathStep + 1) & 255) << 8;
    Vector eye{}, target{};
    int count = 0;
    if (SampleCameraPair(g_FxCommonCameraPathIndex, q, &eye, &target, &count) < 0) return -1;
    --g_FxCommonCameraPathRemaining;
    ++g_FxCommonCameraPathStep;
    g_FxCommonCameraTarget = target;
    g_FxCommonCameraPosition = eye;
    return 1;
}

void FxCommon_BuildLookAtMatrix(Matrix *out, const SVector *eye, const SVector *target,
                                const Vector *up)
{
    Vector d{int32_t(target->vx) - eye->vx, int32_t(target->vy) - eye->vy,
             int32_t(target->vz) - eye->vz, 0};
    Vector f = Normal(d);
    // Looking straight along the up vector would make the cross product zero and leave no right
    // axis. The nudge prevents that: with up (0, -20000, 0), f.vz = 1 gives a right axis x of
    // 20000 >> 12 = 4 before normalising.
    if (f.vz == up->vz) f.vz += 1;
    Vector r = Normal(Cross12(f, *up));
    Vector u = Normal(Cross12(f, r));
    const Vector rows[3] = {r, u, f};
    const int32_t e[3] = {eye->vx, eye->vy, eye->vz};
    for (int row = 0; row < 3; ++row) {
        out->m[row][0] = int16_t(rows[row].vx);
        out->m[row][1] = int16_t(rows[row].vy);
        out->m[row][2] = int16_t(rows[row].vz);
        int64_t dot = 0;
        for (int c = 0; c < 3; ++c)
            dot += int64_t(out->m[row][c]) * e[c];
        // The translation is the eye turned into view space and negated; the rotation is scaled by
        // 4096, hence the shift by 12.
        out->t[row] = Wrap(-(dot >> 12));
    }
}

void FxCommon_UpdateCameraMatrices(void)
{
    const Vector &eye = g_FxCommonCameraPosition, &target = g_FxCommonCameraTarget;
    int64_t dx = int64_t(target.vx) - eye.vx, dy = int64_t(target.vy) - eye.vy,
            dz = int64_t(target.vz) - eye.vz;
    SVector e = ToShort(eye), t = ToShort(target);
    const Vector up{0, -20000, 0, 0};
    FxCommon_BuildLookAtMatrix(&g_FxCommonViewMatrix, &e, &t, &up);
    long flat = SquareRoot0(long(dx * dx + dz * dz));
    // ratan2 gives 1024 for a quarter turn, so a level view along +z has both angles 0.
    g_FxCommonCameraAngles.vx = int16_t(1024 - ratan2(int(flat), int(-dy)));
    g_FxCommonCameraAngles.vy = int16_t(1024 - ratan2(int(dz), int(dx)));
    g_FxCommonCameraAngles.vz = 0;
    RotMatrixZYX(&g_FxCommonCameraAngles, &g_FxCommonCameraMatrix);
    g_FxCommonCameraMatrix.t[0] = eye.vx;
    g_FxCommonCameraMatrix.t[1] = eye.vy;
    g_FxCommonCameraMatrix.t[2] = eye.vz;
    SetTransMatrix(&g_FxCommonViewMatrix);
    SetRotMatrix(&g_FxCommonViewMatrix);
}

void FxCommon_UpdateFrustumPlanes(const Vector *eye)
{
    static const SVector corners[4] = {
        {-160, 120, 768, 0}, {160, 120, 768, 0}, {-160, -120, 768, 0}, {160, -120, 768, 0}};
    // The view matrix is loaded at this point; saving it lets the corners be turned into world
    // space with the camera matrix.
    PushMatrix();
    SetRotMatrix(&g_FxCommonCameraMatrix);
    SetTransMatrix(&g_FxCommonCameraMatrix);
    Vector w[4], rel[4];
    for (int c = 0; c < 4; ++c) {
        int32_t flag = 0;
        RotTrans(&corners[c], &w[c], &flag);
        rel[c] = {Wrap(int64_t(w[c].vx) - eye->vx), Wrap(int64_t(w[c].vy) - eye->vy),
                  Wrap(int64_t(w[c].vz) - eye->vz), 0};
    }
    PopMatrix();
    // Each plane: the two edges it spans, the corner that fixes its distance
    // and the corner on its inner side.
    static const int planes[4][4] = {{2, 0, 2, 1}, {3, 1, 3, 0}, {3, 2, 2, 1}, {1, 0, 1, 2}};
    TravelFrustum &f = g_FxCommonFrustum;
    for (int i = 0; i < 4; ++i) {
        OuterProduct0(&rel[planes[i][0]], &rel[planes[i][1]], &f.normal[i]);
        // The edges start at the eye, so each plane passes through it. side is the plane's value
        // at a corner known to be inside, and PlanePasses uses only its sign.
        f.distance[i] = Wrap(-int64_t(Dot(f.normal[i], w[planes[i][2]])));
        f.side[i] = Wrap(int64_t(f.distance[i]) + Dot(f.normal[i], w[planes[i][3]]));
        f.length[i] = int32_t(SquareRoot0(long(Dot(f.normal[i], f.normal[i]))));
    }
}

// Tests only planes 0 and 1, the left and right ones. A length below 1, as before the first plane
// update, gives 0 and avoids a division by zero.
int FxCommon_CheckBoundsWithMargin(const Vector *point, int16_t margin)
{
    const TravelFrustum &f = g_FxCommonFrustum;
    if (!point || f.length[0] < 1 || f.length[1] < 1) return 0;
    return PlanePasses(0, point, margin) && PlanePasses(1, point, margin);
}

int FxCommon_CheckFourBoundsWithMargin(const Vector *point, int16_t margin)
{
    const TravelFrustum &f = g_FxCommonFrustum;
    if (!point) return 0;
    for (int i = 0; i < 4; ++i)
        if (f.length[i] < 1) return 0;
    for (int i = 0; i < 4; ++i)
        if (!PlanePasses(i, point, margin)) return 0;
    return 1;
}

void FxCommon_ResetCamera(void)
{
    g_FxCommonCameraPosition = {};
    g_FxCommonCameraTarget = {};
    std::memset(g_FxCommonCameraGlide, 0, sizeof g_FxCommonCameraGlide);
    g_FxCommonCameraPathIndex = 0;
    g_FxCommonCameraPathRemaining = 0;
    g_FxCommonCameraPathStep = 0;
    std::memset(g_FxCommonMotionPositions, 0, sizeof g_FxCommonMotionPositions);
    std::memset(g_FxCommonMotionDeltas, 0, sizeof g_FxCommonMotionDeltas);
    g_FxCommonMotionBlendFrames = 0;
}

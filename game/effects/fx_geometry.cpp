// Effect geometry helpers.
#include "game/effects/fx_geometry.h"

#include "game/effects/fx_math.h"
#include "game/render/geom_calls.h"
#include "game/render/render_object.h"
#include "game/render/view_state.h"
#include "game/runtime/actors/actors.h"
#include "lumo/kernel.h"
#include "lumo/lumo_gte.h"

#include <cstdlib>

// Does the fixed-point geometry for effects: joint transforms, angles, distances, player hit tests
// and colour scaling. A full turn is 4096 and a matrix entry of 4096 is 1.0; Vector positions
// carry 16 fraction bits, while 16-bit points hold whole units. Joint lookups feed the transform
// helpers, and the band test builds a quad that is split into two triangle tests. The helpers
// share the GTE registers: the joint and vector rotations leave their own matrix loaded with zero
// translation, while the angle-to-offset helpers put the camera view back.
uint16_t g_FieldFxRandomPhaseCounter;

namespace
{

void ZeroTranslation(void)
{
    // Control registers 5 to 7 hold the GTE translation vector.
    for (int r = 5; r <= 7; ++r)
        Lumo_GteCtrlWrite(r, 0);
}

void RestoreView(void)
{
    if (!g_GeomScroll.camera) return;
    SetRotMatrix(g_GeomScroll.camera);
    SetTransMatrix(g_GeomScroll.camera);
}

// (m x v) >> 12 as s16 values, through the GTE's rotation.
void Rotate(const Matrix *m, const SVector *v, int16_t out[3])
{
    // The matrix's translation is not added, so callers that want a position add m.t themselves.
    // Results are cut to 16 bits.
    Vector r;
    ApplyMatrix(m, v, &r);
    out[0] = int16_t(r.vx);
    out[1] = int16_t(r.vy);
    out[2] = int16_t(r.vz);
}

// Sum of squares wrapped to 32 bits, read as unsigned for the root.
long Squares(int32_t a, int32_t b, int32_t c = 0)
{
    return long(uint32_t(WrapAdd(WrapAdd(WrapMul(a, a), WrapMul(b, b)), WrapMul(c, c))));
}

int32_t Whole(int32_t a, int32_t b)
{
    // Subtracts before shifting, so fractions count and the result rounds down: a difference of
    // 1.5 gives 1, and -0.5 gives -1.
    return WrapSub(a, b) >> 16;
}

int16_t PlayerCoord(int axis)
{
    const Vector &p = g_PlayerEntity->position;
    return int16_t((axis == 0 ? p.vx : p.vz) >> 16);
}

// The GTE outer product's z term of edge e and point p, shifted by 12.
int32_t EdgeSide(int32_t ex, int32_t ez, int32_t px, int32_t pz)
{
    // The shift rounds down, so small products lose their size but keep a negative sign: -1000
    // becomes -1 and 1000 becomes 0, which the triangle test groups with the positive side.
    return int32_t((int64_t(ez) * px - int64_t(ex) * pz) >> 12);
}

} // namespace

const Matrix *FieldFx_JointBone(const FieldActor *actor, int joint)
{
    const Matrix *bones = actor ? actor->render.bones : nullptr;
    if (!bones) return nullptr;
    // The bone array holds one matrix per model group, however few.
    const uint8_t *model = actor->render.model;
    // A joint outside the model falls back to the first bone instead of reading past the array.
    // Without a model only negative numbers can be caught.
    if (joint < 0 || (model && joint >= model[MODEL_GROUP_COUNT])) joint = 0;
    return &bones[joint];
}

// Without bones this yields an unrotated matrix at the actor's position. That fallback reads the
// actor, so the pointer must not be null.
Matrix FieldFx_JointMatrix(const FieldActor *actor, int joint)
{
    if (const Matrix *bone = FieldFx_JointBone(actor, joint)) return *bone;
    Matrix m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096;
    m.t[0] = actor->position.vx >> 16;
    m.t[1] = actor->position.vy >> 16;
    m.t[2] = actor->position.vz >> 16;
    return m;
}

void FieldFx_TransformMatrixPoint(const FieldActor *actor, int joint, const SVector *point,
                                  int16_t out[3])
{
    const Matrix m = FieldFx_JointMatrix(actor, joint);
    int16_t r[3];
    Rotate(&m, point, r);
    for (int i = 0; i < 3; ++i)
        out[i] = int16_t(m.t[i] + r[i]);
    // Rotating used the GTE, so the joint's rotation is loaded last; the caller is left with it
    // and no translation.
    SetRotMatrix(&m);
    ZeroTranslation();
}

void FieldFx_GetTransformLookAngles(const FieldActor *actor, int joint, int16_t out[3])
{
    const Matrix m = FieldFx_JointMatrix(actor, joint);
    // The joint's local -z axis, four times unit length. An unrotated joint gives pitch 0 and yaw
    // 2048, half a turn from +z.
    const SVector axis = {0, 0, -16384, 0};
    int16_t to[3];
    Rotate(&m, &axis, to);
    const int16_t origin[3] = {0, 0, 0};
    FieldFx_CalculateLookAngles(origin, to, out);
    SetRotMatrix(&m);
    ZeroTranslation();
}

void FieldFx_CalculateLookAngles(const int16_t from[3], const int16_t to[3], int16_t out[3])
{
    const int32_t dx = to[0] - from[0], dy = to[1] - from[1], dz = to[2] - from[2];
    // Yaw is 0 toward +z and 1024 toward +x. Pitch is negated: a target whose dy equals its
    // horizontal distance gives -512, stored as 3584.
    out[1] = int16_t((1024 - ratan2(dz, dx)) & 0xFFF);
    out[0] = int16_t(-ratan2(dy, int(SquareRoot0(Squares(dx, dz)))) & 0xFFF);
    out[2] = 0;
}

void FieldFx_RotateVector(const Matrix *m, const SVector *v, int16_t out[3])
{
    Rotate(m, v, out);
    SetRotMatrix(m);
    ZeroTranslation();
}

// Adds a units along the forward axis and b units along the side axis, the latter first rolled by
// c. With zero angles and c == 0 the result is origin + (b, 0, a).
void FieldFx_OffsetPointByAngles(const int16_t origin[3], int16_t out[3], int a,
                                 const SVector *angles, int b, int c)
{
    Matrix m{}, rz{}, n{};
    RotMatrixYXZ(angles, &m);
    // RotMatrixZ turns the matrix it is given, so rz must start as identity.
    rz.m[0][0] = rz.m[1][1] = rz.m[2][2] = 4096;
    RotMatrixZ(c, &rz);
    MulMatrix0(&m, &rz, &n);
    const SVector forward = {0, 0, int16_t(a), 0}, side = {int16_t(b), 0, 0, 0};
    int16_t t[3], s[3];
    Rotate(&m, &forward, t);
    Rotate(&n, &side, s);
    for (int i = 0; i < 3; ++i)
        out[i] = int16_t(origin[i] + t[i] + s[i]);
    RestoreView();
}

void FieldFx_AnglesToVector(SVector *angles, int a, int16_t out[3])
{
    // Clears the roll in the caller's own angles, not in a copy.
    angles->vz = 0;
    Matrix m{};
    RotMatrixYXZ(angles, &m);
    const SVector forward = {0, 0, int16_t(a), 0};
    Rotate(&m, &forward, out);
    RestoreView();
}

void FieldFx_EaseAngles(const int16_t target[2], int16_t current[2], int rate)
{
    for (int i = 0; i < 2; ++i) {
        // The upward distance within one turn: from 4000 to 100 it is 196, so a rate of 2048 adds
        // 98. The stored angle may pass 4095, which this mask absorbs next time. Steps under one
        // unit round to 0, so a small remainder may never close.
        const int up = (target[i] - current[i]) & 0xFFF;
        if (up <= 2048)
            current[i] = int16_t(current[i] + ((up * rate) >> 12));
        else
            current[i] = int16_t(current[i] - (((4096 - up) * rate) >> 12));
    }
}

int FieldFx_TurnToward(int current, int target, int step)
{
    const int cur = current & 0xFFF, tgt = target & 0xFFF;
    const int diff = std::abs(tgt - cur);
    if (diff <= step) return tgt;
    bool up = tgt > cur;
    // More than half a turn apart, the short way crosses zero: from 4000 toward 100 with step 50
    // the angle rises to 4050.
    if (diff > 2048) up = !up;
    return (up ? current + step : current - step) & 0xFFF;
}

void FieldFx_RandomScatterOffsetXY(int16_t out[3])
{
    // Eight successive calls visit eight combinations of four x ranges and two y signs. Phase 5
    // gives x from 2304 to 2815 and y from 256 to 767.
    g_FieldFxRandomPhaseCounter = (g_FieldFxRandomPhaseCounter + 1) & 7;
    const int phase = g_FieldFxRandomPhaseCounter;
    out[0] = int16_t((phase >> 1) * 1024 + (Lumo_Rand() & 0x1FF) + 256);
    const int r = Lumo_Rand() & 0x1FF;
    out[1] = int16_t((phase & 1) ? r + 256 : -256 - r);
    out[2] = 0;
}

int32_t FieldFx_GetDistanceNonZero(const int16_t a[3], const int16_t b[3])
{
    const int32_t d = int32_t(SquareRoot0(Squares(a[0] - b[0], a[1] - b[1], a[2] - b[2])));
    // At least 1, so the distance can serve as a divisor.
    return d <= 1 ? 1 : d;
}

int32_t FieldFx_IntSqrt(int32_t a)
{
    // The same digit-by-digit root the combat code uses.
    return Math_IntSqrt(a);
}

int32_t FieldFx_GetDistanceXZ(const Vector *a, const Vector *b)
{
    return FieldFx_IntSqrt(int32_t(Squares(Whole(a->vx, b->vx), Whole(a->vz, b->vz))));
}

int32_t FieldFx_GetFixedDistance3D(const Vector *a, const Vector *b)
{
    // Takes the root in two stages: whole differences of 3, 12 and 4 in x, y and z give 5, then
    // 13.
    const int32_t h = FieldFx_GetDistanceXZ(a, b);
    return FieldFx_IntSqrt(int32_t(Squares(Whole(a->vy, b->vy), h)));
}

void FieldFx_FixedVecToLookAngles(const Vector *a, const Vector *b, int16_t out[3])
{
    const int32_t h = FieldFx_GetDistanceXZ(a, b);
    // The distance is in whole units while the y difference still has its fraction bits, so it is
    // scaled by 65536 to match. The angles follow the same convention as
    // FieldFx_CalculateLookAngles.
    out[0] = int16_t(ratan2(WrapSub(a->vy, b->vy), WrapMul(h, 65536)) & 0xFFF);
    out[1] = int16_t(ratan2(WrapSub(b->vx, a->vx), WrapSub(b->vz, a->vz)) & 0xFFF);
    out[2] = 0;
}

int16_t FieldFx_VecToAngle(const Vector *a, const Vector *b)
{
    // The yaw of FieldFx_FixedVecToLookAngles without the mask, so directions toward -x come out
    // negative: -1024 rather than 3072.
    return int16_t(ratan2(WrapSub(b->vx, a->vx), WrapSub(b->vz, a->vz)));
}

int FieldFx_IsPointInTriangleXZ(const int16_t point[3], const SVector triangle[3])
{
    int32_t c[3];
    for (int e = 0; e < 3; ++e) {
        const SVector &from = triangle[e], &to = triangle[(e + 1) % 3];
        c[e] = EdgeSide(to.vx - from.vx, to.vz - from.vz, point[0] - from.vx, point[2] - from.vz);
    }
    // Accepts either winding, since only agreement of the three signs counts.
    const bool same = (c[0] >= 0) == (c[1] >= 0) && (c[1] >= 0) == (c[2] >= 0);
    const bool all_equal = c[0] == c[1] && c[1] == c[2];
    return same && !all_equal;
}

// Tests corners 0, 1, 2 and then 1, 2, 3, so the corners must come in strip order, not around the
// outline. Height is ignored.
int FieldFx_IsPlayerInQuadXZ(const SVector quad[4])
{
    const int16_t p[3] = {PlayerCoord(0), 0, PlayerCoord(2)};
    return FieldFx_IsPointInTriangleXZ(p, quad) || FieldFx_IsPointInTriangleXZ(p, quad + 1);
}

int FieldFx_IsPlayerInSegmentBand(const int16_t a[3], const int16_t b[3], int w)
{
    const int t = -ratan2(b[2] - a[2], b[0] - a[0]);
    // The offset is perpendicular to the segment and applied to both sides, making the band 2 * w
    // wide. A segment along +x with w = 20 gets corners 20 units either side in z.
    const int16_t ox = int16_t(div0(WrapMul(rsin(t), w), 4096));
    const int16_t oz = int16_t(div0(WrapMul(rcos(t), w), 4096));
    const SVector quad[4] = {
        {int16_t(a[0] - ox), a[1], int16_t(a[2] - oz), 0},
        {int16_t(a[0] + ox), a[1], int16_t(a[2] + oz), 0},
        {int16_t(b[0] - ox), b[1], int16_t(b[2] - oz), 0},
        {int16_t(b[0] + ox), b[1], int16_t(b[2] + oz), 0},
    };
    return FieldFx_IsPlayerInQuadXZ(quad);
}

int FieldFx_IsPlayerWithinRadius(const int16_t point[3], int radius)
{
    const int32_t dx = PlayerCoord(0) - point[0], dz = PlayerCoord(2) - point[2];
    const int32_t reach = radius + g_PlayerEntity->render.radius;
    // Compares squares in 64 bits, which needs no root and cannot overflow. The limit is
    // exclusive: reaches of 100 and 50 accept a distance of 149 but not 150.
    return int64_t(dx) * dx + int64_t(dz) * dz < int64_t(reach) * reach;
}

void FieldFx_ScaleColor(int intensity, const uint8_t in[3], uint8_t out[3])
{
    for (int i = 0; i < 3; ++i) {
        if (intensity == 128) {
            out[i] = in[i];
            continue;
        }
        int32_t v = intensity * in[i];
        // 0x7FFF shifted by 7 is 255, so bright results saturate instead of wrapping: intensity
        // 256 on 200 gives 255, while 64 gives 100.
        if (v > 0x7FFF) v = 0x7FFF;
        out[i] = uint8_t(v >> 7);
    }
}

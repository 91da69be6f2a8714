// Geometry library: rotation matrices from angles, matrix scaling,
// translation and composition, the matrix stack and the register loads.
#include "lumo/libgte.h"
#include "lumo/gte_internal.h"
#include "lumo/lumo_log.h"

#include <cstring>

// [p]: the 32-bit product shifted right by 12.
static inline int32_t Fx(int32_t a, int32_t b)
{
    return (a * b) >> 12;
}
// Negates before the shift, which rounds down, so it can differ from -Fx: for 1 and 1, Fx gives 0
// but this gives -1.
static inline int32_t FxNeg(int32_t a, int32_t b)
{
    return -(a * b) >> 12;
}

struct Angles {
    int32_t sx, cx, sy, cy, sz, cz;
};

static Angles SinCos(const SVector *a)
{
    return Angles{rsin(a->vx), rcos(a->vx), rsin(a->vy), rcos(a->vy), rsin(a->vz), rcos(a->vz)};
}

// Fills row by row and keeps the low 16 bits of each value, without saturation.
static void Store(Matrix *m, const int32_t v[9])
{
    for (int i = 0; i < 9; i++)
        m->m[i / 3][i % 3] = (int16_t)v[i];
}

Matrix *RotMatrix(const SVector *angles, Matrix *m)
{
    const Angles a = SinCos(angles);
    // Products shared by the two lower rows. With sz = 4096, cz = 0 and the other angles 0, the
    // rows become (0, -4096, 0), (4096, 0, 0) and (0, 0, 4096).
    const int32_t r = FxNeg(a.sy, a.cz), t = FxNeg(a.sy, a.sz);
    const int32_t v[9] = {
        Fx(a.cz, a.cy),
        FxNeg(a.sz, a.cy),
        a.sy,
        Fx(a.sz, a.cx) - Fx(r, a.sx),
        Fx(a.cz, a.cx) + Fx(t, a.sx),
        FxNeg(a.sx, a.cy),
        Fx(r, a.cx) + Fx(a.sz, a.sx),
        Fx(a.sx, a.cz) - Fx(t, a.cx),
        Fx(a.cy, a.cx),
    };
    Store(m, v);
    return m;
}

Matrix *RotMatrixYXZ(const SVector *angles, Matrix *m)
{
    const Angles a = SinCos(angles);
    // Each product is shifted on its own before the sums; merging the shifts would change the low
    // bits.
    const int32_t p = Fx(a.sy, a.sx), q = Fx(a.sx, a.cy);
    const int32_t v[9] = {
        Fx(a.cz, a.cy) + Fx(a.sz, p),
        Fx(p, a.cz) - Fx(a.sz, a.cy),
        Fx(a.sy, a.cx),
        Fx(a.sz, a.cx),
        Fx(a.cz, a.cx),
        -a.sx,
        Fx(a.sz, q) - Fx(a.sy, a.cz),
        Fx(q, a.cz) + Fx(a.sz, a.sy),
        Fx(a.cy, a.cx),
    };
    Store(m, v);
    return m;
}

Matrix *RotMatrixZYX(const SVector *angles, Matrix *m)
{
    const Angles a = SinCos(angles);
    // Only p and q are shared here, and they hold sy * sx and sy * cx, unlike the pair in
    // RotMatrixYXZ.
    const int32_t p = Fx(a.sy, a.sx), q = Fx(a.sy, a.cx);
    const int32_t v[9] = {
        Fx(a.cz, a.cy),
        Fx(p, a.cz) - Fx(a.sz, a.cx),
        Fx(q, a.cz) + Fx(a.sz, a.sx),
        Fx(a.sz, a.cy),
        Fx(a.cz, a.cx) + Fx(a.sz, p),
        Fx(a.sz, q) - Fx(a.sx, a.cz),
        -a.sy,
        Fx(a.sx, a.cy),
        Fx(a.cy, a.cx),
    };
    Store(m, v);
    return m;
}

// Rotates rows `r0` and `r1` of m by angle a: new r0 = c*r0 + s*r1,
// new r1 = c*r1 - s*r0, one shift per sum.
static Matrix *RotateRows(Matrix *m, long angle, int r0, int r1)
{
    const int32_t s = rsin((int)angle), c = rcos((int)angle);
    for (int j = 0; j < 3; j++) {
        // Both old values are read before either row is written, since each new value needs both.
        const int32_t a = m->m[r0][j], b = m->m[r1][j];
        m->m[r0][j] = (int16_t)((b * s + a * c) >> 12);
        m->m[r1][j] = (int16_t)((b * c - a * s) >> 12);
    }
    return m;
}

Matrix *RotMatrixY(long a, Matrix *m)
{
    return RotateRows(m, a, 0, 2);
}
// Rows are passed in the order 1, 0, which puts the minus sign on row 0: x' = c*x - s*y and y' =
// c*y + s*x.
Matrix *RotMatrixZ(long a, Matrix *m)
{
    return RotateRows(m, a, 1, 0);
}

Matrix *TransMatrix(Matrix *m, const Vector *v)
{
    m->t[0] = v->vx;
    m->t[1] = v->vy;
    m->t[2] = v->vz;
    return m;
}

Matrix *ScaleMatrix(Matrix *m, const Vector *v)
{
    const int32_t s[3] = {v->vx, v->vy, v->vz};
    // Multiplying unsigned makes overflow wrap, and the cast back lets the shift keep the sign:
    // -4096 by 2048 gives -2048. The result is not saturated, so 4096 by 32768 ends as -32768.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m->m[i][j] = (int16_t)((int32_t)((uint32_t)m->m[i][j] * (uint32_t)s[j]) >> 12);
    return m;
}

Matrix *CompMatrix(const Matrix *m0, const Matrix *m1, Matrix *out)
{
    // Copies taken up front allow out to be m0 or m1.
    const Matrix a = *m0, b = *m1;
    Matrix r = b;
    for (int j = 0; j < 3; j++) {
        // Cleared for each column and again before the translation, so the flags left at the end
        // come from the translation pass alone.
        g_gte.flag = 0;
        const int16_t col[3] = {b.m[0][j], b.m[1][j], b.m[2][j]};
        Gte_MatVec(&a.m[0][0], col, nullptr, 1, 0);
        for (int i = 0; i < 3; i++)
            r.m[i][j] = g_gte.ir[i + 1];
    }
    //! Translations wrap to 16 bits on their way through V0.
    for (int i = 0; i < 3; i++)
        g_gte.v[0][i] = (int16_t)b.t[i];
    g_gte.flag = 0;
    Gte_MatVec(&a.m[0][0], g_gte.v[0], nullptr, 1, 0);
    Gte_Summary();
    // Takes the 32-bit MAC values, not the 16-bit IR ones, and adds m0's translation with
    // wrapping: t = R0 * t1 + t0.
    for (int i = 0; i < 3; i++)
        r.t[i] = (int32_t)((uint32_t)g_gte.mac[i + 1] + (uint32_t)a.t[i]);
    *out = r;
    return out;
}

// --- Register loads ---

void SetRotMatrix(const Matrix *m)
{
    std::memcpy(g_gte.rt, m->m, sizeof g_gte.rt);
}
void SetLightMatrix(const Matrix *m)
{
    std::memcpy(g_gte.llm, m->m, sizeof g_gte.llm);
}
void SetColorMatrix(const Matrix *m)
{
    std::memcpy(g_gte.lcm, m->m, sizeof g_gte.lcm);
}
void SetTransMatrix(const Matrix *m)
{
    std::memcpy(g_gte.tr, m->t, sizeof g_gte.tr);
}

// Multiplies each channel by 16, so 128 becomes 2048; the unsigned cast keeps the shift defined
// for negative input.
static void SetColour(int32_t out[3], long r, long g, long b)
{
    out[0] = (int32_t)((uint32_t)r << 4);
    out[1] = (int32_t)((uint32_t)g << 4);
    out[2] = (int32_t)((uint32_t)b << 4);
}

void SetBackColor(long r, long g, long b)
{
    SetColour(g_gte.bk, r, g, b);
}
void SetFarColor(long r, long g, long b)
{
    SetColour(g_gte.fc, r, g, b);
}

void SetGeomOffset(long ofx, long ofy)
{
    g_gte.ofx = (int16_t)ofx;
    g_gte.ofy = (int16_t)ofy;
}

void SetGeomScreen(long h)
{
    g_gte.h = (uint16_t)h;
}

void InitGeom(void)
{
    // These weights make the Z averages about a quarter of the mean depth: three depths of 1200
    // give 3600 * 341 >> 12 = 299, and four give 4800 * 256 >> 12 = 300.
    g_gte.zsf3 = 341;
    g_gte.zsf4 = 256;
    g_gte.h = 1000;
    g_gte.dqa = -4194;
    //! 0x140, not the usual 0x1400000: the depth cue stays near zero.
    g_gte.dqb = 0x140;
    g_gte.ofx = 0;
    g_gte.ofy = 0;
}

// --- Matrix stack ---

enum { MATRIX_STACK_DEPTH = 20 };

static Matrix s_matrix_stack[MATRIX_STACK_DEPTH];
// Number of saved matrices and index of the next free slot, from 0 to 20.
static int s_matrix_depth;

void PushMatrix(void)
{
    if (s_matrix_depth >= MATRIX_STACK_DEPTH) {
        LUMO_LOGE("Can't push matrix,stack(max 20) is full!");
        return;
    }
    Matrix &slot = s_matrix_stack[s_matrix_depth++];
    // Only rotation and translation are saved; the light and colour matrices are left out.
    std::memcpy(slot.m, g_gte.rt, sizeof g_gte.rt);
    std::memcpy(slot.t, g_gte.tr, sizeof g_gte.tr);
}

void PopMatrix(void)
{
    if (s_matrix_depth <= 0) {
        LUMO_LOGE("Can't pop matrix,stack is empty!");
        return;
    }
    // Steps back first, because s_matrix_depth points one past the newest entry.
    const Matrix &slot = s_matrix_stack[--s_matrix_depth];
    SetRotMatrix(&slot);
    SetTransMatrix(&slot);
}

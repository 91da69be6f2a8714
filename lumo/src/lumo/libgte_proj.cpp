// Geometry library: vector transforms and the projection routines, which
// leave the GTE registers as the matching command sequence would.
#include "lumo/libgte.h"
#include "lumo/gte_internal.h"
#include "lumo/libgte_tables.h"
#include "lumo/pgxp_internal.h"

#include <bit>

// Runs points through the shared register set g_gte. The projection routines load the input
// vectors, issue one GTE command or several, then copy screen words, depth cue and flags out to
// the caller. Later commands reuse the same registers, so anything still needed is read or saved
// before the next one runs. The two ApplyMatrix variants and VectorNormal compute in plain
// integers and leave g_gte alone.
static void LoadV(int n, const SVector *v)
{
    g_gte.v[n][0] = v->vx;
    g_gte.v[n][1] = v->vy;
    g_gte.v[n][2] = v->vz;
}

// Attaches FIFO records to the caller's output words in effect mode.
static void AttachEffect(const PgxpVertexRecord *record, int32_t *out)
{
    if (Pgxp_Active() && Pgxp_EffectMode()) PgxpStoreAddr(out, record);
}

void RotTrans(const SVector *v, Vector *out, int32_t *flag)
{
    LoadV(0, v);
    // Gte_MatVec does not clear the flag word itself, so it is zeroed here to keep flags of an
    // earlier command out of the result.
    g_gte.flag = 0;
    Gte_MatVec(g_gte.rt, g_gte.v[0], g_gte.tr, 1, 0);
    Gte_Summary();
    out->vx = g_gte.mac[1];
    out->vy = g_gte.mac[2];
    out->vz = g_gte.mac[3];
    *flag = (int32_t)g_gte.flag;
}

Matrix *ApplyMatrix(const Matrix *m, const SVector *v, Vector *out)
{
    int32_t r[3];
    // Matrix entries are fixed point with 4096 as 1.0. The row is summed in 64 bits and shifted
    // once, so rounding down happens on the sum and not on each product.
    for (int i = 0; i < 3; i++)
        r[i] = (int32_t)(((int64_t)m->m[i][0] * v->vx + (int64_t)m->m[i][1] * v->vy +
                          (int64_t)m->m[i][2] * v->vz) >>
                         12);
    out->vx = r[0];
    out->vy = r[1];
    out->vz = r[2];
    return const_cast<Matrix *>(m);
}

Matrix *ApplyMatrixLV(const Matrix *m, const Vector *v, Vector *out)
{
    // Each component splits into h (a multiple of 32768, toward zero) and the
    // remainder l, so that no 16 x 32-bit product needs more than 32 bits:
    // out = 8 (M h) + (M l) >> 12, wrapping to 32 bits like the console.
    const int32_t in[3] = {v->vx, v->vy, v->vz};
    int32_t h[3], l[3], r[3];
    for (int i = 0; i < 3; i++) {
        // With -40000, h is -1 and l is -7232. For a matrix entry of 4096 the result is 8 * -4096
        // + -7232 = -40000. The factor 8 is 32768 / 4096.
        h[i] = in[i] / 32768;
        l[i] = in[i] - h[i] * 32768;
    }
    for (int i = 0; i < 3; i++) {
        int64_t mh = 0, ml = 0;
        for (int j = 0; j < 3; j++) {
            mh += (int64_t)m->m[i][j] * h[j];
            ml += (int64_t)m->m[i][j] * l[j];
        }
        r[i] = (int32_t)(uint32_t)(uint64_t)(8 * mh + (ml >> 12));
    }
    // Written only after all rows are done, so v and out may be the same vector.
    out->vx = r[0];
    out->vy = r[1];
    out->vz = r[2];
    return const_cast<Matrix *>(m);
}

int32_t RotTransPers(const SVector *v, int32_t *sxy, int32_t *p, int32_t *flag)
{
    LoadV(0, v);
    Gte_Rtps(1, 0);
    *sxy = Gte_PackSxy(g_gte.sxy[2]);
    *p = g_gte.ir[0];
    *flag = (int32_t)g_gte.flag;
    // The newest point sits in the last FIFO slot. A depth of 1000 returns 250.
    return g_gte.sz[3] >> 2;
}

int32_t RotTransPers3(const SVector *pt0, const SVector *pt1, const SVector *pt2, int32_t *sxy0,
                      int32_t *sxy1, int32_t *sxy2, int32_t *p, int32_t *flag)
{
    LoadV(0, pt0);
    LoadV(1, pt1);
    LoadV(2, pt2);
    Gte_Rtpt(1, 0);
    int32_t *out[3] = {sxy0, sxy1, sxy2};
    for (int i = 0; i < 3; i++) {
        *out[i] = Gte_PackSxy(g_gte.sxy[i]);
        AttachEffect(&g_pgxp_fifo[i], out[i]);
    }
    *p = g_gte.ir[0];
    *flag = (int32_t)g_gte.flag;
    // Both this depth and *p belong to pt2, the last point projected.
    return g_gte.sz[3] >> 2;
}

int32_t RotTransPers4(const SVector *pt0, const SVector *pt1, const SVector *pt2,
                      const SVector *pt3, int32_t *sxy0, int32_t *sxy1, int32_t *sxy2,
                      int32_t *sxy3, int32_t *p, int32_t *flag)
{
    int32_t first, second;
    // The first three screen words reach the caller here, before the fourth projection shifts the
    // FIFO.
    RotTransPers3(pt0, pt1, pt2, sxy0, sxy1, sxy2, p, &first);
    // This overwrites *p, so the depth cue and the returned depth are those of pt3.
    const int32_t z = RotTransPers(pt3, sxy3, p, &second);
    // RotTransPers attaches no record itself, so the newest one, slot 2, is attached here.
    AttachEffect(&g_pgxp_fifo[2], sxy3);
    *flag = first | second;
    return z;
}

int32_t RotAverageNclip3(const SVector *pt0, const SVector *pt1, const SVector *pt2, int32_t *sxy0,
                         int32_t *sxy1, int32_t *sxy2, int32_t *p, int32_t *otz, int32_t *flag)
{
    LoadV(0, pt0);
    LoadV(1, pt1);
    LoadV(2, pt2);
    Gte_Rtpt(1, 0);
    // Taken before the clear below, so the caller sees the projection's flags and none from the
    // area or average steps.
    const int32_t f = (int32_t)g_gte.flag;
    g_gte.flag = 0;
    Gte_Nclip();
    const int32_t nclip = g_gte.mac[0];
    *flag = f;
    // Zero or negative signed area means edge-on or facing away. Only *flag has been written by
    // then; screen words, *p and *otz keep their old contents.
    if (nclip <= 0) return nclip;
    g_gte.flag = 0;
    Gte_Avsz3();
    int32_t *out[3] = {sxy0, sxy1, sxy2};
    for (int i = 0; i < 3; i++) {
        *out[i] = Gte_PackSxy(g_gte.sxy[i]);
        AttachEffect(&g_pgxp_fifo[i], out[i]);
    }
    *p = g_gte.ir[0];
    *otz = g_gte.otz;
    return nclip;
}

int32_t RotAverageNclip4(const SVector *pt0, const SVector *pt1, const SVector *pt2,
                         const SVector *pt3, int32_t *sxy0, int32_t *sxy1, int32_t *sxy2,
                         int32_t *sxy3, int32_t *p, int32_t *otz, int32_t *flag)
{
    LoadV(0, pt0);
    LoadV(1, pt1);
    LoadV(2, pt2);
    Gte_Rtpt(1, 0);
    const int32_t f1 = (int32_t)g_gte.flag;
    // Projecting pt3 pushes the FIFO and drops pt0, so the three records and screen points are
    // copied first.
    PgxpVertexRecord saved[3] = {g_pgxp_fifo[0], g_pgxp_fifo[1], g_pgxp_fifo[2]};
    const GteSxy screen[3] = {g_gte.sxy[0], g_gte.sxy[1], g_gte.sxy[2]};
    g_gte.flag = 0;
    // Must run while the FIFO still holds pt0 to pt2. The fourth point takes no part in the facing
    // test.
    Gte_Nclip();
    const int32_t nclip = g_gte.mac[0];
    if (nclip <= 0) {
        *flag = f1;
        return nclip;
    }
    LoadV(0, pt3);
    Gte_Rtps(1, 0);
    const int32_t f2 = (int32_t)g_gte.flag;
    g_gte.flag = 0;
    // The depth FIFO has four slots, so after the fourth projection it holds the depths of all
    // four points.
    Gte_Avsz4();
    int32_t *out[3] = {sxy0, sxy1, sxy2};
    for (int i = 0; i < 3; i++) {
        *out[i] = Gte_PackSxy(screen[i]);
        AttachEffect(&saved[i], out[i]);
    }
    *sxy3 = Gte_PackSxy(g_gte.sxy[2]);
    AttachEffect(&g_pgxp_fifo[2], sxy3);
    *p = g_gte.ir[0];
    *otz = g_gte.otz;
    *flag = f1 | f2;
    return nclip;
}

// Sets IRi (i = 1..3) to v clamped to 16 bits with its flag.
static void SetIr16(int i, int32_t v)
{
    Gte_SetIr(i, v, 0);
}

void OuterProduct0(const Vector *a, const Vector *b, Vector *out)
{
    // Only the low 16 bits of each component count. That also bounds every difference of two
    // products below to 32 bits.
    const int32_t ax = (int16_t)a->vx, ay = (int16_t)a->vy, az = (int16_t)a->vz;
    const int32_t bx = (int16_t)b->vx, by = (int16_t)b->vy, bz = (int16_t)b->vz;
    const int32_t r[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    g_gte.flag = 0;
    for (int i = 0; i < 3; i++) {
        // MAC and out keep the full product while IR is clamped. For a = (4096, 0, 0) and b = (0,
        // 4096, 0), z is 16777216 but IR3 becomes 32767.
        g_gte.mac[i + 1] = r[i];
        SetIr16(i + 1, r[i]);
    }
    //! Only IR1 and IR2 saturation raise the summary bit here.
    if (g_gte.flag & ((1u << 24) | (1u << 23))) g_gte.flag |= GTE_FLAG_ERROR;
    out->vx = r[0];
    out->vy = r[1];
    out->vz = r[2];
}

void VectorNormal(const Vector *v, Vector *out)
{
    const int32_t x = (int16_t)v->vx, y = (int16_t)v->vy, z = (int16_t)v->vz;
    const int32_t d = (int32_t)((uint32_t)(x * x) + (uint32_t)(y * y) + (uint32_t)(z * z));
    // Rounding the leading-zero count down to even makes the scaling a power of four, whose square
    // root is a whole shift. A positive d then lands in 64..255, giving k in 0..191.
    const int n = std::countl_zero(d < 0 ? ~(uint32_t)d : (uint32_t)d) & ~1;
    const int32_t k = (n >= 24 ? d << (n - 24) : d >> (24 - n)) - 64;
    const int32_t g = (k >= 0 && k <= 191) ? g_gte_rsqrt_table[k] : 0;
    // Table entries are all nonzero, so g is 0 only when k is out of range. A zero vector gives k
    // = -64 and returns zeros.
    if (g == 0) {
        out->vx = out->vy = out->vz = 0;
        return;
    }
    // For (3, 4, 0), d is 25, n is 26, k is 36 and g is 3276. The shift is 2, giving (2457, 3276,
    // 0), about 4096 long.
    const int s = (30 - n) / 2;
    out->vx = (x * g) >> s;
    out->vy = (y * g) >> s;
    out->vz = (z * g) >> s;
}

// The precision-geometry cache: lookups, the shared insert and the stores of
// the clip decoder and the actor pass.
#include "game/render/pgxp_cache.h"

#include "game/render/render_object.h"

#include <cmath>
#include <cstring>

// Pairs fixed-point matrices with unrounded double versions that the rest of the renderer can look
// up. The stores build a double from angles, a position or another matrix's entry and pass it to
// Pgxp_StoreMatrix, which files it under the matrix's address with a snapshot of its bytes.
// Pgxp_LoadBoneMatrix returns it while address and bytes both match, and otherwise widens the
// fixed values. The fixed matrix must therefore hold its final contents before its store is
// called, since a later change to it retires the entry.
PgxpCacheEntry g_PgxpBoneCache[PGXP_CACHE_BUCKETS][PGXP_CACHE_WAYS];

namespace
{

// Angles count 4096 units to a full turn, so 1024 is 90 degrees.
constexpr double kAngle = 2.0 * M_PI / 4096.0;

uint64_t Key(const void *m)
{
    return uint64_t(reinterpret_cast<uintptr_t>(m));
}

// The product is built in a local array, so out may be a or b; StoreRotation relies on this when
// it multiplies value.r in place.
void Multiply3(const double a[9], const double b[9], double out[9])
{
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    std::memcpy(out, r, sizeof r);
}

void RotX(int32_t a, double out[9])
{
    const double c = std::cos(a * kAngle), s = std::sin(a * kAngle);
    const double m[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    std::memcpy(out, m, sizeof m);
}

void RotY(int32_t a, double out[9])
{
    const double c = std::cos(a * kAngle), s = std::sin(a * kAngle);
    const double m[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
    std::memcpy(out, m, sizeof m);
}

void RotZ(int32_t a, double out[9])
{
    const double c = std::cos(a * kAngle), s = std::sin(a * kAngle);
    const double m[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    std::memcpy(out, m, sizeof m);
}

// The three rotations multiplied in the given order, scaled, with m's translation.
void StoreRotation(Matrix *m, const double a[9], const double b[9], const double c[9], double scale)
{
    PgxpMatrix value;
    Multiply3(a, b, value.r);
    Multiply3(value.r, c, value.r);
    for (double &e : value.r)
        e *= scale;
    //! x and y come from the low halves of the words, as the fixed code kept them.
    value.t[0] = int16_t(m->t[0]);
    value.t[1] = int16_t(m->t[1]);
    // Unlike x and y, z keeps its full word: 70000 stays 70000 here but would become 4464 in x or
    // y.
    value.t[2] = m->t[2];
    Pgxp_StoreMatrix(m, value);
}

bool ValidBone(const RenderObject *parent, int bone)
{
    return parent && parent->bones && parent->model && bone >= 0 &&
           bone < parent->model[MODEL_GROUP_COUNT];
}

} // namespace

uint32_t Pgxp_CacheBucket(const void *m)
{
    const uint32_t a = uint32_t(Key(m));
    // The shift by 5 drops the offset inside a 32-byte matrix, so neighbours in an array fall into
    // different buckets: 0x8040 gives (0x402 ^ 1) & 0x3FF = 3, and 0x8060 gives 2.
    return ((a >> 5) ^ (a >> 15)) & (PGXP_CACHE_BUCKETS - 1);
}

const Matrix *Pgxp_LoadBoneMatrix(const Matrix *m, PgxpMatrix *out)
{
    const PgxpCacheEntry *bucket = g_PgxpBoneCache[Pgxp_CacheBucket(m)];
    for (uint32_t i = 0; i < PGXP_CACHE_WAYS; ++i)
        if (bucket[i].key == Key(m) && std::memcmp(bucket[i].check, m, 32) == 0) {
            *out = bucket[i].value;
            return m;
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out->r[3 * i + j] = m->m[i][j];
    for (int i = 0; i < 3; ++i)
        out->t[i] = m->t[i];
    return m;
}

void Pgxp_StoreMatrix(const Matrix *m, const PgxpMatrix &value)
{
    PgxpCacheEntry *bucket = g_PgxpBoneCache[Pgxp_CacheBucket(m)];
    const uint64_t key = Key(m);
    if (bucket[0].key != key) {
        // Way 3 is the victim unless way 1 or 2 is empty or already holds the key. Entries before
        // the chosen way move back one place, which keeps one entry per address and drops the
        // oldest store when the bucket is full.
        uint32_t j = 3;
        for (uint32_t i = 1; i < 3; ++i)
            if (bucket[i].key == 0 || bucket[i].key == key) {
                j = i;
                break;
            }
        for (uint32_t i = j; i > 0; --i)
            bucket[i] = bucket[i - 1];
    }
    bucket[0].key = key;
    std::memcpy(bucket[0].check, m, 32);
    bucket[0].value = value;
}

void Pgxp_StoreBoneRotYXZ(Matrix *m, int32_t x, int32_t y, int32_t z)
{
    double rx[9], ry[9], rz[9];
    RotX(x, rx);
    RotY(y, ry);
    RotZ(z, rz);
    StoreRotation(m, ry, rx, rz, 4096.0);
}

void Pgxp_StoreModelMatrix(Matrix *m, int32_t x, int32_t y, int32_t z, int32_t scale)
{
    double rx[9], ry[9], rz[9];
    RotX(x, rx);
    RotY(y, ry);
    RotZ(z, rz);
    StoreRotation(m, rx, ry, rz, double(scale));
}

void Pgxp_StoreModelPosition16(Matrix *m, int32_t x, int32_t y, int32_t z)
{
    PgxpMatrix value;
    // Loading first keeps the unrounded rotation of an earlier store; only the translation is
    // replaced, so 98304 becomes 1.5.
    Pgxp_LoadBoneMatrix(m, &value);
    value.t[0] = x / 65536.0;
    value.t[1] = y / 65536.0;
    value.t[2] = z / 65536.0;
    Pgxp_StoreMatrix(m, value);
}

void Render_CopyFrameData(RenderObject *ro, RenderObject *parent, int bone)
{
    if (!ValidBone(parent, bone)) return;
    PgxpMatrix value;
    Pgxp_LoadBoneMatrix(&parent->bones[bone], &value);
    ro->matrix = parent->bones[bone];
    // The key is the address, so copying the bytes does not carry the double along. The store must
    // follow the copy because it snapshots ro->matrix.
    Pgxp_StoreMatrix(&ro->matrix, value);
}

void Render_CopyFrameDataDouble(RenderObject *ro, RenderObject *parent, int bone)
{
    if (!ValidBone(parent, bone) || !ro->bones || !ro->model || ro->model[MODEL_GROUP_COUNT] < 2)
        return;
    PgxpMatrix value;
    Pgxp_LoadBoneMatrix(&parent->bones[bone], &value);
    for (int i = 0; i < 2; ++i) {
        ro->bones[i] = parent->bones[bone];
        Pgxp_StoreMatrix(&ro->bones[i], value);
    }
}

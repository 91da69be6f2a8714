// The precision-geometry cache: a double-precision copy of fixed-point
// matrices, keyed by the matrix's address and valid only while its 32 bytes
// are unchanged. Game thread only.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

struct RenderObject;

/// A double matrix: rotation row-major (4096 = 1.0) then translation x, y, z.
struct PgxpMatrix {
    double r[9];
    double t[3];
};

enum : uint32_t {
    PGXP_CACHE_BUCKETS = 1024,
    PGXP_CACHE_WAYS = 4,
};

/// One cache entry: the matrix's address (0: empty), its bytes when stored, its double.
struct PgxpCacheEntry {
    uint64_t key;
    uint8_t check[32];
    PgxpMatrix value;
};
static_assert(sizeof(PgxpCacheEntry) == 136);

/// The cache: buckets of four entries, most recent first. Game thread.
extern PgxpCacheEntry g_PgxpBoneCache[PGXP_CACHE_BUCKETS][PGXP_CACHE_WAYS];

/// The bucket of a matrix address.
uint32_t Pgxp_CacheBucket(const void *m);
/// out = m's cached double when its entry is valid, else m's fixed values
/// (rotation unscaled, translation x, y, z). Returns m.
const Matrix *Pgxp_LoadBoneMatrix(const Matrix *m, PgxpMatrix *out);
/// Enters `value` as m's double, at the front of its bucket.
void Pgxp_StoreMatrix(const Matrix *m, const PgxpMatrix &value);
/// Stores Ry(y) Rx(x) Rz(z) x 4096 for m with m's translation.
void Pgxp_StoreBoneRotYXZ(Matrix *m, int32_t x, int32_t y, int32_t z);
/// Stores Rx(x) Ry(y) Rz(z) x scale (4096 = 1.0) for m with m's translation.
void Pgxp_StoreModelMatrix(Matrix *m, int32_t x, int32_t y, int32_t z, int32_t scale);
/// Stores m's double with its translation replaced by (x, y, z) / 65536.
void Pgxp_StoreModelPosition16(Matrix *m, int32_t x, int32_t y, int32_t z);
/// ro's matrix = bone `bone` of parent, with that bone's double.
void Render_CopyFrameData(RenderObject *ro, RenderObject *parent, int bone);
/// ro's bone matrices 0 and 1 = bone `bone` of parent, each with its double.
void Render_CopyFrameDataDouble(RenderObject *ro, RenderObject *parent, int bone);

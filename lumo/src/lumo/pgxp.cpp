// PGXP: the float vertex FIFO, the address cache of float vertices keyed by
// the address of the word that holds the packed coordinate, copies, lookups,
// precise culling and the trace counters.
#include "lumo/gte_internal.h"
#include "lumo/pgxp_internal.h"

#include <cmath>
#include <cstring>

// Keeps a float position for each packed screen word, found again by the word's address and the
// value it holds. Projections run through CameraPoint and Perspective into a record, PgxpStoreAddr
// puts it in the cache, copies look it up and store it under a new address, and the NCLIP
// functions look up whole primitives to correct a sign. Everything shares s_generation: advancing
// it makes unpinned entries stale without touching the table. Tracking must be on before a float
// matrix is set, and the matrix must be set again after each Lumo_PgxpNextFrame.
struct PgxpVertexEntry {
    uint64_t address; // key: the word holding the packed coordinate
    int32_t sxy;      // the value the word held when attached
    uint32_t frame;   // generation; 0 after invalidation
    uint32_t pinned;  // held by the GPU queue: usable in later frames
    uint32_t effect;
    float x, y, w;
};

// PGXP_BUCKETS must stay a power of two, because Bucket masks with PGXP_BUCKETS - 1.
enum { PGXP_BUCKETS = 8192, PGXP_WAYS = 8 };

PgxpVertexRecord g_pgxp_fifo[3];

static PgxpVertexEntry s_cache[PGXP_BUCKETS][PGXP_WAYS];
static int s_active;
static int s_culling = 1;
static int s_effect_enabled;
static int s_effect_mode;
// Starts at 1 and skips 0 on wrap, so zeroed or invalidated entries (frame 0) never look current.
static uint32_t s_generation = 1;
static double s_matrix[9], s_translation[3];
static int s_matrix_set;
static int s_trace;
static PgxpTraceReasons s_reasons;

int Pgxp_Active(void)
{
    return s_active;
}
int Pgxp_EffectMode(void)
{
    return s_effect_mode;
}
uint32_t Pgxp_Generation(void)
{
    return s_generation;
}

static PgxpVertexEntry *Bucket(uint64_t a)
{
    // Drops the two low bits, so neighbouring words land in neighbouring buckets, and folds in
    // higher bits: 0x1000 gives bucket 1024 and 0x1004 gives 1025.
    return s_cache[((a >> 24) ^ (a >> 14) ^ (a >> 2)) & (PGXP_BUCKETS - 1)];
}

static uint64_t Key(const void *addr)
{
    return (uint64_t)(uintptr_t)addr;
}

static void ClearCaches(void)
{
    std::memset(s_cache, 0, sizeof s_cache);
    std::memset(g_pgxp_fifo, 0, sizeof g_pgxp_fifo);
}

void Lumo_PgxpSetActive(int on)
{
    if (on) {
        s_active = 1;
        return;
    }
    // Stores are refused while tracking is off, so the cache needs clearing only on the change
    // from on to off.
    if (s_active) {
        ClearCaches();
        s_active = 0;
    }
    s_matrix_set = 0;
    s_effect_mode = 0;
}

void Lumo_PgxpSetCulling(int on)
{
    s_culling = on != 0;
}
void Lumo_PgxpSetEffectEnabled(int on)
{
    s_effect_enabled = on != 0;
}
void Lumo_GteSetPgxpEffectMode(int on)
{
    s_effect_mode = on != 0;
}

void Lumo_PgxpNextFrame(void)
{
    // After a wrap the counter would reuse the numbers of old entries, which would then look
    // current. The caches are emptied first, pinned entries included, and counting restarts at 1.
    if (++s_generation == 0) {
        ClearCaches();
        s_generation = 1;
    }
    s_matrix_set = 0;
    s_effect_mode = 0;
}

void Lumo_GteSetPgxpMatrix(const double m[9], const double t[3])
{
    if (!s_active) return;
    std::memcpy(s_matrix, m, sizeof s_matrix);
    std::memcpy(s_translation, t, sizeof s_translation);
    s_matrix_set = 1;
}

void Lumo_GteClearPgxpMatrix(void)
{
    s_matrix_set = 0;
}

// --- Making records ---

static void CameraPoint(double vx, double vy, double vz, double c[3])
{
    if (s_trace) (s_matrix_set ? s_reasons.float_transform : s_reasons.gte_transform)++;
    for (int i = 0; i < 3; i++) {
        // Both matrices are read row by row. GTE rotation entries hold 4096 for 1.0, so the sum is
        // divided by 4096, while the translation is added unscaled: rt[0] = 4096, vx = 100 and
        // tr[0] = 50 give 150.
        if (s_matrix_set)
            c[i] = s_matrix[3 * i] * vx + s_matrix[3 * i + 1] * vy + s_matrix[3 * i + 2] * vz +
                   s_translation[i];
        else
            c[i] = (g_gte.rt[3 * i] * vx + g_gte.rt[3 * i + 1] * vy + g_gte.rt[3 * i + 2] * vz) /
                       4096.0 +
                   g_gte.tr[i];
    }
}

static double Clamp(double v, double lo, double hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Perspective of camera point c (px, py already scaled) with the integer
// result (sx, sy) as the fallback; steps shared by both record makers.
static PgxpVertexRecord Perspective(double px, double py, double cz, double lo, int sx, int sy)
{
    const double z = Clamp(cz, 0, 65535);
    const double h = g_gte.h;
    // The ratio h / z is capped just below 2 once h reaches twice the depth, which also avoids
    // dividing by zero. With h = 512, z = 1024 gives 0.5, while z = 256 gives the cap.
    const double scale = (2 * z <= h || z == 0) ? 0x1FFFF / 65536.0 : h / z;
    float fx = (float)Clamp(Clamp(px, lo, 32767) * scale + g_gte.ofx, -1024, 1023);
    float fy = (float)Clamp(Clamp(py, lo, 32767) * scale + g_gte.ofy, -1024, 1023);
    // The fallback is the centre of the integer pixel, hence the 0.5.
    const float ix = (float)sx + 0.5f, iy = (float)sy + 0.5f;
    const float w = (float)(z < 1 ? 1 : z);
    // Points at -1024 or 1023 count as outside, because a coordinate at the limit may have been
    // clamped and no longer tell where the vertex really is.
    const bool inside = sx >= -1023 && sx <= 1022 && sy >= -1023 && sy <= 1022;
    const bool far = std::fabs(fx - ix) > 16 || std::fabs(fy - iy) > 16;
    if (!inside || far) {
        if (s_trace) {
            const uint32_t reasons = (inside ? 0u : 1u) | (far ? 2u : 0u);
            if (!inside) s_reasons.fallback_clamped++;
            if (far) s_reasons.fallback_far++;
            if (s_reasons.sample_count < 2)
                s_reasons.samples[s_reasons.sample_count++] = {fx, fy, ix, iy, w, reasons};
        }
        fx = ix;
        fy = iy;
    }
    PgxpVertexRecord r;
    // Both halves go through uint16_t so that a negative sx cannot spill into sy: sx = -1, sy = 2
    // packs to 0x0002FFFF.
    r.sxy = (int32_t)(((uint32_t)(uint16_t)sy << 16) | (uint16_t)sx);
    r.frame = s_generation;
    r.effect = (uint32_t)s_effect_mode;
    r.x = fx;
    r.y = fy;
    r.w = w;
    return r;
}

PgxpVertexRecord PgxpRecordVertex(int sf, int lm, int16_t vx, int16_t vy, int16_t vz, int sx,
                                  int sy)
{
    // The empty record has frame 0, which matches no generation, so it can never be stored or
    // returned as current.
    if (!s_active) return PgxpVertexRecord{};
    double c[3];
    CameraPoint(vx, vy, vz, c);
    // Without the sf shift x and y are 4096 times larger, and Perspective then clamps them at
    // 32767: a camera x of 10 becomes 40960 and is cut. Depth is not scaled. With lm set, negative
    // x and y are clamped to 0.
    const double k = sf ? 1.0 : 4096.0;
    return Perspective(c[0] * k, c[1] * k, c[2], lm ? 0 : -32768, sx, sy);
}

void Lumo_GteProjectFloatVertex(void *addr, int32_t sxy, double x, double y, double z)
{
    if (!addr || !s_active) return;
    double c[3];
    CameraPoint(x, y, z, c);
    const PgxpVertexRecord r =
        Perspective(c[0], c[1], c[2], -32768, (int16_t)sxy, (int16_t)((uint32_t)sxy >> 16));
    PgxpStoreAddr(addr, &r);
}

// --- The address cache ---

void PgxpStoreAddr(const void *addr, const PgxpVertexRecord *record)
{
    // A record from an earlier frame is refused, so old positions cannot be attached as if they
    // were new.
    if (!addr || !s_active || record->frame != s_generation) return;
    const uint64_t a = Key(addr);
    PgxpVertexEntry *b = Bucket(a);
    int slot = 0;
    // The newest store sits in way 0. The slot to give up is the one already holding this address,
    // else the first stale unpinned one, else the last way, even if that is pinned. Looking for
    // the address first keeps at most one entry per address.
    if (b[0].address != a) {
        slot = -1;
        for (int i = 1; i < PGXP_WAYS && slot < 0; i++)
            if (b[i].address == a) slot = i;
        for (int i = 0; i < PGXP_WAYS && slot < 0; i++)
            if (b[i].frame != s_generation && !b[i].pinned) slot = i;
        if (slot < 0) slot = PGXP_WAYS - 1;
        // Entries before the slot move down by one and overwrite it: for slot 3, ways 0 to 2 move
        // to 1 to 3.
        std::memmove(&b[1], &b[0], (size_t)slot * sizeof b[0]);
    }
    // A new store starts unpinned, so a queue slot has to be pinned after the store, not before.
    b[0] = PgxpVertexEntry{a,         record->sxy, record->frame, 0, record->effect,
                           record->x, record->y,   record->w};
}

void Pgxp_Invalidate(const void *addr)
{
    const uint64_t a = Key(addr);
    PgxpVertexEntry *b = Bucket(a);
    for (int i = 0; i < PGXP_WAYS; i++) {
        if (b[i].address == a) {
            // Both fields must be cleared: a lookup accepts a pinned entry whatever its frame.
            b[i].frame = 0;
            b[i].pinned = 0;
        }
    }
}

void Lumo_GteStorePgxpVertex(void *addr, int32_t sxy, float x, float y, float w)
{
    if (!addr || !s_active) return;
    const PgxpVertexRecord r = {sxy, s_generation, (uint32_t)s_effect_mode, x, y, w};
    PgxpStoreAddr(addr, &r);
}

int Lumo_GteGetLastPgxpVertex(float *x, float *y, float *w)
{
    const PgxpVertexRecord &r = g_pgxp_fifo[2];
    if (!s_active || r.frame != s_generation) return 0;
    *x = r.x;
    *y = r.y;
    *w = r.w;
    return 1;
}

static int Miss(void)
{
    if (s_trace) s_reasons.lookup_misses++;
    return 0;
}

int Lumo_PgxpLookupVertex(const void *addr, int32_t sxy, float *x, float *y, float *w)
{
    if (!s_active) return 0;
    if (!addr) return Miss();
    const uint64_t a = Key(addr);
    const PgxpVertexEntry *b = Bucket(a);
    for (int i = 0; i < PGXP_WAYS; i++) {
        const PgxpVertexEntry &e = b[i];
        // The value must match as well as the address, so a word since overwritten with another
        // coordinate does not bring back its old float vertex. Pinned entries stay usable after
        // their frame has passed.
        if (e.address != a || e.sxy != sxy || (e.frame != s_generation && !e.pinned)) continue;
        if (e.effect && !s_effect_enabled) return Miss();
        *x = e.x;
        *y = e.y;
        *w = e.w;
        if (s_trace) s_reasons.lookup_hits++;
        return e.effect ? 2 : 1;
    }
    return Miss();
}

void Lumo_GteCopyPgxpSxy(const void *src, void *dst, int32_t sxy)
{
    if (!dst || !s_active) return;
    PgxpVertexRecord r = {sxy, s_generation, 0, 0, 0, 0};
    // A null src counts as not found, so dst is invalidated below and cannot keep the vertex of
    // its previous contents.
    const int found = Lumo_PgxpLookupVertex(src, sxy, &r.x, &r.y, &r.w);
    if (s_trace) (found ? s_reasons.copy_hits : s_reasons.copy_misses)++;
    if (!found) return Pgxp_Invalidate(dst);
    // The copy keeps the source's effect flag, not the effect mode in force now.
    r.effect = found == 2;
    PgxpStoreAddr(dst, &r);
}

void Lumo_GteCopyQueuedPgxpSxy(const void *src, void *dst, int32_t sxy)
{
    Lumo_GteCopyPgxpSxy(src, dst, sxy);
    if (!dst || !s_active) return;
    const uint64_t a = Key(dst);
    PgxpVertexEntry *b = Bucket(a);
    for (int i = 0; i < PGXP_WAYS; i++) {
        // After a failed copy the entry of dst has frame 0, so it is not pinned here.
        if (b[i].address == a && b[i].frame == s_generation) {
            b[i].pinned = 1;
            return;
        }
    }
}

// --- Precise culling ---

static bool CullingApplies(void)
{
    if (!s_active) return false;
    return s_culling || (s_effect_mode && s_effect_enabled);
}

static float Area(const float x[], const float y[], int i, int j, int k)
{
    // Twice the signed area: (0,0), (10,0), (0,10) gives 100, and swapping two of the points gives
    // -100.
    return x[i] * (y[j] - y[k]) + x[j] * (y[k] - y[i]) + x[k] * (y[i] - y[j]);
}

// Sign of the float area decides; the integer value is kept when it agrees.
static int32_t Signed(bool positive, bool negative, int32_t nclip)
{
    // Only the sign is forced, with the smallest value that carries it: a positive area turns an
    // nclip of 0 or -3 into 1 but leaves 50 alone. An area too close to zero keeps the integer
    // result.
    if (positive) return nclip >= 2 ? nclip : 1;
    if (negative) return nclip <= -2 ? nclip : -1;
    return nclip;
}

// Looks up n vertices; false when any is missing.
static bool LookupAll(int n, const void *const a[], const int32_t s[], float x[], float y[])
{
    for (int i = 0; i < n; i++) {
        float w;
        if (!Lumo_PgxpLookupVertex(a[i], s[i], &x[i], &y[i], &w)) return false;
    }
    return true;
}

int32_t Lumo_GtePgxpNclip3(const void *a0, int32_t s0, const void *a1, int32_t s1, const void *a2,
                           int32_t s2, int32_t nclip)
{
    if (!CullingApplies()) return nclip;
    const void *const a[3] = {a0, a1, a2};
    const int32_t s[3] = {s0, s1, s2};
    float x[3], y[3];
    if (!LookupAll(3, a, s, x, y)) return nclip;
    const float area = Area(x, y, 0, 1, 2);
    return Signed(area > 1e-4f, area < -1e-4f, nclip);
}

int32_t Lumo_GtePgxpNclip4(const void *a0, int32_t s0, const void *a1, int32_t s1, const void *a2,
                           int32_t s2, const void *a3, int32_t s3, int32_t nclip)
{
    if (!CullingApplies()) return nclip;
    const void *const a[4] = {a0, a1, a2, a3};
    const int32_t s[4] = {s0, s1, s2, s3};
    float x[4], y[4];
    if (!LookupAll(4, a, s, x, y)) return nclip;
    const float a1v = Area(x, y, 0, 1, 2);
    // Adding the second triangle gives the area of the whole quad. Positive wins when the two
    // disagree: -5 for the first triangle and +20 for the second give 15, so the quad counts as
    // positive.
    const float a2v = a1v + Area(x, y, 2, 1, 3);
    const bool positive = a1v > 1e-4f || a2v > 1e-4f;
    const bool negative = !positive && (a1v < -1e-4f || a2v < -1e-4f);
    return Signed(positive, negative, nclip);
}

// --- Trace ---

void Lumo_PgxpTraceReasonsEnable(int on)
{
    s_trace = on != 0;
    s_reasons = PgxpTraceReasons{};
}

PgxpTraceReasons *Lumo_PgxpTraceReasonsTake(PgxpTraceReasons *out)
{
    if (out) *out = s_reasons;
    s_reasons = PgxpTraceReasons{};
    return out;
}

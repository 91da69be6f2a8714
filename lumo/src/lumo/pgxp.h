// PGXP: precise (float) vertices carried beside the packed screen coordinates.
// A projection records a float vertex; stores and copies of the packed word
// carry it from address to address; the GPU backend looks it up by the queue
// slot's address and the word it holds. Game thread only; no locks.
#pragma once

#include <cstdint>

/// One float vertex as the projections make it.
struct PgxpVertexRecord {
    int32_t sxy;     // packed integer point, (SY << 16) | (SX & 0xFFFF)
    uint32_t frame;  // generation when made; 0 = never valid
    uint32_t effect; // 1 when made in effect mode
    float x, y;      // float screen position, pixels
    float w;         // depth, at least 1
};

struct PgxpTraceSample {
    float fx, fy; // float point
    float ix, iy; // integer point + 0.5
    float w;
    uint32_t reasons; // 1 at the clamp limits, 2 too far
};

/// Why float vertices were used or dropped; counts only while tracing is on.
struct PgxpTraceReasons {
    uint64_t float_transform;
    uint64_t gte_transform;
    uint64_t fallback_clamped;
    uint64_t fallback_far;
    uint64_t lookup_hits;
    uint64_t lookup_misses;
    uint64_t copy_hits;
    uint64_t copy_misses;
    uint32_t sample_count; // 0..2
    PgxpTraceSample samples[2];
};

/// Tracking on or off; switching it off clears both caches (when it was on),
/// the float transform and effect mode.
void Lumo_PgxpSetActive(int on);
/// Precise back-face culling on or off (on at start).
void Lumo_PgxpSetCulling(int on);
/// Whether effect vertices may be used by lookups (off at start).
void Lumo_PgxpSetEffectEnabled(int on);
/// Marks the records made from now on as effect vertices (or not).
void Lumo_GteSetPgxpEffectMode(int on);
/// Ages everything not pinned; once per game frame.
void Lumo_PgxpNextFrame(void);
/// Float transform for the following projections (only while tracking is on).
void Lumo_GteSetPgxpMatrix(const double m[9], const double t[3]);
void Lumo_GteClearPgxpMatrix(void);
/// Attaches {sxy, x, y, w} to `addr` (nothing when addr is null or tracking off).
void Lumo_GteStorePgxpVertex(void *addr, int32_t sxy, float x, float y, float w);
/// Projects a float model-space point and attaches it to `addr` with integer point `sxy`.
void Lumo_GteProjectFloatVertex(void *addr, int32_t sxy, double x, double y, double z);
/// 1 and the newest FIFO vertex when it is from this frame; else 0, nothing written.
int Lumo_GteGetLastPgxpVertex(float *x, float *y, float *w);
/// Finds the vertex of the word at `addr` holding `sxy`: 0 none, 1 found, 2 found (effect vertex).
int Lumo_PgxpLookupVertex(const void *addr, int32_t sxy, float *x, float *y, float *w);
/// Carries src's vertex to dst, or invalidates dst's when src has none.
void Lumo_GteCopyPgxpSxy(const void *src, void *dst, int32_t sxy);

/// Carries the precise vertex of the screen word at `src` to the queue slot
/// `dst` (word value `sxy`) and pins it there. Called by the GPU packet queue
/// for every word it copies. Game thread.
void Lumo_GteCopyQueuedPgxpSxy(const void *src, void *dst, int32_t sxy);

/// The integer NCLIP value with its sign corrected from the float vertices of
/// the three (four) words, when precise culling applies and all are found.
int32_t Lumo_GtePgxpNclip3(const void *a0, int32_t s0, const void *a1, int32_t s1, const void *a2,
                           int32_t s2, int32_t nclip);
int32_t Lumo_GtePgxpNclip4(const void *a0, int32_t s0, const void *a1, int32_t s1, const void *a2,
                           int32_t s2, const void *a3, int32_t s3, int32_t nclip);
/// Tracing on or off; the trace record is cleared either way.
void Lumo_PgxpTraceReasonsEnable(int on);
/// Copies the trace record to `out` (may be null), clears it, returns out.
PgxpTraceReasons *Lumo_PgxpTraceReasonsTake(PgxpTraceReasons *out);

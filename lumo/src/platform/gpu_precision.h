// Precision diagnostics of the GPU renderer: per-polygon counts of how the
// precise vertices were found, sampled for a few presents after geometry
// correction is switched on, and the report lines presentation logs.
// Game thread only.
#pragma once

#include <cstdint>

struct GpuPrecisionCounters {
    uint64_t polygons_precision; // every w above 0
    uint64_t polygons_fallback;  // some w not above 0
    uint64_t polygon_none;       // no w above 0
    uint64_t polygon_mixed;      // some but not all w above 0
    uint64_t polygons_nonfinite; // some x, y or w not finite
};

/// Samples the next `reports` presents and clears the counters.
void GpuPrecision_Arm(int reports);
/// Stops sampling (the counters stay until the next arm).
void GpuPrecision_Disarm(void);
/// Counts one polygon of `n` vertices by its looked-up x, y and w, while
/// geometry correction (or effect geometry correction) is in effect and
/// sampling is armed; otherwise nothing.
void GpuPrecision_CountPolygon(const float *x, const float *y, const float *w, int n);
/// The counters as they stand.
GpuPrecisionCounters GpuPrecision_Counters(void);
/// One report at a present: while armed and some polygon was counted, logs
/// the counters, the precise-vertex trace reasons and their rejected
/// samples, clears the counters and counts the report down; the last report
/// turns the trace counters off.
void GpuPrecision_Report(uint32_t requested_scale);

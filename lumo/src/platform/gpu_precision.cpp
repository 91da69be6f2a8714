// Precision diagnostics: counted per polygon by the primitive translation,
// reported by presentation, armed by the scaled-target rebuild.
#include "platform/gpu_precision.h"
#include "platform/sdl3_video_settings.h"
#include "lumo/lumo_log.h"
#include "lumo/pgxp.h"

#include <cmath>

namespace
{

// Tallies polygons by how many of their vertices have a positive w, then logs the tallies over a
// limited number of reports. Arming sets the number of reports and zeroes the counters. Counting
// adds to them while reports remain, and each report logs and clears them, so a report covers only
// the polygons counted since the one before. The counters and the number of reports left are plain
// shared state without a lock, so all calls belong on one thread.
GpuPrecisionCounters s_counters;
int s_reports; // reports left; 0 = not sampling

bool Counted(void)
{
    const GpuPrecisionCounters &c = s_counters;
    return c.polygons_precision || c.polygons_fallback || c.polygon_none || c.polygon_mixed ||
           c.polygons_nonfinite;
}

} // namespace

void GpuPrecision_Arm(int reports)
{
    s_reports = reports > 0 ? reports : 0;
    s_counters = {};
}

void GpuPrecision_Disarm(void)
{
    s_reports = 0;
}

void GpuPrecision_CountPolygon(const float *x, const float *y, const float *w, int n)
{
    // The cheap test of s_reports comes first, so an unarmed run leaves before looping over the
    // vertices.
    if (s_reports == 0 || !(g_Video.geometry_applied || g_Video.effect_applied)) return;
    int positive = 0;
    bool finite = true;
    for (int k = 0; k < n; ++k) {
        // A NaN w compares false here and so counts as not positive, while an infinite w counts as
        // positive; the finite flag catches both.
        positive += w[k] > 0.0f ? 1 : 0;
        finite = finite && std::isfinite(x[k]) && std::isfinite(y[k]) && std::isfinite(w[k]);
    }
    GpuPrecisionCounters &c = s_counters;
    if (positive == n)
        ++c.polygons_precision;
    else
        ++c.polygons_fallback;
    // None and mixed split up the fallback count, while nonfinite can overlap any class. With n =
    // 4 and two positive w, fallback and mixed both rise by one.
    if (positive == 0) ++c.polygon_none;
    if (positive > 0 && positive < n) ++c.polygon_mixed;
    if (!finite) ++c.polygons_nonfinite;
}

GpuPrecisionCounters GpuPrecision_Counters(void)
{
    return s_counters;
}

void GpuPrecision_Report(uint32_t requested_scale)
{
    // A present without counted polygons returns before the countdown, so it uses up no report.
    if (s_reports == 0 || !Counted()) return;
    const GpuPrecisionCounters &c = s_counters;
    LUMO_LOGI("GPU precision sample requested_scale=%u physical_scale=%u polygons_precision=%llu "
              "polygons_fallback=%llu polygon_none=%llu polygon_mixed=%llu "
              "polygons_nonfinite=%llu",
              requested_scale, g_Video.physical_scale,
              static_cast<unsigned long long>(c.polygons_precision),
              static_cast<unsigned long long>(c.polygons_fallback),
              static_cast<unsigned long long>(c.polygon_none),
              static_cast<unsigned long long>(c.polygon_mixed),
              static_cast<unsigned long long>(c.polygons_nonfinite));
    PgxpTraceReasons r;
    Lumo_PgxpTraceReasonsTake(&r);
    LUMO_LOGI("GPU precision reasons matrix_high=%llu matrix_gte=%llu clamped=%llu far=%llu "
              "lookup_hits=%llu lookup_misses=%llu copy_hits=%llu copy_misses=%llu",
              static_cast<unsigned long long>(r.float_transform),
              static_cast<unsigned long long>(r.gte_transform),
              static_cast<unsigned long long>(r.fallback_clamped),
              static_cast<unsigned long long>(r.fallback_far),
              static_cast<unsigned long long>(r.lookup_hits),
              static_cast<unsigned long long>(r.lookup_misses),
              static_cast<unsigned long long>(r.copy_hits),
              static_cast<unsigned long long>(r.copy_misses));
    for (uint32_t i = 0; i < r.sample_count && i < 2; ++i) {
        const PgxpTraceSample &s = r.samples[i];
        LUMO_LOGI("GPU precision rejection sample=%u float=(%.2f,%.2f) integer=(%.2f,%.2f) "
                  "w=%.3f reasons=%u",
                  i, double(s.fx), double(s.fy), double(s.ix), double(s.iy), double(s.w),
                  s.reasons);
    }
    s_counters = {};
    if (--s_reports == 0) Lumo_PgxpTraceReasonsEnable(0);
}

// Precision diagnostics: the per-polygon counters by the w values as looked
// up, only while sampling is armed and geometry correction is in effect; and
// the report lines a present logs after geometry correction is switched on.
#include "platform/gpu_precision.h"
#include "platform/lumo_video.h"
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_present.h"
#include "platform/sdl3_video_settings.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using vqtest::Xy;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

class GpuPrecision : public vqtest::PlatformTest
{
};

TEST_F(GpuPrecision, PolygonCountersFollowTheLookedUpW)
{
    struct Case {
        const char *name;
        int n;
        float x0, w[4];
        bool armed, corrected;
        GpuPrecisionCounters want; // precision, fallback, none, mixed, nonfinite
    };
    const Case cases[] = {
        {"all found", 3, 1, {1, 2, 3, 0}, true, true, {1, 0, 0, 0, 0}},
        {"quad all found", 4, 1, {1, 2, 3, 4}, true, true, {1, 0, 0, 0, 0}},
        {"one missing", 3, 1, {1, -1, 3, 0}, true, true, {0, 1, 0, 1, 0}},
        {"none found", 3, 1, {-1, -1, -1, 0}, true, true, {0, 1, 1, 0, 0}},
        {"w of 0 counts as missing", 4, 1, {0, 2, 2, 2}, true, true, {0, 1, 0, 1, 0}},
        {"x not finite", 3, kNan, {1, 2, 3, 0}, true, true, {1, 0, 0, 0, 1}},
        {"w not finite", 3, 1, {kNan, 2, 3, 0}, true, true, {0, 1, 0, 1, 1}},
        {"not armed", 3, 1, {1, 2, 3, 0}, false, true, {0, 0, 0, 0, 0}},
        {"correction off", 3, 1, {1, 2, 3, 0}, true, false, {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        VideoSettings_Reset();
        g_Video.geometry_applied = c.corrected;
        GpuPrecision_Arm(c.armed ? 4 : 0);
        const float x[4] = {c.x0, 2, 3, 4}, y[4] = {1, 2, 3, 4};
        GpuPrecision_CountPolygon(x, y, c.w, c.n);
        const GpuPrecisionCounters got = GpuPrecision_Counters();
        EXPECT_EQ(got.polygons_precision, c.want.polygons_precision) << c.name;
        EXPECT_EQ(got.polygons_fallback, c.want.polygons_fallback) << c.name;
        EXPECT_EQ(got.polygon_none, c.want.polygon_none) << c.name;
        EXPECT_EQ(got.polygon_mixed, c.want.polygon_mixed) << c.name;
        EXPECT_EQ(got.polygons_nonfinite, c.want.polygons_nonfinite) << c.name;
    }
    // Effect geometry correction alone counts too.
    VideoSettings_Reset();
    g_Video.effect_applied = true;
    GpuPrecision_Arm(1);
    const float x[3] = {1, 2, 3}, w[3] = {1, 1, 1};
    GpuPrecision_CountPolygon(x, x, w, 3);
    EXPECT_EQ(GpuPrecision_Counters().polygons_precision, 1u);
    GpuPrecision_Disarm();
    VideoSettings_Reset();
}

// Switching geometry correction on arms four reports; each present with
// counted polygons logs one, and a present without any logs nothing.
TEST_F(GpuPrecision, PresentsReportFourTimesAfterCorrectionIsSwitchedOn)
{
    ASSERT_NE(vqtest::StartGpuScene(), nullptr) << g_Platform.start_error;
    vqtest::LogCapture log;
    ASSERT_EQ(Lumo_VideoSetInternalResolution(2), 0);
    ASSERT_EQ(Lumo_VideoSetGeometryCorrection(1), 0);
    // A flat triangle nothing projected: no precise vertex, "none".
    const uint64_t triangle[4] = {0x20FF0000u, Xy(0, 0), Xy(10, 0), Xy(0, 10)};
    PlatformBackend_Present();
    EXPECT_EQ(log.Count("GPU precision sample"), 0) << "nothing counted yet";
    for (int frame = 0; frame < 6; ++frame) {
        EXPECT_EQ(Draw_PushPrim(triangle, 4), 4);
        EXPECT_EQ(GpuPrecision_Counters().polygon_none, frame < 4 ? 1u : 0u) << frame;
        PlatformBackend_Present();
    }
    EXPECT_EQ(log.Count("GPU precision sample requested_scale=2"), 4);
    EXPECT_EQ(log.Count("polygons_fallback=1 polygon_none=1 polygon_mixed=0"), 4);
    EXPECT_EQ(log.Count("GPU precision reasons matrix_high="), 4);
    EXPECT_EQ(GpuPrecision_Counters().polygons_fallback, 0u);
    Lumo_VideoSetGeometryCorrection(0);
    Lumo_VideoSetInternalResolution(1);
    VideoSettings_Reset();
}

} // namespace

// The widescreen view centre and field shift of each flush pass, pure CPU:
// the in-between pass draws with the picture slot's midpoints, the scaled
// pass with the slot's own shift, and the native pass beside a scaled target
// without any field shift.
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

namespace
{

class GpuPassShift : public vqtest::PlatformTest
{
  protected:
    void SetUp() override
    {
        VideoSettings_Reset();
        GpuState_Reset();
        g_Display.x = 0;
        g_Display.width = 320;
        g_Display.height = 240;
        g_Display.rgb24 = false;
        g_GpuState.area_x0 = 0, g_GpuState.area_y0 = 0;
        g_GpuState.area_x1 = 319, g_GpuState.area_y1 = 239;
        g_Video.widescreen = true;
        g_Video.widescreen_field = true;
        WidescreenPicture &p = g_Video.pictures[0];
        p.id = 0;
        p.left = -100, p.right = 420;
        p.offset = 10;
        p.shifted = true;
        p.bounded = true;
        p.shift_x = 1.5f, p.shift_y = 0.5f;
        p.base = 0;
        g_Video.midpoints[0] = {0.75f, 0.25f, 5.0f, 1.0f, 0.25f, -100.0f, 420.0f};
    }
    void TearDown() override
    {
        VideoSettings_Reset();
        GpuState_Reset();
    }
};

TEST_F(GpuPassShift, EachPassTakesItsOwnCentreAndFieldShift)
{
    struct Case {
        const char *name;
        GpuPassKind kind;
        uint32_t scale;
        bool centred, field;
        float c, dx, dy;
    };
    // Scaled pass at 2x: c = 160 - 3 x 10; base = 0 + 10, dx = 10 + N(1.5 x
    // (1.5 - 10)) / 1.5 = 10 - 13 / 1.5, dy = N(2 x 0.5) / 2. In-between:
    // c = 160 - 3 x 5 and the midpoint's snapped shifts.
    const Case cases[] = {
        {"scaled", GPU_PASS_SCALED, 2, false, true, 130.0f, 10.0f - 13.0f / 1.5f, 0.5f},
        {"native beside scaled", GPU_PASS_NATIVE_BESIDE_SCALED, 1, false, true, 130.0f, 0, 0},
        {"in-between", GPU_PASS_IN_BETWEEN, 2, false, true, 145.0f, 0.75f, 0.25f},
        {"in-between centred", GPU_PASS_IN_BETWEEN, 2, true, true, 160.0f, 0.75f, 0.25f},
        {"in-between without the field flag", GPU_PASS_IN_BETWEEN, 2, false, false, 145.0f, 0, 0},
    };
    for (const Case &c : cases) {
        g_Video.widescreen_centred = c.centred;
        g_Video.widescreen_field = c.field;
        float centre = -1, dx = -1, dy = -1;
        GpuFlush_PassShift(c.kind, c.scale, &centre, &dx, &dy);
        EXPECT_FLOAT_EQ(centre, c.c) << c.name;
        EXPECT_FLOAT_EQ(dx, c.dx) << c.name;
        EXPECT_FLOAT_EQ(dy, c.dy) << c.name;
    }
}

} // namespace

// The Lumo_Video setters: ranges and refusals, antialiasing doubling the
// physical scale, the speed change keeping the vblank counter, and the two
// widescreen picture slots.
#include "platform/lumo_video.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// Inside this unnamed namespace the class hides the platform's own VideoSettings struct, so the
// tests reach the settings through g_Video. The base class restores them after each test.
class VideoSettings : public vqtest::PlatformTest
{
};

TEST_F(VideoSettings, InternalResolutionRange)
{
    VideoSettings_Reset();
    // Created before the setters run, because it only sees lines logged while it exists.
    vqtest::LogCapture log;
    EXPECT_EQ(Lumo_VideoSetInternalResolution(3), 0);
    EXPECT_EQ(Lumo_VideoSetInternalResolution(9), -1);
    EXPECT_EQ(log.Count("internal resolution 9x exceeds maximum value of 8x"), 1);
    EXPECT_EQ(Lumo_VideoSetInternalResolution(0), -1);
    EXPECT_EQ(log.Count("exceeds"), 1) << "0 is refused silently";
    EXPECT_EQ(g_Video.requested_scale, 3u) << "refusals keep the old value";
    // The upper limit itself is accepted; 9 above is the first value past it.
    EXPECT_EQ(Lumo_VideoSetInternalResolution(8), 0);
    EXPECT_EQ(g_Video.requested_scale, 8u);
}

TEST_F(VideoSettings, AntialiasingDoublesThePhysicalScale)
{
    VideoSettings_Reset();
    // Asserted rather than expected: the physical scale and the scaled target checked below need
    // the running GPU renderer.
    ASSERT_EQ(vqtest::StartPlatform("gpu"), 1);
    ASSERT_EQ(Lumo_VideoSetInternalResolution(4), 0);
    EXPECT_EQ(g_Video.physical_scale, 4u) << "applied at once with a window";
    ASSERT_EQ(Lumo_VideoSetAntialiasing(1), 0);
    EXPECT_EQ(g_Video.physical_scale, 8u);
    // The getter reports the scale that was asked for, not the doubled one: 4 is requested, 4 x 2
    // = 8 is rendered, and 4 comes back.
    EXPECT_EQ(Lumo_VideoGetInternalResolution(), 4);
    EXPECT_EQ(Lumo_VideoGetAntialiasing(), 1);
    // The doubled scale must come with a target to draw into, not just a changed number.
    ASSERT_NE(Display_ScaledTarget(), nullptr);
    ASSERT_EQ(Lumo_VideoSetAntialiasing(0), 0);
    EXPECT_EQ(g_Video.physical_scale, 4u);
}

TEST_F(VideoSettings, SpeedRangeAndACounterWithoutJumps)
{
    VideoSettings_Reset();
    ASSERT_EQ(vqtest::StartPlatform(nullptr), 1); // real-time timing
    // If the counter runs at about 60 a second, this leaves about 30 on it. Rescaling the whole
    // elapsed time at the switch to speed 4 would turn 30 into about 120, far beyond the 2
    // tolerated below.
    SDL_Delay(500);                               // a count worth jumping from
    // 5 and 0 lie just outside the range 1 to 4, and neither may disturb the current speed of 1.
    EXPECT_EQ(Lumo_VideoSetSpeed(5), -1);
    EXPECT_EQ(Lumo_VideoSetSpeed(0), -1);
    EXPECT_EQ(Lumo_VideoGetSpeed(), 1);
    EXPECT_EQ(Lumo_VideoSetSpeed(1), 0) << "the same speed: nothing to do";
    // Both directions matter: going up to 4 could throw the counter forwards, which the upper
    // bound catches, and going back to 1 could throw it backwards, which the lower bound catches.
    for (int speed : {4, 1}) {
        // The argument -1 reads the counter. The two reads enclose nothing but the speed change,
        // so a difference of up to 2 only allows for real time passing between them.
        const int before = Lumo_VideoVSync(-1);
        ASSERT_EQ(Lumo_VideoSetSpeed(speed), 0);
        const int after = Lumo_VideoVSync(-1);
        EXPECT_GE(after, before) << speed;
        // A jump would be the whole run's count times the speed change.
        EXPECT_LE(after - before, 2) << "no jump when switching to " << speed;
        EXPECT_EQ(Lumo_VideoGetSpeed(), speed);
    }
}

// The test starts no platform itself, so these setters have to store their values without a
// window. Dithering and aspect mode refuse 2 and accept 1.
TEST_F(VideoSettings, SmallSettingsAndTheirRefusals)
{
    VideoSettings_Reset();
    EXPECT_EQ(Lumo_VideoSetDitheringMode(2), -1);
    EXPECT_EQ(Lumo_VideoSetDitheringMode(1), 0);
    EXPECT_EQ(Lumo_VideoGetDitheringMode(), 1u);
    EXPECT_EQ(Lumo_VideoSetAspectMode(2), -1);
    EXPECT_EQ(Lumo_VideoSetAspectMode(1), 0);
    EXPECT_EQ(g_Video.aspect_mode, 1u);
    // An on/off setting: 7 is accepted and comes back as 1, so callers can compare the getter's
    // result with 1.
    EXPECT_EQ(Lumo_VideoSetDynamicLighting(7), 0);
    EXPECT_EQ(Lumo_VideoGetDynamicLighting(), 1);
    EXPECT_EQ(Lumo_VideoSetGeometryCorrection(1), 0);
    EXPECT_EQ(Lumo_VideoGetGeometryCorrection(), 1);
    EXPECT_EQ(Lumo_VideoSetEffectGeometryCorrection(1), 0);
    EXPECT_EQ(Lumo_VideoGetEffectGeometryCorrection(), 1);
    EXPECT_EQ(Lumo_VideoSetModelFiltering(1), 0);
    EXPECT_EQ(Lumo_VideoGetModelFiltering(), 1);
}

TEST_F(VideoSettings, AfterAGpuFailureOnlyTheLightSettingsChange)
{
    VideoSettings_Reset();
    ASSERT_EQ(vqtest::StartPlatform("gpu"), 1);
    // Puts the renderer into its failed state without needing a real device error. From here on,
    // settings that depend on the GPU must refuse.
    GpuFail("test");
    // The values are ordinary ones within range, so a -1 comes from the failure and not from a
    // range check. Speed and widescreen sit in the same table to show that the failure does not
    // block everything.
    struct Case {
        const char *name;
        int (*set)(int);
        int value;
        int want;
    } cases[] = {
        {"internal resolution", Lumo_VideoSetInternalResolution, 2, -1},
        {"antialiasing", Lumo_VideoSetAntialiasing, 1, -1},
        {"geometry correction", Lumo_VideoSetGeometryCorrection, 1, -1},
        {"effect geometry correction", Lumo_VideoSetEffectGeometryCorrection, 1, -1},
        {"model filtering", Lumo_VideoSetModelFiltering, 1, -1},
        {"dynamic lighting", Lumo_VideoSetDynamicLighting, 1, -1},
        {"speed", Lumo_VideoSetSpeed, 2, 0},
        {"widescreen", Lumo_VideoSetWidescreen, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.set(c.value), c.want) << c.name;
    EXPECT_EQ(Lumo_VideoSetDitheringMode(1), 0);
    EXPECT_EQ(Lumo_VideoSetAspectMode(1), 0);
    // The refused 2 must not have been stored: the scale is still the 1 it had after the reset.
    EXPECT_EQ(g_Video.requested_scale, 1u);
}

class WidescreenPictures : public vqtest::PlatformTest
{
  protected:
    // No platform is started: the picture slots are worked out from g_Display and g_Video alone.
    void SetUp() override
    {
        // A 320-wide display with the default ranges: aspect 4/3, so the
        // 16:9 view is h = floor(min(320 x 16/9 / (4/3), 320 / 0.75) / 2) = 213
        // pixels each side of the centre and may shift by 213 - 160 = 53.
        vqtest::SetDisplay(320, 240);
    }
};

// Id 0 is a valid picture, which is why an empty slot is marked with -1. Setting widescreen to the
// value it already has must not count as a change, or repeated calls would lose the pictures.
TEST_F(WidescreenPictures, SameWidescreenTwiceKeepsThePictures)
{
    ASSERT_EQ(Lumo_VideoSetWidescreen(1), 0);
    Lumo_VideoSetWidescreenPicture(0, 0, 600);
    ASSERT_EQ(Lumo_VideoSetWidescreen(1), 0);
    EXPECT_EQ(g_Video.pictures[0].id, 0) << "no change: the slots stay";
    ASSERT_EQ(Lumo_VideoSetWidescreen(0), 0);
    EXPECT_EQ(g_Video.pictures[0].id, -1) << "a change empties them";
}

TEST_F(WidescreenPictures, WidePictureShiftsTheViewInsideIt)
{
    // View edges 160 -+ 213 = -53 and 373; the picture starts at 0, so the
    // view moves right by ceil(0 + 53) = 53, the most it may.
    Lumo_VideoSetWidescreenPicture(256, 0, 600);
    // The first id goes to slot 0. The picture is 600 wide and covers the 426-pixel view, so it
    // counts as bounded.
    const WidescreenPicture &p = g_Video.pictures[0];
    EXPECT_EQ(p.id, 256);
    EXPECT_EQ(p.offset, 53);
    EXPECT_TRUE(p.bounded);
    EXPECT_FALSE(p.shifted);
    EXPECT_EQ(p.shift_x, 0.0f);
    // Shifted by 1.5 and 3 (clamped to 2): G = 0 + 1.5 + 53 = 54.5, clamped to
    // 53 like F, so the residual shift is 1.5 - (53 - 53) = 1.5.
    Lumo_VideoSetWidescreenPictureShifted(0, 0, 600, 4, 1.5f, 3.0f);
    // Id 0 differs from the 256 held in slot 0, so it takes the free slot 1 and leaves the first
    // picture in place.
    const WidescreenPicture &q = g_Video.pictures[1];
    EXPECT_EQ(q.id, 0);
    EXPECT_EQ(q.offset, 53);
    EXPECT_FLOAT_EQ(q.shift_x, 1.5f);
    EXPECT_FLOAT_EQ(q.shift_y, 2.0f);
    EXPECT_EQ(q.base, 4);
}

TEST_F(WidescreenPictures, NarrowPictureLeavesTheViewCentred)
{
    // One pixel too narrow to cover the view. The left edge at 0 would otherwise ask for the same
    // shift of 53 as the 600-wide picture.
    Lumo_VideoSetWidescreenPicture(0, 0, 425); // 425 < 2h = 426
    EXPECT_EQ(g_Video.pictures[0].offset, 0);
    EXPECT_FALSE(g_Video.pictures[0].bounded);
}

// Two ids fit side by side, and a known id updates its own slot. A third id starts over: it takes
// slot 0, and slot 1 is emptied so that no picture of the old pair remains.
TEST_F(WidescreenPictures, ThirdIdReplacesSlotZeroAndEmptiesSlotOne)
{
    Lumo_VideoSetWidescreenPicture(0, 0, 600);
    Lumo_VideoSetWidescreenPicture(256, 0, 600);
    EXPECT_EQ(g_Video.pictures[0].id, 0);
    EXPECT_EQ(g_Video.pictures[1].id, 256);
    Lumo_VideoSetWidescreenPicture(256, 10, 700); // the same id: its own slot
    EXPECT_EQ(g_Video.pictures[1].left, 10);
    Lumo_VideoSetWidescreenPicture(128, 0, 600);
    EXPECT_EQ(g_Video.pictures[0].id, 128);
    EXPECT_EQ(g_Video.pictures[1].id, -1);
}

} // namespace

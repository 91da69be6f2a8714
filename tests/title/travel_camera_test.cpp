// The travel map's camera: path sampling, glides, camera paths and the
// frustum visibility tests.
#include "game/title/travel_map_camera.h"
#include "travel_pack_builder.h"

#include <gtest/gtest.h>

using travel_test::Point;

namespace
{
// Samples the travel camera's paths, runs its glides and path playback, and checks points against
// the view frustum. Path tables are built as bytes and passed through Span, which only points into
// the vector, so the vector must outlive the view. Sampling takes the table as an argument, while
// playback reads it from g_FxCommonPathTable. Glides, playback and the frustum checks work on
// shared camera globals, so each of those tests sets up the globals it relies on, then steps or
// updates before it reads a result.
TravelSpan Span(const std::vector<uint8_t> &bytes)
{
    return {bytes.data(), uint32_t(bytes.size())};
}
} // namespace

TEST(TravelCamera, SamplesPathPositions)
{
    struct Case {
        const char *name;
        std::vector<Point> points;
        // The segment is in the bits above the low 8, the fraction in the low 8: 0x140 is segment
        // 1, fraction 64.
        uint32_t position;
        Vector expected;
    };
    // From point 1 to 2 a quarter gives 100 + 400 / 4 = 200, 40 / 4 = 10 and -400 / 4 = -100. The
    // points at 9 and the last two make a sample from a wrong segment stand out.
    const std::vector<Point> twelve = {{0, 0, 0}, {100, 0, 0}, {500, 40, -400}, {9, 9, 9},
                                       {9, 9, 9}, {9, 9, 9},   {9, 9, 9},       {9, 9, 9},
                                       {9, 9, 9}, {9, 9, 9},   {700, 7, 7},     {800, 8, 8}};
    const Case cases[] = {
        // Three points leave one segment that wraps onto itself: point 0 always.
        {"3 points, start", {{10, 20, 30}, {50, 60, 70}, {90, 0, 0}}, 0, {10, 20, 30, 0}},
        {"3 points, mid", {{10, 20, 30}, {50, 60, 70}, {90, 0, 0}}, 0x1A0, {10, 20, 30, 0}},
        // Segment 1, fraction 64/256: a quarter of the way from point 1 to 2.
        {"12 points at 0x140", twelve, 0x140, {200, 10, -100, 0}},
        // Segment 10 wraps to segment 0 (the last two points are never used).
        {"12 points wrap", twelve, 10 * 256, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        auto table = travel_test::PathTable({{5, c.points}});
        Vector pos{};
        SVector angles{};
        // Success returns the path's point count, not a flag.
        EXPECT_EQ(FxCommon_SamplePath(c.position, 5, Span(table), &pos, &angles),
                  int(c.points.size()))
            << c.name;
        EXPECT_EQ(pos.vx, c.expected.vx) << c.name;
        EXPECT_EQ(pos.vy, c.expected.vy) << c.name;
        EXPECT_EQ(pos.vz, c.expected.vz) << c.name;
        // A segment that starts and ends on point 0 has no direction, so its angles stay 0.
        if (c.points.size() == 3) {
            EXPECT_EQ(angles.vy, 0) << c.name;
            EXPECT_EQ(angles.vz, 0) << c.name;
        }
    }
}

TEST(TravelCamera, HeadingsAcrossTheHalfTurnTakeTheShortWay)
{
    // Two segments whose headings lie either side of the half turn.
    ASSERT_EQ(ratan2(12, -1000), 2040);
    // As plain numbers the two are 4080 apart, but a full turn is 4096, so -2040 is the same
    // heading as 2056, only 16 from 2040.
    ASSERT_EQ(ratan2(-12, -1000), -2040);
    auto table = travel_test::PathTable(
        {{7, {{0, 0, 0}, {-1000, 0, 12}, {-2000, 0, 0}, {0, 0, 0}, {0, 0, 0}}}});
    struct Case {
        const char *name;
        uint32_t position;
        int16_t heading;
    };
    // The heading falls by 16 over the segment and passes the half turn, 2048, in the middle. At
    // fraction 255 it has fallen 16 * 255 / 256 = 15.94, which reads as 2040.
    const Case cases[] = {
        {"fraction 0", 0, 2056}, {"fraction 128", 128, 2048}, {"fraction 255", 255, 2040}};
    for (const Case &c : cases) {
        Vector pos{};
        SVector angles{};
        ASSERT_EQ(FxCommon_SamplePath(c.position, 7, Span(table), &pos, &angles), 5) << c.name;
        EXPECT_EQ(angles.vy, c.heading) << c.name;
        EXPECT_EQ(angles.vz, 0) << c.name; // a turn of 2 reads as none
    }
}

TEST(TravelCamera, RefusesUnusablePaths)
{
    // A path has two segments fewer than points, so two points leave nothing to sample.
    auto table = travel_test::PathTable({{3, {{0, 0, 0}, {1, 1, 1}}}});
    Vector pos{};
    SVector angles{};
    EXPECT_EQ(FxCommon_SamplePath(0, -1, Span(table), &pos, &angles), -1);
    EXPECT_EQ(FxCommon_SamplePath(0, 3, Span(table), &pos, &angles), -1);  // two points
    EXPECT_EQ(FxCommon_SamplePath(0, 80, Span(table), &pos, &angles), -1); // past the table
    EXPECT_EQ(FxCommon_SamplePath(0, 4, {nullptr, 0}, &pos, &angles), -1);
}

TEST(TravelCamera, GlidesEndExactlyAfterTheirLength)
{
    struct Case {
        const char *name;
        int shift;
        int steps_to_end;
    };
    const Case cases[] = {{"shift 0", 0, 1}, {"shift 1", 1, 2}, {"shift 5", 5, 32}};
    for (const Case &c : cases) {
        FxCommon_ResetCamera();
        // Set before the endpoints, because the glide starts from the camera's current position.
        g_FxCommonCameraPosition = {7, 0, 0, 0};
        // The distances 93, -33 and 1001 do not divide by 32, so adding a rounded step each time
        // would miss the end.
        const SVector eye_end{100, -33, 1001, 0}, target_end{-5, 5, 5, 0};
        FxCommon_SetMotionEndpoints(&eye_end, &target_end, c.shift, c.shift);
        for (int step = 1; step <= c.steps_to_end; ++step) {
            FxCommon_StepCameraGlides();
            bool at_end = g_FxCommonCameraPosition.vx == 100 &&
                          g_FxCommonCameraPosition.vy == -33 && g_FxCommonCameraPosition.vz == 1001;
            // Checks both ways: the eye must not arrive early and must be exact on step 1 <<
            // shift.
            EXPECT_EQ(at_end, step == c.steps_to_end) << c.name << " step " << step;
        }
        EXPECT_EQ(g_FxCommonCameraTarget.vx, -5) << c.name;
        EXPECT_EQ(g_FxCommonCameraGlide[1].remaining, 0) << c.name;
    }
    // Halfway through a 32-step glide from 7 to 100: 7 + (93 * 16 >> 5) = 53.
    FxCommon_ResetCamera();
    g_FxCommonCameraPosition = {7, 0, 0, 0};
    const SVector eye_end{100, 0, 0, 0}, target_end{0, 0, 0, 0};
    FxCommon_SetMotionEndpoints(&eye_end, &target_end, 5, 5);
    // 93 * 16 is 1488, and 1488 / 32 = 46.5 loses its half in the shift, hence 53 and not 54.
    for (int step = 0; step < 16; ++step)
        FxCommon_StepCameraGlides();
    EXPECT_EQ(g_FxCommonCameraPosition.vx, 53);
}

TEST(TravelCamera, CameraPaths)
{
    std::vector<Point> ten;
    for (int k = 0; k < 10; ++k)
        ten.push_back({int16_t(100 * k), 0, 0});
    auto table = travel_test::PathTable({{62, ten}, {63, ten}});
    g_FxCommonPathTable = Span(table);
    FxCommon_ResetCamera();
    EXPECT_EQ(FxCommon_InitCameraPath(79, 0), -1);
    // Set to a nonzero value so that the 0 below shows that starting a path clears it.
    g_FxCommonMarkerFade = 255;
    ASSERT_EQ(FxCommon_InitCameraPath(62, 0), 0);
    // Ten points make 10 - 2 = 8 segments.
    EXPECT_EQ(g_FxCommonCameraPathRemaining, 8);
    EXPECT_EQ(g_FxCommonMarkerFade, 0);
    int stepped = 0;
    // Ends on 0 as well as on -1, so the checks on the count and position below show that it was a
    // normal finish.
    while (FxCommon_StepCameraPath() == 1)
        ++stepped;
    // The count runs from 8 down to 1, not to 0, which makes seven steps and ends on point 7 at x
    // = 700.
    EXPECT_EQ(stepped, 7);
    EXPECT_EQ(g_FxCommonCameraPathRemaining, 1); // finished
    EXPECT_EQ(g_FxCommonCameraPosition.vx, 700); // point 7
    // A path index that cannot be sampled is a failure, not a stop.
    g_FxCommonCameraPathRemaining = 5;
    // The remaining count of 5 keeps the path from looking finished, so the step has to sample
    // index 79 and fail.
    g_FxCommonCameraPathIndex = 79;
    EXPECT_EQ(FxCommon_StepCameraPath(), -1);
    // The global points into the local `table`, so it is emptied before that vector is destroyed.
    g_FxCommonPathTable = {nullptr, 0};
}

TEST(TravelCamera, PlaneTestsWithMargins)
{
    // One plane x >= 0 (normal (1, 0, 0), length 1) on all four sides.
    auto set_planes = [](int32_t side) {
        // With all four planes alike, both checks must agree. A unit normal and distance 0 make a
        // point's distance from the plane simply its x.
        for (int i = 0; i < 4; ++i) {
            g_FxCommonFrustum.normal[i] = {1, 0, 0, 0};
            g_FxCommonFrustum.distance[i] = 0;
            g_FxCommonFrustum.side[i] = side;
            g_FxCommonFrustum.length[i] = 1;
        }
    };
    struct Case {
        const char *name;
        int32_t side;
        int32_t x;
        int16_t margin;
        int expected;
    };
    // The margin is margin * 8 + 30 and the distance must be below it, so 29 passes and 30 fails.
    // Side 0 leaves the result to the margin alone.
    const Case cases[] = {
        {"on the plane, side positive", 1, 0, 0, 1},
        {"on the plane, side negative", -1, 0, 0, 1},
        {"outside by 29, margin 0 (30)", 1, -29, 0, 1},
        {"outside by 30, margin 0 (30)", 1, -30, 0, 0},
        // 4092 * 8 + 30 = 32766 fits an s16.
        {"margin 4092 at 32765", 0, 32765, 4092, 1},
        {"margin 4092 at 32766", 0, 32766, 4092, 0},
        // 4093 * 8 + 30 = 32774 wraps to -32762: the margin part always fails.
        {"margin 4093 at 0", 0, 0, 4093, 0},
    };
    for (const Case &c : cases) {
        set_planes(c.side);
        Vector p{c.x, 0, 0, 0};
        EXPECT_EQ(FxCommon_CheckFourBoundsWithMargin(&p, c.margin), c.expected) << c.name;
        EXPECT_EQ(FxCommon_CheckBoundsWithMargin(&p, c.margin), c.expected) << c.name;
    }
    set_planes(1);
    EXPECT_EQ(FxCommon_CheckFourBoundsWithMargin(nullptr, 0), 0);
    g_FxCommonFrustum.length[3] = 0; // only the four-plane test reads plane 3
    // x = 5 passes the intact planes, so the 0 below comes from the zero length of plane 3.
    Vector p{5, 0, 0, 0};
    EXPECT_EQ(FxCommon_CheckFourBoundsWithMargin(&p, 0), 0);
    EXPECT_EQ(FxCommon_CheckBoundsWithMargin(&p, 0), 1);
}

TEST(TravelCamera, LookAtAndFrustumSeeWhatIsAhead)
{
    FxCommon_ResetCamera();
    g_FxCommonCameraPosition = {0, 0, 0, 0};
    g_FxCommonCameraTarget = {0, 0, 1000, 0};
    FxCommon_UpdateCameraMatrices();
    // Looking down +z: the forward row is (0, 0, 1.0), as near as the GTE's normalising gets.
    EXPECT_GE(g_FxCommonViewMatrix.m[2][2], 4095);
    EXPECT_EQ(g_FxCommonViewMatrix.m[2][0], 0);
    FxCommon_UpdateFrustumPlanes(&g_FxCommonCameraPosition);
    // At depth 1000 the two outer points lie 5000 off the axis, well outside the view. Negative y
    // is up, as on the screen.
    Vector ahead{0, 0, 2000, 0}, far_left{-5000, 0, 1000, 0}, above{0, -5000, 1000, 0};
    EXPECT_EQ(FxCommon_CheckFourBoundsWithMargin(&ahead, 0), 1);
    EXPECT_EQ(FxCommon_CheckFourBoundsWithMargin(&far_left, 0), 0);
    EXPECT_EQ(FxCommon_CheckFourBoundsWithMargin(&above, 0), 0);
    EXPECT_EQ(FxCommon_CheckBoundsWithMargin(&above, 0), 1); // left and right only
}

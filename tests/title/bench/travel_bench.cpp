// One frame of the travel map's whole scene: camera, frustum, labels, every
// node (179 of them, route nodes included) and the poly resource close by.
#include "game/title/travel_map_camera.h"
#include "game/title/travel_map_frame.h"
#include "game/title/travel_map_locations.h"
#include "game/title/travel_map_model.h"
#include "game/title/travel_map_nodes.h"
#include "game/title/travel_map_scene.h"
#include "travel_pack_builder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using travel_test::Point;

// Spreads the points evenly, starting at (radius, y, 0). Coordinates are cut towards zero to fit
// 16 bits.
std::vector<Point> Circle(int radius, int y, int count)
{
    std::vector<Point> out;
    for (int k = 0; k < count; ++k) {
        const double a = 6.2831853 * k / count;
        out.push_back({int16_t(radius * std::cos(a)), int16_t(y), int16_t(radius * std::sin(a))});
    }
    return out;
}

// A poly-resource textured triangle (group 4): colour, three texture sets, points.
std::vector<uint8_t> PolyTriangle(int x, int z, int side, bool back)
{
    // One record is 64 bytes: a colour word, three sets of three words, then three points of 8
    // bytes.
    std::vector<uint8_t> out;
    travel_test::Put32(out, 0x24808080u);
    for (int s = 0; s < 3; ++s) {
        travel_test::Put32(out, uint32_t(32 * s) | 0x23Cu << 16);
        travel_test::Put32(out, uint32_t(32 * s + 31) | 0x0Fu << 16);
        travel_test::Put32(out, uint32_t(31 << 8));
    }
    const int pts[3][2] = {{x - side, z - side}, {x + side, z - side}, {x - side, z + side}};
    // Swapping the last two points reverses the winding, which turns the triangle's face the other
    // way.
    const int order[3] = {0, back ? 2 : 1, back ? 1 : 2};
    for (int v : order) {
        const auto &p = pts[v];
        travel_test::Put16(out, p[0]);
        travel_test::Put16(out, 0);
        travel_test::Put16(out, p[1]);
        travel_test::Put16(out, 0);
    }
    return out;
}

// Owns the buffers that the travel map's globals point into, so it must outlive every frame drawn
// and its vectors must not be resized after the constructor.
struct TravelScene {
    std::vector<uint8_t> paths, models, poly, area = std::vector<uint8_t>(TRAVEL_PACKET_AREA);
    std::vector<PrimTag> ot = std::vector<PrimTag>(TRAVEL_OT_ENTRIES);

    TravelScene()
    {
        std::vector<std::pair<int, std::vector<Point>>> set = {{0, Circle(3000, 0, 10)}};
        for (int k = 1; k <= 9; ++k) // seven route points each: 63 pairs
            set.push_back({k, Circle(2000 + 100 * k, 0, 7)});
        for (int k = 64; k <= 73; ++k)
            set.push_back({k, Circle(3000, -600, 10)});
        for (int k = 74; k <= 77; ++k)
            set.push_back({k, Circle(2600, -900, 16)});
        paths = travel_test::PathTable(set);
        std::vector<std::vector<uint8_t>> tris;
        // Every second triangle has its flag set; all 85 models share these six triangles.
        for (int k = 0; k < 6; ++k)
            tris.push_back(travel_test::GouraudTriangle(60 + 10 * k, k % 2 == 1));
        models = travel_test::Table(
            std::vector<std::vector<uint8_t>>(85, travel_test::TriangleModel(tris)));
        // The poly resource: 64 textured triangles (half of them facing the
        // camera) spread in front of the eye.
        std::vector<uint8_t> body;
        for (int k = 0; k < 64; ++k) {
            // An 8 x 8 grid in steps of 400: x runs from -1600 to 1200 and z from -2800 to 0,
            // between the camera at z -4000 and its target at the origin. The odd columns are the
            // reversed ones.
            auto t = PolyTriangle(-1600 + 400 * (k % 8), -2800 + 400 * (k / 8), 150, k % 2 == 1);
            body.insert(body.end(), t.begin(), t.end());
        }
        // The header is eight 16-bit counts, eight 32-bit offsets and one zero word: 16 + 32 + 4 =
        // 52 bytes. All offsets are therefore 52, where the body starts, and only group 4 has
        // entries.
        for (int g = 0; g < 8; ++g)
            travel_test::Put16(poly, g == 4 ? 64 : 0);
        for (int g = 0; g < 8; ++g)
            travel_test::Put32(poly, 52);
        travel_test::Put32(poly, 0);
        poly.insert(poly.end(), body.begin(), body.end());

        // Set before the calls below, since CreateSceneNodes is handed this same table.
        g_FxCommonPathTable = {paths.data(), uint32_t(paths.size())};
        FxCommon_FillLocations(0xFFC000);
        FxCommon_InitNodePools();
        FxCommon_InitFadeQuads();
        FxCommon_CreateSceneNodes({models.data(), uint32_t(models.size())},
                                  {poly.data(), uint32_t(poly.size())}, g_FxCommonPathTable);
        FxCommon_ResetCamera();
        FxCommon_SetMotionAnchors(7);
        g_FxCommonRoomVariant = 7;
        g_FxCommonDrawTintedCopies = 1;
        g_FxCommonPlaying = 1;
        g_FxCommonNight = 1;
        g_FxCommonCameraPosition = {0, -1500, -4000, 0};
        g_FxCommonCameraTarget = {0, 0, 0, 0};
        InitGeom();
        // The projection centre is the middle of a 320 x 240 picture. With the screen distance of
        // 768, a point 768 units ahead keeps its size.
        SetGeomOffset(160, 120);
        SetGeomScreen(768);
        TravelMapFrame &f = g_FxCommonFrames[0];
        f.ot = ot.data();
        g_FxCommonActiveBuffer = &f;
    }

    // One frame as the loop builds it; the packet count of the frame.
    void Frame()
    {
        TravelMapFrame &f = g_FxCommonFrames[0];
        // Links each entry to the one below it again, which drops the packets the last frame hung
        // in between.
        for (size_t i = 1; i < ot.size(); ++i)
            ot[i] = {reinterpret_cast<uintptr_t>(&ot[i - 1]), 0};
        // Rewinding to the start lets each frame reuse the same packet area, so it never fills up
        // over many iterations.
        f.cursor = area.data();
        f.end = area.data() + area.size();
        f.error = 0;
        FxCommon_UpdateCameraMatrices();
        FxCommon_UpdateFrustumPlanes(&g_FxCommonCameraPosition);
        FxCommon_DrawFullScreenFade(128);
        FxCommon_DrawEffectMarkers(255);
        FxCommon_DrawSceneNodes();
        FxCommon_StepPathNodes();
        FxCommon_StepMotionBlend();
    }
};

void BM_TravelMapWholeSceneFrame(benchmark::State &state)
{
    // Built before the loop, so the setup is not timed.
    TravelScene scene;
    for (auto _ : state)
        scene.Frame();
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Frame rewinds the cursor and clears the error, so both counters describe the last frame
    // alone, not a sum.
    state.counters["packet bytes"] = double(g_FxCommonFrames[0].cursor - scene.area.data());
    state.counters["error"] = g_FxCommonFrames[0].error;
}
BENCHMARK(BM_TravelMapWholeSceneFrame);
} // namespace

// Supplies main; movie_bench.cpp only registers its benchmark.
BENCHMARK_MAIN();

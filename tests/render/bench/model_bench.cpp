// Actor models speed: 14 actors of 256 vertices and 200 faces in 8 groups,
// each posed from a clip, walked through its hierarchy, projected, given its
// marker points, culled and linked by depth, and its colours copied; the
// lit variants also light every vertex (GTE path, or floating point with
// dynamic lighting on). Reported, never asserted.
#include "../support/model_fixture.h"

#include "game/render/anim_clip.h"
#include "game/render/bone_transform.h"
#include "game/render/entity_draw.h"
#include "game/render/render_object.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"

#include "platform/lumo_video.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kActors = 14, kGroups = 8, kVertices = 256, kFaces = 200;

std::vector<uint8_t> Model()
{
    std::vector<vqtest::FixtureGroup> groups(kGroups);
    std::vector<vqtest::FixtureVertex> vertices;
    for (int g = 0; g < kGroups; ++g) {
        groups[size_t(g)].first = uint16_t(g * kVertices / kGroups);
        groups[size_t(g)].count = kVertices / kGroups;
        groups[size_t(g)].length = 40;
    }
    for (int v = 0; v < kVertices; ++v)
        vertices.push_back({int16_t((v % 16) * 8 - 64), int16_t((v / 16) * 8 - 64),
                            int16_t((v * 7) % 32 - 16), int16_t(v % 240)});
    std::vector<vqtest::FixturePrim> prims;
    for (int f = 0; f < kFaces; ++f) {
        const uint16_t a = uint16_t(f % (kVertices - 17));
        prims.push_back(
            {f < 100 ? 2 : 3, 0, {a, uint16_t(a + 1), uint16_t(a + 16), uint16_t(a + 17)}, {}});
    }
    std::vector<int8_t> program = {0, -1, 1, 2, 3, -2, -1, 4, 5, -2, 6, 7};
    std::vector<uint8_t> model = vqtest::BuildModel(groups, vertices, program, nullptr, prims);
    // Every vertex colour carries its flag byte, so every Gouraud triple is lit.
    const size_t colours = 28 + 12 * kGroups + 8 * kVertices;
    for (int v = 0; v < kVertices; ++v)
        vqtest::Put32(model, colours + 4 * size_t(v), int32_t(0x01806040 + v));
    return model;
}

std::vector<uint8_t> Clip()
{
    std::vector<uint8_t> clip(12);
    clip[0] = 2;
    clip[1] = kGroups - 1;
    clip[2] = 1;
    for (int c = 0; c < 3 + 3 * kGroups; ++c) {
        const size_t at = clip.size();
        clip.resize(at + 4);
        vqtest::Put16(clip, at, 1);
        vqtest::Put16(clip, at + 2, c < 3 ? 0 : 64 * c);
    }
    return clip;
}

// The 14 actors in front of the camera, with the ordering table they link into.
struct Scene {
    std::vector<std::vector<uint8_t>> models, blocks;
    std::vector<RenderObject> objects{kActors};
    std::vector<uint8_t> clip = Clip();
    std::vector<PrimTag> table{4096};
    Matrix camera{};

    Scene()
    {
        for (int i = 0; i < kActors; ++i) {
            models.push_back(Model());
            blocks.emplace_back(Render_PrimitiveBytes(models.back().data()) + 32 * kGroups);
            RenderObject &ro = objects[size_t(i)];
            Render_SetupEntityPrims(&ro, models.back().data(), blocks.back().data(), 0, 0, 0, 450,
                                    0, nullptr, 1);
            ro.matrix.t[0] = 100 * i - 700;
            ro.ambient = 128;
            ro.light1_level = 24;
            ro.light2_level = 12;
        }
        for (size_t i = 1; i < table.size(); ++i)
            table[i].next = reinterpret_cast<uintptr_t>(&table[i - 1]);
        g_GameState.work_areas.ordering_tables[0] = table.data();
        g_ActiveDrawSlot = 0;
        camera.m[0][0] = camera.m[1][1] = camera.m[2][2] = 4096;
        camera.t[2] = 2000;
        SetGeomOffset(160, 120);
        SetGeomScreen(256);
    }

    // One frame of the actor pass; `lit` adds the vertex lighting.
    void Frame(bool lit)
    {
        for (RenderObject &ro : objects) {
            Anim_BuildRotationMatrices(&ro, clip.data(), 0);
            Render_TransformVertices(&ro);
            Render_TransformSkinnedVertices(&ro, &camera);
            Render_TransformMorphVertices(&ro, &camera);
            Render_DrawTexturedQuads(&ro, &camera);
            if (lit) {
                Render_InitRoomPrimState(&ro);
                Render_DrawObject(&ro, &g_RenderLightingBlock);
            }
            Render_UpdateClutTable(&ro, 0, 0);
        }
    }
};

void BM_Pose14Actors(benchmark::State &state)
{
    Scene scene;
    for (auto _ : state) {
        scene.Frame(false);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Pose14Actors)->Unit(benchmark::kMicrosecond);

// Posing, projecting, lighting and linking 14 actors: the whole actor pass of
// a frame, with the GTE lighting (0) or the floating-point path (1).
void BM_PoseLight14Actors(benchmark::State &state)
{
    Scene scene;
    Lumo_VideoSetDynamicLighting(int(state.range(0)));
    for (auto _ : state) {
        scene.Frame(true);
        benchmark::ClobberMemory();
    }
    Lumo_VideoSetDynamicLighting(0);
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PoseLight14Actors)->Arg(0)->Arg(1)->ArgName("dynamic")->Unit(benchmark::kMicrosecond);

} // namespace

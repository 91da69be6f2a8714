// One frame of a full-screen preview stage: pose, a 320 x 224 software
// render of a 500-face model (a textured sphere of 25 x 10 quads cut into
// triangles) and the conversion into a picture slot.
#include <math.h>
#include <stdlib.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "mods/host/previews/vq_stage.h"

namespace
{

// 10 rings of 25 quads, two triangles each, give the 500 faces that StageFrame checks for.
constexpr int kRings = 10, kSegments = 25;

struct Sphere {
    std::vector<VqModelPart> parts{{0, 0, 1, 0}};
    // Flat x, y, z triples; the model views them as rows of three.
    std::vector<int16_t> vertices;
    std::vector<VqModelFace> faces;
    std::vector<int8_t> program{0};
    std::vector<uint16_t> vram = std::vector<uint16_t>(VQ_PREVIEW_VRAM_WORDS);
    VqPreviewModel model{};

    // The model ends up with raw pointers into this object's own vectors, so a Sphere must not be
    // copied, nor its vectors grown, once it is built.
    Sphere()
    {
        // One more row of vertices than of quads: 11 x 25 = 275. Each pole row is 25 vertices at
        // practically one point.
        for (int r = 0; r <= kRings; r++)
            for (int s = 0; s < kSegments; s++) {
                const float a = 3.14159265f * r / kRings, b = 6.2831853f * s / kSegments;
                vertices.push_back(int16_t(100 * sinf(a) * cosf(b)));
                vertices.push_back(int16_t(-100 * cosf(a)));
                vertices.push_back(int16_t(100 * sinf(a) * sinf(b)));
            }
        parts[0].count = int16_t(vertices.size() / 3);
        for (int r = 0; r < kRings; r++)
            for (int s = 0; s < kSegments; s++) {
                // The modulo closes the ring: in row 0, segment 24 joins vertex 24 to vertex 0
                // instead of running into the next row.
                const uint16_t i0 = uint16_t(r * kSegments + s),
                               i1 = uint16_t(r * kSegments + (s + 1) % kSegments);
                // Both triangles share the diagonal from i1 to i0 + kSegments, so together they
                // cover the quad without a gap.
                const uint16_t corners[2][3] = {
                    {i0, i1, uint16_t(i0 + kSegments)},
                    {i1, uint16_t(i1 + kSegments), uint16_t(i0 + kSegments)}};
                for (const auto &c : corners) {
                    VqModelFace f{};
                    f.index[0] = c[0], f.index[1] = c[1], f.index[2] = c[2];
                    f.textured = 1;
                    f.u[1] = 63, f.v[2] = 63;
                    f.page = 0x100; // 15-bit texels at (0, 0)
                    faces.push_back(f);
                }
            }
        for (int i = 0; i < 64 * 1024; i++)
            vram[size_t(i)] = uint16_t(0x8000 | i);
        // Filled in last, because data() may change while the vectors still grow.
        model = {1,
                 parts[0].count,
                 int32_t(faces.size()),
                 1,
                 parts.data(),
                 reinterpret_cast<int16_t(*)[3]>(vertices.data()),
                 faces.data(),
                 program.data(),
                 vram.data(),
                 nullptr,
                 0};
    }
};

VqPreviewModel *Supply(void *arg)
{
    return &static_cast<Sphere *>(arg)->model;
}

void StageFrame(benchmark::State &state)
{
    Sphere sphere;
    VqStage stage;
    vq_stage_init(&stage, 0, 0x102030);
    vq_stage_fullscreen(&stage, 1);
    const VqModelRequest request = {VQ_MODEL_CUSTOM, 0, 0, nullptr, Supply, &sphere};
    // The face count is checked as well, so a changed sphere stops the benchmark instead of giving
    // times that do not compare.
    if (!vq_stage_show(&stage, &request, 0) || sphere.faces.size() != 500) {
        state.SkipWithError("the stage did not take the model");
        return;
    }
    // Only drawing is timed; building the sphere and showing it are done before the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(vq_stage_draw(&stage));
    vq_stage_hide(&stage);
    free(stage.rgba);
}
BENCHMARK(StageFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

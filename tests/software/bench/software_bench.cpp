// Fill rate of the software renderer on frames shaped like the game's: a 320x240
// drawing area at internal scale 1, cleared, then filled with textured Gouraud
// primitives. Each scene runs opaque and semi-transparent, with 4-, 8- and
// 15-bit textures. The pixels a frame draws are counted once, before timing,
// by drawing each primitive's untextured twin alone and counting what it set.
#include "lumo/libgpu.h"
#include "platform/renderers/software/software.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

constexpr int kWidth = 320, kHeight = 240;
// Primitives per ordering table: a table's packets must fit the GPU queue at
// once, or the queue flushes itself (and says so) in the middle of a frame.
constexpr int kPrimsPerTable = 1000;

// A record the SDK has no struct for: a tag and its raw command words.
template <int N> struct RawPrim {
    PrimTag tag;
    uint32_t words[N];
};

/// Fixed-seed generator, so every run draws the same frame.
struct Lcg {
    uint32_t state = 12345;
    int Next(int n)
    {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % uint32_t(n));
    }
};

uint32_t Xy(int x, int y)
{
    return uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16;
}

struct Texture {
    uint16_t tpage, clut;
};

// Three 64x64 textures: 4-bit at x 640, 8-bit at 704, 15-bit at 768, with
// their CLUTs on row 256. No texel is 0 (transparent), and every one has its
// semi-transparency bit, so a semi-transparent primitive blends all it draws.
Texture UploadTexture(int depth)
{
    Lcg rng;
    const int words = depth == 4 ? 16 : (depth == 8 ? 32 : 64);
    const int x = depth == 4 ? 640 : (depth == 8 ? 704 : 768);
    std::vector<uint16_t> texels(size_t(words) * 64);
    for (uint16_t &t : texels)
        t = depth == 15 ? uint16_t(0x8000 | (1 + rng.Next(0x7FFF))) : uint16_t(rng.Next(0x10000));
    const Rect page = {int16_t(x), 0, int16_t(words), 64};
    LoadImage(&page, texels.data());
    std::vector<uint16_t> clut(256);
    for (uint16_t &c : clut)
        c = uint16_t(0x8000 | (1 + rng.Next(0x7FFF)));
    const int clut_y = depth == 4 ? 256 : 257;
    const Rect row = {640, int16_t(clut_y), int16_t(depth == 4 ? 16 : 256), 1};
    LoadImage(&row, clut.data());
    DrawSync(0);
    return {GetTPage(depth == 4 ? 0 : (depth == 8 ? 1 : 2), 0, x, 0), GetClut(640, clut_y)};
}

/// One frame's primitives, split over ordering tables, and the untextured
/// twin of each primitive for counting pixels.
struct Scene {
    std::vector<RawPrim<12>> prims;
    std::vector<RawPrim<5>> twins;
    std::vector<PrimTag> tables;
    double pixels = 0;
};

// Colour word with the command in its top byte.
uint32_t Colour(Lcg *rng, uint32_t cmd)
{
    return cmd << 24 | uint32_t(64 + rng->Next(192)) << 16 | uint32_t(64 + rng->Next(192)) << 8 |
           uint32_t(64 + rng->Next(192));
}

// 3000 textured Gouraud triangles with sides of 10 to 40 pixels.
void BuildTriangles(Scene *s, const Texture &t, bool semi)
{
    Lcg rng;
    s->prims.resize(3000);
    s->twins.resize(3000);
    const uint32_t cmd = semi ? 0x36 : 0x34;
    for (size_t i = 0; i < s->prims.size(); i++) {
        const int size = 10 + rng.Next(31);
        const int x = rng.Next(kWidth - size), y = rng.Next(kHeight - size);
        const int x1 = x + size, y1 = y + rng.Next(size / 2 + 1) - size / 4;
        const int x2 = x + rng.Next(size + 1), y2 = y + size;
        const int u = rng.Next(64 - size), v = rng.Next(64 - size) + size / 4;
        RawPrim<12> &p = s->prims[i];
        p.tag.length = 9;
        uint32_t *w = p.words;
        w[0] = Colour(&rng, cmd), w[1] = Xy(x, y), w[2] = uint32_t(t.clut) << 16 | v << 8 | u;
        w[3] = Colour(&rng, 0), w[4] = Xy(x1, y1);
        w[5] = uint32_t(t.tpage) << 16 | (v + y1 - y) << 8 | (u + size);
        w[6] = Colour(&rng, 0), w[7] = Xy(x2, y2), w[8] = uint32_t(v + size) << 8 | (u + x2 - x);
        RawPrim<5> &f = s->twins[i];
        f.tag.length = 4;
        f.words[0] = 0x20FFFFFF, f.words[1] = w[1], f.words[2] = w[4], f.words[3] = w[7];
    }
}

// The 2000 textured Gouraud quads of 36x34 pixels the renderer was first
// measured with.
void BuildQuads(Scene *s, const Texture &t, bool semi)
{
    s->prims.resize(2000);
    s->twins.resize(2000);
    const uint32_t cmd = semi ? 0x3E : 0x3C;
    for (size_t i = 0; i < s->prims.size(); i++) {
        const int x = (int(i) * 37) % 280, y = (int(i) * 53) % 200;
        RawPrim<12> &p = s->prims[i];
        p.tag.length = 12;
        uint32_t *w = p.words;
        w[0] = cmd << 24 | 200, w[1] = Xy(x, y), w[2] = uint32_t(t.clut) << 16;
        w[3] = 200 << 8, w[4] = Xy(x + 32, y + 4), w[5] = uint32_t(t.tpage) << 16 | 63;
        w[6] = 200 << 16, w[7] = Xy(x + 3, y + 30), w[8] = 63 << 8;
        w[9] = 0x646464, w[10] = Xy(x + 36, y + 34), w[11] = 63 << 8 | 63;
        RawPrim<5> &f = s->twins[i];
        f.tag.length = 5;
        f.words[0] = 0x28FFFFFF, f.words[1] = w[1], f.words[2] = w[4], f.words[3] = w[7];
        f.words[4] = w[10];
    }
}

// Links the primitives into tables of kPrimsPerTable, drawing in order.
void Link(Scene *s)
{
    const size_t n = s->prims.size();
    s->tables.assign((n + kPrimsPerTable - 1) / kPrimsPerTable, PrimTag{});
    for (size_t k = 0; k < s->tables.size(); k++) {
        s->tables[k] = {LUMO_GPU_CHAIN_END, 0};
        const size_t end = std::min(n, (k + 1) * kPrimsPerTable);
        for (size_t i = end; i-- > k * kPrimsPerTable;)
            AddPrim(&s->tables[k], &s->prims[i]);
    }
}

// Draws each twin alone on a cleared area and counts the pixels it set
// inside its bounding box.
double CountPixels(const Scene &s)
{
    double total = 0;
    for (const RawPrim<5> &f : s.twins) {
        int x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
        for (uint64_t k = 1; k < f.tag.length; k++) {
            const int x = int16_t(f.words[k] & 0xFFFF), y = int16_t(f.words[k] >> 16);
            x0 = std::max(std::min(x0, x), 0), x1 = std::min(std::max(x1, x + 1), kWidth);
            y0 = std::max(std::min(y0, y), 0), y1 = std::min(std::max(y1, y + 1), kHeight);
        }
        for (int y = y0; y < y1; y++)
            std::fill_n(&g_SoftVram[y * SOFT_VRAM_WIDTH + x0], x1 - x0, uint16_t(0));
        DrawPrim(&f);
        DrawSync(0);
        for (int y = y0; y < y1; y++)
            total += double(std::count_if(&g_SoftVram[y * SOFT_VRAM_WIDTH + x0],
                                          &g_SoftVram[y * SOFT_VRAM_WIDTH + x1],
                                          [](uint16_t p) { return p != 0; }));
    }
    return total;
}

void RunScene(benchmark::State &state, void (*build)(Scene *, const Texture &, bool))
{
    const bool semi = state.range(0) != 0;
    const int depth = int(state.range(1));
    ResetGraph(5); // quiet reset
    const Texture texture = UploadTexture(depth);
    static Scene scene;
    scene = Scene{};
    build(&scene, texture, semi);
    Link(&scene);
    DrawEnv env;
    SetDefDrawEnv(&env, 0, 0, kWidth, kHeight);
    PutDrawEnv(&env);
    DrawSync(0);
    scene.pixels = CountPixels(scene);
    env.isbg = 1;
    env.r0 = 16, env.g0 = 32, env.b0 = 64;
    for (auto _ : state) {
        PutDrawEnv(&env);
        for (PrimTag &table : scene.tables) {
            DrawOTag(&table);
            DrawSync(0);
        }
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * scene.pixels / 1e6,
                                                 benchmark::Counter::kIsRate);
}

void BM_Scene3000Tris(benchmark::State &state)
{
    RunScene(state, BuildTriangles);
}
void BM_Scene2000Quads(benchmark::State &state)
{
    RunScene(state, BuildQuads);
}

void SceneArgs(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"semi", "depth"})->Unit(benchmark::kMillisecond);
    for (int semi : {0, 1})
        for (int depth : {4, 8, 15})
            b->Args({semi, depth});
}
BENCHMARK(BM_Scene3000Tris)->Apply(SceneArgs);
BENCHMARK(BM_Scene2000Quads)->Apply(SceneArgs);

} // namespace

BENCHMARK_MAIN();

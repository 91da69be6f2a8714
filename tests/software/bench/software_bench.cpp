// Primitives per second of the software renderer on a frame of textured,
// modulated triangles (4-bit CLUT texture, 320x240 area, internal scale 1).
#include "lumo/libgpu.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

constexpr int kPrims = 2000;
PrimTag s_ot[kPrims];
PolyGT4 s_prims[kPrims];

void SetUpTexture()
{
    ResetGraph(5);
    std::vector<uint16_t> tex(64 * 64), clut(16);
    for (size_t i = 0; i < tex.size(); i++)
        tex[i] = uint16_t(0x1234 + i * 0x0101);
    for (int i = 0; i < 16; i++)
        clut[i] = uint16_t(0x4210 + i * 0x0421 + 1);
    const Rect t = {640, 0, 64, 64}, c = {640, 256, 16, 1};
    LoadImage(&t, tex.data());
    LoadImage(&c, clut.data());
}

void BuildFrame()
{
    ClearOTagR(s_ot, kPrims);
    for (int i = 0; i < kPrims; i++) {
        PolyGT4 *p = &s_prims[i];
        std::memset(p, 0, sizeof *p);
        SetPolyGT4(p);
        const int x = (i * 37) % 280, y = (i * 53) % 200;
        p->x0 = int16_t(x), p->y0 = int16_t(y), p->x1 = int16_t(x + 32), p->y1 = int16_t(y + 4);
        p->x2 = int16_t(x + 3), p->y2 = int16_t(y + 30), p->x3 = int16_t(x + 36),
        p->y3 = int16_t(y + 34);
        p->u1 = p->u3 = 63, p->v2 = p->v3 = 63;
        p->r0 = p->g1 = p->b2 = 200, p->r3 = p->g3 = p->b3 = 100;
        p->tpage = GetTPage(0, 0, 640, 0), p->clut = GetClut(640, 256);
        AddPrim(&s_ot[i], p);
    }
}

void BM_TexturedFrame(benchmark::State &state)
{
    SetUpTexture();
    BuildFrame();
    DrawEnv env;
    SetDefDrawEnv(&env, 0, 0, 320, 240);
    for (auto _ : state) {
        PutDrawEnv(&env);
        DrawOTag(&s_ot[kPrims - 1]);
        DrawSync(0);
    }
    // Each quad is two triangles.
    state.SetItemsProcessed(state.iterations() * kPrims * 2);
}
BENCHMARK(BM_TexturedFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

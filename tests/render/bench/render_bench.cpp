// Field background speed: one Render_Update (group animations, scrolling,
// linking with culling, fade and tint) for a background of 2000 sprites in
// four entries, one of them scrolled. Reported, never asserted.
#include "../support/bg_fixture.h"

#include "game/render/field_background.h"
#include "game/render/field_frame.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{

// Lays out four entries, prepares them once outside the timed loop, and then times frames that
// each clear the tables, switch the draw slot, move the scroll and run Render_Update. The clearing
// is therefore part of the measured time. A failed preparation skips the benchmark before the loop
// starts.
void BM_RenderUpdate2000Sprites(benchmark::State &state)
{
    std::vector<bgtest::Entry> entries(4);
    for (int n = 0; n < 4; ++n) {
        bgtest::Entry &e = entries[n];
        e.depth = 100 + n;
        if (n == 3) {
            e.flags = ENTRY_VISIBLE | ENTRY_SCROLLED;
            e.wrap_w = 640;
            e.wrap_h = 480;
        }
        // Forty sprites to a row, 16 pixels apart: i = 499 falls in column 19 of row 12, at (304,
        // 192).
        for (int i = 0; i < 500; ++i)
            e.sprites.push_back({(i % 40) * 16, (i / 40) * 16, i % 64,
                                 bgtest::Tex0(0, 480, 640, 0, (i % 16) * 16),
                                 uint32_t(i % 16) * 16});
    }
    bgtest::Camera camera;
    camera.width = 640;
    camera.height = 480;
    camera.bounds[0] = 0, camera.bounds[1] = 320, camera.bounds[2] = 0, camera.bounds[3] = 256;
    bgtest::Scene scene(bgtest::Build(entries, {camera}));
    std::FILE *quiet = std::freopen("/dev/null", "w", stderr); // the key line
    (void)quiet;
    if (Render_PrepareFrame() != 0) {
        state.SkipWithError("preparation failed");
        return;
    }
    Render_SetEntryScrolled(3, 1, 0x180, 0x80);
    int frame = 0;
    for (auto _ : state) {
        scene.ClearTables();
        g_ActiveDrawSlot = frame++ & 1;
        g_GeomScroll.scroll[0] = int16_t(frame % 320);
        benchmark::DoNotOptimize(Render_Update());
    }
    // g_ActiveDrawSlot still names the slot of the last iteration, so this counts one frame's
    // sprites and not a total over the run.
    state.counters["sprites_linked"] = scene.CountSprites(g_ActiveDrawSlot);
}
BENCHMARK(BM_RenderUpdate2000Sprites)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

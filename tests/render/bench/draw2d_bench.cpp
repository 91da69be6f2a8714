// 2D drawing speed: one menu screen a frame (a textured window, eight lines
// of ten menu letters, menu-font and small numbers, a clock, six stat bars, a
// translucent window and the gauge) into an emptied packet arena.
// Reported, never asserted.
#include "../support/draw2d_support.h"

#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/runtime/game_state.h"
#include "host/game_areas.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_MenuScreen2D(benchmark::State &state)
{
    Host_BindGameAreas();
    d2dtest::LoadPack();
    d2dtest::SelectArena();
    PrimTag *table = g_GameState.work_areas.ordering_tables[0];
    const uint8_t line[] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 0xFF};
    for (auto _ : state) {
        table[1].next = reinterpret_cast<uintptr_t>(&table[0]);
        Draw_SelectBuffer();
        for (int i = 0; i < 8; ++i) {
            Draw_SetCursor(24, 24 + 14 * i);
            Draw_PrintRawText(line);
            Draw_SetCursor(200, 24 + 14 * i);
            Draw_PrintNumberWidth5(1234 * i);
            Draw_SetCursor(260, 24 + 14 * i);
            Draw_PrintSignedNumberWidth4(i - 6);
        }
        for (int i = 0; i < 6; ++i) {
            Draw_SetCursor(24, 200 + i);
            Draw_AllocTexturedRectAlt(i * 9, i * 8);
        }
        Draw_SetCursor(240, 8);
        Draw_PrintTimeValue(3725, 0);
        Draw_SetCursor(220, 150);
        Draw_AllocColorTriGradient(80, 40, 0, 0);
        Draw_AllocColorQuad(7, 10);
        Draw_SetCursor(16, 16);
        Draw_AllocColorGradient(288, 200, nullptr, 1);
        benchmark::DoNotOptimize(g_DrawPacketCursor);
        // About 12 KB: the whole screen fits the 16 KB arena.
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MenuScreen2D);

} // namespace

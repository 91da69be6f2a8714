// Speed of one background palette fade step: the whole 32-row strip
// recoloured and the background grey set, as every second frame of a fade.
#include "game/gameplay/palette_fade.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_PaletteFadeStep32Rows(benchmark::State &state)
{
    Menu_SaveBgInitFade();
    // A strip of every kind of colour, a few transparent entries among them.
    for (int i = 0; i < FADE_STRIP_ROWS * FADE_STRIP_WIDTH; ++i)
        g_MenuSaveBgCapturedStrip[i] = uint16_t(i % 97 == 0 ? 0 : (i * 2654435761u) >> 16);
    g_MenuSaveBgFadeHeight = FADE_STRIP_ROWS;
    g_MenuSaveBgFadeIndex = 4; // a middle strength, held there
    g_MenuSaveBgFadeStep = 0;
    for (auto _ : state) {
        Menu_SaveBgApplyFadeStep();
        benchmark::DoNotOptimize(g_MenuSaveBgFadedStrip[FADE_STRIP_WIDTH]);
    }
    state.counters["steps/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaletteFadeStep32Rows);

} // namespace

BENCHMARK_MAIN();

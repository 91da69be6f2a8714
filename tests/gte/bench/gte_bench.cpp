// Throughput of one projected triangle through the command interface:
// RTPT + NCLIP + AVSZ3, as the model renderer issues them.
#include "lumo/libgte.h"
#include "lumo/lumo_gte.h"

#include <benchmark/benchmark.h>

static void BM_RtptNclipAvsz3(benchmark::State &state)
{
    InitGeom();
    SetGeomOffset(160, 120);
    Matrix m{};
    const SVector angles = {100, 200, 300, 0};
    RotMatrix(&angles, &m);
    m.t[2] = 2000;
    SetRotMatrix(&m);
    SetTransMatrix(&m);
    int16_t x = 0;
    for (auto _ : state) {
        Lumo_GteDataWrite(0, (x & 0xFF) | (20 << 16));
        Lumo_GteDataWrite(1, 10);
        Lumo_GteDataWrite(2, 100 | (-30 << 16));
        Lumo_GteDataWrite(3, 40);
        Lumo_GteDataWrite(4, -50 | (90 << 16));
        Lumo_GteDataWrite(5, -20);
        Lumo_GteCommand(0x280030);
        Lumo_GteCommand(0x1400006);
        Lumo_GteCommand(0x158002D);
        benchmark::DoNotOptimize(Lumo_GteDataRead(7));
        x++;
    }
    // Projected triangles (one sequence each) per second, shown in millions.
    state.counters["Mseq/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RtptNclipAvsz3);

BENCHMARK_MAIN();

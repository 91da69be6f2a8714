// Eleven instances of program 106 (every large effect slot) in their
// busiest frames, while the settling sprites of all eleven are out: one
// frame's draw and update passes, timed per frame (target: 0.5 ms on one
// core).
#include "fx_bench.h"

#include "game/effects/stock_fx.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

enum { kInstances = 11, kFirstBusy = 40, kLastBusy = 70, kLife = 150 };

// The bench fixture outside a test: set up and torn down by hand.
class Bench : public fxtest::EffectsTest
{
  public:
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    void TestBody() override {}
    void Frame()
    {
        fxtest::g_Frame.Clear();
        g_DrawPacketOffset = 0;
        RunFrames(1);
    }
    int Make(int type, FieldActor *owner) { return Create(type, owner); }
};

void BM_ElevenSettlingBursts(benchmark::State &state)
{
    Bench bench;
    bench.Start();
    StockFx_Install();
    fxtest::FakeActor player;
    fxtest::MakePlayer(&player, 100);
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i)
            bench.Make(106, &player.actor);
        double busy = 0;
        for (int f = 1; f <= kLife; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            bench.Frame();
            const auto t1 = std::chrono::steady_clock::now();
            if (f >= kFirstBusy && f <= kLastBusy)
                busy += std::chrono::duration<double>(t1 - t0).count();
        }
        state.SetIterationTime(busy / (kLastBusy - kFirstBusy + 1));
    }
    bench.Stop();
}
BENCHMARK(BM_ElevenSettlingBursts)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

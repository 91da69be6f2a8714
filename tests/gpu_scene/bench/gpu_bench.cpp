// Frames per second of the GPU renderer in a hidden window (LUMO_HEADLESS=gpu)
// on Mesa's software OpenGL, drawing the headless scene fixture: textures
// uploaded, every primitive kind drawn, a copy, the display shown. The
// argument is the internal resolution; one item is one frame. software_bench
// measures the software renderer on game-like frames beside it.
#include "lumo/libgpu.h"
#include "platform/lumo_video.h"
#include "support/scene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

void GpuSceneFrames(benchmark::State &state)
{
    Lumo_VideoSetInternalResolution(int(state.range(0)));
    vqtest::DrawSceneFrame(); // the first frame makes the targets
    DrawSync(0);
    for (auto _ : state) {
        vqtest::DrawSceneFrame();
        DrawSync(0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GpuSceneFrames)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Run alone, the benchmark still draws with the GPU renderer in a hidden
    // window, with llvmpipe on three threads.
    setenv("LUMO_HEADLESS", "gpu", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "3", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

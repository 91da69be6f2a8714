// One compositing pass of the title with all eight nodes over the whole
// menu area (the target is under 1 ms a pass).
#include "game/title/title_images.h"
#include "support/title_block.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_TitleCompositingPass(benchmark::State &state)
{
    std::vector<uint8_t> block = title_test::BuildBlock(title_test::DefaultPictures());
    title_test::LoadBlock(block);
    MenuCard_ResetImageNodes();
    for (int k : {1, 2, 3, 4, 5, 6, 7, 3})
        MenuCard_CreateImageNode(k);
    MenuCard_RetireImageNodes();
    for (TitleImageNode *n = g_MemcardActiveNodeHead; n; n = n->next) {
        n->update = nullptr; // rest where they are, fully shown
        n->intensity = 256;
        n->y = int16_t(n->target);
    }
    MenuCard_SelectScreen(1);
    for (auto _ : state) {
        MenuCard_RedrawImageNodes();
        benchmark::DoNotOptimize(g_MemcardCurrentScreen->composition[0]);
    }
}
BENCHMARK(BM_TitleCompositingPass)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

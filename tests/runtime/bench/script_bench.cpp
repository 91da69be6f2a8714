// Script interpreter speed: 14 actors, each running a loop of arithmetic,
// comparison and branch instructions every frame. Reported, never asserted.
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/script_threads.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

// One instruction: opcode, operand count, modes of operands 1 to 5.
void Op(std::vector<uint32_t> &w, uint32_t opcode,
        std::initializer_list<std::pair<unsigned, uint32_t>> ops)
{
    uint32_t w0 = opcode | uint32_t(ops.size()) << 13;
    int k = 0;
    for (const auto &o : ops)
        w0 |= o.first << (17 + 3 * k++);
    w.push_back(w0);
    w.push_back(0);
    for (const auto &o : ops)
        w.push_back(o.second);
}

constexpr unsigned kImm = 0, kLocal = 1;
constexpr uint32_t kLoops = 50;
// Per frame: the reset, four instructions per loop, the wait and the jump back.
constexpr uint32_t kPerActorFrame = 1 + 4 * kLoops + 2;

// The script of every type: local 0 counts to kLoops while local 1 sums it.
std::vector<uint32_t> LoopScript()
{
    std::vector<uint32_t> w;
    Op(w, 10, {{kLocal, 0}, {kImm, 0}});                              // local 0 := 0 (byte 0)
    Op(w, 9, {{kImm, 0}, {kLocal, 1}, {kLocal, 1}, {kLocal, 0}});     // byte 16: local 1 += local 0
    Op(w, 9, {{kImm, 0}, {kLocal, 0}, {kLocal, 0}, {kImm, 1}});       // local 0 += 1
    Op(w, 9, {{kImm, 10}, {kLocal, 2}, {kLocal, 0}, {kImm, kLoops}}); // local 2 := local 0 < loops
    Op(w, 29, {{kLocal, 2}, {kImm, 0}, {kImm, 16 / 2}});              // back while local 2 is not 0
    Op(w, 2, {{kImm, 1}});                                            // next frame
    Op(w, 0, {{kImm, 0}});                                            // from the top
    return w;
}

void BM_Script14ActorsArithmetic(benchmark::State &state)
{
    Boot_InitGameState();
    Script_InitNodePool();
    Entity_ResetAllPools();
    g_EntitySerialCounter = 1;
    g_ScriptNodeSeqCounter = 1;
    Entity_InitFreePool();
    Script_InitNodeFreeList();
    // Block: header with one script per type 1 to 13 (all the same), the script, the spawn list.
    const std::vector<uint32_t> script = LoopScript();
    std::vector<uint32_t> block = {0, 13};
    const uint32_t script_at = 8 + 4 * 13;
    for (int t = 0; t < 13; ++t)
        block.push_back(script_at);
    block.insert(block.end(), script.begin(), script.end());
    block[0] = uint32_t(4 * block.size());
    block.push_back(0); // empty spawn list
    uint8_t *area = g_GameState.work_areas.room_pack;
    std::memcpy(area, block.data(), 4 * block.size());
    if (!Script_RelocBlock(area, uint32_t(4 * block.size()))) {
        state.SkipWithError("script block refused");
        return;
    }
    for (int i = 0; i < ENTITY_POOL_SIZE; ++i) {
        const uint8_t descriptor[2] = {uint8_t(1 + i % 12), 0};
        Scene_LoadMap(descriptor, nullptr, 1);
    }
    for (auto _ : state) {
        // The scripts part of the actor frame: every actor's type callback.
        for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
            a->type_callback(a);
    }
    benchmark::DoNotOptimize(g_FieldActorListHead->locals[1]);
    // Instructions per second (the report shows them in millions).
    state.counters["Minstr/s"] =
        benchmark::Counter(double(state.iterations()) * double(ENTITY_POOL_SIZE) * kPerActorFrame,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Script14ActorsArithmetic);

} // namespace

BENCHMARK_MAIN();

// Parsing a call file of 512 KB, the largest the phone mod reads (target:
// under 20 ms). Calls stop at the store's 256; the rest is still read and
// reported line by line, which is the slow case.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "mods/builtin/phone/phone.h"

namespace
{

std::string BigCallFile()
{
    std::string text;
    for (int i = 0; text.size() < 512 * 1024; i++)
        text += "[bench/call" + std::to_string(i) +
                "]\ncaller = Bench Caller\ntone = funny\nday = 2-5\nrooms = 20, 42, 99\n"
                "them: A line long enough to look like the calls people write, {name}.\n"
                "ezu: And an answer of about the same length, to be measured later.\n";
    text.resize(512 * 1024);
    return text;
}

void ParseBigCallFile(benchmark::State &state)
{
    const std::string text = BigCallFile();
    auto store = std::make_unique<VqPhoneStore>();
    int calls = 0;
    for (auto _ : state) {
        store->call_count = store->line_count = store->room_count = store->pool_used = 0;
        calls = vq_phone_parse_calls(store.get(), "big.txt", text.data(), text.size(), nullptr,
                                     nullptr);
        benchmark::DoNotOptimize(calls);
    }
    state.counters["calls"] = calls;
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(ParseBigCallFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

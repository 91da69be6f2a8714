// Decoding one 320 x 240 frame's bitstream (1800 blocks with a few run/level
// codes each, short, long and escaped) made by tools/fixtures/movie_build.py. Target:
// under 2 ms a frame.
#include "game/title/movie_decode.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Writes the blocks as JSON, has the Python tool encode them and reads the result back. Gives an
// empty vector when the directory cannot be made or the tool fails, which the benchmark reports as
// an error.
std::vector<uint8_t> MakeFrame(int version)
{
    // mkdtemp writes the real name over the X's, so this has to be a writable array.
    char dir[] = "/tmp/vq_movie_benchXXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string in = std::string(dir) + "/in.json", out = std::string(dir) + "/out";
    {
        std::ofstream f(in);
        f << "[";
        // A fixed seed gives the same frame on every run, so timings can be compared.
        uint32_t seed = 12345;
        for (int b = 0; b < 1800; ++b) {
            // The first number runs 0, 4, ... 1020 and starts again at block 256.
            f << (b ? "," : "") << "[" << (b * 4 % 1024) << ",[";
            const int codes = 4 + b % 9;
            for (int k = 0; k < codes; ++k) {
                seed = seed * 1103515245u + 12345u;
                // Runs are 0 to 5. Every fourth code has a level up to 60, the others up to 6.
                const int run = int(seed >> 28) % 6,
                          level = 1 + int(seed >> 20) % (k % 4 == 3 ? 60 : 6);
                f << (k ? "," : "") << "[" << run << "," << ((seed >> 8) & 1 ? -level : level)
                  << "]";
            }
            f << "]]";
        }
        // The stream closes with this scope, so the JSON is complete on disk before the tool opens
        // it.
        f << "]";
    }
    const std::string cmd = "python3 '" VQ_SOURCE_DIR
                            "/tools/fixtures/movie_build.py' bitstream --version " +
                            std::to_string(version) + " '" + in + "' '" + out + "'";
    std::vector<uint8_t> bits;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream f(out, std::ios::binary);
        bits.assign(std::istreambuf_iterator<char>(f), {});
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    // rmdir takes only an empty directory, so both files go first.
    rmdir(dir);
    return bits;
}

void BM_DecodeFrame(benchmark::State &state)
{
    const std::vector<uint8_t> bits = MakeFrame(int(state.range(0)));
    std::vector<uint8_t> table(MOVIE_CODE_TABLE_BYTES);
    // Expanded once, outside the timed loop.
    MdecDiag_ExpandDecoderTable(table.data());
    std::vector<uint16_t> out(32000);
    if (bits.size() < 8) {
        state.SkipWithError("no frame from the movie tool");
        return;
    }
    for (auto _ : state) {
        const int r = DecDCTvlc2(bits.data(), out.data(), table.data(), bits.size());
        if (r != 0) state.SkipWithError("frame did not decode");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bits.size()));
}
// The argument is the bitstream version.
BENCHMARK(BM_DecodeFrame)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace

// Benchmark: refusing hostile CHD headers (a huge claimed size over a map of
// zeros) through the disc layer. Reports the time per open; asserts no time.
#include "host/disc/disc_image.h"
#include "bench_rounds.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// One run of the fixture script writes both CHD files, then vq_disc_open is timed on each and a
// FIGURE line printed for every case. The timed lambda also checks the return code and the exact
// error text, so a figure stands only for opens refused for the expected reason.
TEST(HostileOpenBench, ChdHeadersClaimingHugeSizes)
{
    vqtest::TempDir dir("disc-bench");
    ASSERT_FALSE(dir.path().empty());
    // A hunk is 8 frames of 2448 bytes, 19584 in all, so 2^19 hunks make the second case claim
    // 10267656192 bytes.
    const uint64_t cap_hunks = uint64_t(1) << 19, hunk = 8 * 2448;
    struct Case {
        const char *name;
        const char *figure;
        std::string args;
    } cases[] = {
        {"32 MB file claiming 2^42 bytes", "disc.hostile_chd_open.huge_size",
         "--size 33554432 --logical 4398046511104"},
        {"8 MB file claiming the hunk limit", "disc.hostile_chd_open.hunk_limit",
         "--size 8388608 --logical " + std::to_string(cap_hunks * hunk)},
    };
    std::string command = "python3 '" VQ_SOURCE_DIR "/tools/fixtures/hostile_disc.py'";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        command += std::string(i ? " +" : "") + " chd-huge '" + dir.file(std::to_string(i)) +
                   ".chd' " + cases[i].args;
    ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const std::string path = dir.file(std::to_string(i)) + ".chd";
        std::string error;
        const double ms = vqtest::MillisecondsPerRound([&] {
            DiscImage image{};
            const int rc = vq_disc_open(&image, path.c_str());
            // Copied out because image ends with the lambda, while the assertion below still
            // prints the text of the last round.
            error = image.error;
            return rc == 0 && error == "Cannot read this CHD image";
        });
        ASSERT_GE(ms, 0.0) << "hostile header not refused as expected: " << error;
        std::fprintf(stderr, "FIGURE %s %.3f ms/open (%s)\n", cases[i].figure, ms, cases[i].name);
        RecordProperty(std::string("ms_case_") + std::to_string(i), std::to_string(ms));
    }
}

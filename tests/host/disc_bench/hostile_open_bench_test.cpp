// Benchmark: refusing hostile CHD headers (a huge claimed size over a map of
// zeros) through the disc layer. Reports the time per open; asserts no time.
#include "host/disc/disc_image.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

TEST(HostileOpenBench, ChdHeadersClaimingHugeSizes)
{
    vqtest::TempDir dir("disc-bench");
    ASSERT_FALSE(dir.path().empty());
    const uint64_t cap_hunks = uint64_t(1) << 19, hunk = 8 * 2448;
    struct Case {
        const char *name;
        std::string args;
    } cases[] = {
        {"32 MB file claiming 2^42 bytes", "--size 33554432 --logical 4398046511104"},
        {"8 MB file claiming the hunk limit",
         "--size 8388608 --logical " + std::to_string(cap_hunks * hunk)},
    };
    std::string command = "python3 '" VQ_SOURCE_DIR "/tools/hostile_disc.py'";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        command += std::string(i ? " +" : "") + " chd-huge '" + dir.file(std::to_string(i)) +
                   ".chd' " + cases[i].args;
    ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const std::string path = dir.file(std::to_string(i)) + ".chd";
        const int rounds = 20;
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r) {
            DiscImage image{};
            ASSERT_EQ(vq_disc_open(&image, path.c_str()), 0);
            ASSERT_STREQ(image.error, "Cannot read this CHD image");
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count() /
            rounds;
        std::fprintf(stderr, "%s: refused in %.3f ms\n", cases[i].name, ms);
        RecordProperty(std::string("ms_case_") + std::to_string(i), std::to_string(ms));
    }
}

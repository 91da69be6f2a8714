// Benchmark: re-hashing an installed HD pack of 64 MiB (HdVerify). The
// verification should reach 150 MB/s; the figure is printed, never asserted.
#include "host/hd_pack_internal.h"
#include "bench_rounds.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

TEST(HdVerifyBench, SixtyFourMebibytePack)
{
    vqtest::TempDir dir("hd-bench");
    ASSERT_FALSE(dir.path().empty());
    const std::string folder = dir.file("pack");
    const double bytes = 2.0 * 33554432 + 2 * 64 + 48; // the two atlases, references, one extra
    ASSERT_EQ(std::system(("python3 '" VQ_SOURCE_DIR "/tools/hd_pack_build.py' '" + folder +
                           "' --folder --file-bytes 33554432 >/dev/null")
                              .c_str()),
              0);
    const double ms = vqtest::MillisecondsPerRound([&] { return HdVerify(folder.c_str()) == 1; });
    ASSERT_GE(ms, 0.0) << "the pack did not verify";
    const double rate = bytes / 1e6 / (ms / 1000.0);
    std::fprintf(stderr, "FIGURE hd.verify %.1f MB/s (64 MiB pack; target 150 MB/s)\n", rate);
    RecordProperty("mb_per_s", std::to_string(rate));
}

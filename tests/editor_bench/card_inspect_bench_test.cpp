// Benchmark: opening a full 15-slot card image and printing every slot's
// summary, as the inspect command does. Reports its time; asserts no time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "editor/front/commands.h"
#include "temp_dir.h"

TEST(CardInspectBench, FullCardOpenAndInspect)
{
    vqtest::TempDir dir("editor-bench");
    ASSERT_FALSE(dir.path().empty());
    const std::string card = dir.file("full.srm");
    const std::string cmd = "python3 '" VQ_SOURCE_DIR "/tools/save_fixture.py' card '" + card +
                            "' --slots A,B,C,D,E,F,G,H,I,J,K,L,M,N,O";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_NE(std::freopen("/dev/null", "w", stdout), nullptr);
    const int rounds = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        editor::Status s = cli::inspect::cmd_inspect(card, std::nullopt, true);
        ASSERT_TRUE(s.ok()) << s.error().full();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count() /
        rounds;
    std::fprintf(stderr, "open + verbose inspect of 15 slots: %.2f ms per round\n", ms);
    RecordProperty("ms_per_round", std::to_string(ms));
}

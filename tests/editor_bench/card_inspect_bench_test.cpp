// Benchmark: opening a full 15-slot card image and printing every slot's
// summary, as the inspect command does. Reports its time; asserts no time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "editor/front/commands.h"
#include "bench_rounds.h"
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
    std::string error;
    const double ms = vqtest::MillisecondsPerRound([&] {
        editor::Status s = cli::inspect::cmd_inspect(card, std::nullopt, true);
        if (!s.ok()) error = s.error().full();
        return s.ok();
    });
    ASSERT_GE(ms, 0.0) << error;
    std::fprintf(stderr, "FIGURE editor.card_inspect_15_slots %.3f ms/round\n", ms);
    RecordProperty("ms_per_round", std::to_string(ms));
}

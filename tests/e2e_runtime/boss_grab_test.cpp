// Scene room 429's grab class in a whole game: a boss whose life is down
// to a million gives up at once with out flag 4; a boss out of reach
// misses (3) and ends with 0 once its seize passes frame 38. Judged by
// the script variables the bosses keep and the probes' readings.
#include "support/controlled_run.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{

using nlohmann::json;

constexpr int kStep = 10;     // vblanks per control point
constexpr int kFrames = 3000; // the run's limit: far past the 90 frames each boss watches

TEST(BossGrab, AWeakenedBossGivesUpAndAnOutOfReachBossMisses)
{
    const std::string d = vqtest::NewTempDir("boss-grab");
    const std::string disc = vqtest::BuildDisc(d + "/g", "--boot --format iso --fixture fx-429");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/g.fixture.json"));
    const json &vars = facts["variables"];
    const int done = vars["done"];

    vqtest::ControlledRun run(vqtest::TitlePassedRunCommand(d, disc, kFrames), d + "/err.txt");
    ASSERT_TRUE(run.Started());
    json line, ended;
    while (run.Next(&line) && line["event"] == "control") {
        if (line["script_variables"][done] == 2) {
            ended = line;
            break;
        }
        run.Advance(kStep);
    }
    run.Kill();
    run.Wait();
    ASSERT_FALSE(ended.is_null()) << "the bosses never finished: "
                                  << vqtest::ReadFile(d + "/err.txt") << line.dump();
    EXPECT_EQ(ended["scene"], facts["scene"]);
    const json &v = ended["script_variables"];
    const int weak = vars["outs"][0], far = vars["outs"][1];
    EXPECT_EQ(v[weak], 4) << "life 1,000,000: out flag 4, never cleared";
    EXPECT_EQ(v[weak + 1], 4);
    EXPECT_EQ(v[far + 1], 3) << "out of reach: the seize misses";
    EXPECT_EQ(v[far], 0) << "the miss ends at frame 38";
    const int probes = vars["probes"];
    for (int k = 0; k < 2; ++k) {
        const int base = probes + 8 * k;
        EXPECT_GE(int(v[base]), 0) << "probe " << k << " create result";
        EXPECT_EQ(int(v[base + 1]), 0) << "probe " << k << ": the instance is gone, its slot freed";
        EXPECT_GT(int(v[base + 3]), 0) << "probe " << k << " saw the end";
    }
}

} // namespace

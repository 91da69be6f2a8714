// The shared room task programs in a whole game: every room that names one
// loads through the registry and creates it, and a monster's timed rings
// hold it, strike, draw their ground rings and release it at the end.
#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{

using nlohmann::json;

TEST(TaskProgramTour, EveryRoomOfTheSharedProgramsLoadsAndCreatesThem)
{
    constexpr int kCreated = 300, kRefused = 301, kVisited = 303, kEnded = 304;
    const std::string d = vqtest::NewTempDir("tour-programs");
    const std::string disc =
        vqtest::BuildDisc(d + "/t", "--boot --format iso --fixture tour --tour-slots "
                                    "115,116,122-127,129,130,135-142,166,180,187");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/t.fixture.json"));
    EXPECT_EQ(facts["rooms"], 91);
    EXPECT_EQ(facts["triples"], 132);
    vqtest::ControlledRun run(vqtest::TitlePassedRunCommand(d, disc, 20000), d + "/err.txt");
    ASSERT_TRUE(run.Started());
    json line, ended;
    while (run.Next(&line) && line["event"] == "control") {
        if (line["script_variables"][kEnded] == 1) {
            ended = line;
            break;
        }
        run.Advance(30);
    }
    run.Kill();
    run.Wait();
    ASSERT_FALSE(ended.is_null()) << "the tour never reached its last room: "
                                  << vqtest::ReadFile(d + "/err.txt") << line.dump();
    const json &v = ended["script_variables"];
    EXPECT_EQ(v[kVisited], facts["rooms"]);
    EXPECT_EQ(v[kCreated], facts["triples"]);
    EXPECT_EQ(v[kRefused], 0);
}

TEST(TaskProgramRoom, TimedRingsHoldStrikeDrawAndReleaseTheMonster)
{
    const std::string d = vqtest::NewTempDir("fx-programs");
    const std::string disc =
        vqtest::BuildDisc(d + "/p", "--boot --format iso --fixture fx-programs");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/p.fixture.json"));
    const int probes = facts["variables"]["probes"], done = facts["variables"]["done"];
    vqtest::ControlledRun run(vqtest::TitlePassedRunCommand(d, disc, 3000), d + "/err.txt");
    ASSERT_TRUE(run.Started());
    json line, ended;
    bool dumped = false;
    while (run.Next(&line) && line["event"] == "control") {
        const json &v = line["script_variables"];
        if (v[done] == 1) {
            ended = line;
            break;
        }
        if (!dumped && line["scene"] == facts["scene"] && int(v[probes + 2]) >= 60) {
            run.Send("ot-dump " + d + "/ot.txt");
            dumped = true;
            continue;
        }
        run.Advance(5);
    }
    run.Kill();
    run.Wait();
    ASSERT_FALSE(ended.is_null()) << "the probe never read the end: "
                                  << vqtest::ReadFile(d + "/err.txt") << line.dump();
    const json &v = ended["script_variables"];
    EXPECT_GE(int(v[probes]), 0) << "create result";
    EXPECT_EQ(v[probes + 4], 33) << "the strike's hold count";
    EXPECT_GE(int(v[probes + 3]), 100);
    EXPECT_LE(int(v[probes + 3]), 108);
    EXPECT_EQ(v[probes + 6], 0) << "hold released";
    EXPECT_EQ(v[probes + 5], 4) << "trigger finished";
    const std::string dump = vqtest::ReadFile(d + "/ot.txt");
    EXPECT_GE(vqtest::EffectPackets(dump, 0x38, 0x3B), 20) << "the ground rings\n" << dump;
}

} // namespace

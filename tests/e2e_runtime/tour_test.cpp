// A new game touring every room that names an actor-controller, mirror,
// window or grab module: each room is loaded through the registry, every
// listed module is created and commanded, and a slot only the previous room
// installed is gone. Judged by the script variables the rooms count into
// and the facts the disc builder wrote.
#include "support/controlled_run.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{

using nlohmann::json;

constexpr int kCreated = 300, kRefused = 301, kForeign = 302, kVisited = 303, kEnded = 304;
constexpr int kStep = 30;      // vblanks per control point
constexpr int kFrames = 20000; // the run's limit: far past 136 rooms

TEST(RegistryTour, EveryRoomOfTheListedSlotsLoadsAndCreatesItsModules)
{
    const std::string d = vqtest::NewTempDir("tour");
    const std::string disc = vqtest::BuildDisc(
        d + "/t", "--boot --format iso --fixture tour --tour-slots 69,70,72-75,77-79");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/t.fixture.json"));
    vqtest::ControlledRun run(vqtest::TitlePassedRunCommand(d, disc, kFrames), d + "/err.txt");
    ASSERT_TRUE(run.Started());

    json line, ended;
    while (run.Next(&line) && line["event"] == "control") {
        if (line["script_variables"][kEnded] == 1) {
            ended = line;
            break;
        }
        run.Advance(kStep);
    }
    run.Kill();
    run.Wait();
    ASSERT_FALSE(ended.is_null()) << "the tour never reached its last room: "
                                  << vqtest::ReadFile(d + "/err.txt") << line.dump();
    const json &v = ended["script_variables"];
    EXPECT_EQ(v[kVisited], facts["rooms"]);
    EXPECT_EQ(v[kCreated], facts["triples"]);
    EXPECT_EQ(v[kRefused], 0);
    EXPECT_EQ(v[kForeign], facts["foreign"]);
    EXPECT_EQ(ended["scene"], facts["last_scene"]);
    EXPECT_EQ(facts["rooms"], 136);
    EXPECT_EQ(facts["triples"], 290);
}

} // namespace

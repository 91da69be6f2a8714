// The boss rooms 418, 430 and 432 in a whole game: a tour of their module
// slots through the registry, and room 430's hover orb fading out once its
// monster's life falls.
#include "support/controlled_run.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{

using nlohmann::json;

constexpr int kCreated = 300, kRefused = 301, kVisited = 303, kEnded = 304;

TEST(BossRooms, TheTourOfTheBossModuleSlotsCreatesEveryTriple)
{
    const std::string d = vqtest::NewTempDir("boss-tour");
    const std::string disc = vqtest::BuildDisc(
        d + "/t", "--boot --format iso --fixture tour --tour-slots 46-49,149-151,162,163,165,188");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/t.fixture.json"));
    EXPECT_EQ(facts["rooms"], 3);
    EXPECT_EQ(facts["triples"], 11);
    vqtest::ControlledRun run(vqtest::TitlePassedRunCommand(d, disc, 3000), d + "/err.txt");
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
    ASSERT_FALSE(ended.is_null()) << vqtest::ReadFile(d + "/err.txt") << line.dump();
    const json &v = ended["script_variables"];
    EXPECT_EQ(v[kVisited], facts["rooms"]);
    EXPECT_EQ(v[kCreated], facts["triples"]);
    EXPECT_EQ(v[kRefused], 0);
}

TEST(BossRooms, TheHoverOrbFadesFor32FramesOnceItsMonsterIsLow)
{
    const std::string d = vqtest::NewTempDir("fx-430");
    const std::string disc = vqtest::BuildDisc(d + "/h", "--boot --format iso --fixture fx-430");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/h.fixture.json"));
    const json &vars = facts["variables"];
    const int probes = vars["probes"], frames = vars["frames"], seen = vars["seen"],
              done = vars["done"];
    vqtest::ControlledRun run(vqtest::TitlePassedRunCommand(d, disc, 3000), d + "/err.txt");
    ASSERT_TRUE(run.Started());
    json line, running, last;
    while (run.Next(&line) && line["event"] == "control") {
        const json &v = line["script_variables"];
        if (running.is_null() && int(v[frames]) >= 60 && int(v[frames]) < int(vars["low_at"]))
            running = line;
        if (v[done] == 1) {
            last = line;
            break;
        }
        run.Advance(5);
    }
    run.Kill();
    run.Wait();
    ASSERT_FALSE(running.is_null()) << vqtest::ReadFile(d + "/err.txt") << line.dump();
    ASSERT_FALSE(last.is_null()) << "never ended: " << vqtest::ReadFile(d + "/err.txt")
                                 << line.dump();
    EXPECT_EQ(running["scene"], facts["scene"]);
    EXPECT_EQ(running["script_variables"][probes + 1], 2) << "running until the life falls";
    const json &v = last["script_variables"];
    const int fade = int(v[probes + 3]) - int(v[seen]);
    EXPECT_GE(fade, 31) << "32 frames of fading";
    EXPECT_LE(fade, 38);
    EXPECT_EQ(v[probes + 4], 1) << "the orb never hit";
    EXPECT_EQ(v[probes + 6], 0) << "released";
    EXPECT_EQ(v[probes + 5], 4);
}

} // namespace

// The shared room task programs in a whole game: every room that names one
// loads through the registry and creates it, and a monster's timed rings
// hold it, strike, draw their ground rings and release it at the end.
#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/run_output.h"
#include "support/tour_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{

using nlohmann::json;

// vqtest::Tour already compares the run with the builder's facts; the fixed counts here also fail
// if the builder itself picks fewer or more rooms.
TEST(TaskProgramTour, EveryRoomOfTheSharedProgramsLoadsAndCreatesThem)
{
    const vqtest::TourRun tour =
        vqtest::Tour("tour-programs", "115,116,122-127,129,130,135-142,166,180,187");
    ASSERT_FALSE(tour.facts.is_null());
    EXPECT_EQ(tour.facts["rooms"], 91);
    EXPECT_EQ(tour.facts["triples"], 132);
}

// Polls the script variables while the game plays, takes one dump midway and judges the final
// values once the done variable is 1.
TEST(TaskProgramRoom, TimedRingsHoldStrikeDrawAndReleaseTheMonster)
{
    const std::string d = vqtest::NewTempDir("fx-programs");
    const std::string disc =
        vqtest::BuildDisc(d + "/p", "--boot --format iso --fixture fx-programs");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/p.fixture.json"));
    // Both are indices into script_variables, with probes the first of a block: if it were 310,
    // the hold count would be read from 314.
    const int probes = facts["variables"]["probes"], done = facts["variables"]["done"];
    json last;
    bool dumped = false;
    const vqtest::PlayedRun played = vqtest::PlayControlled(
        d, vqtest::TitlePassedRunCommand(d, disc, 3000), [&](const json &line) {
            last = line;
            const json &v = line["script_variables"];
            if (v[done] == 1) return -1;
            // The flag keeps this branch to one use, at the first line in the fixture's scene
            // whose counter has reached 60; later lines step on by 5.
            if (!dumped && line["scene"] == facts["scene"] && int(v[probes + 2]) >= 60) {
                dumped = true;
                return 0;
            }
            return 5;
        });
    const json &ended = played.ended;
    ASSERT_FALSE(ended.is_null()) << "the probe never read the end: "
                                  << vqtest::ReadFile(d + "/err.txt") << last.dump();
    const json &v = ended["script_variables"];
    EXPECT_GE(int(v[probes]), 0) << "create result";
    EXPECT_EQ(v[probes + 4], 33) << "the strike's hold count";
    // A range, not an exact value: 100 and 108 pass, 99 and 109 fail.
    EXPECT_GE(int(v[probes + 3]), 100);
    EXPECT_LE(int(v[probes + 3]), 108);
    EXPECT_EQ(v[probes + 6], 0) << "hold released";
    EXPECT_EQ(v[probes + 5], 4) << "trigger finished";
    const std::string &dump = played.dump;
    // Codes 0x38 to 0x3B are Gouraud quads, so textured quads do not count towards the 20.
    EXPECT_GE(vqtest::EffectPackets(dump, 0x38, 0x3B), 20) << "the ground rings\n" << dump;
}

} // namespace

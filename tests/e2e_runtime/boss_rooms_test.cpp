// The boss rooms 418, 430 and 432 in a whole game: a tour of their module
// slots through the registry, and room 430's hover orb fading out once its
// monster's life falls.
#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/tour_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{

using nlohmann::json;

// The slot list names 4 + 3 + 4 = 11 modules, which matches the 11 triples expected below, spread
// over the three rooms. Adding a slot to the list means updating these counts too.
TEST(BossRooms, TheTourOfTheBossModuleSlotsCreatesEveryTriple)
{
    const vqtest::TourRun tour = vqtest::Tour("boss-tour", "46-49,149-151,162,163,165,188", 3000);
    ASSERT_FALSE(tour.facts.is_null());
    EXPECT_EQ(tour.facts["rooms"], 3);
    EXPECT_EQ(tour.facts["triples"], 11);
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
    // Both live outside the callback: line keeps the latest reading for the failure messages, and
    // running keeps the first one taken from frame 60 on but before the life falls.
    json line, running;
    const json last =
        vqtest::PlayControlled(d, vqtest::TitlePassedRunCommand(d, disc, 3000), [&](const json &l) {
            line = l;
            const json &v = l["script_variables"];
            if (running.is_null() && int(v[frames]) >= 60 && int(v[frames]) < int(vars["low_at"]))
                running = l;
            // Returning -1 ends the play with this line as the result; 5 asks for that many more
            // vblanks before the next reading. A larger step could jump over the window that
            // running needs.
            return v[done] == 1 ? -1 : 5;
        }).ended;
    ASSERT_FALSE(running.is_null()) << vqtest::ReadFile(d + "/err.txt") << line.dump();
    ASSERT_FALSE(last.is_null()) << "never ended: " << vqtest::ReadFile(d + "/err.txt")
                                 << line.dump();
    EXPECT_EQ(running["scene"], facts["scene"]);
    EXPECT_EQ(running["script_variables"][probes + 1], 2) << "running until the life falls";
    const json &v = last["script_variables"];
    // Both words are frame counts kept by the script, so their difference is the length of the
    // fade: 232 - 200 would give 32. The bounds leave one frame below that and six above.
    const int fade = int(v[probes + 3]) - int(v[seen]);
    EXPECT_GE(fade, 31) << "32 frames of fading";
    EXPECT_LE(fade, 38);
    EXPECT_EQ(v[probes + 4], 1) << "the orb never hit";
    EXPECT_EQ(v[probes + 6], 0) << "released";
    EXPECT_EQ(v[probes + 5], 4);
}

} // namespace

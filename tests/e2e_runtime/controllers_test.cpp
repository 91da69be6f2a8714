// Three monsters moved by the room's actor controllers in a whole game: a
// straight move, a jump and a loop, judged by where the actors end, the
// frames their report words read 1, the probes' readings and the effect
// slots of an ordering-table dump, which a second run repeats exactly.
#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <set>
#include <sstream>
#include <string>

namespace
{

using nlohmann::json;

constexpr int kStep = 10;     // vblanks per control point
constexpr int kFrames = 4000; // the run's limit: far past the slowest controller
constexpr int kUnit = 1 << 16;

// Ends once every monster is done, with a dump taken while 2 and 4 move.
vqtest::PlayedRun Play(const std::string &dir, const std::string &disc, const json &facts)
{
    const json &vars = facts["variables"];
    const int e_report = vars["reports"][0], d_report = vars["reports"][2];
    bool dumped = false;
    const auto judge = [&](const json &line) {
        const json &v = line["script_variables"];
        if (v[int(vars["done"])] == 3) return -1;
        if (!dumped && line["scene"] == facts["scene"] && v[e_report] == 1 && v[d_report] == 1) {
            dumped = true;
            return 0;
        }
        return kStep;
    };
    return vqtest::PlayControlled(dir, vqtest::TitlePassedRunCommand(dir, disc, kFrames), judge);
}

TEST(ControllerRoom, MoveJumpAndLoopEndWhereTheirPathsSay)
{
    const std::string d = vqtest::NewTempDir("controllers");
    const std::string disc =
        vqtest::BuildDisc(d + "/c", "--boot --format iso --fixture fx-controllers");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/c.fixture.json"));
    const json &vars = facts["variables"];

    const vqtest::PlayedRun first = Play(d, disc, facts);
    ASSERT_FALSE(first.ended.is_null())
        << "the monsters never finished: " << vqtest::ReadFile(d + "/err.txt");
    const json &v = first.ended["script_variables"];
    const int e = vars["reports"][0], c = vars["reports"][1], dd = vars["reports"][2];
    for (int report : {e, c, dd})
        EXPECT_EQ(v[report], 0) << "report word " << report << " after finishing";

    // Class E: 100 units at 1 unit a frame is 101 frames, ending exactly there.
    const json &start = facts["start"];
    EXPECT_NEAR(int(v[e + 1]), 101, 2);
    const json *mover = vqtest::ActorOfType(first.ended, 2);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ((*mover)["position"][0], int(start["2"][0]) + 100 * kUnit);
    EXPECT_EQ((*mover)["position"][2], start["2"][2]);

    // Class C: a 16-frame jump landing exactly 160 units on, at its height.
    EXPECT_NEAR(int(v[c + 1]), 16, 2);
    const json *jumper = vqtest::ActorOfType(first.ended, 3);
    ASSERT_NE(jumper, nullptr);
    EXPECT_EQ((*jumper)["position"][0], int(start["3"][0]) + 160 * kUnit);
    EXPECT_EQ((*jumper)["position"][1], start["3"][1]);

    // Class D: out past the target's side of the loop and back near the start.
    EXPECT_EQ(v[int(vars["highest_phase"])], 2);
    EXPECT_LT(int(v[dd + 1]), 400);
    EXPECT_GE(int(v[int(vars["highest_z"])]), int(start["4"][2]) + 360 * kUnit);
    const json *looper = vqtest::ActorOfType(first.ended, 4);
    ASSERT_NE(looper, nullptr);
    const double dx = (double(int((*looper)["position"][0])) - double(int(start["4"][0]))) / kUnit;
    const double dz = (double(int((*looper)["position"][2])) - double(int(start["4"][2]))) / kUnit;
    EXPECT_LT(std::hypot(dx, dz), 100.0);

    // The probes saw each controller run and then read its stop, and last
    // its freed slot's state 0: no record, so no hold count and no trigger
    // state.
    const int probes = vars["probes"];
    for (int k = 0; k < 3; ++k) {
        const int base = probes + 8 * k;
        EXPECT_GE(int(v[base]), 0) << "probe " << k << " create result";
        EXPECT_EQ(int(v[base + 1]), 0) << "probe " << k << " state";
        EXPECT_GT(int(v[base + 2]), 0) << "probe " << k;
        EXPECT_EQ(v[base + 3], int(v[base + 2]) + 1) << "probe " << k;
        for (int i = 4; i <= 6; ++i)
            EXPECT_EQ(v[base + i], 0) << "probe " << k << " word " << i;
    }
    EXPECT_EQ(v[probes + 2], v[e + 1]) << "the probe and the report word count the same frames";

    // While 2 and 4 move, their classes 75 and 70 run in large slots.
    std::istringstream dump(first.dump);
    std::set<int> running;
    for (std::string word; dump >> word;) {
        if (word != "pm") continue;
        int slot, state, type;
        dump >> slot >> state >> type;
        if (slot >= 11 && slot <= 21 && state == 2) running.insert(type);
    }
    EXPECT_TRUE(running.count(70) && running.count(75)) << first.dump;

    const std::string again = vqtest::NewTempDir("controllers-again");
    const vqtest::PlayedRun second = Play(again, disc, facts);
    EXPECT_FALSE(second.dump.empty());
    EXPECT_EQ(second.dump, first.dump) << "the same run draws the same frame";
}

} // namespace

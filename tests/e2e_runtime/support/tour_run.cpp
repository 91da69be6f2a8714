/*
 * Builds a tour disc, plays it to its end and checks the rooms' counters against the builder's
 * facts. The end line is kept in the result, so callers can check further variables. A failed
 * build or an unfinished tour returns early with the matching field null.
 */
#include "tour_run.h"

#include "controlled_run.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace vqtest
{

TourRun Tour(const std::string &name, const std::string &slots, int frames)
{
    constexpr int kStep = 30; // vblanks per control point
    TourRun tour;
    const std::string d = NewTempDir(name);
    const std::string disc =
        BuildDisc(d + "/t", "--boot --format iso --fixture tour --tour-slots " + slots);
    EXPECT_FALSE(disc.empty());
    if (disc.empty()) return tour;
    tour.facts = nlohmann::json::parse(ReadFile(d + "/t.fixture.json"));
    nlohmann::json last;
    tour.ended =
        PlayControlled(d, TitlePassedRunCommand(d, disc, frames), [&](const nlohmann::json &line) {
            // Kept for the failure message, since tour.ended is null when the end never came.
            last = line;
            return line["script_variables"][kTourEnded] == 1 ? -1 : kStep;
        }).ended;
    EXPECT_FALSE(tour.ended.is_null())
        << "the tour never reached its last room: " << ReadFile(d + "/err.txt") << last.dump();
    // EXPECT_FALSE does not return, so this guard keeps the counter checks off a null line.
    if (tour.ended.is_null()) return tour;
    const nlohmann::json &v = tour.ended["script_variables"];
    EXPECT_EQ(v[kTourVisited], tour.facts["rooms"]);
    EXPECT_EQ(v[kTourCreated], tour.facts["triples"]);
    EXPECT_EQ(v[kTourRefused], 0);
    return tour;
}

} // namespace vqtest

// New games touring every room that names a module of the listed slots
// (the actor controllers, mirror, window and grab modules; the slot-script
// classes): each room is loaded through the registry, every
// listed module is created and commanded, and a slot only the previous room
// installed is gone. Judged by the script variables the rooms count into
// and the facts the disc builder wrote.
#include "support/tour_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{

using nlohmann::json;

// Tours the rooms of `slots`; checks what every room counted against the
// facts, a slot only the previous room installed among them, and returns
// the facts.
json Tour(const std::string &name, const std::string &slots)
{
    const vqtest::TourRun tour = vqtest::Tour(name, slots);
    if (tour.ended.is_null()) return json();
    EXPECT_EQ(tour.ended["script_variables"][vqtest::kTourForeign], tour.facts["foreign"]);
    EXPECT_EQ(tour.ended["scene"], tour.facts["last_scene"]);
    return tour.facts;
}

TEST(RegistryTour, EveryRoomOfTheListedSlotsLoadsAndCreatesItsModules)
{
    const json facts = Tour("tour", "69,70,72-75,77-79");
    ASSERT_FALSE(facts.is_null());
    EXPECT_EQ(facts["rooms"], 136);
    EXPECT_EQ(facts["triples"], 290);
}

// The rooms of the slot-script classes: glow orb, drop field,
// three-particle, twelve elements, motion, effect sequence, paired glow,
// orbit set, ground eruption and falling burst.
TEST(RegistryTour, EveryRoomOfTheSlotScriptClassesLoadsAndCreatesThem)
{
    const json facts = Tour("tour-classes", "8-12,14,35-37,40");
    ASSERT_FALSE(facts.is_null());
    EXPECT_EQ(facts["rooms"], 62);
    EXPECT_EQ(facts["triples"], 72);
}

// The boss scenes 428 and 429: the grab class and their task programs.
TEST(RegistryTour, EveryRoomOfTheBossScenes428And429LoadsAndCreatesThem)
{
    const json facts = Tour("tour-bosses", "80,145-148,152-154,177-179");
    ASSERT_FALSE(facts.is_null());
    EXPECT_EQ(facts["rooms"], 2);
    EXPECT_EQ(facts["triples"], 11);
}

// Rooms 272 (VRAM snapshot), 256 (swing, scatter, trails), 273 (grab and
// oscillation classes, the hand landing, the grab, the hand trails, the
// sweep and the sway) and 318 (its eight fight programs).
TEST(RegistryTour, TheSnapshotSwingGrabAndFightProgramRoomsLoadAndCreateThem)
{
    const json facts = Tour("tour-monsters", "15,76,81,82,131,132,167-175,183-186");
    ASSERT_FALSE(facts.is_null());
    EXPECT_EQ(facts["rooms"], 4);
    EXPECT_EQ(facts["triples"], 19);
}

// The last eight rooms of the registry: rooms 350, 404 and 349, and the
// joint-beacon and seeker rooms 5, 23, 123, 86 and 89.
TEST(RegistryTour, TheAttackProgramRoomsLoadAndCreateTheirPrograms)
{
    const json facts = Tour("tour-attacks", "117-121,128,133,134,143,144,155,156,158-161,181");
    ASSERT_FALSE(facts.is_null());
    EXPECT_EQ(facts["rooms"], 8);
    EXPECT_EQ(facts["triples"], 17);
}

} // namespace

// New games touring every room that names a module of the listed slots
// (the actor controllers, mirror, window and grab modules; the slot-script
// classes): each room is loaded through the registry, every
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

// Tours the rooms of `slots`; checks what every room counted against the
// facts and returns the facts.
json Tour(const std::string &name, const std::string &slots)
{
    const std::string d = vqtest::NewTempDir(name);
    const std::string disc =
        vqtest::BuildDisc(d + "/t", "--boot --format iso --fixture tour --tour-slots " + slots);
    EXPECT_FALSE(disc.empty());
    if (disc.empty()) return json();
    const json facts = json::parse(vqtest::ReadFile(d + "/t.fixture.json"));
    vqtest::ControlledRun run(vqtest::TitlePassedRunCommand(d, disc, kFrames), d + "/err.txt");
    EXPECT_TRUE(run.Started());
    if (!run.Started()) return json();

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
    EXPECT_FALSE(ended.is_null()) << "the tour never reached its last room: "
                                  << vqtest::ReadFile(d + "/err.txt") << line.dump();
    if (ended.is_null()) return json();
    const json &v = ended["script_variables"];
    EXPECT_EQ(v[kVisited], facts["rooms"]);
    EXPECT_EQ(v[kCreated], facts["triples"]);
    EXPECT_EQ(v[kRefused], 0);
    EXPECT_EQ(v[kForeign], facts["foreign"]);
    EXPECT_EQ(ended["scene"], facts["last_scene"]);
    return facts;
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

// The classes of rooms 272 (VRAM snapshot), 256 (swing) and 273 (grab and
// oscillation).
TEST(RegistryTour, TheSnapshotSwingGrabAndOscillationRoomsLoadAndCreateThem)
{
    const json facts = Tour("tour-monsters", "15,76,81,82");
    ASSERT_FALSE(facts.is_null());
    EXPECT_EQ(facts["rooms"], 3);
    EXPECT_EQ(facts["triples"], 4);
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

// A new game entering a room built with the disc builder's script fixtures:
// the spawn-list actors run their scripts, and rooms the loader refuses end
// the run. Judged by the JSON lines and the messages against the facts the
// builder wrote beside each disc.
#include "title_pass.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using nlohmann::json;
using vqtest::JsonLines;

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";
// The control point and the frame limit lie 200 apart, so an "advance 200 0" sent at the first
// carries the run to the second.
const std::string kArgs = vqtest::PassTitleArgs() + "--control-at " + vqtest::After(100) +
                          " --frame-limit " + vqtest::After(300); // new game, then run

// Returns the run's exit status, with standard output and standard error in separate strings. The
// input is pasted into a single-quoted shell printf format: a "\\n" in the C++ literal reaches
// printf as \n and becomes a newline, while a quote or a percent sign would be interpreted. The
// timeout ends a hung game after 120 seconds.
int RunGame(const std::string &dir, const std::string &disc, const std::string &input,
            std::string *out, std::string *err)
{
    return vqtest::Run("printf '" + input + "' | env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + dir +
                           "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" +
                           kProgram + "' --headless --disc '" + disc + "' " + kArgs,
                       out, err);
}

// A final newline adds no empty last element, so the end of the result is the last line printed.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Scripts, SpawnListActorsRunTheirScripts)
{
    const std::string d = vqtest::NewTempDir("scripts");
    const std::string disc =
        vqtest::BuildDisc(d + "/scripts", "--boot --format iso --fixture scripts");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/scripts.fixture.json"));
    std::string out, err;
    ASSERT_EQ(RunGame(d, disc, "advance 200 0\\n", &out, &err), facts["status"].get<int>()) << err;
    const std::vector<json> lines = JsonLines(out);
    ASSERT_EQ(lines.size(), 2u) << out;
    EXPECT_EQ(lines[0]["event"], "control");
    EXPECT_EQ(lines[1]["event"], "frame_limit");

    const int counter = facts["counter_variable"];
    // The counter variable minus the game frame at each stop. A counter of 90 at frame 100 and 290
    // at frame 300 would both give -10.
    std::vector<long> lead;
    for (const json &line : lines) {
        EXPECT_EQ(line["scene"], facts["scene"]);
        const json &vars = line["script_variables"];
        for (const auto &[index, value] : facts["variables"].items())
            EXPECT_EQ(vars[std::stoi(index)], value) << "variable " << index;
        lead.push_back(vars[counter].get<long>() - line["game_frame"].get<long>());

        std::vector<int> types;
        for (const json &actor : line["actors"]) {
            types.push_back(actor["type"]);
            // JSON object keys are strings, so the numeric type is turned into text for the
            // lookups in the facts. Each lookup is guarded by contains, because indexing a const
            // json object with an absent key is undefined.
            const std::string type = std::to_string(actor["type"].get<int>());
            if (facts["locals"].contains(type)) {
                for (const auto &[index, value] : facts["locals"][type].items())
                    EXPECT_EQ(actor["script_locals"][std::stoi(index)], value) << "type " << type;
            }
            if (facts["animation"].contains(type)) {
                const json &want = facts["animation"][type];
                EXPECT_EQ(actor["animation"]["stop_frame"], want["stop_frame"]);
                EXPECT_EQ(actor["animation"]["frame_raw"], want["frame_raw"]);
                // One shared bit is enough; other flags may be set as well.
                EXPECT_TRUE(actor["flags"].get<unsigned>() & want["flag"].get<unsigned>());
                EXPECT_EQ(actor["contact"]["allocated"], want["allocated"]);
            }
        }
        // Comparing the whole array catches a missing, extra or reordered actor.
        EXPECT_EQ(json(types), facts["actor_types"]) << "list order";
    }
    // Without frames passing between the two stops, equal leads would prove nothing.
    EXPECT_NE(lines[0]["game_frame"], lines[1]["game_frame"]);
    EXPECT_EQ(lead[0], lead[1]) << "the counter grows by exactly the frames that ran";
}

TEST(Scripts, RefusedRoomsAndScriptsEndTheRun)
{
    const char *const fixtures[] = {"bad-task",   "bad-task-entry", "bad-geometry",
                                    "bad-module", "tour-bad",       "bad-opcode"};
    // Every disc from one run of the builder.
    std::vector<std::pair<std::string, std::string>> builds;
    for (const char *fixture : fixtures)
        builds.push_back({vqtest::NewTempDir("badroom") + "/room",
                          std::string("--boot --format iso --fixture ") + fixture});
    const std::vector<std::string> discs = vqtest::BuildDiscs(builds);
    for (size_t i = 0; i < builds.size(); ++i) {
        const char *fixture = fixtures[i];
        // Drops the five characters of "/room" to get back the fixture's own temporary directory:
        // "/tmp/x/room" gives "/tmp/x".
        const std::string d = builds[i].first.substr(0, builds[i].first.size() - 5);
        const std::string &disc = discs[i];
        ASSERT_FALSE(disc.empty()) << fixture;
        const json facts = json::parse(vqtest::ReadFile(d + "/room.fixture.json"));
        std::string out, err;
        EXPECT_EQ(RunGame(d, disc, "", &out, &err), facts["status"].get<int>()) << fixture;
        // The run has to end before the control point, since reaching it would print a line.
        EXPECT_TRUE(JsonLines(out).empty()) << fixture;
        const std::vector<std::string> printed = Lines(err);
        const std::vector<std::string> wanted = facts["stderr"];
        // Must stop the test here, or the subtraction below would step before the start of the
        // vector.
        ASSERT_GE(printed.size(), wanted.size()) << fixture << ": " << err;
        // Only the tail is compared, so earlier messages are allowed: with five lines printed and
        // two wanted, the fourth and fifth count.
        const std::vector<std::string> last(printed.end() - long(wanted.size()), printed.end());
        EXPECT_EQ(last, wanted) << fixture;
    }
}

} // namespace

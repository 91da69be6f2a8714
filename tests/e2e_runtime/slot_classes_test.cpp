// Monsters running the slot-script room classes in a whole game: each
// probe's reading of its effect's life (tools/fixtures/room_monster.py), the
// effect slots and packets of an ordering-table dump, and a stop from the
// room script.
#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

namespace
{

using nlohmann::json;

constexpr int kStep = 5;      // vblanks per control point
constexpr int kFrames = 3000; // the run's limit: far past the longest effect

// The state of effect slot `slot` in an ordering-table dump, or -1.
int SlotState(const std::string &dump, int slot)
{
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        int s, state;
        if (words >> kind >> s >> state && kind == "pm" && s == slot) return state;
    }
    return -1;
}

TEST(SlotClassRoom, TwelveElementsAndOrbitSetEndOnTheirSchedules)
{
    const std::string d = vqtest::NewTempDir("fx-classes");
    const std::string disc =
        vqtest::BuildDisc(d + "/c", "--boot --format iso --fixture fx-classes");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/c.fixture.json"));
    const int probes = facts["variables"]["probes"], done = facts["variables"]["done"];
    vqtest::ControlledRun run(vqtest::TitlePassedRunCommand(d, disc, kFrames), d + "/err.txt");
    ASSERT_TRUE(run.Started());
    json line, ended;
    bool dumped = false;
    while (run.Next(&line) && line["event"] == "control") {
        const json &v = line["script_variables"];
        if (v[done] == 3) {
            ended = line;
            break;
        }
        if (!dumped && line["scene"] == facts["scene"] && int(v[probes + 2]) >= 40) {
            run.Send("ot-dump " + d + "/ot.txt");
            dumped = true;
            continue;
        }
        run.Advance(kStep);
    }
    run.Kill();
    run.Wait();
    ASSERT_FALSE(ended.is_null()) << "the probes never all ended: "
                                  << vqtest::ReadFile(d + "/err.txt") << line.dump();
    const json &v = ended["script_variables"];
    for (int k = 0; k < 4; ++k)
        EXPECT_GE(int(v[probes + 8 * k]), 0) << "probe " << k << " create result";
    // The twelve elements of a live monster: 14 calls, a lifetime of 60.
    EXPECT_GE(int(v[probes + 3]), 72);
    EXPECT_LE(int(v[probes + 3]), 80);
    // The orbit set without chunks: two sprays, the second ending.
    EXPECT_GE(int(v[probes + 8 + 3]), 40);
    EXPECT_LE(int(v[probes + 8 + 3]), 52);
    // Without a record, and under the player: closed by the first update.
    for (int k : {2, 3}) {
        EXPECT_GE(int(v[probes + 8 * k + 3]), 1) << "probe " << k;
        EXPECT_LE(int(v[probes + 8 * k + 3]), 3) << "probe " << k;
    }

    const std::string dump = vqtest::ReadFile(d + "/ot.txt");
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(SlotState(dump, int(v[probes])), 2) << dump;
    for (int k : {2, 3})
        EXPECT_EQ(SlotState(dump, int(v[probes + 8 * k])), 0) << "probe " << k << " slot freed";
    EXPECT_GT(vqtest::EffectPackets(dump, 0x2C, 0x2F), 0) << "the lit elements' glows\n" << dump;
}

TEST(SlotClassRoom, EffectSequenceRunsUntilTheRoomScriptStopsIt)
{
    const std::string d = vqtest::NewTempDir("fx-sequence");
    const std::string disc =
        vqtest::BuildDisc(d + "/s", "--boot --format iso --fixture fx-sequence");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/s.fixture.json"));
    const json &vars = facts["variables"];
    const int probes = vars["probes"], frames = vars["frames"], stopped = vars["stopped"];
    vqtest::ControlledRun run(vqtest::TitlePassedRunCommand(d, disc, kFrames), d + "/err.txt");
    ASSERT_TRUE(run.Started());
    json line, running, after;
    bool dumped = false;
    while (run.Next(&line) && line["event"] == "control") {
        const json &v = line["script_variables"];
        if (running.is_null() && int(v[frames]) >= 150) running = line;
        if (v[stopped] == 1) {
            if (dumped) {
                after = line;
                break;
            }
            run.Send("ot-dump " + d + "/ot.txt");
            dumped = true;
            continue;
        }
        run.Advance(kStep);
    }
    run.Kill();
    run.Wait();
    ASSERT_FALSE(running.is_null()) << vqtest::ReadFile(d + "/err.txt") << line.dump();
    ASSERT_FALSE(after.is_null()) << "never stopped: " << vqtest::ReadFile(d + "/err.txt");
    const json &r = running["script_variables"];
    EXPECT_LT(int(r[frames]), int(vars["stop_after"]));
    EXPECT_EQ(r[probes + 1], 2) << "running at frame " << r[frames];
    EXPECT_EQ(r[probes + 3], 0) << "an effect sequence never ends by itself";
    const std::string dump = vqtest::ReadFile(d + "/ot.txt");
    EXPECT_EQ(SlotState(dump, int(r[probes])), 0) << "freed by the stop\n" << dump;
}

} // namespace

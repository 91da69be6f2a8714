// Monsters of the joint-beacon rooms in a whole game: room 123's pulse
// ring holds its monster, strikes from hold count 1, draws its floor rings
// and releases it; room 5's program waits for the script's signal before
// it flares and ends. Judged by the probe's script variables.
#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace
{

using nlohmann::json;

struct Probed {
    json facts, ended;
    std::string dump; // the ot-dump taken once +2 reached `dump_at`
};

// Runs fixture `name` until its monster sets the done variable; `each`
// sees the facts and the variables of every control line in the room
// under test.
Probed RunProbe(const std::string &name, int dump_at,
                const std::function<void(const json &, const json &)> &each)
{
    Probed r;
    const std::string d = vqtest::NewTempDir(name);
    const std::string disc = vqtest::BuildDisc(d + "/p", "--boot --format iso --fixture " + name);
    EXPECT_FALSE(disc.empty());
    if (disc.empty()) return r;
    r.facts = json::parse(vqtest::ReadFile(d + "/p.fixture.json"));
    const int probes = r.facts["variables"]["probes"], done = r.facts["variables"]["done"];
    vqtest::ControlledRun run(vqtest::TitlePassedRunCommand(d, disc, 3000), d + "/err.txt");
    EXPECT_TRUE(run.Started());
    if (!run.Started()) return r;
    json line;
    bool dumped = dump_at < 0;
    while (run.Next(&line) && line["event"] == "control") {
        const json &v = line["script_variables"];
        if (v[done] == 1) {
            r.ended = line;
            break;
        }
        if (line["scene"] != r.facts["scene"]) {
            run.Advance(5);
            continue;
        }
        each(r.facts, v);
        if (!dumped && int(v[probes + 2]) >= dump_at) {
            run.Send("ot-dump " + d + "/ot.txt");
            dumped = true;
            continue;
        }
        run.Advance(5);
    }
    run.Kill();
    run.Wait();
    EXPECT_FALSE(r.ended.is_null())
        << "the probe never read the end: " << vqtest::ReadFile(d + "/err.txt") << line.dump();
    if (dump_at >= 0) r.dump = vqtest::ReadFile(d + "/ot.txt");
    return r;
}

TEST(JointBeaconRooms, PulseRingWithoutAConfigureStrikesDrawsAndReleases)
{
    const Probed r = RunProbe("fx-123", 30, [](const json &, const json &) {});
    if (r.ended.is_null()) return;
    const int probes = r.facts["variables"]["probes"];
    const json &v = r.ended["script_variables"];
    EXPECT_GE(int(v[probes]), 0) << "create result";
    EXPECT_EQ(v[probes + 4], 33) << "the strike's hold count";
    EXPECT_GE(int(v[probes + 3]), 68);
    EXPECT_LE(int(v[probes + 3]), 77);
    EXPECT_EQ(v[probes + 6], 0) << "hold released";
    EXPECT_EQ(v[probes + 5], 4) << "trigger finished";
    EXPECT_GT(vqtest::EffectPackets(r.dump, 0x38, 0x3B), 0) << "the floor rings\n" << r.dump;
}

TEST(JointBeaconRooms, Program117WaitsForTheSignalThenEnds)
{
    int checked = 0;
    const Probed r = RunProbe("fx-5", -1, [&](const json &facts, const json &v) {
        const json &vars = facts["variables"];
        const int probes = vars["probes"], frame = v[int(vars["frame"])];
        if (frame < 2 || frame >= int(vars["signal_frame"])) return;
        ++checked;
        EXPECT_EQ(v[probes + 1], 2) << "frame " << frame;
        EXPECT_EQ(v[probes + 3], 0) << "frame " << frame;
    });
    if (r.ended.is_null()) return;
    const json &vars = r.facts["variables"];
    EXPECT_GT(checked, 10) << "frames seen before the signal";
    const int probes = vars["probes"], signalled = vars["signalled"];
    const json &v = r.ended["script_variables"];
    EXPECT_GE(int(v[probes]), 0) << "create result";
    EXPECT_GE(int(v[signalled]), 190) << "+2 at the signal";
    const int after = int(v[probes + 3]) - int(v[signalled]);
    EXPECT_GE(after, 55);
    EXPECT_LE(after, 68);
}

} // namespace

// The swing, VRAM-snapshot and oscillation rooms played in a whole game:
// each is judged by the script variables its class writes, the monster's
// position and, for the snapshot, two VRAM dumps.
#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>

namespace
{

using nlohmann::json;

constexpr int kFrames = 2000;

struct Game {
    std::string dir;
    json facts;
};

Game Build(const std::string &fixture)
{
    Game g{vqtest::NewTempDir(fixture), {}};
    const std::string disc =
        vqtest::BuildDisc(g.dir + "/d", "--boot --format iso --fixture " + fixture);
    if (disc.empty()) return g;
    g.facts = json::parse(vqtest::ReadFile(g.dir + "/d.fixture.json"));
    g.facts["disc"] = disc;
    return g;
}

int Var(const json &line, int n)
{
    return line["script_variables"][n];
}

// Plays `g` one vblank per control point past the title; `seen` gets every
// control line in the room under test and returns true to stop. The last
// line seen (null when the room never showed).
json Play(const Game &g, const std::function<bool(const json &)> &seen,
          const std::string &extra = "")
{
    vqtest::ControlledRun run(
        vqtest::TitlePassedRunCommand(g.dir, g.facts["disc"], kFrames) + extra, g.dir + "/err.txt");
    json line, last;
    while (run.Started() && run.Next(&line) && line["event"] == "control") {
        if (line["scene"] == g.facts["scene"]) {
            last = line;
            if (seen(line)) break;
        }
        run.Advance(1);
    }
    run.Kill();
    run.Wait();
    return last;
}

TEST(MonsterRooms, SwingTurnsThroughItsSegmentsThenClearsItsFlag)
{
    const Game g = Build("fx-256");
    ASSERT_FALSE(g.facts.is_null());
    const json &v = g.facts["variables"];
    int highest_flag = 0;
    const json end = Play(g, [&](const json &line) {
        highest_flag = std::max(highest_flag, Var(line, v["flag"]));
        return Var(line, v["done"]) == 1;
    });
    ASSERT_FALSE(end.is_null()) << vqtest::ReadFile(g.dir + "/err.txt");
    EXPECT_EQ(Var(end, v["done"]), 1) << "the swing never ended";
    EXPECT_GE(Var(end, v["slot"]), 0) << "the swing class was created";
    EXPECT_EQ(highest_flag, 1);
    EXPECT_EQ(Var(end, v["flag"]), 0);
    // 10 + 20 + 30 frames of segments, counted by the script a frame late at most.
    EXPECT_GE(Var(end, v["frames"]), 59);
    EXPECT_LE(Var(end, v["frames"]), 64);
}

TEST(MonsterRooms, SnapshotParksTheFirstBlockOnTheSecond)
{
    const Game g = Build("fx-272");
    ASSERT_FALSE(g.facts.is_null());
    const json &v = g.facts["variables"];
    const std::string vram_path = g.dir + "/v.bin";
    std::string before, after;
    const json end = Play(
        g,
        [&](const json &line) {
            // The dump is written at every control point: the file read now
            // shows this line's VRAM.
            if (Var(line, v["entered"]) == 1 && Var(line, v["snapped"]) == 0 && before.empty())
                before = vqtest::ReadFile(vram_path);
            if (Var(line, v["snapped"]) == 1) {
                after = vqtest::ReadFile(vram_path);
                return true;
            }
            return false;
        },
        " --dump-vram '" + vram_path + "'");
    ASSERT_FALSE(end.is_null()) << vqtest::ReadFile(g.dir + "/err.txt");
    ASSERT_EQ(before.size(), 1024u * 512u * 2u);
    ASSERT_EQ(after.size(), before.size());
    const json &a = g.facts["rects"][0], &b = g.facts["rects"][1];
    auto rect = [](const std::string &vram, const json &r) {
        std::string out;
        for (int y = 0; y < int(r[3]); ++y)
            out += vram.substr(2 * ((size_t(int(r[1])) + y) * 1024 + int(r[0])),
                               2 * size_t(int(r[2])));
        return out;
    };
    EXPECT_NE(rect(before, a), rect(before, b)) << "the pack's two patterns differ";
    EXPECT_EQ(rect(after, b), rect(before, a)) << "the first block is parked on the second";
    EXPECT_EQ(rect(after, a), rect(before, a)) << "a move leaves its source as it was";
}

TEST(MonsterRooms, OscillationBobsReportsAndChooses)
{
    const Game g = Build("fx-273");
    ASSERT_FALSE(g.facts.is_null());
    const json &v = g.facts["variables"];
    const int start_y = g.facts["start"]["2"][1];
    int y_checked = 0;
    const json end = Play(g, [&](const json &line) {
        // Once the distance is copied the bob has run for frames.
        const json *m = vqtest::ActorOfType(line, 2);
        if (m && Var(line, v["copy"]) != 0) {
            EXPECT_EQ(int((*m)["position"][1]), start_y - 0x8000);
            ++y_checked;
        }
        return Var(line, v["done"]) == 1;
    });
    ASSERT_FALSE(end.is_null()) << vqtest::ReadFile(g.dir + "/err.txt");
    EXPECT_EQ(Var(end, v["done"]), 1) << "the run goes on after the value command";
    EXPECT_EQ(Var(end, v["copy"]), 500);
    EXPECT_EQ(Var(end, v["distance"]), 7) << "values are not taken as pointers";
    EXPECT_EQ(Var(end, v["choice"]), 6);
    EXPECT_GT(y_checked, 0);
}

} // namespace

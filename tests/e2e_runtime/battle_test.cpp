// A new game whose first room starts a battle (fixtures "battle" and
// "battle-end8"): the battle bit and the combat members follow the fight,
// the player's gauge fills and stays full, the enemies' gauges rise by their
// speed, fallen enemies pay their rewards and the won battle waits at its
// reward step; a player put at HP 0 ends the game and the run returns to the
// title; a script-ordered end of the enemy turn closes the battle with end
// value 12.
#include "title_pass.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using nlohmann::json;

constexpr int kControlAt = 40;
constexpr int kStep = 10;       // vblanks per advance command
constexpr int kConfirmStep = 4; // the same while confirm is pressed and released
constexpr int kModeCommand = 1;
constexpr unsigned kBattleBit = 0x2; // "flags": a battle runs
constexpr int kGaugeFull = 9000;
constexpr int kModeActive = 0, kModeVictory = 2, kModeDown = 3, kModeGameOver = -1;
constexpr int kModeEndedEnemyTurn = 12;

struct BattleRun {
    json facts;
    std::vector<json> lines; // one a control point, then the frame limit's
};

// Builds the fixture's disc and plays a new game past the title into its
// room, control from vblank 40 on in steps of 10 vblanks up to `limit` (both
// counted from the end of the title);
// `extra` adds options. With `confirm` set the steps are 4 vblanks long and
// every other one holds the console pad's confirm button (0x4000).
BattleRun Play(const std::string &fixture, int limit, const std::string &extra = "",
               bool confirm = false)
{
    BattleRun r;
    const std::string dir = vqtest::NewTempDir("battle");
    const std::string disc =
        vqtest::BuildDisc(dir + "/b", "--boot --format iso --fixture " + fixture);
    EXPECT_FALSE(disc.empty());
    if (disc.empty()) return r;
    r.facts = json::parse(vqtest::ReadFile(dir + "/b.fixture.json"));
    std::string input;
    const int step = confirm ? kConfirmStep : kStep;
    for (int v = kControlAt, n = 0; v < limit; v += step, ++n)
        input += "advance " + std::to_string(step) + (confirm && n % 2 ? " 0x4000" : " 0") + "\\n";
    std::string out, err;
    const int status = vqtest::Run(
        "printf '" + input + "' | env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + dir +
            "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 200 '" VQ_BINARY_DIR
            "/VantorQel' --headless --disc '" +
            disc + "' " + vqtest::PassTitleArgs() + "--control-at " + vqtest::After(kControlAt) +
            " --frame-limit " + vqtest::After(limit) + " " + extra,
        &out, &err);
    EXPECT_EQ(status, r.facts["status"].get<int>()) << err;
    for (const json &line : vqtest::JsonLines(out))
        if (line.contains("combat")) r.lines.push_back(line);
    EXPECT_FALSE(r.lines.empty()) << out;
    return r;
}

bool InBattle(const json &line)
{
    return (line["flags"].get<unsigned>() & kBattleBit) != 0;
}

int Mode(const json &line)
{
    return line["combat"]["mode"].get<int>();
}

TEST(BattleRuns, AFightFillsTheGaugeAndAWonBattleWaitsAtItsRewards)
{
    const BattleRun r = Play("battle", 1040);
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_FALSE(InBattle(r.lines.front())) << "the room starts in the field";

    bool fighting = false, full = false;
    const json *before = nullptr; // the previous line of the fight
    for (const json &line : r.lines) {
        const json &combat = line["combat"];
        if (!InBattle(line) || combat["live_enemies"] != 2) continue;
        fighting = true;
        SCOPED_TRACE("vblank " + line["vblanks"].dump());
        EXPECT_EQ(Mode(line), kModeActive);
        EXPECT_EQ(combat["player_hp"], r.facts["max_hp"]);
        EXPECT_EQ(combat["player_max_hp"], r.facts["max_hp"]);
        const json &player = line["battle_detail"]["player"];
        ASSERT_TRUE(player.is_object());
        // Once full the gauge stays full: no command menu opens without input.
        const int atb = player["atb"].get<int>();
        if (full) {
            EXPECT_GE(atb, kGaugeFull);
        }
        full = full || atb >= kGaugeFull;
        // Each enemy's gauge rises by its speed of 20 a battle frame.
        const json &detail = line["battle_detail"];
        if (before) {
            const json &was = (*before)["battle_detail"];
            const int frames = detail["frame"].get<int>() - was["frame"].get<int>();
            ASSERT_EQ(detail["enemies"].size(), was["enemies"].size());
            for (size_t i = 0; i < detail["enemies"].size(); ++i) {
                const int now = detail["enemies"][i]["atb"].get<int>();
                if (now < kGaugeFull) {
                    EXPECT_EQ(now - was["enemies"][i]["atb"].get<int>(), 20 * frames)
                        << "enemy " << i;
                }
            }
        }
        before = &line;
    }
    EXPECT_TRUE(fighting) << "the battle began with both enemies";
    EXPECT_TRUE(full) << "the player's gauge filled";

    const json &last = r.lines.back();
    EXPECT_TRUE(InBattle(last)) << "the reward screen holds the battle";
    EXPECT_EQ(Mode(last), kModeVictory);
    EXPECT_EQ(last["combat"]["live_enemies"], 0);
    const json &rewards = last["battle_rewards"];
    EXPECT_EQ(rewards["result_phase"], true);
    EXPECT_EQ(rewards["exp"], r.facts["exp"]);
    EXPECT_EQ(rewards["vq_bonus"], r.facts["vq_bonus"]);
    const json &rolled = rewards["rolled"];
    ASSERT_EQ(rolled.size(), 10u);
    const std::vector<int> ids = r.facts["rolled"].get<std::vector<int>>();
    for (size_t i = 0; i < rolled.size(); ++i)
        EXPECT_EQ(rolled[i]["id"], i < ids.size() ? ids[i] : 0) << "reward slot " << i;
}

TEST(BattleRuns, ConfirmOnAFullGaugeOpensTheMenuAndQueuesTheTurn)
{
    const BattleRun r = Play("battle", 1040, "", true);
    ASSERT_GE(r.lines.size(), 2u);
    bool opened = false, queued = false;
    for (const json &line : r.lines) {
        if (!InBattle(line)) continue;
        SCOPED_TRACE("vblank " + line["vblanks"].dump());
        const json &control = line["control"];
        if (Mode(line) == kModeCommand && line["combat"]["live_enemies"] == 2) {
            opened = true;
            // Both enemies are offered, nearest first.
            const json &targets = control["targets"];
            ASSERT_EQ(targets.size(), 2u);
            ASSERT_TRUE(targets[0].is_object() && targets[1].is_object());
            EXPECT_LE(targets[0]["distance"].get<int>(), targets[1]["distance"].get<int>());
        }
        if (opened && Mode(line) == kModeActive && control["queue_count"].get<int>() > 0)
            queued = true;
    }
    EXPECT_TRUE(opened) << "confirm on a full gauge opens the command menu";
    EXPECT_TRUE(queued) << "the next confirm completes the turn and its shot is queued";
}

TEST(BattleRuns, APlayerAtHpZeroEndsTheGameAndTheRunReturnsToTheTitle)
{
    // Vblank 300 lies inside the battle, before the enemies fall.
    const std::string hp = "--diagnostic-hp-at " + vqtest::After(300) + ":45:0";
    const BattleRun r = Play("battle", 1040, hp);
    ASSERT_FALSE(r.lines.empty());
    ASSERT_EQ(r.facts["max_hp"], 45) << "the option names the new game's HP";
    std::vector<int> modes;
    for (const json &line : r.lines)
        if (modes.empty() || modes.back() != Mode(line)) modes.push_back(Mode(line));
    EXPECT_EQ(modes, (std::vector<int>{kModeActive, kModeDown, kModeGameOver}));
    EXPECT_EQ(r.lines.back()["scene"], r.facts["title_scene"]);
    EXPECT_FALSE(InBattle(r.lines.back()));
}

TEST(BattleRuns, AScriptOrderedEndOfTheEnemyTurnClosesTheBattle)
{
    const BattleRun r = Play("battle-end8", 640);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(), InBattle)) << "a battle ran";
    const json &last = r.lines.back();
    EXPECT_EQ(Mode(last), kModeEndedEnemyTurn);
    EXPECT_FALSE(InBattle(last));
    EXPECT_EQ(last["combat"]["live_enemies"], 0);
    const int var = r.facts["state_var"].get<int>();
    EXPECT_EQ(last["script_variables"][var], r.facts["end_state"]);
}

} // namespace

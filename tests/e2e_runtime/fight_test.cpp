// The fight fixture played by pad, one control point at a time: a full
// gauge shows in the HUD, confirm opens the command menu on the nearest
// targets and further confirms queue the turn, the shots take "damage" off
// the enemies until the battle is won, confirms then lead through the
// experience review, the level-up panel and the reward pickup back to the
// field; and the main menu's battle command row escapes within six tries.
#include "title_pass.h"
#include "support/fixture_run.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace
{

using nlohmann::json;

constexpr uint32_t kConfirm = 0x4000, kTriangle = 0x1000, kDown = 0x40; // console pad
constexpr int kModeActive = 0, kModeCommand = 1, kModeVictory = 2, kModeDone = 9, kModeEscaped = 10;
constexpr int kReviewList = 20, kLevelUpList = 21, kPickupList = 12; // menu descriptor ids
constexpr int kRewardItem = 6;

// A headless new game in the fight fixture's room.
class FightRun : public vqtest::FixtureRun
{
  public:
    explicit FightRun(const std::string &tag, const std::string &mods_ini = "", bool frames = false)
        : FixtureRun(tag, "--boot --format iso --fixture fight", "--headless", mods_ini, frames)
    {
    }
};

using vqtest::Atb;
using vqtest::GaugeFull;
using vqtest::InBattle;
int Mode(const json &line)
{
    return vqtest::BattleMode(line);
}
int MenuSelection(const json &line)
{
    return line["menu"].is_null() ? -1 : line["menu"]["selection"].get<int>();
}
// Each listed enemy's hp by its identity; a fallen enemy leaves the list.
std::map<int, int> EnemyHp(const json &line)
{
    std::map<int, int> hp;
    for (const json &e : line["battle_detail"]["enemies"])
        hp[e["identity"].get<int>()] = e["hp"].get<int>();
    return hp;
}
int CountInBag(const json &line, int item)
{
    const json &slots = line["inventory"]["slots"];
    return int(std::count(slots.begin(), slots.end(), item));
}

// The player's gauge fill of HUD corner 0: shades from (0, 70, 130) to a
// bright cyan, 56 pixels from x 229 on rows 181 to 183.
bool GaugeFillAt(const vqtest::Frame &f, int x)
{
    for (int y = 180; y <= 184; ++y) {
        const uint8_t *p = f.At(x, y);
        if (p[2] >= 100 && p[1] >= 60 && p[1] > p[0] && p[2] > p[0]) return true;
    }
    return false;
}

// Fires one turn: confirm opens the command menu on the nearest target and
// further confirms queue the shots until the turn ends with the queue filled.
void FireOneTurn(FightRun &run, bool check_targets)
{
    ASSERT_TRUE(run.Until(GaugeFull)) << "the gauge fills";
    ASSERT_TRUE(run.PressUntil(
        kConfirm, [](const json &l) { return Mode(l) == kModeCommand; }, 3))
        << "confirm opens the command menu";
    if (check_targets) {
        const json &targets = run.Line()["control"]["targets"];
        ASSERT_EQ(targets.size(), size_t(run.Line()["combat"]["live_enemies"].get<int>()));
        for (size_t i = 1; i < targets.size(); ++i)
            EXPECT_LE(targets[i - 1]["distance"].get<int>(), targets[i]["distance"].get<int>())
                << "targets nearest first";
    }
    ASSERT_TRUE(run.PressUntil(kConfirm, [](const json &l) { return Mode(l) != kModeCommand; }))
        << "further confirms end the turn";
    EXPECT_EQ(Mode(run.Line()), kModeActive);
    EXPECT_GT(run.Line()["control"]["queue_count"].get<int>(), 0) << "the shots are queued";
}

// Shoots until the battle is won, checking every hp loss against "damage".
void WinTheFight(FightRun &run)
{
    const std::vector<int> damage = run.Facts()["damage"].get<std::vector<int>>();
    bool first = true, hit = false;
    for (int turn = 0; turn < 12 && run.Live(); ++turn) {
        if (run.Line()["combat"]["live_enemies"] == 0) break;
        const std::map<int, int> hp = EnemyHp(run.Line());
        FireOneTurn(run, first);
        if (::testing::Test::HasFatalFailure()) return;
        first = false;
        // The queue plays: wait until it has emptied or the battle is won.
        ASSERT_TRUE(run.Until([](const json &l) {
            return l["control"]["queue_count"] == 0 || l["combat"]["live_enemies"] == 0;
        }));
        ASSERT_TRUE(run.Until([](const json &l) {
            return l["combat"]["live_enemies"] == 0 || Mode(l) == kModeActive;
        }));
        const std::map<int, int> now = EnemyHp(run.Line());
        for (const auto &[id, was] : hp) {
            const auto it = now.find(id);
            if (it == now.end() || it->second == was) continue;
            hit = true;
            // A hit takes a normal or a strong hit's damage off the enemy.
            const int lost = was - it->second;
            EXPECT_TRUE(lost == damage[0] || lost == damage[1])
                << "enemy " << id << " lost " << lost << " of " << was;
        }
    }
    EXPECT_TRUE(hit) << "a shot hit";
    ASSERT_TRUE(run.Until([](const json &l) { return Mode(l) == kModeVictory; }));
    EXPECT_EQ(run.Line()["combat"]["live_enemies"], 0);
}

TEST(FightRuns, AFullGaugeShowsAndShotsWinTheBattleAndItsRewards)
{
    FightRun run("fight-win", "", true);
    ASSERT_TRUE(run.Live());
    ASSERT_TRUE(run.Until(GaugeFull));
    const int bag_before = CountInBag(run.Line(), kRewardItem);

    // The dump shows the frame drawn before the pause: one step later the
    // displayed frame was drawn with the full gauge.
    ASSERT_TRUE(run.Step());
    ASSERT_TRUE(GaugeFull(run.Line()));
    const vqtest::Frame frame = vqtest::ReadPpm(vqtest::ReadFile(run.FramePath()));
    ASSERT_GE(frame.width, 320);
    ASSERT_GE(frame.height, 200);
    for (int x = 229; x <= 284; ++x)
        EXPECT_TRUE(GaugeFillAt(frame, x)) << "gauge fill at x " << x;
    EXPECT_FALSE(GaugeFillAt(frame, 286)) << "the fill ends at 56 pixels";

    WinTheFight(run);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(InBattle(run.Line()));

    // Confirms lead through the review, the level-up panel and the pickup.
    std::vector<int> screens;
    for (int i = 0; i < 60 && run.Live() && Mode(run.Line()) != kModeDone; ++i) {
        const int s = MenuSelection(run.Line());
        if (s >= 0 && (screens.empty() || screens.back() != s)) screens.push_back(s);
        run.Press(kConfirm);
    }
    ASSERT_TRUE(run.Live());
    EXPECT_EQ(Mode(run.Line()), kModeDone);
    const std::vector<int> order = {kReviewList, kLevelUpList, kPickupList};
    std::vector<int> seen;
    for (int s : screens)
        if (std::find(order.begin(), order.end(), s) != order.end()) seen.push_back(s);
    EXPECT_EQ(seen, order) << "screens in order";
    ASSERT_TRUE(run.Until([](const json &l) { return !InBattle(l); }, 50));
    EXPECT_EQ(Mode(run.Line()), kModeDone) << "the battle bit clears after the rewards";
    const json &character = run.Line()["character"];
    EXPECT_EQ(character["total_exp"], 30);
    EXPECT_EQ(character["level"], 2);
    EXPECT_EQ(CountInBag(run.Line(), kRewardItem), bag_before + 2) << "two more item 6";
}

// The last item of the reward list while it is offered, or 0.
int LastOffered(const json &line)
{
    const json &left = line["battle_rewards"]["remaining"];
    if (!left.is_array() || left.empty() || left.back()["item"].is_null()) return 0;
    return left.back()["item"]["id"].get<int>();
}

// With the built-in mods on, the won fight pays its Junk as the reward list's
// last entry: 4 Junk for EXP 30, 5 when the player took no hit; the amount
// is credited when the player takes the entry.
TEST(FightRuns, AWonFightPaysItsJunkAsTheLastReward)
{
    constexpr int kJunk = 20;
    FightRun run("fight-junk", "Manage mods/All mods=1\n");
    ASSERT_TRUE(run.Live());
    WinTheFight(run);
    if (HasFatalFailure()) return;
    int last = 0;
    for (int i = 0; i < 60 && run.Live() && Mode(run.Line()) != kModeDone; ++i) {
        if (last == 0) last = LastOffered(run.Line());
        run.Press(kConfirm);
    }
    ASSERT_TRUE(run.Live());
    EXPECT_EQ(last, kJunk) << "Junk is offered last";

    const std::string play = vqtest::ReadFile(run.Dir() + "/vq_play.log");
    const size_t at = play.find("loot exp=30 junk=");
    ASSERT_NE(at, std::string::npos) << play;
    const int junk = std::stoi(play.substr(at + 17));
    EXPECT_TRUE(junk == 4 || junk == 5) << play;
    // Taking the Junk entry credits it at once; nothing was left to pay later.
    EXPECT_NE(play.find("junk_take n=" + std::to_string(junk) + "\n"), std::string::npos) << play;
    EXPECT_EQ(play.find("junk_left"), std::string::npos) << play;
}

// After a battle fought with the mods on, under the gear rules' Rebalanced
// set: the mod log brackets the battle, every gun hit's damage was predicted
// right, and the play log sums the battle up with the same hits.
void ExpectRebalancedSummary(FightRun &run)
{
    for (int i = 0; i < 60 && run.Live() && InBattle(run.Line()); ++i)
        run.Press(kConfirm);
    ASSERT_TRUE(run.Until([](const json &l) { return !InBattle(l); }, 50));
    ASSERT_TRUE(run.Step()) << "a frame after the battle";

    const std::string log = vqtest::ReadFile(run.Dir() + "/vq_mods.log");
    EXPECT_NE(log.find("vq_rebalance: battle start (gun 0x44, rules Rebalanced)"),
              std::string::npos)
        << log;
    std::smatch end;
    ASSERT_TRUE(std::regex_search(
        log, end,
        std::regex("vq_rebalance: battle end: (\\d+) gun hits, prediction (\\d+)/(\\d+)")))
        << log;
    const std::string hits = end[1];
    EXPECT_GE(std::stoi(hits), 1);
    EXPECT_EQ(end[2], end[3]) << "every prediction right";
    EXPECT_EQ(end[3], hits);
    const std::string play = vqtest::ReadFile(run.Dir() + "/vq_play.log");
    EXPECT_NE(play.find("modfx rules=Rebalanced hits=" + hits + " "), std::string::npos) << play;
    EXPECT_NE(play.find("dmg_pred=" + hits + "/" + hits), std::string::npos) << play;
}

// With the mods on, the gear rules' Rebalanced set follows the fight.
TEST(FightRuns, TheRebalancedGearRulesPredictEveryHitOfTheFight)
{
    FightRun run("fight-rebalance", "Manage mods/All mods=1\n");
    ASSERT_TRUE(run.Live());
    WinTheFight(run);
    if (HasFatalFailure()) return;
    ExpectRebalancedSummary(run);
}

// After one turn of shots, the panel's "Win this battle" takes every live
// enemy's HP: the game's own victory follows, and the battle is summed up
// with the hits that landed.
TEST(FightRuns, WinThisBattleEndsTheFightWithTheGamesVictory)
{
    FightRun run("fight-cheat", "Manage mods/All mods=1\n");
    ASSERT_TRUE(run.Live());
    ASSERT_TRUE(run.Until(InBattle)) << "the battle starts";
    const std::map<int, int> hp = EnemyHp(run.Line());
    FireOneTurn(run, false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(run.Until(
        [](const json &l) { return Mode(l) == kModeActive && l["control"]["queue_count"] == 0; }));
    const std::map<int, int> after = EnemyHp(run.Line());
    EXPECT_NE(after, hp) << "the turn's shots landed";
    const int live = run.Line()["combat"]["live_enemies"].get<int>();
    ASSERT_GT(live, 0) << "enemies left to win against";

    const json answer = run.Send("row Cheats/Win this battle");
    EXPECT_EQ(answer["ok"], true) << answer;
    ASSERT_TRUE(run.Until([](const json &l) { return Mode(l) == kModeVictory; }, 50));
    EXPECT_EQ(run.Line()["combat"]["live_enemies"], 0);
    const std::string play = vqtest::ReadFile(run.Dir() + "/vq_play.log");
    EXPECT_NE(play.find("cheat_win enemies=" + std::to_string(live) + "\n"), std::string::npos)
        << play;
    const std::string won = "host: toast: Battle won: " + std::to_string(live) +
                            (live == 1 ? " enemy\n" : " enemies\n");
    EXPECT_NE(vqtest::ReadFile(run.Dir() + "/vq_mods.log").find(won), std::string::npos) << won;
    ExpectRebalancedSummary(run);
}

TEST(FightRuns, TheBattleCommandRowEscapesWithinSixAttempts)
{
    FightRun run("fight-escape");
    ASSERT_TRUE(run.Live());
    ASSERT_TRUE(run.Until(InBattle)) << "the battle starts";
    int attempts = 0;
    while (attempts < 6 && run.Live() && InBattle(run.Line()) && Mode(run.Line()) != kModeEscaped) {
        ASSERT_TRUE(run.Until([](const json &l) { return GaugeFull(l) || !InBattle(l); }));
        if (!InBattle(run.Line())) break;
        ++attempts;
        SCOPED_TRACE("attempt " + std::to_string(attempts));
        ASSERT_TRUE(run.Press(kTriangle));
        ASSERT_EQ(MenuSelection(run.Line()), 0) << "Triangle opens the main menu";
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(run.Press(kDown));
        EXPECT_EQ(run.Line()["menu"]["cursor"][1], 4) << "the battle command row";
        ASSERT_TRUE(run.Press(kConfirm));
        // The attempt plays out: escaped, or the gauge empties and refills.
        ASSERT_TRUE(run.Until([](const json &l) {
            return Mode(l) == kModeEscaped || !InBattle(l) ||
                   (Mode(l) == kModeActive && !GaugeFull(l));
        }));
    }
    ASSERT_TRUE(run.Until([](const json &l) { return !InBattle(l); }, 200));
    EXPECT_EQ(Mode(run.Line()), kModeEscaped);
    EXPECT_LE(attempts, 6);
}

} // namespace

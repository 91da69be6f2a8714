// The show disc's tour played headless as a player would: every screen it
// shows (the dialogue's pages, the full gauge, the command menu, the
// experience review, the level-up panel, the reward pickup, the name entry,
// the save dialog) is left up for a while, then answered; the tour must
// reach the travel map however long the player reads. Judged by the JSON
// lines: the scene, the focused menu, the fight's mode and the dialogue.
#include "support/fixture_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

namespace
{

using nlohmann::json;
using vqtest::FixtureRun;

constexpr uint32_t kConfirm = 0x4000, kCancel = 0x2000, kStart = 0x8; // console pad
constexpr int kModeCommand = 1;
constexpr int kNameGrid = 17, kPortList = 36; // menu descriptor ids

int Selection(const json &l)
{
    return l["menu"].is_null() ? -1 : l["menu"]["selection"].get<int>();
}

// The pages of the dialogue boxes that are up ("" for none).
std::string DialoguePages(const json &l)
{
    std::string pages;
    for (const json &box : l["dialogue"])
        if (box["state"] != 0) pages += " " + box["page"].dump();
    return pages;
}

// What the player has in front of them, as a name that changes when the
// screen does ("" for nothing to answer), and the button that answers it.
struct Screen {
    std::string name;
    uint32_t answer = 0;
};

Screen ScreenOf(const json &l, bool name_finishing)
{
    if (!l["menu"].is_null()) {
        const int s = Selection(l);
        const std::string name = "menu " + std::to_string(s) + " at " + l["menu"]["cursor"].dump();
        if (s == kNameGrid) return {name, name_finishing ? kConfirm : kStart};
        if (s == kPortList) return {name, kCancel};
        if (vqtest::InBattle(l) && vqtest::BattleMode(l) == kModeCommand)
            return {"command menu", kConfirm};
        return {name, kConfirm};
    }
    if (const std::string pages = DialoguePages(l); !pages.empty())
        return {"dialogue page" + pages, kConfirm};
    if (vqtest::InBattle(l) && vqtest::BattleMode(l) == kModeCommand)
        return {"command menu", kConfirm};
    if (vqtest::GaugeFull(l)) return {"full gauge", kConfirm};
    return {};
}

struct Reading {
    const char *name;
    int vblanks; // how long each screen stays up before it is answered
};

void PrintTo(const Reading &r, std::ostream *os)
{
    *os << r.name;
}

class ShowTour : public testing::TestWithParam<Reading>
{
};

TEST_P(ShowTour, ReachesTheTravelMapHoweverLongEachScreenIsRead)
{
    const int wait = GetParam().vblanks;
    // About twenty screens, each read for `wait`, and the tour's own frames.
    FixtureRun run(std::string("show-tour-") + GetParam().name,
                   "--boot --format iso --fixture show", "--headless", "", false,
                   unsigned(24 * wait + 20000));
    ASSERT_TRUE(run.Live());
    const json travel = run.Facts()["scene"];
    std::string shown, seen;
    int answered = 0;
    bool name_finishing = false;
    for (int step = 0; step < 6000 && run.Live(); ++step) {
        const json &l = run.Line();
        if (l["scene"] == travel) break;
        const Screen s = ScreenOf(l, name_finishing);
        if (s.name.empty()) {
            shown.clear();
            ASSERT_TRUE(run.Step());
            continue;
        }
        if (s.name != shown) {
            seen += s.name + "\n";
            shown = s.name;
            ASSERT_TRUE(wait == 0 || run.Idle(wait));
        }
        if (s.answer == kStart) name_finishing = true;
        ASSERT_TRUE(run.Press(s.answer));
        ++answered;
    }
    const json &last = run.Line();
    ASSERT_EQ(last["scene"], travel)
        << "the tour stopped: menu " << last["menu"] << ", combat " << last["combat"]
        << ", rewards " << last["battle_rewards"] << "; screens seen:\n"
        << seen;
    // The travel map runs on with no menu left over.
    ASSERT_TRUE(run.Step());
    EXPECT_TRUE(run.Line()["menu"].is_null()) << run.Line()["menu"];
    for (const char *screen :
         {"command menu", "menu 20 ", "menu 21 ", "menu 12 ", "menu 17 ", "menu 36 "})
        EXPECT_NE(seen.find(screen), std::string::npos) << screen << " never showed:\n" << seen;
    EXPECT_GT(answered, 10);
}

INSTANTIATE_TEST_SUITE_P(Reading, ShowTour,
                         testing::Values(Reading{"at_once", 0}, Reading{"twenty_seconds", 1200},
                                         Reading{"a_minute", 3600}),
                         [](const testing::TestParamInfo<Reading> &i) { return i.param.name; });

} // namespace

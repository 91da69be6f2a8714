// Golden frames of the game's screens on the synthetic discs: each screen is
// reached by pad on its fixture, the frame after it shows is dumped and
// compared byte for byte with tests/e2e_runtime/golden/NAME.png (a missing
// golden is written and the test fails; VQ_UPDATE_GOLDEN=1 rewrites them).
// The captures are kept under build/tests/e2e_runtime/screens.
#include "title_pass.h"
#include "support/fixture_run.h"
#include "support/fixtures.h"
#include "support/screen_golden.h"
#include "support/show_tour.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

namespace
{

using nlohmann::json;
using vqtest::FixtureRun;

constexpr uint32_t kConfirm = 0x4000, kTriangle = 0x1000, kDown = 0x40, kUp = 0x10; // console pad
constexpr int kModeActive = 0, kModeCommand = 1;
// Menu descriptor ids of the screens.
constexpr int kMainMenu = 0, kNameGrid = 17, kPortList = 36, kSlotList = 37, kReview = 20,
              kLevelUp = 21, kPickup = 12;

int Selection(const json &l)
{
    return l["menu"].is_null() ? -1 : l["menu"]["selection"].get<int>();
}
int CursorRow(const json &l)
{
    return l["menu"].is_null() ? -1 : l["menu"]["cursor"][1].get<int>();
}
std::function<bool(const json &)> Shows(int selection)
{
    return [selection](const json &l) { return Selection(l) == selection; };
}
std::function<bool(const json &)> AtVblank(unsigned t)
{
    return [t](const json &l) { return l["vblanks"].get<unsigned>() >= vqtest::kTitleShift + t; };
}
// The character knows spell k.
std::function<bool(const json &)> LearnedSpell(int k)
{
    return [k](const json &l) { return (l["character"]["spell_flags"].get<unsigned>() >> k) & 1; };
}
using vqtest::GaugeFull;
using vqtest::InBattle;
int Mode(const json &l)
{
    return vqtest::BattleMode(l);
}

// The won battle's review confirmed until the level-up panel shows.
bool ReachLevelUp(FixtureRun &r)
{
    return r.Until([](const json &l) { return InBattle(l) && Mode(l) != kModeActive; }) &&
           r.PressUntil(kConfirm, Shows(kLevelUp), 40);
}

// The show disc's tour, each screen answered as it comes, up to the first
// line for which `done` holds.
std::function<bool(FixtureRun &)> TourTo(std::function<bool(const json &)> done)
{
    return [done](FixtureRun &r) {
        vqtest::Tour tour;
        return vqtest::PlayUntil(r, done, 0, &tour);
    };
}

// The main menu open in the field, its first row focused.
bool OpenMainMenu(FixtureRun &run)
{
    return run.Until(AtVblank(100)) && run.PressUntil(kTriangle, Shows(kMainMenu), 5);
}
// The screen a main-menu row opens: `downs` rows down, then confirm.
bool OpenMainMenuRow(FixtureRun &run, int downs)
{
    if (!OpenMainMenu(run)) return false;
    for (int i = 0; i < downs; ++i)
        if (!run.Press(kDown)) return false;
    return run.Press(kConfirm) &&
           run.Until([](const json &l) { return Selection(l) > kMainMenu; }, 50);
}

// The "Key Items" screen of the mods, its pocket empty: the item menu's
// cursor wraps up to its last row, the mods' entry, and confirm opens it.
bool OpenKeyItems(FixtureRun &run)
{
    return OpenMainMenu(run) &&
           run.PressUntil(
               kUp, [](const json &l) { return CursorRow(l) > 0; }, 5) &&
           run.PressUntil(
               kConfirm, [](const json &l) { return !l["mod_screen"].is_null(); }, 5);
}

using vqtest::Screen;

const Screen kScreens[] = {
    {"field_dialogue", "show", [](FixtureRun &r) { return r.Until(AtVblank(160)); }},
    {"main_menu_status", "inventory", OpenMainMenu},
    {"bag", "inventory", [](FixtureRun &r) { return OpenMainMenuRow(r, 0); }},
    {"weapon_change", "inventory", [](FixtureRun &r) { return OpenMainMenuRow(r, 1); }},
    {"save_ports", "save", [](FixtureRun &r) { return r.Until(Shows(kPortList)); }},
    {"save_slots", "save",
     [](FixtureRun &r) {
         return r.Until(Shows(kPortList)) && r.PressUntil(kConfirm, Shows(kSlotList), 5);
     }},
    {"name_entry", "name", [](FixtureRun &r) { return r.Until(Shows(kNameGrid)); }},
    {"battle_command", "fight",
     [](FixtureRun &r) {
         return r.Until(GaugeFull) &&
                r.PressUntil(
                    kConfirm, [](const json &l) { return Mode(l) == kModeCommand; }, 5);
     }},
    // The show disc's fight after its dialogue: the dialogue's band went with
    // its box, so the HUD and the command box show in their own colours.
    {"show_battle_command", "show",
     TourTo([](const json &l) { return InBattle(l) && Mode(l) == kModeCommand; })},
    // The tour's experience review: the won fight's count, before the
    // level-up panel.
    {"battle_review", "show", TourTo(Shows(kReview))},
    {"level_up", "battle", ReachLevelUp},
    // The level-up panel's count reaches the level that teaches spell 1:
    // the spell-learned panel shows under it.
    {"spell_learned", "battle",
     [](FixtureRun &r) {
         return r.Until([](const json &l) { return InBattle(l) && Mode(l) != kModeActive; }) &&
                r.PressUntil(kConfirm, Shows(kLevelUp), 40) && r.Until(LearnedSpell(1));
     }},
    // After the level-up panel: the reward pickup, its commands focused.
    {"reward_pickup", "battle",
     [](FixtureRun &r) {
         return r.Until([](const json &l) { return InBattle(l) && Mode(l) != kModeActive; }) &&
                r.PressUntil(kConfirm, Shows(kPickup), 60);
     }},
    {"travel_map", "travel", [](FixtureRun &r) { return r.Until(AtVblank(240)); }},
    {"key_items_empty", "inventory", OpenKeyItems, "Manage mods/All mods=1\n"},
};

using vqtest::CaptureAndCompare;
using vqtest::CompareFrame;
using vqtest::kRenderers;

class ScreenGolden : public testing::TestWithParam<Screen>
{
};

TEST_P(ScreenGolden, SoftwareFrameMatchesItsGolden)
{
    CaptureAndCompare(GetParam(), kRenderers[0]);
}

TEST_P(ScreenGolden, GpuFrameAtTwiceTheResolutionMatchesItsGolden)
{
    CaptureAndCompare(GetParam(), kRenderers[1]);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenGolden, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<Screen> &i) { return i.param.name; });

// The level-up panel is linked after the battle's actors: the player,
// standing where the panel's stat rows are, is drawn under its icons (the
// table is drawn from its last entry to entry 0). The panel's frame has no
// fill (the battle shows through its inside), so only the order tells.
TEST(ScreenOrder, TheLevelUpPanelsIconsAreDrawnOverThePlayer)
{
    // CLUT words on the battle disc: the player's model at (976, 448), the
    // menu's descriptor badges at (448, 240).
    constexpr unsigned kPlayerClut = 448 << 6 | 976 >> 4, kBadgeClut = 240 << 6 | 448 >> 4;
    FixtureRun run("order-level-up", "--boot --format iso --fixture battle");
    ASSERT_TRUE(run.Live());
    ASSERT_TRUE(ReachLevelUp(run)) << run.Line();
    ASSERT_TRUE(run.Step());
    const std::string path = run.Dir() + "/ot.txt";
    ASSERT_FALSE(run.Send("ot-dump " + path).is_null());
    std::istringstream dump(vqtest::ReadFile(path));
    int player_packets = 0, badges = 0, lowest_player = 1 << 30, highest_badge = -1;
    for (std::string line; std::getline(dump, line);) {
        std::istringstream in(line);
        std::string tag;
        int entry = 0, effect = 0;
        unsigned code = 0, w0 = 0, w1 = 0, w2 = 0;
        if (!(in >> tag >> entry >> std::hex >> code >> effect >> w0 >> w1 >> w2) || tag != "ot")
            continue;
        const unsigned clut = w2 >> 16;
        if ((code & 0xE0) == 0x20 && clut == kPlayerClut) { // textured polygons
            ++player_packets;
            lowest_player = std::min(lowest_player, entry);
        }
        if ((code & 0xFC) == 0x64 && clut == kBadgeClut) { // sprites
            ++badges;
            highest_badge = std::max(highest_badge, entry);
        }
    }
    ASSERT_GT(player_packets, 0) << "the player is not drawn";
    ASSERT_GE(badges, 6) << "the six stat icons";
    EXPECT_GT(lowest_player, highest_badge) << "an actor packet is drawn after the icons";
}

using vqtest::Renderer;

class WholeRunGolden : public testing::TestWithParam<Renderer>
{
};

// The title, before any input: its composed picture and rows.
TEST_P(WholeRunGolden, TitleMatchesItsGoldenFrame)
{
    const Renderer &r = GetParam();
    const std::string d = vqtest::NewTempDir("screen-title");
    const std::string disc = vqtest::BuildDisc(d + "/t", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    std::string out, err;
    const int rc = vqtest::Run("cd '" + d + "' && env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                                   "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy '" VQ_BINARY_DIR
                                   "/VantorQel' " +
                                   r.args + " --disc '" + disc +
                                   "' --frame-limit 600 --dump-frame '" + d + "/f.ppm' < /dev/null",
                               &out, &err);
    ASSERT_EQ(rc, 0) << err;
    CompareFrame(d + "/f.ppm", std::string("title") + r.suffix, r.tolerance);
}

// A credits frame on the credits pair: the scrolled lines fill the screen
// about 400 vblanks after the credits start.
TEST_P(WholeRunGolden, CreditsMatchItsGoldenFrame)
{
    const Renderer &r = GetParam();
    const std::string d = vqtest::NewTempDir("screen-credits");
    const auto [d1, d2] = vqtest::BuildDiscPair(d, "--format cue --fixture credits");
    ASSERT_FALSE(d1.empty());
    ASSERT_FALSE(d2.empty());
    constexpr uint32_t kScrolled = 440;
    std::string out, err;
    const int rc = vqtest::Run(
        "cd '" + d + "' && env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
            "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy '" VQ_BINARY_DIR "/VantorQel' " +
            r.args + " --disc '" + d1 + "' --disc2 '" + d2 + "' " + vqtest::PassTitleArgs() +
            "--frame-limit " + vqtest::After(kScrolled) + " --dump-frame '" + d +
            "/f.ppm' < /dev/null",
        &out, &err);
    const json facts = json::parse(vqtest::ReadFile(d + "/d2.fixture.json"));
    ASSERT_EQ(rc, facts["status"].get<int>()) << err;
    CompareFrame(d + "/f.ppm", std::string("credits") + r.suffix, r.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Renderers, WholeRunGolden, testing::ValuesIn(kRenderers),
                         [](const testing::TestParamInfo<Renderer> &i) { return i.param.name; });

} // namespace

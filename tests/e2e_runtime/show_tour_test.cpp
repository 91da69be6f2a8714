// The show disc's tour played headless as a player would: every screen it
// shows (the dialogue's pages, the full gauge, the command menu, the
// experience review, the level-up panel, the reward pickup, the name entry,
// the save dialog) is left up for a while, then answered; the tour must
// reach the travel map however long the player reads. With every mod on it
// also stops at Diraz, where the mods' screens are passed through. Judged
// by the JSON lines: the scene, the focused menu, the open mod screen, the
// fight's mode and the dialogue.
#include "support/fixture_run.h"
#include "support/mod_screens.h"
#include "support/show_tour.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

namespace
{

using nlohmann::json;
using vqtest::FixtureRun;

using vqtest::DialoguePages;
using vqtest::PlayUntil;
using vqtest::Stopped;
using vqtest::Tour;

constexpr uint32_t kConfirm = 0x4000; // console pad
constexpr uint32_t kUp = 0x10, kDown = 0x40;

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
    Tour tour;
    PlayUntil(
        run, [&](const json &l) { return l["scene"] == travel; }, wait, &tour);
    ASSERT_EQ(run.Line()["scene"], travel) << Stopped(run.Line(), tour);
    // The travel map runs on with no menu left over.
    ASSERT_TRUE(run.Step());
    EXPECT_TRUE(run.Line()["menu"].is_null()) << run.Line()["menu"];
    for (const char *screen :
         {"command menu", "menu 20 ", "menu 21 ", "menu 12 ", "menu 17 ", "menu 36 "})
        EXPECT_NE(tour.seen.find(screen), std::string::npos) << screen << " never showed:\n"
                                                             << tour.seen;
    EXPECT_GT(tour.answered, 10);
}

INSTANTIATE_TEST_SUITE_P(Reading, ShowTour,
                         testing::Values(Reading{"at_once", 0}, Reading{"twenty_seconds", 1200},
                                         Reading{"a_minute", 3600}),
                         [](const testing::TestParamInfo<Reading> &i) { return i.param.name; });

// Triangle while the dialogue is up opens the main menu over it; the
// dialogue waits behind the menu, so the confirm press that opens the bag
// does not turn its page: once the menu is closed, both pages still take a
// press each.
TEST(ShowTourMenu, TheMainMenuOverTheDialogueLeavesItsPagesAlone)
{
    constexpr uint32_t kTriangle = 0x1000;
    FixtureRun run("show-menu-over-dialogue", "--boot --format iso --fixture show");
    ASSERT_TRUE(run.Live());
    const auto talking = [](const json &l) { return !DialoguePages(l).empty(); };
    ASSERT_TRUE(run.Until(talking)) << run.Line();
    ASSERT_TRUE(run.PressUntil(
        kTriangle, [](const json &l) { return !l["menu"].is_null(); }, 5))
        << run.Line();
    ASSERT_TRUE(run.PressUntil(
        kConfirm, [](const json &l) { return l["menu"]["selection"] != 0; }, 5))
        << "the bag never opened: " << run.Line();
    ASSERT_TRUE(vqtest::CloseMenus(run)) << run.Line();
    EXPECT_EQ(DialoguePages(run.Line()), " 1");
    int presses = 0;
    while (talking(run.Line()) && presses < 5 && run.Press(kConfirm))
        ++presses;
    EXPECT_EQ(presses, 2) << run.Line();
}

// With every mod on, the tour stops at Diraz after the fight: his choice
// list carries the Workshop answer; "Hold equipment" leaves the player free
// in the field, where the item menu's Key Items (the key given before the
// dialogue was pocketed), Mod Catalog, Bestiary and Wardrobe, the bag with
// its Junk counter and a phone call are passed through, with the mods
// panel's rows the screen steps use (Junk, the test gun, the bestiary's
// unlock, the dress, "Play it now"); confirm there brings Diraz back, and
// "Leave" goes on to the name entry, the save dialog and the travel map.
TEST(ShowTourWithMods, PassesThroughTheModsScreensToTheTravelMap)
{
    FixtureRun run("show-tour-mods", "--boot --format iso --fixture show", "--headless",
                   vqtest::kAllModsIni);
    ASSERT_TRUE(run.Live());
    const auto diraz = [&](const json &l) { return vqtest::DirazShown(run, l); };
    const auto field = [&](const json &l) {
        return l["menu"].is_null() && l["mod_screen"].is_null() && DialoguePages(l).empty();
    };
    Tour tour;
    ASSERT_TRUE(PlayUntil(run, diraz, 0, &tour)) << Stopped(run.Line(), tour);
    for (const char *screen : {"command menu", "menu 20 ", "menu 21 ", "menu 12 "})
        EXPECT_NE(tour.seen.find(screen), std::string::npos) << screen << " never showed:\n"
                                                             << tour.seen;

    ASSERT_TRUE(vqtest::ShowDirazShop(run)) << Stopped(run.Line(), tour);
    ASSERT_TRUE(vqtest::ShowWorkshop(run)) << Stopped(run.Line(), tour);
    // Back closes the Workshop onto the list; the first answer frees the player.
    ASSERT_TRUE(vqtest::CloseMenus(run) && run.Until(diraz, 10)) << Stopped(run.Line(), tour);
    for (int row = 0; row < 3; ++row)
        ASSERT_TRUE(run.Press(kUp));
    ASSERT_TRUE(run.Press(kConfirm) && run.Until(field, 20)) << Stopped(run.Line(), tour);

    const struct {
        const char *name;
        bool (*show)(FixtureRun &);
    } kFieldScreens[] = {
        {"key items", vqtest::ShowKeyItems},        {"Mod Catalog", vqtest::ShowModCatalog},
        {"bestiary", vqtest::ShowBestiary},         {"wardrobe", vqtest::ShowWardrobe},
        {"Junk in the bag", vqtest::ShowJunkInBag},
    };
    for (const auto &s : kFieldScreens) {
        ASSERT_TRUE(s.show(run)) << s.name << ": " << Stopped(run.Line(), tour);
        ASSERT_TRUE(vqtest::CloseMenus(run)) << s.name << ": " << Stopped(run.Line(), tour);
    }
    // The call's pages, then it hangs up; the confirm presses stay the call's.
    ASSERT_TRUE(vqtest::ShowPhoneCall(run)) << Stopped(run.Line(), tour);
    ASSERT_TRUE(run.PressUntil(kConfirm, field, 30)) << Stopped(run.Line(), tour);
    ASSERT_TRUE(run.Idle(60) && field(run.Line())) << Stopped(run.Line(), tour);

    // Confirm in the field brings Diraz back; "Leave" is his last answer.
    ASSERT_TRUE(run.PressUntil(kConfirm, diraz, 3)) << Stopped(run.Line(), tour);
    for (int row = 0; row < 3; ++row)
        ASSERT_TRUE(run.Press(kDown));
    ASSERT_TRUE(run.Press(kConfirm));
    const json travel = run.Facts()["scene"];
    PlayUntil(
        run, [&](const json &l) { return l["scene"] == travel; }, 0, &tour);
    ASSERT_EQ(run.Line()["scene"], travel) << Stopped(run.Line(), tour);
    ASSERT_TRUE(run.Step());
    EXPECT_TRUE(run.Line()["menu"].is_null()) << run.Line()["menu"];
    for (const char *screen : {"menu 17 ", "menu 36 "})
        EXPECT_NE(tour.seen.find(screen), std::string::npos) << screen << " never showed:\n"
                                                             << tour.seen;
}

} // namespace

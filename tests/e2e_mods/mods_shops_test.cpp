// The shops through whole runs: on the field fixture the debug gift pays
// for Requisition goods bought with two presses; on the "diraz" fixture
// Diraz's choice list gains the Workshop, which opens and closes over the
// dialogue box; on the "wexler" fixture Wexler's talk ends in his supplies
// menu.
#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/mods_run.h"

namespace
{

using nlohmann::json;
using namespace modsrun;

// Buying takes two presses of the same row: the first only asks, the second pays. Both presses
// answer ok, so the Result row is what tells them apart.
TEST(ModsShops, RequisitionBuysTheChosenGoodsOnTheSecondPress)
{
    const Folders f = Prepare("mods-requisition");
    ASSERT_FALSE(f.disc.empty());
    GameRun run(f, "");
    ASSERT_TRUE(run.Started());
    json line = NewGame(run);
    ASSERT_TRUE(line.is_object()) << run.Err();
    line = run.ToField(line);
    ASSERT_TRUE(line.is_object());
    EXPECT_EQ(run.Send("row VI Zevovudadiri/Debug/Loot tuning/Give 100 Junk")["ok"], true);
    const std::string page = "VI Zevovudadiri/Economy/Requisition";
    // The goods are chosen by the row's full text, price included, so a change of price breaks
    // this line as well as the results below.
    EXPECT_EQ(run.Send("row " + page + "/Goods=Medicine 1 - 6 Junk")["ok"], true);
    const std::string buy = "row " + page + "/Buy";
    EXPECT_EQ(run.Send(buy)["ok"], true);
    EXPECT_EQ(run.RowText(page, "Result"), "Press Buy again: Medicine 1 for 6 Junk");
    EXPECT_EQ(run.Send(buy)["ok"], true);
    EXPECT_EQ(run.RowText(page, "Result"), "Bought Medicine 1: 6 Junk");
    // 100 given less 6 leaves 94, which also shows that the first press took nothing; two charges
    // would leave 88.
    EXPECT_EQ(run.RowText(page, "Your Junk"), "94");
    EXPECT_EQ(run.Quit(), 0);
    const std::string play = vqtest::ReadFile(f.d + "/home/vq_play.log");
    EXPECT_NE(play.find("buy item=Medicine 1 price=6"), std::string::npos) << play;
}

constexpr uint32_t kDown = 0x40, kCancel = 0x2000;

// True when a box in state 2 shows the given page. The line must hold "dialogue", as operator[] on
// a const json gives no default for a missing key.
bool BoxShown(const json &line, int page)
{
    const json &boxes = line["dialogue"];
    for (size_t b = 0; b < boxes.size(); b++)
        if (boxes[b]["state"] == 2 && boxes[b]["page"] == page) return true;
    return false;
}

// The first line showing a dialogue box on `page` (or, with `shown` false,
// none), polled for up to `steps` lines.
json WaitForBox(GameRun &run, json line, int steps, int page = 1, bool shown = true)
{
    // The line passed in is tested before the game advances, so a box already in place costs no
    // frames. Null stands both for running out of steps and for a run that ended, so callers check
    // is_object() on the result.
    for (int i = 0; i < steps && line.is_object(); i++) {
        if (BoxShown(line, page) == shown) return line;
        line = run.Advance(2);
    }
    return json();
}

// The rect of the box on page 1, found by using the same index in "dialogue" and
// "dialogue_layout". The box's state is not looked at, so a box moved out of sight is still found.
// Null if there is no such box or it has no layout.
json BoxRect(const json &line)
{
    const json &boxes = line["dialogue"];
    for (size_t b = 0; b < boxes.size(); b++)
        if (boxes[b]["page"] == 1 && line["dialogue_layout"][b].is_object())
            return line["dialogue_layout"][b]["rect"];
    return json();
}

// Follows one box through three places: rewritten for the longer choice list, out of sight under
// the Workshop, and back again. The first rect is kept to compare with the last.
TEST(ModsShops, DirazsMenuOpensTheWorkshopAndTheBoxComesBack)
{
    // Set before GameRun starts the game, so that the game sees it, and removed once the first box
    // is up so that it does not carry over into later runs of this test program.
    setenv("VQ_TEST_TEXTBOX_LAYOUT", "1", 1);
    const Folders f = Prepare("mods-diraz", "diraz");
    ASSERT_FALSE(f.disc.empty());
    GameRun run(f, "");
    ASSERT_TRUE(run.Started());
    json line = WaitForBox(run, NewGame(run), 200);
    unsetenv("VQ_TEST_TEXTBOX_LAYOUT");
    ASSERT_TRUE(line.is_object()) << run.Err();
    line = run.Advance(2);
    // Four answers: five lines of 12 pixels and 10 more, the bottom edge kept.
    const json rewritten = BoxRect(line);
    ASSERT_TRUE(rewritten.is_array()) << line;
    EXPECT_EQ(rewritten[3], 70);
    // The box of 58 pixels at 120 had its bottom edge at 178. At 70 pixels high its top must move
    // up to 108 to keep that edge.
    EXPECT_EQ(rewritten[1], 120 + 58 - 70);
    for (int i = 0; i < 2; i++) {
        run.Advance(2, kDown);
        run.Advance(2);
    }
    run.Advance(2, kConfirm);
    line = run.Advance(2);
    for (int i = 0; i < 30 && line.is_object() && line["mod_screen"].is_null(); i++)
        line = run.Advance(2);
    ASSERT_TRUE(line.is_object());
    const json screen = line["mod_screen"];
    ASSERT_TRUE(screen.is_object()) << line;
    EXPECT_EQ(screen["mod"], "vq_shops");
    const std::string mods_log = vqtest::ReadFile(f.d + "/home/vq_mods.log");
    // The Workshop has a row for each service, and the wardrobe may not be there. The log tells
    // whether it was published, which decides between 4 rows and 3.
    const bool wardrobe = mods_log.find("vq_wardrobe: service wardrobe v1") != std::string::npos;
    EXPECT_EQ(screen["rows"], wardrobe ? 4 : 3) << "one row per service";
    line = run.Advance(2);
    EXPECT_EQ(BoxRect(line)[1], 496) << "out of sight while the Workshop is open";
    run.Advance(2, kCancel);
    line = run.Advance(2);
    for (int i = 0; i < 30 && line.is_object() && !line["mod_screen"].is_null(); i++)
        line = run.Advance(2);
    ASSERT_TRUE(line.is_object());
    EXPECT_TRUE(line["mod_screen"].is_null());
    line = run.Advance(4);
    // The whole rect is compared, so the left edge and width must come back too, not just the top
    // and height.
    EXPECT_EQ(BoxRect(line), rewritten) << "back at its rewritten place";
    EXPECT_EQ(run.Quit(), 0);
    const std::string play = vqtest::ReadFile(f.d + "/home/vq_play.log");
    EXPECT_NE(play.find("workshop screen opened from Diraz's menu"), std::string::npos) << play;
    EXPECT_NE(play.find("workshop screen closed"), std::string::npos) << play;
}

constexpr int kWexlerMenu = 0x7F00;

// Wexler's talk is played twice in one run. The first time his pages 30 and 31 lead to the menu;
// the second time the menu must come without them. The play log then confirms what polling the
// boxes could miss.
TEST(ModsShops, WexlersTalkEndsInTheSuppliesMenuAndIsSkippedTheSecondTime)
{
    const Folders f = Prepare("mods-wexler", "wexler");
    ASSERT_FALSE(f.disc.empty());
    GameRun run(f, "");
    ASSERT_TRUE(run.Started());
    json line = WaitForBox(run, NewGame(run), 300, 30);
    ASSERT_TRUE(line.is_object()) << run.Err();
    // His two pages play the first time, each closed with confirm.
    for (int page : {30, 31}) {
        // For page 30 this returns at once, since the wait above stopped on that very box; only
        // page 31 is really waited for.
        line = WaitForBox(run, line, 100, page);
        ASSERT_TRUE(line.is_object()) << "page " << page;
        run.Advance(2, kConfirm);
        line = run.Advance(2);
    }
    line = WaitForBox(run, line, 100, kWexlerMenu);
    ASSERT_TRUE(line.is_object()) << "the supplies menu after his talk";
    EXPECT_FALSE(BoxShown(line, 31));
    // Four answers with the Workshop: the last one, Cancel, closes it.
    for (int i = 0; i < 3; i++) {
        run.Advance(2, kDown);
        run.Advance(2);
    }
    run.Advance(2, kConfirm);
    // Waits for the menu to go. Otherwise the loop below would find the first menu still open and
    // take it for the one of the second talk.
    line = WaitForBox(run, run.Advance(2), 100, kWexlerMenu, false);
    ASSERT_TRUE(line.is_object()) << "the menu closes";
    // The next talk goes straight to the menu, without his pages.
    for (int i = 0; i < 300 && line.is_object() && !BoxShown(line, kWexlerMenu); i++) {
        EXPECT_FALSE(BoxShown(line, 31)) << "heard before";
        line = run.Advance(2);
    }
    ASSERT_TRUE(line.is_object());
    EXPECT_TRUE(BoxShown(line, kWexlerMenu)) << "the menu again";
    EXPECT_EQ(run.Quit(), 0);
    const std::string mods_log = vqtest::ReadFile(f.d + "/home/vq_mods.log");
    EXPECT_NE(mods_log.find("Wexler found in room 431: storage and Workshop offered"),
              std::string::npos)
        << mods_log;
    const std::string play = vqtest::ReadFile(f.d + "/home/vq_play.log");
    EXPECT_NE(play.find("line 1: Wexler here. Nothing gets past this door."), std::string::npos)
        << play;
    EXPECT_NE(play.find("line 2: Ocampo keeps us stocked."), std::string::npos) << play;
    const size_t skipped = play.find("lines skipped (heard before)");
    EXPECT_NE(skipped, std::string::npos) << play;
    EXPECT_EQ(play.find("line 3:"), std::string::npos) << "no line logged at the second talk";
    EXPECT_EQ(play.find("storage mode="), std::string::npos) << "Cancel opens nothing";
}

} // namespace

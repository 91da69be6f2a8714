// The shops through whole runs: on the field fixture the debug gift pays
// for Requisition goods bought with two presses; on the "diraz" fixture
// Diraz's choice list gains the Workshop, which opens and closes over the
// dialogue box.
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
    EXPECT_EQ(run.Send("row " + page + "/Goods=Medicine 1 - 6 Junk")["ok"], true);
    const std::string buy = "row " + page + "/Buy";
    EXPECT_EQ(run.Send(buy)["ok"], true);
    EXPECT_EQ(run.RowText(page, "Result"), "Press Buy again: Medicine 1 for 6 Junk");
    EXPECT_EQ(run.Send(buy)["ok"], true);
    EXPECT_EQ(run.RowText(page, "Result"), "Bought Medicine 1: 6 Junk");
    EXPECT_EQ(run.RowText(page, "Your Junk"), "94");
    EXPECT_EQ(run.Quit(), 0);
    const std::string play = vqtest::ReadFile(f.d + "/home/vq_play.log");
    EXPECT_NE(play.find("buy item=Medicine 1 price=6"), std::string::npos) << play;
}

constexpr uint32_t kDown = 0x40, kCancel = 0x2000;

// The first shown dialogue box on page 1, polled for up to `steps` lines.
json WaitForBox(GameRun &run, json line, int steps)
{
    for (int i = 0; i < steps && line.is_object(); i++) {
        const json &boxes = line["dialogue"];
        for (size_t b = 0; b < boxes.size(); b++)
            if (boxes[b]["state"] == 2 && boxes[b]["page"] == 1) return line;
        line = run.Advance(2);
    }
    return json();
}

json BoxRect(const json &line)
{
    const json &boxes = line["dialogue"];
    for (size_t b = 0; b < boxes.size(); b++)
        if (boxes[b]["page"] == 1 && line["dialogue_layout"][b].is_object())
            return line["dialogue_layout"][b]["rect"];
    return json();
}

TEST(ModsShops, DirazsMenuOpensTheWorkshopAndTheBoxComesBack)
{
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
    EXPECT_EQ(BoxRect(line), rewritten) << "back at its rewritten place";
    EXPECT_EQ(run.Quit(), 0);
    const std::string play = vqtest::ReadFile(f.d + "/home/vq_play.log");
    EXPECT_NE(play.find("workshop screen opened from Diraz's menu"), std::string::npos) << play;
    EXPECT_NE(play.find("workshop screen closed"), std::string::npos) << play;
}

} // namespace

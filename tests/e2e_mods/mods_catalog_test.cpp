// The Mod Catalog in a whole run on the plain field: the debug rows give Junk
// and a test gun, the Dismantle page breaks it down (unlocking its effects),
// the Rebuild page buys it back, the Mod Catalog page installs an unlocked
// effect on the equipped gun, and the item menu's "Mod Catalog" row opens
// the catalog's screen. The test save carries the record and the gun's mod.
// The item menu's Discard on the unequipped test gun reads "Dismantle" and
// asks with the payout while "Discard dismantles" is on, and dismantles it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/mods_run.h"

namespace
{

using nlohmann::json;
using namespace modsrun;

constexpr int kSaveAt = 3000;
constexpr uint32_t kTriangle = 0x1000, kUp = 0x10, kCancel = 0x2000; // console pad
constexpr uint32_t kDown = 0x40, kLeft = 0x80, kRight = 0x20;
constexpr int kItemList = 0, kBag = 1, kGunActions = 2, kYesNo = 41; // menu descriptors
const std::string kCat = "VI Zevovudadiri/Economy/Mod Catalog";

TEST(ModsCatalog, DismantleRebuildInstallAndTheScreen)
{
    const Folders f = Prepare("mods-catalog");
    ASSERT_FALSE(f.disc.empty());
    const std::string play_log = f.d + "/home/vq_play.log";
    {
        GameRun run(f, "--test-save-after " + std::to_string(kSaveAt) + " ");
        ASSERT_TRUE(run.Started());
        json line = NewGame(run);
        ASSERT_TRUE(line.is_object()) << run.Err();

        RowOk(run, "VI Zevovudadiri/Debug/Loot tuning/Give 1000 Junk");
        RowOk(run, "VI Zevovudadiri/Debug/Mod Catalog/Give test gun");
        RowOk(run, "VI Zevovudadiri/Economy/Dismantle/Dismantle");
        RowOk(run, "VI Zevovudadiri/Economy/Dismantle/Dismantle");
        std::string play = vqtest::ReadFile(play_log);
        EXPECT_NE(play.find("dismantle item=0x45 gun plus=5/0/0 mods=4 new=4 payout=27"),
                  std::string::npos)
            << play;
        EXPECT_EQ(run.RowText("VI Zevovudadiri/Economy", "Junk"), "1027");

        EXPECT_EQ(run.RowText("VI Zevovudadiri/Economy/Rebuild", "Cost"), "40 Junk");
        RowOk(run, "VI Zevovudadiri/Economy/Rebuild/Rebuild");
        play = vqtest::ReadFile(play_log);
        EXPECT_NE(play.find("rebuild item=0x45 price=40"), std::string::npos) << play;

        RowOk(run, kCat + "/Effect=ROF 3");
        RowOk(run, kCat + "/Slot=1 Empty");
        RowOk(run, kCat + "/Install");
        RowOk(run, kCat + "/Install");
        play = vqtest::ReadFile(play_log);
        EXPECT_NE(play.find("install gun slot=0 effect=2 was=0 price=30 tool=0"), std::string::npos)
            << play;
        EXPECT_EQ(run.RowText("VI Zevovudadiri/Economy", "Junk"), "957");

        // Triangle, then Up twice: the catalog's row sits before "Key Items".
        line = run.Advance(10);
        line = Press(run, kTriangle);
        ASSERT_TRUE(line.is_object());
        ASSERT_FALSE(line["menu"].is_null()) << "Triangle opens the item menu";
        line = run.Advance(10);
        line = Press(run, kUp);
        ASSERT_TRUE(line.is_object());
        const int last = line["menu"]["cursor"][1].get<int>();
        line = Press(run, kUp);
        ASSERT_TRUE(line.is_object());
        EXPECT_EQ(line["menu"]["cursor"][1].get<int>(), last - 1) << line["menu"];
        EXPECT_TRUE(line["mod_screen"].is_null()) << line["mod_screen"];
        line = Press(run, kConfirm);
        ASSERT_TRUE(line.is_object());
        ASSERT_TRUE(line["mod_screen"].is_object())
            << line["menu"] << vqtest::ReadFile(f.d + "/home/vq_mods.log");
        EXPECT_EQ(line["mod_screen"].value("mod", ""), "vq_catalog") << line["mod_screen"];
        // Back from the side selector closes the screen, then the item menu.
        line = Press(run, kCancel);
        ASSERT_TRUE(line.is_object());
        EXPECT_TRUE(line["mod_screen"].is_null()) << line["mod_screen"];
        for (int i = 0; i < 10 && line.is_object() && !line["menu"].is_null(); i++)
            line = Press(run, kCancel);
        ASSERT_TRUE(line.is_object());
        EXPECT_TRUE(line["menu"].is_null()) << line["menu"];
        for (json l = line; l.is_object() && l["vblanks"].get<int>() < kSaveAt + 10;)
            l = run.Advance(100);
        EXPECT_EQ(run.Quit(), 0);
        ASSERT_NE(run.Err().find("Test save: wrote"), std::string::npos) << run.Err();
    }
    const std::string play = vqtest::ReadFile(play_log);
    EXPECT_NE(play.find("catalog_menu open native panels slots=2 board=21"), std::string::npos)
        << play;

    std::string inspect;
    ASSERT_TRUE(InspectSlotA(f, &inspect)) << inspect;
    EXPECT_NE(inspect.find("vq_economy.catalog"), std::string::npos) << inspect;
    EXPECT_NE(inspect.find("Mods: Rate of Fire x3"), std::string::npos) << inspect;
}

// Presses `buttons` until the focused menu's cursor holds `at` (x or y).
json MoveTo(GameRun &run, json line, uint32_t buttons, int axis, int at)
{
    for (int i = 0; i < 6 && line.is_object() && line["menu"].is_object() &&
                    line["menu"]["cursor"][axis].get<int>() != at;
         i++)
        line = Press(run, buttons);
    return line;
}

// What a question box draws over the black of the frame before it (two
// frame dumps of one size): the columns it spans, the rows of its left edge
// (the box's outline) and the lowest row it draws on at all.
struct Drawn {
    int left = 1 << 20, right = -1, edge_top = 1 << 20, edge_bottom = -1, bottom = -1;
};
Drawn DrawnOverBlack(const std::string &before, const std::string &after)
{
    Drawn d;
    int w = 0, h = 0, max = 0, at = 0;
    if (std::sscanf(after.c_str(), "P6 %d %d %d%n", &w, &h, &max, &at) != 3 ||
        after.size() != size_t(at + 1 + 3 * w * h) || before.size() != after.size())
        return d;
    const auto *a = reinterpret_cast<const uint8_t *>(after.data()) + at + 1;
    const auto *b = reinterpret_cast<const uint8_t *>(before.data()) + at + 1;
    const auto drawn = [&](int x, int y) {
        const size_t i = 3 * (size_t(y) * size_t(w) + size_t(x));
        return (b[i] | b[i + 1] | b[i + 2]) == 0 && (a[i] | a[i + 1] | a[i + 2]) != 0;
    };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (drawn(x, y)) {
                d.left = std::min(d.left, x);
                d.right = std::max(d.right, x);
                d.bottom = y;
            }
    for (int y = 0; y < h && d.right >= 0; y++)
        if (drawn(d.left, y)) {
            d.edge_top = std::min(d.edge_top, y);
            d.edge_bottom = y;
        }
    return d;
}

TEST(ModsCatalog, DiscardOnUnequippedGearDismantlesIt)
{
    const Folders f = Prepare("mods-discard");
    ASSERT_FALSE(f.disc.empty());
    const std::string frame = f.d + "/frame.ppm", screens = VQ_BINARY_DIR "/tests/e2e_mods/screens";
    std::filesystem::create_directories(screens);
    const auto keep = [&](const char *name) {
        const std::string shown = vqtest::ReadFile(frame);
        std::ofstream(screens + "/" + name + ".ppm") << shown;
        return shown;
    };
    GameRun run(f, "--dump-frame '" + frame + "' ");
    ASSERT_TRUE(run.Started());
    json line = NewGame(run);
    ASSERT_TRUE(line.is_object()) << run.Err();
    // The new game's bag holds 68, 150, 63, 1 and 6: the test gun goes to
    // slot 5, the bag's second column on its third row.
    RowOk(run, "VI Zevovudadiri/Debug/Mod Catalog/Give test gun");
    line = run.Advance(10);
    line = Press(run, kTriangle);
    ASSERT_TRUE(line.is_object() && line["menu"].is_object()) << run.Err();
    ASSERT_EQ(line["menu"]["selection"], kItemList);
    line = Press(run, kConfirm);
    ASSERT_EQ(line["menu"]["selection"], kBag) << line["menu"];
    line = MoveTo(run, line, kRight, 0, 1);
    line = MoveTo(run, line, kDown, 1, 2);
    ASSERT_TRUE(line.is_object());
    ASSERT_EQ(line["menu"]["cursor"], json::array({1, 2})) << line["menu"];

    // Opens the gun's actions with the cursor on Discard (the third row) and
    // returns the frame they show.
    const auto actions = [&](const char *name) {
        line = Press(run, kConfirm);
        EXPECT_TRUE(line.is_object() && line["menu"]["selection"] == kGunActions)
            << name << line << line["inventory"]["slots"];
        line = MoveTo(run, line, kDown, 1, 2);
        line = run.Advance(4); // the dump shows the frame drawn before the pause
        return keep(name);
    };
    // With the toggle off the row reads Discard and asks the game's own
    // question. Each way back to the bag keeps the gun, whose actions then
    // open again.
    RowOk(run, "VI Zevovudadiri/Economy/Discard dismantles=0");
    struct Way {
        const char *name;
        bool answer_no; // else Cancel on the actions
    };
    std::string actions_off, question_off;
    for (const Way way : {Way{"cancel on the actions", false}, Way{"no to the question", true}}) {
        actions_off = actions("discard_actions_off");
        ASSERT_FALSE(HasFailure()) << way.name;
        if (way.answer_no) {
            line = Press(run, kConfirm);
            ASSERT_TRUE(line.is_object());
            ASSERT_EQ(line["menu"]["selection"], kYesNo) << way.name << line["menu"];
            EXPECT_EQ(line["menu"]["cursor"], json::array({1, 0})) << "the cursor starts on no";
            line = run.Advance(4);
            question_off = keep("discard_question_off");
            line = Press(run, kConfirm);
            ASSERT_TRUE(line.is_object());
            ASSERT_EQ(line["menu"]["selection"], kGunActions) << way.name << line["menu"];
        }
        line = Press(run, kCancel);
        ASSERT_TRUE(line.is_object());
        ASSERT_EQ(line["menu"]["selection"], kBag) << way.name << line["menu"];
        EXPECT_NE(line["inventory"]["slots"][5], 0) << way.name << ": the gun stays";
    }

    // With it on the row reads Dismantle and the question names the payout.
    RowOk(run, "VI Zevovudadiri/Economy/Discard dismantles=1");
    const std::string actions_on = actions("discard_actions_on");
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(actions_on, actions_off) << "the Discard row reads Dismantle, 16 pixels wider";
    line = Press(run, kConfirm);
    ASSERT_TRUE(line.is_object());
    ASSERT_EQ(line["menu"]["selection"], kYesNo) << line["menu"];
    line = run.Advance(4);
    const std::string question_on = keep("discard_question_on");
    EXPECT_NE(question_on, actions_on) << "the question shows";
    std::string play = vqtest::ReadFile(f.d + "/home/vq_play.log");
    EXPECT_EQ(play.find("dismantle"), std::string::npos) << "nothing dismantled before the answer";

    // Both questions lie in their 50-pixel box, options included; ours is
    // sized to its longer question.
    const Drawn game = DrawnOverBlack(actions_off, question_off),
                ours = DrawnOverBlack(actions_on, question_on);
    for (const Drawn &d : {game, ours}) {
        EXPECT_EQ(d.edge_bottom - d.edge_top + 1, 50) << d.left << "," << d.edge_top;
        EXPECT_EQ(d.bottom, d.edge_bottom) << "nothing of the question below its box";
    }
    EXPECT_GT(ours.right - ours.left, game.right - game.left) << "sized to its longer question";

    line = MoveTo(run, line, kLeft, 0, 0);
    line = Press(run, kConfirm);
    ASSERT_TRUE(line.is_object());
    play = vqtest::ReadFile(f.d + "/home/vq_play.log");
    EXPECT_NE(play.find("dismantle item=0x45 gun plus=5/0/0 mods=4 new=4 payout=27\n"),
              std::string::npos)
        << play;
    EXPECT_NE(play.find("dismantle item=0x45 junk=27 unlocks=4 menu=1\n"), std::string::npos)
        << play;
    EXPECT_EQ(line["inventory"]["slots"][5], 0) << "the gun has left the bag";
    EXPECT_NE(vqtest::ReadFile(f.d + "/home/vq_mods.log")
                  .find("host: toast: Dismantled M9: +27 Junk, 4 new effects"),
              std::string::npos);
    EXPECT_EQ(run.RowText("VI Zevovudadiri/Economy", "Junk"), "27");
    EXPECT_EQ(run.Quit(), 0);
}

} // namespace

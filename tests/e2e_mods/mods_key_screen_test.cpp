// The "Key Items" screen reached the player's way in a whole run: the key the
// script gave is pocketed, Triangle opens the item menu, Up wraps its cursor
// to the last row (the mod's row after the game's own), and confirm opens
// the screen listing the one pocketed key; back closes it.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/mods_run.h"

namespace
{

using nlohmann::json;
using namespace modsrun;

constexpr uint32_t kTriangle = 0x1000, kUp = 0x10, kCancel = 0x2000; // console pad
const char kNoRewards[] = "Manage mods/All mods=1\nManage mods/VI Zevovudadiri: battle rewards=0\n";

TEST(ModsKeyScreen, TheItemMenusKeyItemsRowOpensThePocket)
{
    const Folders f = Prepare("mods-key-screen", "keys", kNoRewards);
    ASSERT_FALSE(f.disc.empty());
    GameRun run(f, "");
    ASSERT_TRUE(run.Started());
    json line = NewGame(run);
    ASSERT_TRUE(line.is_object()) << run.Err();
    // The received-item panel closes on confirm; the field comes back.
    for (int i = 0; i < 20 && line.is_object() && !line["menu"].is_null(); i++)
        line = Press(run, kConfirm);
    ASSERT_TRUE(line.is_object());
    line = run.Advance(30);
    ASSERT_TRUE(line.is_object());
    ASSERT_EQ(run.RowText("VI Zevovudadiri/Inventory/Key items", "Pocketed keys"), "1");

    line = Press(run, kTriangle);
    ASSERT_TRUE(line.is_object());
    ASSERT_FALSE(line["menu"].is_null()) << "Triangle opens the item menu";
    EXPECT_EQ(line["menu"]["selection"], 0);
    line = Press(run, kUp);
    ASSERT_TRUE(line.is_object());
    const int last = line["menu"]["cursor"][1].get<int>();
    EXPECT_GT(last, 0) << "the cursor wrapped to the last row";
    EXPECT_TRUE(line["mod_screen"].is_null()) << line["mod_screen"];
    line = Press(run, kConfirm);
    ASSERT_TRUE(line.is_object());
    EXPECT_EQ(line["mod_screen"], json::parse(R"({"mod":"vq_qol","rows":1,"cursor":0})"))
        << line["mod_screen"];
    line = Press(run, kCancel);
    ASSERT_TRUE(line.is_object());
    EXPECT_TRUE(line["mod_screen"].is_null()) << line["mod_screen"];
    EXPECT_EQ(run.Quit(), 0);

    const std::string mods = vqtest::ReadFile(f.d + "/home/vq_mods.log");
    EXPECT_NE(mods.find("host: main menu: Key Items"), std::string::npos) << mods;
}

} // namespace

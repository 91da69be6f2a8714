// The Mod Catalog in a whole run on the plain field: the debug rows give Junk
// and a test gun, the Dismantle page breaks it down (unlocking its effects),
// the Rebuild page buys it back, the Mod Catalog page installs an unlocked
// effect on the equipped gun, and the item menu's "Mod Catalog" row opens
// the catalog's screen. The test save carries the record and the gun's mod.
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

} // namespace

// The wardrobe in a whole run on the plain field: a fresh profile is made at
// start, Junk from the debug row buys and wears a built-in outfit on
// "Collection/Wardrobe", the item menu's "Wardrobe" screen lists it, and the
// test save makes the staged purchase the profile's own. A costume pack's
// skin is bought and worn on the player of a room with a player bank; a
// room's own player is drawn as without the wardrobe.
#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/mods_run.h"

namespace
{

using nlohmann::json;
using namespace modsrun;

constexpr int kSaveAt = 3000;
constexpr uint32_t kTriangle = 0x1000, kUp = 0x10, kCancel = 0x2000, kCross = 0x4000;
const std::string kPage = "VI Zevovudadiri/Collection/Wardrobe";

TEST(ModsWardrobe, BuyWearTheScreenAndTheProfileAfterTheSave)
{
    const Folders f = Prepare("mods-wardrobe");
    ASSERT_FALSE(f.disc.empty());
    const std::string home = f.d + "/home";
    {
        GameRun run(f, "--test-save-after " + std::to_string(kSaveAt) + " ");
        ASSERT_TRUE(run.Started());
        json line = NewGame(run);
        ASSERT_TRUE(line.is_object()) << run.Err();
        std::string log = vqtest::ReadFile(home + "/vq_mods.log");
        EXPECT_NE(log.find("vq_wardrobe: new vq_wardrobe.ini: imported none (0 costumes)"),
                  std::string::npos)
            << log;

        EXPECT_EQ(run.RowText(kPage, "Costume"), "Ezu: evening dress  50 Junk  (1/2)");
        RowOk(run, "VI Zevovudadiri/Debug/Loot tuning/Give 1000 Junk");
        RowOk(run, kPage + "/Buy / wear");
        log = vqtest::ReadFile(home + "/vq_mods.log");
        EXPECT_NE(log.find("host: toast: Wearing Ezu: evening dress"), std::string::npos) << log;
        EXPECT_EQ(run.RowText(kPage, "Status"), "Wearing Ezu: evening dress   Junk 950");
        EXPECT_NE(vqtest::ReadFile(home + "/vq_play.log").find("wear=vq1/evening_dress reload="),
                  std::string::npos);

        // The item menu's last row is the wardrobe now that an outfit may be
        // worn: Up from the first row wraps to it.
        line = run.Advance(60);
        line = Press(run, kTriangle);
        ASSERT_TRUE(line.is_object());
        ASSERT_FALSE(line["menu"].is_null()) << "Triangle opens the item menu";
        line = run.Advance(10);
        line = Press(run, kUp);
        line = Press(run, kCross);
        ASSERT_TRUE(line.is_object());
        ASSERT_TRUE(line["mod_screen"].is_object()) << line["menu"] << run.Err();
        EXPECT_EQ(line["mod_screen"].value("mod", ""), "vq_wardrobe") << line["mod_screen"];
        // Own clothes and the evening dress, the cursor on the one worn.
        EXPECT_EQ(line["mod_screen"].value("rows", 0), 2) << line["mod_screen"];
        EXPECT_EQ(line["mod_screen"].value("cursor", -1), 1) << line["mod_screen"];
        line = Press(run, kCancel);
        ASSERT_TRUE(line.is_object());
        EXPECT_TRUE(line["mod_screen"].is_null()) << line["mod_screen"];
        for (int i = 0; i < 10 && line.is_object() && !line["menu"].is_null(); i++)
            line = Press(run, kCancel);
        for (json l = line; l.is_object() && l["vblanks"].get<int>() < kSaveAt + 10;)
            l = run.Advance(100);
        EXPECT_EQ(run.Quit(), 0);
        ASSERT_NE(run.Err().find("Test save: wrote"), std::string::npos) << run.Err();
    }
    const std::string profile = vqtest::ReadFile(home + "/vq_wardrobe.ini");
    EXPECT_NE(profile.find("\ncostume vq1/evening_dress\n"), std::string::npos)
        << profile << vqtest::ReadFile(home + "/vq_mods.log");
    EXPECT_NE(profile.find("\nworn vq1/evening_dress\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("\nimported none\n"), std::string::npos) << profile;
}

// Room 431 of the models fixture loads player bank 10, so a skin may show:
// wearing the pack's character reloads the room with the skin's model on
// the player.
TEST(ModsWardrobe, APackSkinIsWornOnThePlayer)
{
    const Folders f = Prepare("mods-skin", "models");
    ASSERT_FALSE(f.disc.empty());
    const std::string home = f.d + "/home";
    std::string out, err;
    ASSERT_EQ(vqtest::Run("mkdir -p '" + home +
                              "/packs' && python3 '" VQ_SOURCE_DIR
                              "/tools/costume_pack_build.py' '" +
                              home +
                              "/packs/good.zip' --id good --name 'Good pack' "
                              "--character hero:main:Hero",
                          &out, &err),
              0)
        << err;
    {
        GameRun run(f, "--test-save-after " + std::to_string(kSaveAt) + " ");
        ASSERT_TRUE(run.Started());
        json line = NewGame(run);
        ASSERT_TRUE(line.is_object()) << run.Err();
        std::string log = vqtest::ReadFile(home + "/vq_mods.log");
        EXPECT_NE(log.find("vq_wardrobe: pack Good pack (good): loaded\n"), std::string::npos)
            << log;

        RowOk(run, "VI Zevovudadiri/Debug/Loot tuning/Give 1000 Junk");
        RowOk(run, kPage + "/Group=Good pack");
        EXPECT_EQ(run.RowText(kPage, "Costume"), "Hero  250 Junk  (1/1)");
        RowOk(run, kPage + "/Buy / wear");
        log = vqtest::ReadFile(home + "/vq_mods.log");
        EXPECT_NE(log.find("host: toast: Wearing Hero\n"), std::string::npos) << log;

        // The room reloads; its player model load puts the skin on.
        const std::string want = "vram=@good/hero -> @good/hero";
        std::string play;
        for (int i = 0; i < 40 && play.find(want) == std::string::npos && line.is_object(); i++) {
            line = run.Advance(10);
            play = vqtest::ReadFile(home + "/vq_play.log");
        }
        EXPECT_NE(play.find("skin @good/hero loaded: model "), std::string::npos) << play;
        EXPECT_NE(play.find(want), std::string::npos) << play;
        EXPECT_EQ(play.find("skin not worn"), std::string::npos) << play;
        EXPECT_EQ(run.RowText(kPage, "Status"), "Wearing Hero   Junk 750");
        for (json l = line; l.is_object() && l["vblanks"].get<int>() < kSaveAt + 10;)
            l = run.Advance(100);
        EXPECT_EQ(run.Quit(), 0);
        ASSERT_NE(run.Err().find("Test save: wrote"), std::string::npos) << run.Err();
    }
    const std::string profile = vqtest::ReadFile(home + "/vq_wardrobe.ini");
    EXPECT_NE(profile.find("\ncostume good/hero\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("\nworn good/hero\n"), std::string::npos) << profile;
}

// The field frame of a new game on the inventory fixture (room 431, whose
// player is the room's own, no player bank) at vblank `at`, with the mods
// of `ini`.
std::string InventoryFrame(const char *name, const char *ini, int at)
{
    const Folders f = Prepare(name, "inventory", ini);
    EXPECT_FALSE(f.disc.empty());
    const std::string frame = f.d + "/frame.ppm";
    GameRun run(f, "--dump-frame '" + frame + "' ");
    EXPECT_TRUE(run.Started());
    json line = NewGame(run);
    EXPECT_TRUE(line.is_object()) << run.Err();
    while (line.is_object() && line["vblanks"].get<int>() < at)
        line = run.Advance(std::min(60, at - line["vblanks"].get<int>()));
    EXPECT_TRUE(line.is_object() && line["vblanks"] == at) << line;
    EXPECT_EQ(run.Quit(), 0);
    return vqtest::ReadFile(frame);
}

// With no costume worn the wardrobe leaves the game's model alone: a room
// whose player is its own shows her as a run without the wardrobe does.
TEST(ModsWardrobe, ARoomsOwnPlayerIsDrawnWithNoCostumeWorn)
{
    constexpr int kAt = 1500;
    const std::string off =
        InventoryFrame("mods-own-player-off",
                       "Manage mods/All mods=1\nManage mods/VI Zevovudadiri: wardrobe=0\n", kAt);
    const std::string on = InventoryFrame("mods-own-player-on", "Manage mods/All mods=1\n", kAt);
    int w = 0, h = 0, max = 0, at = 0;
    ASSERT_EQ(std::sscanf(off.c_str(), "P6 %d %d %d%n", &w, &h, &max, &at), 3);
    ASSERT_EQ(off.size(), size_t(at + 1 + 3 * w * h));
    ASSERT_EQ(on.size(), off.size());
    int differ = 0, lit = 0;
    for (size_t i = size_t(at + 1); i + 2 < off.size(); i += 3) {
        differ += off.compare(i, 3, on, i, 3) != 0;
        lit += (off[i] | off[i + 1] | off[i + 2]) != 0;
    }
    EXPECT_GT(lit, 0) << "the field is drawn";
    EXPECT_EQ(differ, 0) << "pixels that differ from the run without the wardrobe";
}

} // namespace

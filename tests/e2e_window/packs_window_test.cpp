// The Packs page in the game window: with a good pack and a refused one in
// the packs folder, F1 > VI Zevovudadiri > Collection > Wardrobe > Packs shows
// the first pack's status, and stepping "Pack" shows the other's. Each step
// waits for the screen, never for a fixed time; the pictures are kept.
#include "support/fixtures.h"
#include "support/window_support.h"
#include "windowed_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

using namespace windowtest;

// Links passed on the way: pages without rows are not listed.
constexpr int kCollectionDowns = 4, kWardrobeDowns = 1;

TEST(PacksWindow, ThePacksPageShowsEachPacksStatus)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb(300);
    const std::string d = vqtest::NewTempDir("packs_window");
    const std::string disc = ModsFieldHome(d);
    ASSERT_FALSE(disc.empty());
    const std::string home = d + "/home";
    std::filesystem::create_directories(home + "/packs");
    vqtest::WriteFile(d + "/packs.txt", "'" + home +
                                            "/packs/good.zip' --id good --name 'Good pack' "
                                            "--version 1.0\n'" +
                                            home +
                                            "/packs/nolicense' --folder --id nl "
                                            "--no-license\n");
    std::string out, err;
    ASSERT_EQ(vqtest::Run("python3 '" VQ_SOURCE_DIR "/tools/costume_pack_build.py' --batch '" + d +
                              "/packs.txt'",
                          &out, &err),
              0)
        << err;

    const std::string py = "'" + Python() + "' '" + kTool + "' ";
    const char *window = "Vantor Qel (Mods) - F1: Mods";
    auto key = [&](const char *name) { return KeyLine(name, window); };
    auto keys = [&](const char *name, int n) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += key(name);
        return s;
    };
    auto capture = [&](const std::string &name) {
        return py + "capture '" + fbdir + "' '" + Screens() + "/packs_" + name + ".png'\n";
    };
    auto screen = [&](const std::string &raw, const std::string &checks, int code) {
        return py + "grab-when '" + fbdir + "' '" + d + "/" + raw + "' 120 " + checks +
               " || { kill $game; wait $game; exit " + std::to_string(code) + "; }\n";
    };
    const std::string log = home + "/vq_mods.log";
    std::string script =
        vqtest::WindowedGameStart(VQ_BINARY_DIR "/VantorQel", d,
                                  "--disc '" + disc + "' --frame-limit 30000", 2, "timeout 280 ");
    script += PollLines("grep -q 'vq_wardrobe: pack nolicense' '" + log + "'", 80);
    script += screen("start.rgb", "still=1", 81);
    // F1 opens the panel on its first link (Language), the second is VI
    // Zevovudadiri; Collection is its fifth link (after Movement, Combat,
    // Economy and Inventory), Wardrobe Collection's second listed one (after
    // Bestiary). On Wardrobe, Up from the first row wraps to its last link,
    // Packs.
    script += key("F1") + screen("panel.rgb", "differs='" + d + "/start.rgb' still=1", 82) +
              key("Down") + key("Return") +
              screen("top.rgb", "differs='" + d + "/panel.rgb' still=1", 83) + capture("top");
    script += keys("Down", kCollectionDowns) + key("Return") +
              screen("collection.rgb", "differs='" + d + "/top.rgb' still=1", 84) +
              capture("collection");
    script += keys("Down", kWardrobeDowns) + key("Return") +
              screen("wardrobe.rgb", "differs='" + d + "/collection.rgb' still=1", 85) +
              capture("wardrobe");
    script += keys("Up", 1) + key("Return") +
              screen("packs.rgb", "differs='" + d + "/wardrobe.rgb' still=1", 86) + capture("page");
    // "Pack" is the first row: Right steps to the second pack.
    script += key("Right") + screen("second.rgb", "differs='" + d + "/packs.rgb' still=1", 87) +
              capture("second");
    script += "kill $game\nwait $game\nexit 0\n";
    vqtest::WriteFile(d + "/run.sh", script);
    std::string run_out, run_err;
    const int rc = vqtest::Run("sh '" + d + "/run.sh'", &run_out, &run_err);
    const std::string game_err = vqtest::ReadFile(d + "/err.txt"), mods = vqtest::ReadFile(log);
    ASSERT_EQ(rc, 0) << run_err << game_err << mods;
    EXPECT_NE(mods.find("vq_wardrobe: pack Good pack (good): loaded"), std::string::npos) << mods;
}

} // namespace

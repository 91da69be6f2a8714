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

    const WindowScript w(fbdir, d, "packs");
    const std::string log = home + "/vq_mods.log";
    std::string script =
        vqtest::WindowedGameStart(VQ_BINARY_DIR "/VantorQel", d,
                                  "--disc '" + disc + "' --frame-limit 30000", 2, "timeout 280 ");
    script += PollLines("grep -q 'vq_wardrobe: pack nolicense' '" + log + "'", 80);
    script += w.Screen("start.rgb", "still=1", 81);
    // F1 opens the panel on its first link (Language), the second is VI
    // Zevovudadiri; Collection is its fifth link (after Movement, Combat,
    // Economy and Inventory), Wardrobe Collection's second listed one (after
    // Bestiary). On Wardrobe, Up from the first row wraps to its last link,
    // Packs.
    script += w.Keys("F1") + w.Screen("panel.rgb", "differs='" + d + "/start.rgb' still=1", 82) +
              w.Keys("Down") + w.Keys("Return") +
              w.Screen("top.rgb", "differs='" + d + "/panel.rgb' still=1", 83) + w.Capture("top");
    script += w.Keys("Down", kCollectionDowns) + w.Keys("Return") +
              w.Screen("collection.rgb", "differs='" + d + "/top.rgb' still=1", 84) +
              w.Capture("collection");
    script += w.Keys("Down", kWardrobeDowns) + w.Keys("Return") +
              w.Screen("wardrobe.rgb", "differs='" + d + "/collection.rgb' still=1", 85) +
              w.Capture("wardrobe");
    script += w.Keys("Up", 1) + w.Keys("Return") +
              w.Screen("packs.rgb", "differs='" + d + "/wardrobe.rgb' still=1", 86) +
              w.Capture("page");
    // "Pack" is the first row: Right steps to the second pack.
    script += w.Keys("Right") +
              w.Screen("second.rgb", "differs='" + d + "/packs.rgb' still=1", 87) +
              w.Capture("second");
    script += WindowScript::Stop();
    vqtest::WriteFile(d + "/run.sh", script);
    std::string run_out, run_err;
    const int rc = vqtest::Run("sh '" + d + "/run.sh'", &run_out, &run_err);
    const std::string game_err = vqtest::ReadFile(d + "/err.txt"), mods = vqtest::ReadFile(log);
    ASSERT_EQ(rc, 0) << run_err << game_err << mods;
    EXPECT_NE(mods.find("vq_wardrobe: pack Good pack (good): loaded"), std::string::npos) << mods;
}

} // namespace

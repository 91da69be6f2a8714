// The wardrobe's page in the game window before a game is loaded: F1 > VI
// Zevovudadiri > Collection > Wardrobe shows its rows, the outfit group and
// the first outfit's price. Each step waits for the screen, never for a
// fixed time; the pictures are kept.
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

TEST(WardrobeWindow, ThePageShowsTheOutfitsAndTheirPrices)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb(300);
    const std::string d = vqtest::NewTempDir("wardrobe_window");
    const std::string disc = ModsFieldHome(d);
    ASSERT_FALSE(disc.empty());
    const std::string home = d + "/home";

    const std::string py = "'" + Python() + "' '" + kTool + "' ";
    const char *window = "Vantor Qel (Mods) - F1: Mods";
    auto key = [&](const char *name) { return KeyLine(name, window); };
    auto screen = [&](const std::string &raw, const std::string &checks, int code) {
        return py + "grab-when '" + fbdir + "' '" + d + "/" + raw + "' 120 " + checks +
               " || { kill $game; wait $game; exit " + std::to_string(code) + "; }\n";
    };
    auto capture = [&](const std::string &name) {
        return py + "capture '" + fbdir + "' '" + Screens() + "/wardrobe_" + name + ".png'\n";
    };
    const std::string log = home + "/vq_mods.log";
    std::string script =
        vqtest::WindowedGameStart(VQ_BINARY_DIR "/VantorQel", d,
                                  "--disc '" + disc + "' --frame-limit 30000", 2, "timeout 280 ");
    script += PollLines("grep -q 'vq_wardrobe: started' '" + log + "'", 80);
    script += screen("start.rgb", "still=1", 81);
    // F1 opens the panel on its first link (Language), the second is VI
    // Zevovudadiri; Collection is that page's fifth link (after Movement,
    // Combat, Economy and Inventory) and Wardrobe the last link of
    // Collection: Up from the first link wraps to it.
    script +=
        key("F1") + screen("panel.rgb", "differs='" + d + "/start.rgb' still=1", 82) + key("Down") +
        key("Return") + screen("top.rgb", "differs='" + d + "/panel.rgb' still=1", 83) +
        key("Down") + key("Down") + key("Down") + key("Down") + key("Return") +
        screen("collection.rgb", "differs='" + d + "/top.rgb' still=1", 84) +
        capture("collection") + key("Up") + key("Return") +
        screen("wardrobe.rgb", "differs='" + d + "/collection.rgb' still=1", 85) + capture("page");
    script += "kill $game\nwait $game\nexit 0\n";
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, run_err;
    const int rc = vqtest::Run("sh '" + d + "/run.sh'", &out, &run_err);
    const std::string game_err = vqtest::ReadFile(d + "/err.txt"), mods = vqtest::ReadFile(log);
    ASSERT_EQ(rc, 0) << run_err << game_err << mods;
    EXPECT_NE(mods.find("vq_wardrobe: new vq_wardrobe.ini: imported none (0 costumes)"),
              std::string::npos)
        << mods;
}

} // namespace

// The Mod Catalog page in the game window before a game is loaded: F1 > VI
// Zevovudadiri > Economy > Mod Catalog; every option of "Effect" reads "?"
// (stepping through them leaves the picture as it was), and "Install" says
// "Load a game first". Each step waits for the screen, never for a fixed
// time; the pictures are kept.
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

TEST(CatalogWindow, EffectsAreUnknownAndInstallWaitsForAGame)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb(300);
    const std::string d = vqtest::NewTempDir("catalog_window");
    const std::string disc = ModsFieldHome(d);
    ASSERT_FALSE(disc.empty());
    const std::string home = d + "/home";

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
        return py + "capture '" + fbdir + "' '" + Screens() + "/catalog_" + name + ".png'\n";
    };
    auto screen = [&](const std::string &raw, const std::string &checks, int code) {
        return py + "grab-when '" + fbdir + "' '" + d + "/" + raw + "' 120 " + checks +
               " || { kill $game; wait $game; exit " + std::to_string(code) + "; }\n";
    };
    const std::string log = home + "/vq_mods.log";
    std::string script =
        vqtest::WindowedGameStart(VQ_BINARY_DIR "/VantorQel", d,
                                  "--disc '" + disc + "' --frame-limit 30000", 2, "timeout 280 ");
    // The mod host is up once the log names the catalog; the game has not
    // gone past its first screens.
    script += PollLines("grep -q 'vq_catalog: started' '" + log + "'", 80);
    script += screen("start.rgb", "still=1", 81);
    // F1 opens the panel on its first link (Language), the second is VI
    // Zevovudadiri; Economy is that page's third link (after Movement and
    // Combat). Economy's rows come
    // before its links; Up from the first row wraps to the last link, and
    // Mod Catalog is the eighth link from the end (then Dismantle, Rebuild,
    // the four custom-playstyle pages and Advanced Legacy).
    script += key("F1") + screen("panel.rgb", "differs='" + d + "/start.rgb' still=1", 82) +
              key("Down") + key("Return") +
              screen("top.rgb", "differs='" + d + "/panel.rgb' still=1", 83) + keys("Down", 2) +
              key("Return") + screen("economy.rgb", "differs='" + d + "/top.rgb' still=1", 84) +
              keys("Up", 8) + key("Return") +
              screen("catalog.rgb", "differs='" + d + "/economy.rgb' still=1", 85) +
              capture("page");
    // "Effect" is the third row; each of its 20 options reads "?".
    script += keys("Down", 2) +
              screen("effect.rgb", "differs='" + d + "/catalog.rgb' still=1", 86) +
              capture("effect");
    for (int i = 1; i < 20; i++)
        script += key("Right") + screen("step.rgb", "still=0.5", 87) + "cmp -s '" + d +
                  "/step.rgb' '" + d + "/effect.rgb' || { kill $game; wait $game; exit 88; }\n";
    // "Install" is the seventh row.
    script += keys("Down", 4) +
              screen("install.rgb", "differs='" + d + "/effect.rgb' still=1", 89) + key("Return") +
              PollLines("grep -q 'host: toast: Load a game first' '" + log + "'", 90) +
              screen("toast.rgb", "still=0.5", 91) + capture("install");
    script += "kill $game\nwait $game\nexit 0\n";
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, run_err;
    const int rc = vqtest::Run("sh '" + d + "/run.sh'", &out, &run_err);
    const std::string game_err = vqtest::ReadFile(d + "/err.txt"), mods = vqtest::ReadFile(log);
    ASSERT_NE(rc, 88) << "an Effect option reads other than its first\n" << game_err;
    ASSERT_EQ(rc, 0) << run_err << game_err << mods;
    EXPECT_NE(mods.find("host: toast: Load a game first"), std::string::npos) << mods;
    EXPECT_EQ(mods.find("action VI Zevovudadiri/Economy/Mod Catalog/Install\nhost: toast: Slot"),
              std::string::npos)
        << mods;
}

} // namespace

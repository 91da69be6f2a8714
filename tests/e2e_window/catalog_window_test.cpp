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

    const WindowScript w(fbdir, d, "catalog");
    const std::string log = home + "/vq_mods.log";
    std::string script =
        vqtest::WindowedGameStart(VQ_BINARY_DIR "/VantorQel", d,
                                  "--disc '" + disc + "' --frame-limit 30000", 2, "timeout 280 ");
    // The mod host is up once the log names the catalog; the game has not
    // gone past its first screens.
    script += PollLines("grep -q 'vq_catalog: started' '" + log + "'", 80);
    script += w.Screen("start.rgb", "still=1", 81);
    // F1 opens the panel on its first link (Language), the second is VI
    // Zevovudadiri; Economy is that page's third link (after Movement and
    // Combat). Economy's rows come
    // before its links; Up from the first row wraps to the last link, and
    // Mod Catalog is the eighth link from the end (then Dismantle, Rebuild,
    // the four custom-playstyle pages and Advanced Legacy).
    script +=
        w.Keys("F1") + w.Screen("panel.rgb", "differs='" + d + "/start.rgb' still=1", 82) +
        w.Keys("Down") + w.Keys("Return") +
        w.Screen("top.rgb", "differs='" + d + "/panel.rgb' still=1", 83) + w.Keys("Down", 2) +
        w.Keys("Return") + w.Screen("economy.rgb", "differs='" + d + "/top.rgb' still=1", 84) +
        w.Keys("Up", 8) + w.Keys("Return") +
        w.Screen("catalog.rgb", "differs='" + d + "/economy.rgb' still=1", 85) + w.Capture("page");
    // "Effect" is the third row; each of its 20 options reads "?".
    script += w.Keys("Down", 2) +
              w.Screen("effect.rgb", "differs='" + d + "/catalog.rgb' still=1", 86) +
              w.Capture("effect");
    for (int i = 1; i < 20; i++)
        script += w.Keys("Right") + w.Screen("step.rgb", "still=0.5", 87) + "cmp -s '" + d +
                  "/step.rgb' '" + d + "/effect.rgb'" + OrExit(88);
    // "Install" is the seventh row.
    script +=
        w.Keys("Down", 4) + w.Screen("install.rgb", "differs='" + d + "/effect.rgb' still=1", 89) +
        w.Keys("Return") + PollLines("grep -q 'host: toast: Load a game first' '" + log + "'", 90) +
        w.Screen("toast.rgb", "still=0.5", 91) + w.Capture("install");
    script += WindowScript::Stop();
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

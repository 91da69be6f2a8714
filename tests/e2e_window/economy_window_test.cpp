// The economy in the game window: in a loaded field, F1 > VI Zevovudadiri >
// Economy, "Choose playstyle" stepped Right to "Light economy" and "Apply
// playstyle" accepted puts that playstyle in effect (its log line and toast);
// then the bag opened from the item menu shows the Junk counter in its
// header. Each step waits for what the program leaves on the screen or on
// disk, never for a fixed time; the pictures are kept.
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

TEST(EconomyWindow, LightEconomyIsAppliedFromThePanelAndTheBagShowsTheCounter)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb(400);
    const std::string d = vqtest::NewTempDir("economy_window");
    const std::string disc = ModsFieldHome(d);
    ASSERT_FALSE(disc.empty());
    const std::string home = d + "/home";

    const WindowScript w(fbdir, d, "economy");
    const std::string log = home + "/vq_mods.log";
    std::string script =
        vqtest::WindowedGameStart(VQ_BINARY_DIR "/VantorQel", d,
                                  "--disc '" + disc + "' --frame-limit 30000", 2, "timeout 380 ");
    // Return and x pass the logo, the movie and the title into a new game;
    // the room's background loading says it is there. A press only goes out
    // while nothing came for a while.
    script += IntoRoomLines(d + "/err.txt", kModsWindow, 80);
    script += w.Screen("field.rgb", "still=2", 81) + w.Capture("field");
    // F1 opens the panel on its first page link, Language; the second is
    // VI Zevovudadiri.
    script += w.Keys("F1") + w.Screen("panel.rgb", "differs='" + d + "/field.rgb' still=1", 82) +
              w.Capture("panel") + w.Keys("Down") + w.Keys("Return") +
              w.Screen("top.rgb", "differs='" + d + "/panel.rgb' still=1", 83) + w.Capture("top");
    // Economy is the third link (after Movement and Combat); its third row is "Choose playstyle"
    // (Enhanced, then Right twice: Light economy), its eighth "Apply
    // playstyle".
    script += w.Keys("Down", 2) + w.Keys("Return") +
              w.Screen("economy.rgb", "differs='" + d + "/top.rgb' still=1", 84) +
              w.Capture("page") + w.Keys("Down", 2) + w.Keys("Right", 2) +
              w.Screen("chosen.rgb", "differs='" + d + "/economy.rgb' still=1", 85) +
              w.Capture("chosen") + w.Keys("Down", 5) + w.Keys("Return") +
              PollLines("grep -q 'vq_economy: applied' '" + log + "'", 86) +
              w.Screen("applied.rgb", "differs='" + d + "/chosen.rgb' still=1", 87) +
              w.Capture("applied");
    // F1 closes the panel; Triangle opens the item menu and x its first
    // row, the bag. The game reads its keys once a frame, so they are held;
    // the menus pulse, so the pictures are compared, not waited still.
    const std::string grab = w.Grab("now.rgb");
    auto changed = [&](const std::string &from, int code) {
        return PollLines(grab + " && ! cmp -s '" + d + "/now.rgb' '" + d + "/" + from + "'", code);
    };
    // The counter's label and digits: lit pixels in the header's row left of
    // the header (game x 52 to 156, y 85 to 103, four window pixels to one),
    // where the game itself draws nothing over the black field.
    const std::string counter =
        "'" + Python() + "' -c \"import sys; b = open(sys.argv[1], 'rb').read(); " +
        "sys.exit(0 if any(max(b[(y * 1280 + x) * 3:(y * 1280 + x) * 3 + 3]) > 96 " +
        "for y in range(340, 412, 2) for x in range(208, 624, 2)) else 1)\" '" + d + "/now.rgb'";
    script += w.Keys("F1") + w.Screen("closed.rgb", "differs='" + d + "/applied.rgb' still=1", 88) +
              w.Hold("c") + changed("closed.rgb", 89) + w.Capture("menu") + "cp '" + d +
              "/now.rgb' '" + d + "/menu.rgb'\n" + w.Hold("x") + changed("menu.rgb", 90) +
              PollLines(grab + " && " + counter, 91) + w.Capture("bag");
    script += WindowScript::Stop();
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, run_err;
    const int rc = vqtest::Run("sh '" + d + "/run.sh'", &out, &run_err);
    const std::string game_err = vqtest::ReadFile(d + "/err.txt"), mods = vqtest::ReadFile(log);
    ASSERT_NE(rc, 89) << "Triangle opened no menu\n" << game_err;
    ASSERT_NE(rc, 91) << "the bag's header shows no counter\n" << game_err;
    ASSERT_EQ(rc, 0) << run_err << game_err << mods;
    EXPECT_NE(mods.find("vq_economy: applied Light economy"), std::string::npos) << mods;
    EXPECT_NE(mods.find("host: toast: Economy settings applied. Save your game to keep them."),
              std::string::npos)
        << mods;
}

} // namespace

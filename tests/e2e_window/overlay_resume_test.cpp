// Every host overlay opened and closed mid-fight in the game window: the
// settings panel (Escape, Escape), the mods panel (F1, F1) and the screenshot
// dialog. Each close must give the game back where it paused; the confirm
// presses that follow then win the fight, and the frame limit's line shows
// the experience counted in. Each step waits for what the program leaves
// (its log lines and files), never for a fixed time.
#include "support/fixtures.h"
#include "support/window_support.h"
#include "windowed_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

using namespace windowtest;

TEST(OverlayResume, EachOverlayClosesBackIntoTheFightWhichIsWon)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb(1160);
    const std::string d = vqtest::NewTempDir("overlay_resume");
    const std::string disc = vqtest::BuildDisc(d + "/f", "--boot --format iso --fixture fight");
    ASSERT_FALSE(disc.empty());
    std::filesystem::create_directories(d + "/home");
    // F12 takes screenshots; no first-start setup.
    vqtest::WriteFile(d + "/home/vantor-qel.toml", "[keyboard]\nScreenshot = 69\n");
    const std::string py = "'" + Python() + "' '" + kTool + "' ";
    const char *window = "Vantor Qel (Mods) - F1: Mods";
    auto key = [&](const char *name) { return KeyLine(name, window); };
    auto capture = [&](const std::string &name) {
        return py + "capture '" + fbdir + "' '" + Screens() + "/overlay_resume_" + name + ".png'\n";
    };
    const std::string err = d + "/err.txt", home = d + "/home";
    struct Overlay {
        const char *name;
        std::string keys;   // open and close
        std::string closed; // a shell test that holds once it has closed
    };
    const Overlay overlays[] = {
        // Closing the settings writes the preferences again.
        {"settings", "rm -f '" + home + "/vantor-qel.toml'\n" + key("Escape") + key("Escape"),
         "[ -f '" + home + "/vantor-qel.toml' ]"},
        // Closing the mods panel writes the mods' settings.
        {"mods", key("F1") + key("F1"), "[ -n \"$(find '" + home + "' -name vq_mods.ini)\" ]"},
        // "Save screenshot" closes the dialog and saves.
        {"screenshot", key("F12") + key("Down") + key("Down") + key("Return"),
         "grep -q 'Screenshot saved' '" + err + "'"},
    };
    std::string script =
        vqtest::WindowedGameStart(VQ_BINARY_DIR "/VantorQel", d,
                                  "--disc '" + disc + "' --frame-limit 10500", 2, "timeout 1140 ");
    // Into the fight's room; no Start press lands in it, where it would
    // pause the game.
    script += IntoRoomLines(err, window, 80);
    // After each close the game moves on: the picture changes twice in a
    // row (once could be the overlay going away), within 30 s. A game that
    // stands still fails here, however long the run might go on afterwards.
    const std::string shot = d + "/shot", grab = py + "grab '" + fbdir + "' '" + shot;
    const std::string moved = grab + "0.rgb'\nchanges=0\nfor i in $(seq 1 300); do\n  " + grab +
                              "1.rgb'\n  if ! cmp -s '" + shot + "0.rgb' '" + shot +
                              "1.rgb'; then changes=$((changes + 1)); mv '" + shot + "1.rgb' '" +
                              shot +
                              "0.rgb'; fi\n  [ $changes -ge 2 ] && break\n  sleep 0.1\ndone\n";
    int code = 81;
    for (const Overlay &o : overlays) {
        script += capture(std::string("before_") + o.name) + o.keys + PollLines(o.closed, code) +
                  moved + "[ $changes -ge 2 ] || { kill $game; wait $game; exit " +
                  std::to_string(code + 10) + "; }\n" + capture(std::string("after_") + o.name);
        ++code;
    }
    // A player's confirm presses until the frame limit ends the run.
    script += "while kill -0 $game 2>/dev/null; do " + key("x").substr(0, key("x").size() - 1) +
              " 2>/dev/null; sleep 0.3; done\nwait $game\n";
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, run_err;
    const int rc = vqtest::Run("sh '" + d + "/run.sh'", &out, &run_err);
    const std::string game_err = vqtest::ReadFile(err);
    ASSERT_NE(rc, 80) << "the fight's room never came\n" << game_err;
    ASSERT_FALSE(rc >= 81 && rc <= 83) << overlays[rc - 81].name << " did not close\n"
                                       << run_err << game_err;
    ASSERT_FALSE(rc >= 91 && rc <= 93)
        << "the game stood still after " << overlays[rc - 91].name << " closed\n"
        << game_err;
    ASSERT_EQ(rc, 0) << run_err << game_err;
    const std::string lines = vqtest::ReadFile(d + "/out.txt");
    const size_t at = lines.find("{\"event\":\"frame_limit\"");
    ASSERT_NE(at, std::string::npos) << lines;
    const nlohmann::json end =
        nlohmann::json::parse(lines.substr(at, lines.find('\n', at) - at), nullptr, false);
    ASSERT_TRUE(end.is_object()) << lines.substr(at);
    EXPECT_EQ(end["combat"]["live_enemies"], 0) << "the fight is won";
    EXPECT_EQ(end["character"]["total_exp"], 30) << "its experience counted in";
    EXPECT_GT(end["game_frame"].get<int>(), 0);
}

} // namespace

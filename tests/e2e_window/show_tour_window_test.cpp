// The show disc's tour in the game window, every screen answered at once as
// an impatient player would: confirm again and again through the dialogue
// and the fight until the review has closed, the level-up panel and the
// pickup, then the name entry (Return, confirm) and the save dialog
// (cancel). The run ends at its frame limit, and its last state line must
// stand on the travel map with no menu up. Each step waits for what the
// program leaves (its log and state lines), or gives the game a few seconds
// where a player would look at the screen.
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

TEST(ShowTourWindow, EveryScreenAnsweredAtOnceLeadsToTheTravelMap)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb(1160);
    const std::string d = vqtest::NewTempDir("show_tour_window");
    const std::string disc = vqtest::BuildDisc(d + "/show", "--boot --format iso --fixture show");
    ASSERT_FALSE(disc.empty());
    const nlohmann::json facts = nlohmann::json::parse(vqtest::ReadFile(d + "/show.fixture.json"));
    std::filesystem::create_directories(d + "/home");
    // Any preferences file skips the first-start setup.
    vqtest::WriteFile(d + "/home/vantor-qel.toml", "[keyboard]\nScreenshot = 69\n");
    const WindowScript w(fbdir, d, "show_tour");
    auto key = [&](const char *name) { return w.Keys(name); };
    const std::string err = d + "/err.txt";
    // The frame limit ends the run once the tour is over, with its state line.
    std::string script = vqtest::WindowedGameStart(
        VQ_BINARY_DIR "/VantorQel", d, "--disc '" + disc + "' --frame-limit 7000", 2,
        std::string(vqtest::kQuitBySignal) + "timeout 1140 ");
    script += IntoRoomLines(err, kModsWindow, 80);
    // The review stores the fight's experience as it closes.
    const std::string reviewed =
        "grep -q '\"event\":\"progress\".*\"total_exp\":30,' '" + d + "/out.txt'";
    script += "for i in $(seq 1 2000); do\n  kill -0 $game 2>/dev/null || break\n  " + reviewed +
              " && break\n  " + key("x") + "  sleep 0.3\ndone\n" + reviewed + " || exit 81\n";
    // The level-up panel (a confirm skips its count, the next closes it),
    // the pickup (take everything, leave), the name entry and the save
    // dialog, each given a moment to come up.
    script += "sleep 1\n" + key("x") + "sleep 1\n" + key("x") + "sleep 1\n" + w.Capture("pickup") +
              key("x") + "sleep 1\n" + key("x") + "sleep 5\n" + w.Capture("name_entry") +
              key("Return") + "sleep 1\n" + key("x") + "sleep 5\n" + w.Capture("save_dialog") +
              key("z") + "sleep 5\n" + w.Capture("travel_map") + "wait $game\n";
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, run_err;
    const int rc = vqtest::Run("sh '" + d + "/run.sh'", &out, &run_err);
    const std::string game_err = vqtest::ReadFile(err);
    ASSERT_NE(rc, 80) << "the tour's room never came\n" << game_err;
    const std::string lines = vqtest::ReadFile(d + "/out.txt");
    ASSERT_NE(rc, 81) << "the review never closed\n" << lines.substr(0, 2000) << game_err;
    const size_t at = lines.rfind("{\"event\":\"frame_limit\"");
    ASSERT_NE(at, std::string::npos) << "no state line at the frame limit\n" << run_err << game_err;
    const nlohmann::json end =
        nlohmann::json::parse(lines.substr(at, lines.find('\n', at) - at), nullptr, false);
    ASSERT_TRUE(end.is_object()) << lines.substr(at);
    EXPECT_EQ(end["scene"], facts["scene"])
        << "the tour stopped: menu " << end["menu"] << ", combat " << end["combat"] << ", rewards "
        << end["battle_rewards"];
    EXPECT_TRUE(end["menu"].is_null()) << end["menu"];
}

} // namespace

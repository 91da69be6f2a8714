// The show disc's tour in the game window, every screen answered at once as
// an impatient player would: confirm again and again through the dialogue
// and the fight until the review has closed, then through the level-up panel
// and the pickup, the name entry (Return, confirm) and the save dialog
// (cancel). Each step waits for the screen the game reports (the state lines
// a windowed run prints as the focused menu or the scene changes); the run is
// stopped once the travel map stands with no menu up.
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

constexpr int kPickup = 12, kNameGrid = 17, kPortList = 36; // menu descriptor ids

TEST(ShowTourWindow, EveryScreenAnsweredAtOnceLeadsToTheTravelMap)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb(600);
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
    // The frame limit only bounds a run that goes wrong; it also makes the
    // windowed run print its state lines.
    std::string script = vqtest::WindowedGameStart(
        VQ_BINARY_DIR "/VantorQel", d, "--disc '" + disc + "' --frame-limit 30000", 2,
        std::string(vqtest::kQuitBySignal) + "timeout 580 ");
    script += "last() { grep '\"event\":\"progress\"' '" + d + "/out.txt' | tail -n 1; }\n";
    script += IntoRoomLines(err, kModsWindow, 80);
    // Presses `keysym` every half second until the last state line passes
    // `test`; else the run stops with `code`.
    auto press_until = [&](const char *keysym, const std::string &test, int code) {
        return "for i in $(seq 1 240); do\n  kill -0 $game 2>/dev/null || break\n  " + test +
               " && break\n  " + key(keysym) + "  sleep 0.5\ndone\n" + test + OrExit(code);
    };
    auto menu = [](int selection) {
        return "last | grep -q '\"selection\":" + std::to_string(selection) + ",'";
    };
    // The review stores the fight's experience as it closes.
    const std::string travel =
        "last | grep -q '\"scene\":" + facts["scene"].dump() + ",.*\"menu\":null'";
    script += press_until("x", "last | grep -q '\"total_exp\":30,'", 81);
    // The level-up panel (a confirm skips its count, the next closes it) up
    // to the pickup; take everything and leave, up to the name entry.
    script += press_until("x", menu(kPickup), 82) + "sleep 0.5\n" + w.Capture("pickup");
    script += press_until("x", menu(kNameGrid), 83) + "sleep 0.5\n" + w.Capture("name_entry");
    script += key("Return") + press_until("x", menu(kPortList), 84) + "sleep 0.5\n" +
              w.Capture("save_dialog");
    script += key("z") + PollLines(travel, 85) + "sleep 1\n" + w.Capture("travel_map") + travel +
              OrExit(86) + "kill $game\nwait $game\n";
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, run_err;
    const int rc = vqtest::Run("sh '" + d + "/run.sh'", &out, &run_err);
    const std::string game_err = vqtest::ReadFile(err);
    ASSERT_NE(rc, 80) << "the tour's room never came\n" << game_err;
    const std::string lines = vqtest::ReadFile(d + "/out.txt");
    static const char *const kSteps[] = {
        "the review never closed",   "the pickup never came",
        "the name entry never came", "the save dialog never came",
        "the travel map never came", "a menu came up on the travel map"};
    ASSERT_FALSE(rc >= 81 && rc <= 86) << kSteps[rc - 81] << "\n" << lines << game_err;
    const size_t at = lines.rfind("{\"event\":\"progress\"");
    ASSERT_NE(at, std::string::npos) << "no state line\n" << run_err << game_err;
    const nlohmann::json end =
        nlohmann::json::parse(lines.substr(at, lines.find('\n', at) - at), nullptr, false);
    ASSERT_TRUE(end.is_object()) << lines.substr(at);
    EXPECT_EQ(end["scene"], facts["scene"])
        << "the tour stopped: menu " << end["menu"] << ", combat " << end["combat"] << ", rewards "
        << end["battle_rewards"];
    EXPECT_TRUE(end["menu"].is_null()) << end["menu"];
}

} // namespace

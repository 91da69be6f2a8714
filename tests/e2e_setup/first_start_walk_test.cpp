// A first start as the README has a newcomer try it: the program in its
// build folder started from the folder above with a relative `--game` path,
// the setup window answered with keys (portable storage, the disc in the
// file chooser, "Continue to settings"), the settings in their start-up
// form ended with "Start game", then the title and a new game.
#include "host/overlay_font.h"
#include "host/overlay_presenter.h"
#include "host/settings_overlay.h"
#include "support/copied_program.h"
#include "support/settings_forms.h"
#include "support/fixtures.h"
#include "windowed_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

std::string Screens(void)
{
    const std::string dir = VQ_BINARY_DIR "/tests/e2e_setup/screens";
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(FirstStart, TheReadmesFirstStartReachesTheTitle)
{
    setuptest::CopiedProgram copy = setuptest::CopyProgram("first_start_walk");
    const std::string &d = copy.dir, &fb = copy.fb;
    // The show disc as the README builds it, beside the program; the file
    // chooser's one answer names it.
    ASSERT_FALSE(vqtest::BuildDisc(copy.game + "/show", "--fixture show --format cue").empty());
    vqtest::WriteFile(d + "/dialogs.txt", copy.game + "/show.cue\n");

    OverlayLayout panel;
    g_SettingsOverlay = {};
    g_SettingsOverlay.open = 1;
    OverlayComputeStateLayout(1280, 960, &panel);
    g_SettingsOverlay = {};
    const std::string corner =
        std::to_string(panel.x + 1) + "," + std::to_string(panel.y + 1) + ",150";
    auto xs = [](const std::string &command) { return vqtest::Xscreen(command) + "\n"; };
    // Each key waits until the screen has left the picture before it.
    int shots = 0;
    auto keyed = [&](const char *name, const char *window) {
        const std::string shot = d + "/key" + std::to_string(++shots) + ".rgb";
        return xs("grab '" + fb + "' '" + shot + "'") +
               xs(std::string("key ") + name + " '" + window + "'") +
               xs("grab-when '" + fb + "' '" + shot + ".after' 20 differs='" + shot + "'");
    };
    auto setup_key = [&](const char *name) { return keyed(name, "Vantor Qel - Setup"); };
    const std::string out = d + "/out.txt";
    // Run from the folder above the program's, as `make run` does.
    std::string script = setuptest::StartCopy(copy, "--game game/show.cue --frame-limit 100000",
                                              400, vqtest::kQuitBySignal);
    script.insert(script.find('\n') + 1, "cd '" + d + "' || exit 4\n");
    script += xs("wait-window 'Vantor Qel - Setup' 120") + xs("wait-picture '" + fb + "' 60") +
              xs("pointer 0 0") + xs("grab-when '" + fb + "' '" + d + "/setup.rgb' 120 still=1") +
              xs("capture '" + fb + "' '" + Screens() + "/walk_storage.png'") +
              setup_key("Return") + xs("capture '" + fb + "' '" + Screens() + "/walk_discs.png'") +
              setup_key("Return") + setup_key("Down") +
              xs("capture '" + fb + "' '" + Screens() + "/walk_continue.png'") +
              setup_key("Return") +
              // The settings open on their first row; two rows up, past
              // "Quit game", is "Start game".
              xs("grab-when '" + fb + "' '" + d + "/poll.rgb' 180 above=" + corner) +
              keyed("Up", "Vantor Qel") + keyed("Up", "Vantor Qel") +
              xs("grab-when '" + fb + "' '" + d + "/settings.rgb' 60 still=1") +
              xs("capture '" + fb + "' '" + Screens() + "/walk_settings.png'") +
              keyed("Return", "Vantor Qel") +
              xs("grab-when '" + fb + "' '" + d + "/boot.rgb' 60 lit=480 differs='" + d +
                 "/settings.rgb'") +
              // The disc's boot screen, then its title.
              xs("capture '" + fb + "' '" + Screens() + "/walk_boot.png'") +
              // Start and confirm on the title until a new game leaves it.
              "for i in $(seq 1 60); do\n"
              "  grep -o '\"scene\":[0-9]*' '" +
              out +
              "' | grep -qv ':2839543880$' && break\n"
              "  kill -0 $game 2>/dev/null || break\n  " +
              xs("key Return 'Vantor Qel'") + "\n  sleep 0.5\n  " + xs("key x 'Vantor Qel'") +
              "\n  sleep 1\n"
              "done\n"
              "kill $game\nwait $game\n";
    std::string script_out, err;
    const int rc = setuptest::RunUnderXvfb(copy, script, &script_out, &err);
    ASSERT_EQ(rc, 0) << setuptest::RunOutput(copy, err);
    const std::string game_err = vqtest::ReadFile(d + "/err.txt");
    // The typed path opened: no message box and no second file chooser.
    EXPECT_EQ(game_err.find("Cannot open image"), std::string::npos) << game_err;
    ASSERT_EQ(OverlayFontReady(), 1);

    // The settings came up in their start-up form, "Start game" selected.
    const std::string settings = vqtest::ReadFile(d + "/settings.rgb");
    ASSERT_EQ(settings.size(), size_t(1280 * 960 * 3));
    const int start_row = Host_SettingsContentRows(0);
    const uint8_t *data = reinterpret_cast<const uint8_t *>(settings.data());
    const long startup = setuptest::SettingsFormDistance(data, 1, start_row),
               later = setuptest::SettingsFormDistance(data, 0, start_row);
    EXPECT_LT(startup * 4, later) << "start-up form " << startup << ", in-game form " << later;

    // Past "Start game" the title came (its scene first), and a new game
    // chosen there left it for the first room.
    const std::string progress = vqtest::ReadFile(d + "/out.txt");
    const std::string title_scene = "\"scene\":2839543880,"; // the title's token
    const size_t title = progress.find(title_scene);
    ASSERT_NE(title, std::string::npos) << progress;
    bool left = false;
    for (size_t at = progress.find("\"scene\":", title + 1); at != std::string::npos && !left;
         at = progress.find("\"scene\":", at + 1))
        left = progress.compare(at, title_scene.size(), title_scene) != 0;
    EXPECT_TRUE(left) << "no scene after the title\n" << progress;

    // Portable storage beside the program; the typed path is kept whole, so
    // the next start from any folder finds the disc.
    const std::string toml = vqtest::ReadFile(copy.game + "/userdata/vantor-qel.toml");
    EXPECT_NE(toml.find("disc1 = \"" + copy.game + "/show.cue\""), std::string::npos) << toml;
}

} // namespace

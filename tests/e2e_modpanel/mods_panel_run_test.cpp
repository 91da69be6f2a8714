// The mods panel in whole runs of the program: under Xvfb F1 shows it over
// the paused game and Escape closes it (vq_mods.ini is written); a headless
// run has no panel. The screens are kept as PNG files under the build tree's
// tests/e2e_modpanel/screens.
#include "support/fixtures.h"
#include "temp_dir.h"
#include "windowed_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";

int CountLines(const std::string &text, const std::string &needle)
{
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += line.find(needle) != std::string::npos;
    return n;
}

std::string Screens(void)
{
    const std::string dir = VQ_BINARY_DIR "/tests/e2e_modpanel/screens";
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(ModsPanelRun, F1ShowsThePanelAndEscapeClosesAndSaves)
{
    const std::string d = vqtest::NewTempDir("mods_panel_run");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    std::filesystem::create_directories(d + "/home");
    vqtest::WriteFile(d + "/home/vantor-qel.toml", "[keyboard]\n"); // no first-start setup
    const std::string fb = d + "/fb";
    std::filesystem::create_directories(fb);
    const std::string window = " 'Vantor Qel (Mods) - F1: Mods'";
    const std::string script =
        vqtest::WindowedGameStart(kProgram, d, "--disc '" + disc + "' --frame-limit 30000", 2,
                                  "timeout 280 ") +
        "echo waited $i >'" + d + "/steps.txt'\n" + vqtest::Xscreen("key F1" + window) +
        "\necho f1 $? $(date +%s) >>'" + d + "/steps.txt'\n" +
        vqtest::Xscreen("grab-when '" + fb + "' '" + d + "/panel.rgb' 120 lit=480 lit=240-300") +
        "\n" + vqtest::Xscreen("key Escape" + window) + "\necho esc $? $(date +%s) >>'" + d +
        "/steps.txt'\n" +
        vqtest::Xscreen("grab-when '" + fb + "' '" + d + "/closed.rgb' 120 differs='" + d +
                        "/panel.rgb'") +
        "\n" +
        // The run is stopped once the closed panel has written the mods'
        // settings; a generous frame limit only ends a run left behind.
        "for i in $(seq 1 1200); do [ -s '" + d +
        "/home/vq_mods.ini' ] && break; sleep 0.1; done\nkill $game\nwait $game\necho end $(date "
        "+%s) >>'" +
        d + "/steps.txt'\n";
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, err;
    const int rc = vqtest::Run("xvfb-run -a -s '-screen 0 1280x960x24 -fbdir " + fb + "' sh '" + d +
                                   "/run.sh'",
                               &out, &err);
    const std::string game_err = vqtest::ReadFile(d + "/err.txt");
    ASSERT_EQ(rc, 0) << err << game_err;
    EXPECT_EQ(CountLines(game_err, "[mods] host: Mods panel on F1"), 1) << game_err;

    for (const char *name : {"panel", "closed"}) {
        const std::string png = "python3 '" VQ_SOURCE_DIR "/tools/frame_png.py' write '" + d + "/" +
                                name + ".rgb' 1280 960 '" + Screens() + "/mods_" + name + ".png'";
        EXPECT_EQ(std::system(png.c_str()), 0) << png;
    }
    // The panel fills the middle of the window (1280 x 960: scale 1.125, 788
    // pixels wide, centred); the run grabs it once its heading (rows 240 to
    // 300, above anything the boot disc's own picture lights) and row 480
    // are lit and the picture holds still.
    const std::string panel = vqtest::ReadFile(d + "/panel.rgb");
    ASSERT_EQ(panel.size(), size_t(1280 * 960 * 3));
    int lit = 0;
    for (int y = 400; y < 560; y++)
        for (int x = 300; x < 980; x++)
            lit += panel.compare((size_t(y) * 1280 + x) * 3, 3, std::string(3, '\0')) != 0;
    EXPECT_GT(lit, 680 * 160 / 2) << "the panel is on the screen\n"
                                  << vqtest::ReadFile(d + "/steps.txt") << game_err;

    const std::string ini = vqtest::ReadFile(d + "/home/vq_mods.ini");
    EXPECT_FALSE(ini.empty()) << "vq_mods.ini is written when the panel closes";
}

TEST(ModsPanelRun, AHeadlessRunHasNoPanel)
{
    const std::string d = vqtest::NewTempDir("mods_panel_headless");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    std::string out, err;
    const int rc = vqtest::Run("env VQ_CONFIG_HOME='" + d + "' SDL_AUDIODRIVER=dummy '" + kProgram +
                                   "' --headless --disc '" + disc + "' --frame-limit 30",
                               &out, &err);
    EXPECT_EQ(rc, 0) << err;
    EXPECT_NE(err.find("mod host started (mod API 1, headless)"), std::string::npos) << err;
    EXPECT_EQ(CountLines(err, "Mods panel on F1"), 0) << err;
}

} // namespace

// "Open calls folder" from the mods panel in the game window: F1, the
// "Phone Calls" page (the last page before "Manage mods"), its "Writing
// calls" page and the action hand the folder's URL to the desktop; with a
// "#" in the preferences folder the URL carries it percent-encoded. The URL
// goes to the file the SDL layer's SDL3L_OPEN_URL_LOG names.
#include "support/fixtures.h"
#include "support/window_support.h"
#include "windowed_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using namespace windowtest;

TEST(PhoneFolderWindow, OpenCallsFolderHandsOverAnEncodedFileUrl)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb(300);
    const std::string d = vqtest::NewTempDir("phone_window") + "/a#b";
    const std::string home = d + "/home";
    std::filesystem::create_directories(home);
    const std::string disc = vqtest::BuildDisc(d + "/f", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    vqtest::WriteFile(home + "/vantor-qel.toml", "[keyboard]\n"); // no first-start setup
    vqtest::WriteFile(home + "/vq_mods.ini", "Manage mods/All mods=1\n");
    const std::string urls = d + "/urls.txt";

    const std::string py = "'" + Python() + "' '" + kTool + "' ";
    const char *window = "Vantor Qel (Mods) - F1: Mods";
    auto key = [&](const char *name) { return KeyLine(name, window); };
    auto screen = [&](const std::string &raw, const std::string &checks, int code) {
        return py + "grab-when '" + fbdir + "' '" + d + "/" + raw + "' 120 " + checks +
               " || { kill $game; wait $game; exit " + std::to_string(code) + "; }\n";
    };
    std::string script = vqtest::WindowedGameStart(
        VQ_BINARY_DIR "/VantorQel", d, "--disc '" + disc + "' --frame-limit 30000", 2,
        "SDL3L_OPEN_URL_LOG='" + urls + "' timeout 280 ");
    script += py + "wait-window '" + window + "' 60 || { kill $game; wait $game; exit 80; }\n" +
              py + "grab '" + fbdir + "' '" + d + "/game.rgb'\n" + key("F1") +
              screen("panel.rgb", "differs='" + d + "/game.rgb' still=1", 81) + key("End") +
              key("Up") + key("Return") +
              screen("phone.rgb", "differs='" + d + "/panel.rgb' still=1", 82) + py + "capture '" +
              fbdir + "' '" + Screens() + "/phone_page.png'\n" + key("End") + key("Return") +
              screen("writing.rgb", "differs='" + d + "/phone.rgb' still=1", 83) + py +
              "capture '" + fbdir + "' '" + Screens() + "/phone_writing.png'\n" + key("Home") +
              key("Return") + PollLines("[ -s '" + urls + "' ]", 84) + key("F1") +
              "kill $game\nwait $game\nexit 0\n";
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, run_err;
    const int rc = vqtest::Run("sh '" + d + "/run.sh'", &out, &run_err);
    const std::string game_err = vqtest::ReadFile(d + "/err.txt");
    const std::string mods = vqtest::ReadFile(home + "/vq_mods.log");
    ASSERT_EQ(rc, 0) << run_err << game_err << mods;

    std::string encoded;
    for (char c : home) {
        if (c == '#')
            encoded += "%23";
        else
            encoded += c;
    }
    EXPECT_EQ(vqtest::ReadFile(urls), "file://" + encoded + "/vq_calls\n") << mods;
    EXPECT_NE(vqtest::ReadFile(urls).find("%23"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(home + "/vq_calls"));
}

} // namespace

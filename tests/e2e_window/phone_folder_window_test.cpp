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

    const WindowScript w(fbdir, d, "phone");
    std::string script = vqtest::WindowedGameStart(
        VQ_BINARY_DIR "/VantorQel", d, "--disc '" + disc + "' --frame-limit 30000", 2,
        "SDL3L_OPEN_URL_LOG='" + urls + "' timeout 280 ");
    script += w.WaitWindow(60, 80) + w.Grab("game.rgb") + "\n" + w.Keys("F1") +
              w.Screen("panel.rgb", "differs='" + d + "/game.rgb' still=1", 81) + w.Keys("End") +
              w.Keys("Up") + w.Keys("Return") +
              w.Screen("phone.rgb", "differs='" + d + "/panel.rgb' still=1", 82) +
              w.Capture("page") + w.Keys("End") + w.Keys("Return") +
              w.Screen("writing.rgb", "differs='" + d + "/phone.rgb' still=1", 83) +
              w.Capture("writing") + w.Keys("Home") + w.Keys("Return") +
              PollLines("[ -s '" + urls + "' ]", 84) + w.Keys("F1") + WindowScript::Stop();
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

// The Discs page's image request under Xvfb: the open-file dialog answered by
// the layer's dialog script, the error box a real window that Return closes
// through XTest.
#include "game/runtime/loading/game_disc.h"
#include "host/host_options.h"
#include "host/settings_overlay.h"
#include "host/setup.h"
#include "support/fixtures.h"
#include "support/window_support.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

using namespace windowtest;

TEST(DiscWindow, WrongDiscShowsTheErrorBoxThenDiscTwoIsRemembered)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb();
    const std::string d = vqtest::NewTempDir("disc_window");
    setenv("VQ_CONFIG_HOME", d.c_str(), 1);
    const std::string disc1 = vqtest::BuildDisc(d + "/d1", "--disc 1 --format cue");
    const std::string disc2 = vqtest::BuildDisc(d + "/d2", "--disc 2 --format cue");
    ASSERT_FALSE(disc1.empty());
    ASSERT_FALSE(disc2.empty());
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    Host_InitOptions(0);
    host_options.loaded = 1; // as an interactive run: the preferences are written
    std::snprintf(host_options.preferences_path, sizeof host_options.preferences_path, "%s",
                  (d + "/vantor-qel.toml").c_str());

    // Dialogs in turn: Disc 1's image offered for Disc 2, a cancel, Disc 2.
    vqtest::WriteFile(d + "/dialogs.txt", disc1 + "\n\n" + disc2 + "\n");
    setenv("SDL3L_FILE_DIALOG_SCRIPT", (d + "/dialogs.txt").c_str(), 1);
    // The error box: read from the screen once it is up and drawn, then
    // Return; the mark written just before Return shows the call was still
    // waiting for it.
    const char *box = "Vantor Qel - Disc 2 required";
    vqtest::WriteFile(
        d + "/keys.sh",
        Xscreen(std::string("wait-window '") + box + "' 120") + "\n" +
            Xscreen("grab-when '" + std::string(fbdir) + "' '" + d + "/box.rgb' 120 lit=0-959") +
            "\n" +
            Xscreen("capture '" + std::string(fbdir) + "' '" + Screens() + "/disc_error_box.png'") +
            "\n: >'" + d + "/box_seen'\n" + KeyLine("Return", box));
    ASSERT_EQ(std::system(("sh '" + d + "/keys.sh' >/dev/null 2>&1 &").c_str()), 0);

    DiscImage images[2] = {};
    host_disc_images = images;
    g_CdImageVolumes[0] = g_CdImageVolumes[1] = nullptr;
    g_SettingsOverlay = {};
    g_SettingsOverlay.open = 1;
    g_SettingsOverlay.page = 3;
    g_SettingsOverlay.row = 1;
    Host_ApplySettingsAction(&g_SettingsOverlay, +1, 1, nullptr);
    EXPECT_TRUE(std::filesystem::exists(d + "/box_seen"))
        << "the error box waited for its Return; " << SDL_GetError();
    EXPECT_STREQ(g_SettingsOverlay.message, "No image added.");
    EXPECT_EQ(g_CdImageVolumes[1], nullptr);
    const std::string screen = vqtest::ReadFile(d + "/box.rgb");
    EXPECT_NE(screen.find_first_not_of('\0'), std::string::npos) << "the box was on the screen";

    Host_ApplySettingsAction(&g_SettingsOverlay, +1, 1, nullptr);
    EXPECT_STREQ(g_SettingsOverlay.message, "Image added and remembered.");
    EXPECT_NE(g_CdImageVolumes[1], nullptr);
    EXPECT_STREQ(host_options.disc2, disc2.c_str());
    const std::string toml = vqtest::ReadFile(d + "/vantor-qel.toml");
    EXPECT_NE(toml.find(disc2), std::string::npos) << "disc2 saved: " << toml;
    g_CdImageVolumes[1] = nullptr;
    host_disc_images = nullptr;
    SDL_Quit();
}

} // namespace

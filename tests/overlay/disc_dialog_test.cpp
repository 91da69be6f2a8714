// The disc-image dialogs answered by the layer's dialog script, and the
// settings' disc request around them.
#include "game/runtime/loading/game_disc.h"
#include "host/host_options.h"
#include "host/settings_overlay.h"
#include "host/setup.h"
#include "platform/sdl3_audio.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdio>
#include <string>

namespace
{

class DiscDialog : public ::testing::Test
{
  protected:
    // One dialog answer a line; the layer reads the script from its start.
    void Script(const std::string &lines)
    {
        // Each call overwrites the same file, so a second Script in one test replaces the answers
        // left over from the first.
        const std::string path = dir.file("dialogs.txt");
        FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(lines.c_str(), f);
        std::fclose(f);
        // The guard holds the variable for the fixture's lifetime, so the script path is set for
        // this test's dialogs.
        env.Set("SDL3L_FILE_DIALOG_SCRIPT", path);
    }
    void SetUp() override { Host_InitOptions(0); }
    vqtest::TempDir dir;
    vqtest::EnvGuard env;
};

TEST_F(DiscDialog, ScriptedAnswersOfBothDialogs)
{
    // Six lines answer the six dialog calls below in order: three single picks, then three disc
    // choices. A tab separates files picked together in one dialog, so the last line stands for a
    // pick of three.
    Script("/discs/one.cue\n\n!\n/discs/a.cue\t/discs/b.cue\n/discs/c.cue\n/1\t/2\t/3\n");
    char path[HOST_PATH_MAX] = {0};
    EXPECT_EQ(Host_SelectImage(1, path), 1);
    EXPECT_STREQ(path, "/discs/one.cue");
    EXPECT_EQ(Host_SelectImage(2, path), 0) << "an empty line cancels";
    EXPECT_EQ(Host_SelectImage(2, path), -1) << "\"!\" fails";

    const char *paths[2] = {nullptr, nullptr};
    EXPECT_EQ(Host_ChooseDiscs(paths), 1);
    EXPECT_STREQ(paths[0], "/discs/a.cue");
    EXPECT_STREQ(paths[1], "/discs/b.cue");
    EXPECT_STREQ(host_options.disc2, "/discs/b.cue");
    // paths still holds both names from the call before, so this also shows that a single pick
    // clears the second entry instead of leaving /discs/b.cue there.
    EXPECT_EQ(Host_ChooseDiscs(paths), 1);
    EXPECT_STREQ(paths[0], "/discs/c.cue");
    EXPECT_EQ(paths[1], nullptr) << "one file leaves Disc 2 empty";
    EXPECT_EQ(Host_ChooseDiscs(paths), -1) << "a third file is an error";
}

TEST_F(DiscDialog, ABadImageIsAskedForAgainAndCancelRestoresTheGame)
{
    DiscImage images[2] = {};
    // The global points at this test's local array, which is why it goes back to null at the end,
    // before the array is gone.
    host_disc_images = images;
    g_CdImageVolumes[0] = g_CdImageVolumes[1] = nullptr;
    const std::string bad = dir.file("not-a-disc.cue");
    FILE *f = std::fopen(bad.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("junk\n", f);
    std::fclose(f);
    // A file that is not Disc 2 (the error box), then a cancel.
    Script(bad + "\n\n");
    // Taken before any dialog opens, so the checks below hold whether audio was running or paused
    // at the start.
    const int audio_before = Lumo_AudioIsPaused();

    g_SettingsOverlay = {};
    g_SettingsOverlay.open = 1;
    g_SettingsOverlay.page = 3;
    g_SettingsOverlay.row = 1;
    // The first answer names the junk file, which fails to open as an image. The dialog then comes
    // up again and reads the empty second line as a cancel, which ends the action with the message
    // below.
    Host_ApplySettingsAction(&g_SettingsOverlay, +1, 1, nullptr);
    EXPECT_STREQ(g_SettingsOverlay.message, "No image added.");
    EXPECT_EQ(g_CdImageVolumes[1], nullptr);
    EXPECT_EQ(images[0].file, nullptr) << "the record that failed is closed again";
    EXPECT_EQ(Lumo_AudioIsPaused(), audio_before) << "audio as it was";

    // Required: a cancel whose warning cannot be shown gives up with 0.
    Script("\n");
    EXPECT_EQ(Host_AddImage(2, 1), 0);
    EXPECT_EQ(Lumo_AudioIsPaused(), audio_before);
    host_disc_images = nullptr;
}

} // namespace

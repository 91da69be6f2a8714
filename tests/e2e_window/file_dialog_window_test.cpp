// The layer's open-file dialog shown for real under Xvfb: the window carries
// the title its properties give, and Escape cancels it (an empty answer, not
// a failure). Its screen is kept for looking at.
#include "scoped_env.h"
#include "support/fixtures.h"
#include "support/window_support.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace
{

using namespace windowtest;

struct Answer {
    bool called = false;
    bool failed = false;
    int paths = 0;
};

void OnAnswer(void *userdata, const char *const *files, int)
{
    auto *a = static_cast<Answer *>(userdata);
    a->called = true;
    a->failed = files == nullptr;
    for (; files && *files; ++files)
        ++a->paths;
}

TEST(FileDialogWindow, ShowsItsTitleAndEscapeCancels)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb(120);
    vqtest::EnvGuard env;
    env.Unset("SDL3L_FILE_DIALOG_SCRIPT");
    const char *title = "Add a translation";
    // Beside the dialog: wait for a window of that title, keep its screen
    // once it holds still, then press Escape in it.
    const std::string d = vqtest::NewTempDir("file_dialog");
    const std::string beside =
        Xscreen(std::string("wait-window '") + title + "' 60") + " && " +
        Xscreen("grab-when '" + std::string(fbdir) + "' '" + d + "/dialog.rgb' 60 still=1") +
        " && " +
        Xscreen("capture '" + std::string(fbdir) + "' '" + Screens() + "/file_dialog.png'") +
        " && " + KeyLine("Escape", title);
    int beside_rc = -1;
    std::string beside_err;
    std::thread helper([&] { beside_rc = vqtest::Run(beside, nullptr, &beside_err); });

    const SDL_PropertiesID props = SDL_CreateProperties();
    ASSERT_NE(props, 0u);
    SDL_SetStringProperty(props, SDL_PROP_FILE_DIALOG_TITLE_STRING, title);
    Answer answer;
    SDL_ShowFileDialogWithProperties(SDL_FILEDIALOG_OPENFILE, OnAnswer, &answer, props);
    SDL_DestroyProperties(props);
    helper.join();

    EXPECT_EQ(beside_rc, 0) << "no window titled \"" << title << "\" took the key\n" << beside_err;
    EXPECT_TRUE(answer.called);
    EXPECT_FALSE(answer.failed) << SDL_GetError();
    EXPECT_EQ(answer.paths, 0) << "Escape cancels";
}

} // namespace

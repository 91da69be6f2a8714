// Property sets and the open-file dialog's settings taken from one, answered
// by the dialog script (the real dialog is seen in the window tests).
#include "scoped_env.h"
#include "temp_dir.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_misc.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A file that can't be opened reads as an empty string, so a missing log shows up as a failed
// comparison.
std::string Read(const std::string &path)
{
    std::ostringstream out;
    out << std::ifstream(path).rdbuf();
    return out.str();
}

TEST(Sdl3LayerProperties, KeepEachKindUntilReplacedOrDestroyed)
{
    const SDL_PropertiesID props = SDL_CreateProperties();
    ASSERT_NE(props, 0u);
    // A writable array, so that changing it after the call can show whether the set kept its own
    // copy.
    char title[] = "Add a translation";
    int anchor = 0;
    EXPECT_TRUE(SDL_SetStringProperty(props, "title", title));
    title[0] = 'X';
    EXPECT_STREQ(SDL_GetStringProperty(props, "title", nullptr), "Add a translation")
        << "the string is copied";
    EXPECT_TRUE(SDL_SetPointerProperty(props, "window", &anchor));
    EXPECT_TRUE(SDL_SetNumberProperty(props, "count", -5));
    EXPECT_TRUE(SDL_SetBooleanProperty(props, "many", true));
    EXPECT_EQ(SDL_GetPointerProperty(props, "window", nullptr), &anchor);
    EXPECT_EQ(SDL_GetNumberProperty(props, "count", 0), -5);
    EXPECT_TRUE(SDL_GetBooleanProperty(props, "many", false));

    // Another kind, a missing name or a null value answer the default.
    EXPECT_EQ(SDL_GetNumberProperty(props, "title", 7), 7);
    EXPECT_STREQ(SDL_GetStringProperty(props, "count", "none"), "none");
    EXPECT_FALSE(SDL_GetBooleanProperty(props, "missing", false));
    EXPECT_TRUE(SDL_SetNumberProperty(props, "title", 3)) << "a name changes kind";
    EXPECT_EQ(SDL_GetStringProperty(props, "title", nullptr), nullptr);
    EXPECT_EQ(SDL_GetNumberProperty(props, "title", 0), 3);
    EXPECT_TRUE(SDL_SetPointerProperty(props, "window", nullptr));
    // The default passed here is not null, so getting it back shows that the property is gone
    // rather than stored as null.
    EXPECT_EQ(SDL_GetPointerProperty(props, "window", &anchor), &anchor) << "null removes it";
    EXPECT_FALSE(SDL_SetStringProperty(props, nullptr, "x"));

    const SDL_PropertiesID other = SDL_CreateProperties();
    EXPECT_NE(other, props);
    EXPECT_EQ(SDL_GetNumberProperty(other, "count", 0), 0) << "sets are apart";
    SDL_DestroyProperties(other);
    SDL_DestroyProperties(props);
    EXPECT_FALSE(SDL_SetNumberProperty(props, "count", 1)) << "a destroyed set is refused";
    EXPECT_EQ(SDL_GetNumberProperty(props, "count", 9), 9);
}

// What the callback received. A cancelled dialog would be called, not failed, with no paths;
// called also tells a failure from a callback that never ran.
struct Answer {
    bool called = false;
    bool failed = false;
    std::vector<std::string> paths;
};

// The list ends with a null pointer, and a null list means an error. The paths are copied because
// SDL frees the list once the callback returns.
void OnAnswer(void *userdata, const char *const *files, int)
{
    auto *a = static_cast<Answer *>(userdata);
    a->called = true;
    a->failed = files == nullptr;
    for (; files && *files; ++files)
        a->paths.emplace_back(*files);
}

TEST(Sdl3LayerDialog, SettingsComeFromThePropertiesAndTheTitleIsLogged)
{
    vqtest::TempDir dir("dialog");
    vqtest::EnvGuard env;
    // Each line answers one dialog, and tabs separate the paths within it. The stream is a
    // temporary, so the file is flushed and closed before the first dialog reads it.
    std::ofstream(dir.file("answers.txt")) << "/packs/a.vqlang\n/packs/b\t/packs/c\n/packs/d\n";
    env.Set("SDL3L_FILE_DIALOG_SCRIPT", dir.file("answers.txt"))
        .Set("SDL3L_FILE_DIALOG_LOG", dir.file("titles.txt"));

    const SDL_DialogFileFilter filter = {"Translation", "vqlang"};
    const SDL_PropertiesID props = SDL_CreateProperties();
    ASSERT_NE(props, 0u);
    // The set stores just the pointer, so the filter must outlive the call that shows the dialog.
    // The cast is needed because pointer properties are not const.
    SDL_SetPointerProperty(props, SDL_PROP_FILE_DIALOG_FILTERS_POINTER,
                           const_cast<SDL_DialogFileFilter *>(&filter));
    SDL_SetNumberProperty(props, SDL_PROP_FILE_DIALOG_NFILTERS_NUMBER, 1);
    SDL_SetStringProperty(props, SDL_PROP_FILE_DIALOG_TITLE_STRING, "Add a translation");
    SDL_SetBooleanProperty(props, SDL_PROP_FILE_DIALOG_MANY_BOOLEAN, true);
    Answer first;
    // The results are checked right after the call without pumping events, so the scripted answer
    // has to arrive before it returns.
    SDL_ShowFileDialogWithProperties(SDL_FILEDIALOG_OPENFILE, OnAnswer, &first, props);
    SDL_DestroyProperties(props);
    EXPECT_TRUE(first.called && !first.failed);
    EXPECT_EQ(first.paths, std::vector<std::string>{"/packs/a.vqlang"});

    // Without a title (no settings at all) the dialog keeps its own.
    Answer second;
    SDL_ShowFileDialogWithProperties(SDL_FILEDIALOG_OPENFILE, OnAnswer, &second, 0);
    // The set id 0 carries no settings, yet both paths arrive: the script's answer is not cut to
    // one file when multiple choice was not asked for.
    EXPECT_EQ(second.paths, (std::vector<std::string>{"/packs/b", "/packs/c"}));
    Answer third;
    // The plain call takes the next line of the same script, so both ways of opening a dialog
    // share one position.
    SDL_ShowOpenFileDialog(OnAnswer, &third, nullptr, &filter, 1, nullptr, false);
    EXPECT_EQ(third.paths, std::vector<std::string>{"/packs/d"});
    // Titles are logged in call order: one from the property, then the default for each of the two
    // calls without a title.
    EXPECT_EQ(Read(dir.file("titles.txt")), "Add a translation\nOpen File\nOpen File\n");

    // A dialog kind the layer does not offer fails through the callback.
    Answer other;
    // Value 1 is SDL's save-file dialog. The callback still runs, with a null list, so a caller
    // waiting for an answer is not left hanging.
    SDL_ShowFileDialogWithProperties(static_cast<SDL_FileDialogType>(1), OnAnswer, &other, 0);
    EXPECT_TRUE(other.called && other.failed);
    EXPECT_NE(std::string(SDL_GetError()), "");

    // A new script is answered from its first line.
    std::ofstream(dir.file("again.txt")) << "/again\n";
    // Changing the variable to another file is what restarts the reading; the first script's three
    // lines have been used up by now.
    env.Set("SDL3L_FILE_DIALOG_SCRIPT", dir.file("again.txt"));
    Answer again;
    SDL_ShowOpenFileDialog(OnAnswer, &again, nullptr, nullptr, 0, nullptr, false);
    EXPECT_EQ(again.paths, std::vector<std::string>{"/again"});
}

} // namespace

TEST(Sdl3LayerOpenUrl, WithTheLogVariableEachUrlIsAppendedInsteadOfOpened)
{
    vqtest::TempDir dir("openurl");
    vqtest::EnvGuard env;
    // With this variable set, URLs go to the file, one per line and unaltered: %23 is not decoded
    // to a hash sign.
    env.Set("SDL3L_OPEN_URL_LOG", dir.file("urls.txt"));
    EXPECT_TRUE(SDL_OpenURL("file:///tmp/a%23b"));
    EXPECT_TRUE(SDL_OpenURL("https://example.invalid/x"));
    EXPECT_EQ(Read(dir.file("urls.txt")), "file:///tmp/a%23b\nhttps://example.invalid/x\n");
    EXPECT_FALSE(SDL_OpenURL("")) << "nothing to open is an error";
    // The folder "missing" does not exist, so the log file can't be created there.
    env.Set("SDL3L_OPEN_URL_LOG", dir.file("missing/urls.txt"));
    EXPECT_FALSE(SDL_OpenURL("file:///tmp")) << "a log that can't be written fails";
}

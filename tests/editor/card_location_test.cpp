// Card folders: the settings folder, save files, counts and the start choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "editor/core/card_location.h"
#include "scoped_env.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

using namespace editor;
using namespace editor_test;
namespace cl = editor::card_location;

// Checks where card folders are looked for and which one is opened at the start. The tests work on
// temporary folders and on environment variables they set themselves, so results don't depend on
// the user's own settings. Later steps in a test build on the folders or variables left by earlier
// ones, so their order matters. The last test puts a fake opener on PATH to see what a reveal
// passes on.
TEST(CardLocation, SettingsFolder)
{
    vqtest::EnvGuard env;
    env.Set("VQ_CONFIG_HOME", "/tmp/vq-home").Unset("XDG_DATA_HOME").Set("HOME", "/home/ezu");
    EXPECT_EQ(cl::settings_dir(), fs::path("/tmp/vq-home"));
    // A variable that is set but empty counts as unset, so the lookup falls through to the folder
    // under HOME.
    setenv("VQ_CONFIG_HOME", "", 1);
#ifdef __APPLE__
    EXPECT_EQ(cl::settings_dir(), fs::path("/home/ezu/Library/Application Support/Vantor Qel"));
#else
    EXPECT_EQ(cl::settings_dir(), fs::path("/home/ezu/.local/share/Vantor Qel"));
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(cl::settings_dir(), fs::path("/data/Vantor Qel"));
    unsetenv("XDG_DATA_HOME");
#endif
    // With the other variables empty or unset and HOME empty, no base folder is left and the
    // result holds no path.
    setenv("HOME", "", 1);
    EXPECT_FALSE(cl::settings_dir());
    cl::Cards cards = cl::cards_in("/s");
    EXPECT_EQ(cards.first, fs::path("/s/memory-cards/bu00"));
    EXPECT_EQ(cards.second, fs::path("/s/memory-cards/bu10"));
}

TEST(CardLocation, SaveFilesAndCounts)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    RunTool("save_fixture.py", "folder '" + dir.string() + "' --slots ACE");
    // The link exists as a directory entry but its target doesn't, so a check that follows links
    // must reject it.
    fs::create_symlink(dir / "nowhere", dir / "VEDEZO-049130000000K");
    struct Case {
        const char *name;
        bool save;
    } cases[] = {
        {"VEDEZO-049130000000A", true},  {"VEDEZO-049130000000C", true},
        {"VEDEZO-04913000000A", false},  // 19 characters
        {"VEDEZO-049130000000N", false}, // 8191 bytes
        {"VEDEZO-049130000000M", false}, // a folder
        {"VEDEZO-049130000000K", false}, // a link to nothing
    };
    for (const Case &c : cases)
        EXPECT_EQ(cl::is_save_file(dir / c.name), c.save) << c.name;
    // A, C and E count; E is not in the table above. The look-alikes in the same folder add
    // nothing.
    EXPECT_EQ(cl::save_count(dir), 3u);
    EXPECT_EQ(cl::save_count(dir / "missing"), 0u);
}

TEST(CardLocation, StartChoice)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    cl::Cards cards = cl::cards_in(dir / "home");
    fs::path old = dir / "work" / "bu10";
    // The old folder exists but holds no save yet, which is not enough for it to be chosen.
    fs::create_directories(old);
    // Nothing anywhere.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(cl::start_card(cards, {old})));
    // An empty first card exists.
    fs::create_directories(cards.first);
    auto choice = cl::start_card(cards, {old});
    ASSERT_TRUE(std::holds_alternative<cl::GameCard>(choice));
    EXPECT_EQ(std::get<cl::GameCard>(choice).folder, cards.first);
    // An old folder with saves beats empty cards.
    RunTool("save_fixture.py", "folder '" + old.string() + "' --slots B");
    choice = cl::start_card(cards, {old});
    ASSERT_TRUE(std::holds_alternative<cl::OldCard>(choice));
    EXPECT_EQ(std::get<cl::OldCard>(choice).folder, old);
    // Without a settings folder there are no game cards, and the old folder can still be chosen.
    EXPECT_TRUE(std::holds_alternative<cl::OldCard>(cl::start_card(std::nullopt, {old})));
    // A second card with saves comes first.
    RunTool("save_fixture.py", "folder '" + cards.second.string() + "' --slots A");
    // The old folder still holds its save, so this shows that a game card with saves wins over it.
    // The first card is still empty, hence the second is picked.
    choice = cl::start_card(cards, {old});
    ASSERT_TRUE(std::holds_alternative<cl::GameCard>(choice));
    EXPECT_TRUE(std::get<cl::GameCard>(choice).second);
}

TEST(CardLocation, LegacyFolders)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    fs::path home = dir / "home";
    fs::create_directories(home / "memory-cards" / "bu00");
    fs::create_directories(home / "memory-cards" / "bu10");
    fs::create_directories(dir / "work" / "bu10");
    fs::create_directories(dir / "bu00");
    vqtest::EnvGuard env;
    // Makes the two folders under home the game's own cards, which the search must leave out.
    env.Set("VQ_CONFIG_HOME", home.string());

    vqtest::CwdGuard cwd(dir / "work");
    std::vector<fs::path> found = cl::legacy_cards();
    // Paths stay relative to the working folder, and that folder is listed before its parent. Only
    // bu10 exists in work and only bu00 beside it.
    std::vector<fs::path> expected = {fs::path(".") / "bu10", fs::path("..") / "bu00"};
    EXPECT_EQ(found, expected);

    // Run from the game's own card folders: they are not old folders.
    cwd.Change(home / "memory-cards");
    for (const fs::path &p : cl::legacy_cards())
        EXPECT_NE(p.parent_path(), fs::path(".")) << p;
}

TEST(CardLocation, RevealPassesOneArgument)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
#ifdef __APPLE__
    const char *opener = "open";
#else
    const char *opener = "xdg-open";
#endif
    fs::path log = dir / "args.txt";
    {
        // The inner block closes the stream before the script is run; a file still open for
        // writing may refuse to execute.
        std::ofstream script(dir / opener);
        // Prints the argument count and then each argument, each followed by a bar, so a path
        // split at its spaces would show a count above 1. The move makes the log appear only once
        // it is complete. It needs the full path /bin/mv because PATH holds just the temporary
        // folder.
        script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << log.string() << ".tmp'\n/bin/mv '"
               << log.string() << ".tmp' '" << log.string() << "'\n";
    }
    fs::permissions(dir / opener, fs::perms::owner_all);
    vqtest::EnvGuard env;
    env.Set("PATH", dir.string());
    ASSERT_TRUE(cl::reveal("/tmp/a folder with spaces").ok());
    // The script may still be running when reveal returns, so this waits up to 3000 times 10 ms,
    // or 30 seconds.
    for (int i = 0; i < 3000 && !fs::exists(log); ++i)
        usleep(10000);
    std::ifstream in(log);
    std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(args, "1|/tmp/a folder with spaces|");

    // No opener can be found in a folder that doesn't exist, and reveal has to report that itself.
    setenv("PATH", (dir / "empty").c_str(), 1);
    Status missing = cl::reveal("/tmp/x");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "cannot open /tmp/x");
}

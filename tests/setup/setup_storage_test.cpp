// The storage switch between the portable folder and the per-user folder,
// and the disc paths the setup hands to the preferences.
#include "host/host_options.h"
#include "setup_support.h"
#include "support/fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace
{

namespace fs = std::filesystem;

class SetupStorage : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        base = dir.path() + "/game/";
        user = dir.path() + "/xdg/Vantor Qel";
        fs::create_directories(base);
        fs::create_directories(dir.path() + "/xdg");
        setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
        g_Welcome = {};
    }
    void TearDown() override { unsetenv("VQ_CONFIG_HOME"); }
    // A storage folder with the preferences, a card and a mod's file.
    void Fill(const std::string &folder, const std::string &tag)
    {
        fs::create_directories(folder + "/cards");
        fs::create_directories(folder + "/mods/vq_qol");
        vqtest::WriteFile(folder + "/vantor-qel.toml", "# " + tag + "\n");
        vqtest::WriteFile(folder + "/cards/card1.mcd", std::string(8192, 'c'));
        vqtest::WriteFile(folder + "/mods/vq_qol/state.bin", tag);
    }
    void ToUser(void)
    {
        Fill(base + "userdata", "portable");
        setenv("VQ_CONFIG_HOME", (base + "userdata").c_str(), 1);
        g_Welcome.portable_now = 1;
        g_Welcome.portable_chosen = 0;
    }
    // No temporary sibling is left anywhere under `folder`.
    static bool NoLeftovers(const std::string &folder)
    {
        if (!fs::is_directory(folder)) return true;
        for (const auto &e : fs::recursive_directory_iterator(folder))
            if (e.path().extension() == ".vqcopy") return false;
        return true;
    }
    vqtest::TempDir dir;
    std::string base, user;
};

TEST_F(SetupStorage, TwoSwitchesToPerUserKeepBothOldFolders)
{
    for (const char *old : {"userdata-old", "userdata-old2"}) {
        SCOPED_TRACE(old);
        ToUser();
        ASSERT_EQ(Welcome_SwitchStorage(base.c_str()), 0);
        EXPECT_EQ(std::getenv("VQ_CONFIG_HOME"), nullptr);
        EXPECT_EQ(vqtest::ReadFile(user + "/vantor-qel.toml"), "# portable\n");
        EXPECT_EQ(vqtest::ReadFile(user + "/cards/card1.mcd"), std::string(8192, 'c'));
        EXPECT_EQ(vqtest::ReadFile(user + "/mods/vq_qol/state.bin"), "portable");
        EXPECT_FALSE(fs::exists(base + "userdata"));
        EXPECT_EQ(vqtest::ReadFile(base + old + "/vantor-qel.toml"), "# portable\n");
        EXPECT_TRUE(NoLeftovers(user));
    }
}

TEST_F(SetupStorage, ToPortableCopiesAndPointsTheHomeThere)
{
    Fill(user, "user");
    unsetenv("VQ_CONFIG_HOME");
    g_Welcome.portable_chosen = 1;
    const fs::path cwd = fs::current_path();
    ASSERT_EQ(Welcome_SwitchStorage(base.c_str()), 0);
    EXPECT_EQ(std::string(std::getenv("VQ_CONFIG_HOME")), base + "userdata");
    EXPECT_EQ(fs::current_path().string() + "/", base);
    fs::current_path(cwd);
    EXPECT_EQ(vqtest::ReadFile(base + "userdata/vantor-qel.toml"), "# user\n");
    EXPECT_EQ(vqtest::ReadFile(base + "userdata/mods/vq_qol/state.bin"), "user");
    EXPECT_EQ(vqtest::ReadFile(user + "/vantor-qel.toml"), "# user\n") << "the source stays";
}

// A copy error stops the switch: the current storage stays in use, nothing is
// renamed, the home is unchanged and no half-written file is left.
TEST_F(SetupStorage, ACopyErrorStopsTheSwitch)
{
    struct {
        const char *name;
        std::function<void(const std::string &base, const std::string &user)> spoil;
    } const cases[] = {
        // A folder stands where a file must go: the file cannot be put in place.
        {"a file cannot replace a folder",
         [](const std::string &, const std::string &u) {
             fs::create_directories(u + "/vantor-qel.toml/inside");
         }},
        // The target folder cannot be made: a file has its name.
        {"the per-user folder is a file",
         [](const std::string &, const std::string &u) { vqtest::WriteFile(u, "x"); }},
        {"a sub-folder cannot be made",
         [](const std::string &, const std::string &u) {
             fs::create_directories(u);
             vqtest::WriteFile(u + "/cards", "x");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(base);
        fs::remove_all(user);
        fs::create_directories(base);
        ToUser();
        c.spoil(base, user);
        EXPECT_EQ(Welcome_SwitchStorage(base.c_str()), -1);
        EXPECT_EQ(std::string(std::getenv("VQ_CONFIG_HOME")), base + "userdata");
        EXPECT_EQ(vqtest::ReadFile(base + "userdata/vantor-qel.toml"), "# portable\n");
        EXPECT_FALSE(fs::exists(base + "userdata-old")) << "nothing renamed";
        EXPECT_TRUE(NoLeftovers(user));
    }
}

TEST_F(SetupStorage, UnwritablePortableTargetStopsTheSwitch)
{
    Fill(user, "user");
    unsetenv("VQ_CONFIG_HOME");
    vqtest::WriteFile(base + "userdata", "a file, not a folder");
    g_Welcome.portable_chosen = 1;
    EXPECT_EQ(Welcome_SwitchStorage(base.c_str()), -1);
    EXPECT_EQ(std::getenv("VQ_CONFIG_HOME"), nullptr);
    EXPECT_EQ(vqtest::ReadFile(base + "userdata"), "a file, not a folder");
}

// Links are skipped, never followed: a linked folder outside the storage is
// neither copied nor touched, and a link loop ends.
TEST_F(SetupStorage, SymbolicLinksAreSkipped)
{
    ToUser();
    const std::string outside = dir.path() + "/outside";
    fs::create_directories(outside);
    vqtest::WriteFile(outside + "/private.txt", "secret");
    fs::create_directory_symlink(outside, base + "userdata/mods/linked");
    fs::create_directory_symlink("..", base + "userdata/cards/loop");
    fs::create_symlink(outside + "/private.txt", base + "userdata/note.txt");
    ASSERT_EQ(Welcome_SwitchStorage(base.c_str()), 0);
    EXPECT_TRUE(fs::exists(user + "/mods/vq_qol/state.bin"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(user + "/mods/linked")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(user + "/cards/loop")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(user + "/note.txt")));
    EXPECT_EQ(vqtest::ReadFile(outside + "/private.txt"), "secret");
}

// A failed switch brings the storage page back with a notice.
TEST_F(SetupStorage, AFailedSwitchShowsTheNotice)
{
    ToUser();
    vqtest::WriteFile(user, "x");
    g_Welcome.page = 1;
    g_Welcome.done = 1;
    EXPECT_EQ(Welcome_Finish(base.c_str()), 0);
    EXPECT_EQ(g_Welcome.done, 0);
    EXPECT_EQ(g_Welcome.page, 0);
    EXPECT_EQ(g_Welcome.selected, 1);
    EXPECT_STREQ(g_Welcome.message, "Could not copy your files there; nothing was changed.");
    // Keeping the current storage needs no copy.
    g_Welcome.portable_chosen = 1;
    EXPECT_EQ(Welcome_Finish(base.c_str()), 1);
}

TEST_F(SetupStorage, DiscPathsForThePreferences)
{
    struct {
        const char *name;
        bool portable;
        std::string path;
        std::string expect;
    } const cases[] = {
        {"portable, inside the folder", true, base + "discs/one.cue", "discs/one.cue"},
        {"portable, outside", true, "/media/one.cue", "/media/one.cue"},
        {"per-user, relative", false, "discs/one.cue", base + "discs/one.cue"},
        {"per-user, absolute", false, base + "one.cue", base + "one.cue"},
        {"drive letter", false, "D:\\one.cue", "D:\\one.cue"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.portable)
            setenv("VQ_CONFIG_HOME", (base + "userdata").c_str(), 1);
        else
            unsetenv("VQ_CONFIG_HOME");
        g_Welcome = {};
        g_Welcome.disc_status[0] = 1;
        std::snprintf(g_Welcome.disc_path[0], sizeof g_Welcome.disc_path[0], "%s", c.path.c_str());
        g_Welcome.disc_status[1] = -1; // not that disc: not stored
        std::snprintf(g_Welcome.disc_path[1], sizeof g_Welcome.disc_path[1], "/x.cue");
        std::snprintf(host_options.disc2, HOST_PATH_MAX, "kept.cue");
        Welcome_StoreDiscPaths(base.c_str());
        EXPECT_EQ(std::string(host_options.disc1), c.expect);
        EXPECT_STREQ(host_options.disc2, "kept.cue");
    }
}

} // namespace

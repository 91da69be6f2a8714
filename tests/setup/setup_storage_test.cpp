// The storage switch between the portable folder and the per-user folder,
// and the disc paths the setup hands to the preferences.
#include "host/host_options.h"
#include "setup_support.h"
#include "support/fixtures.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <sys/resource.h>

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
        env.Set("XDG_DATA_HOME", dir.path() + "/xdg").Unset("VQ_CONFIG_HOME");
        g_Welcome = {};
    }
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
    vqtest::EnvGuard env;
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

// Every file under `folder` with its bytes, and every sub-folder, by path.
std::map<std::string, std::string> Tree(const std::string &folder)
{
    std::map<std::string, std::string> tree;
    for (const auto &e : fs::recursive_directory_iterator(folder))
        tree[e.path().string()] = e.is_directory() ? "<folder>" : vqtest::ReadFile(e.path());
    return tree;
}

// A switch that cannot be finished leaves the files where they were: the
// source untouched, the home unchanged, no half copy made into a new
// "userdata" (which the next start would take as storage) and the old
// portable folder not renamed.
TEST_F(SetupStorage, ASwitchThatCannotFinishChangesNothing)
{
    struct Case {
        const char *name;
        bool to_portable;
        rlim_t file_limit; // largest file that can be written; 0 no limit
        // Prepares the folders; returns the program folder to switch in.
        std::function<std::string(const std::string &base, const std::string &user)> prepare;
    };
    const Case cases[] = {
        {"every name for the old folder is taken", false, 0,
         [](const std::string &b, const std::string &) {
             for (const char *old : {"-old", "-old2", "-old3", "-old4", "-old5", "-old6", "-old7",
                                     "-old8", "-old9", "-old10"})
                 fs::create_directories(b + "userdata" + old);
             return b;
         }},
        // The copy would land inside the folder being copied, again and again.
        {"the per-user folder is inside userdata", false, 0,
         [](const std::string &b, const std::string &) {
             setenv("XDG_DATA_HOME", (b + "userdata").c_str(), 1);
             Host_PrefPath(); // makes the per-user folder, as every start does
             return b;
         }},
        {"the program folder is inside the per-user folder", true, 0,
         [](const std::string &, const std::string &u) {
             fs::create_directories(u + "/game");
             return u + "/game/";
         }},
        // Files over 16 KiB cannot be written, as on a full disc: the copy
        // stops part-way through the per-user folder.
        {"the copy into a new userdata fails part-way", true, 16384,
         [](const std::string &b, const std::string &u) {
             vqtest::WriteFile(u + "/cards/big.mcd", std::string(65536, 'b'));
             return b;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path());
        fs::create_directories(base);
        setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
        if (c.to_portable) {
            Fill(user, "user");
            unsetenv("VQ_CONFIG_HOME");
            g_Welcome = {};
            g_Welcome.portable_chosen = 1;
        } else {
            ToUser();
        }
        const std::string program = c.prepare(base, user);
        const std::string source = c.to_portable ? user : base + "userdata";
        const auto before = Tree(source);
        const auto program_before = Tree(program);
        const char *home = std::getenv("VQ_CONFIG_HOME");
        const std::string home_before = home ? home : "(unset)";

        struct rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit small = saved;
        if (c.file_limit) small.rlim_cur = c.file_limit;
        void (*saved_signal)(int) = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        const int rc = Welcome_SwitchStorage(program.c_str());
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, saved_signal);

        EXPECT_EQ(rc, -1);
        home = std::getenv("VQ_CONFIG_HOME");
        EXPECT_EQ(home ? home : "(unset)", home_before);
        EXPECT_EQ(Tree(source), before);
        if (c.to_portable)
            EXPECT_FALSE(fs::exists(fs::symlink_status(program + "userdata")));
        else
            EXPECT_EQ(Tree(program), program_before) << "nothing renamed";
        EXPECT_TRUE(NoLeftovers(user));
    }
}

// A game unpacked into the per-user folder itself: userdata is inside the
// target, which is no loop, so the switch to per-user goes ahead.
TEST_F(SetupStorage, TheProgramInThePerUserFolderSwitchesToIt)
{
    base = user + "/";
    ToUser();
    ASSERT_EQ(Welcome_SwitchStorage(base.c_str()), 0);
    EXPECT_EQ(vqtest::ReadFile(user + "/vantor-qel.toml"), "# portable\n");
    EXPECT_EQ(vqtest::ReadFile(user + "/mods/vq_qol/state.bin"), "portable");
    EXPECT_FALSE(fs::exists(user + "/userdata"));
    EXPECT_EQ(vqtest::ReadFile(user + "/userdata-old/cards/card1.mcd"), std::string(8192, 'c'));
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

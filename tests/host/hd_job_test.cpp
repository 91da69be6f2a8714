// The HD pack job in the process: which active.json counts at start-up and
// the HD switch.
#include "host/hd_pack.h"
#include "host/host_options.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace
{

// Checks which pack the HD job takes at start-up and how its switch behaves. Pointer writes an
// active.json into a temporary home and restarts the job; the tests then read its version, state
// and enabled flag. The job, host_options and VQ_HD_BACKGROUNDS are shared by the whole process,
// so SetUp and TearDown reset them around each test.
class HdJob : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        home_ = vqtest::NewTempDir("hdjob");
        root_ = home_ + "/mods/upscale";
        saved_ = host_options;
        std::snprintf(host_options.preferences_path, HOST_PATH_MAX, "%s/vantor-qel.toml",
                      home_.c_str());
        host_options.loaded = 0;
        host_options.hd_backgrounds = 1;
        unsetenv("VQ_HD_BACKGROUNDS");
        Host_HdInit(); // makes the pack root
    }
    void TearDown() override
    {
        // Leave no pack behind for later tests of this program.
        std::remove((root_ + "/active.json").c_str());
        // With the pointer file and the variable both gone, the restart below finds no pack and
        // drops the one this test installed.
        unsetenv("VQ_HD_BACKGROUNDS");
        Host_HdStop();
        Host_HdInit();
        Host_HdStop();
        host_options = saved_;
        unsetenv("VQ_HD_BACKGROUNDS");
    }
    void Pointer(const std::string &directory, const std::string &hash = std::string(64, 'a'))
    {
        vqtest::WriteFile(root_ + "/active.json", "{\"directory\":\"" + directory +
                                                      "\",\"version\":\"1.2\",\"sha256\":\"" +
                                                      hash + "\"}");
        Host_HdStop();
        // The job sets this variable to the pack folder, and a value present at start-up counts as
        // a local preview, so one left from the previous start would win over the new pointer.
        unsetenv("VQ_HD_BACKGROUNDS");
        Host_HdInit();
    }
    std::string home_, root_;
    HostOptions saved_;
};

TEST_F(HdJob, PointerMustNameOneFolderInThePackRoot)
{
    // "root as a prefix" gives .../mods/upscalex/v1, which begins with the root's text but lies
    // beside it, so comparing prefixes without the slash would accept it.
    const struct {
        const char *name;
        std::string directory;
        bool counts;
    } cases[] = {
        {"pack folder", root_ + "/v1.2-aaaaaaaaaaaaaaaa-vq-1", true},
        {"the root itself", root_, false},
        {"root and slash", root_ + "/", false},
        {"dot", root_ + "/.", false},
        {"dot dot", root_ + "/..", false},
        {"up and out", root_ + "/../elsewhere", false},
        {"two levels", root_ + "/a/b", false},
        {"root as a prefix", root_ + "x/v1", false},
        {"another folder", "/tmp/v1.2", false},
    };
    for (const auto &c : cases) {
        Pointer(c.directory);
        EXPECT_STREQ(Host_HdPackVersion(), c.counts ? "1.2" : "none") << c.name;
        EXPECT_EQ(Host_HdPackState(), c.counts ? HOST_HD_INSTALLED : HOST_HD_NO_PACK) << c.name;
        const char *env = std::getenv("VQ_HD_BACKGROUNDS");
        EXPECT_EQ(env ? std::string(env) : "", c.counts ? c.directory : "") << c.name;
        EXPECT_EQ(Host_HdEnabled(), c.counts ? 1 : 0) << c.name;
    }
    // The folder is acceptable here, so the upper-case hash alone makes the pointer not count.
    Pointer(root_ + "/v1", std::string(64, 'A'));
    EXPECT_STREQ(Host_HdPackVersion(), "none");
}

TEST_F(HdJob, SwitchNeedsAPackAndPreviewWins)
{
    Host_HdAction(0);
    EXPECT_STREQ(Host_HdStatus(), "Download the background pack first.");
    EXPECT_EQ(Host_HdEnabled(), 0);

    Pointer(root_ + "/v1");
    EXPECT_EQ(Host_HdEnabled(), 1);
    // With a pack present, action 0 turns the switch from 1 to 0 and changes the option too.
    Host_HdAction(0);
    EXPECT_EQ(Host_HdEnabled(), 0);
    EXPECT_EQ(host_options.hd_backgrounds, 0);
    const std::string status = Host_HdStatus();
    EXPECT_TRUE(status == "Background setting applied." ||
                status == "Choose 2x or higher in Graphics for HD.")
        << status;

    // active.json still names a pack and the option is now 0, yet the preview takes over and
    // counts as enabled.
    setenv("VQ_HD_BACKGROUNDS", (home_ + "/preview").c_str(), 1);
    Host_HdStop();
    Host_HdInit();
    EXPECT_STREQ(Host_HdPackVersion(), "local-preview");
    EXPECT_EQ(Host_HdPackState(), HOST_HD_LOCAL_PREVIEW);
    EXPECT_EQ(Host_HdEnabled(), 1);
    Host_HdAction(2);
    EXPECT_STREQ(Host_HdStatus(), "Local preview: integrity checks are disabled.");
}

} // namespace

#include "window_support.h"

#include "support/fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace windowtest
{

const std::string kTool = VQ_SOURCE_DIR "/tools/xscreen.py";

const std::string &Python(void)
{
    static const std::string path = [] {
        std::string out;
        vqtest::Run("python3 -c 'import sys; print(sys.executable)'", &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out.empty() ? std::string("python3") : out;
    }();
    return path;
}

std::string Screens(void)
{
    const std::string dir = VQ_BINARY_DIR "/tests/e2e_window/screens";
    std::filesystem::create_directories(dir);
    return dir;
}

std::string XvfbCommand(const std::string &fbdir)
{
    return "xvfb-run -a -s '-screen 0 1280x960x24 -fbdir " + fbdir + "' ";
}

void RunInsideXvfb(int seconds)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string fbdir = vqtest::NewTempDir("xvfb");
    std::string out, err;
    const int rc = vqtest::Run(XvfbCommand(fbdir) + "env -u LUMO_HEADLESS VQ_XVFB_FBDIR='" + fbdir +
                                   "' SDL_VIDEODRIVER=x11 timeout " + std::to_string(seconds) +
                                   " /proc/" + std::to_string(getpid()) + "/exe --gtest_filter=" +
                                   test->test_suite_name() + "." + test->name(),
                               &out, &err);
    EXPECT_EQ(rc, 0) << out << err;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out << err;
}

std::vector<uint8_t> Capture(const std::string &fbdir, const std::string &name)
{
    const std::string raw = fbdir + "/" + name + ".rgb";
    const std::string cmd = "'" + Python() + "' '" + kTool + "' capture '" + fbdir + "' '" +
                            Screens() + "/" + name + ".png' '" + raw + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string bytes = vqtest::ReadFile(raw);
    EXPECT_EQ(bytes.size(), size_t(1280 * 960 * 3)) << name;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string KeyLine(const char *keysym, const char *window)
{
    return "'" + Python() + "' '" + kTool + "' key " + keysym + " '" + window + "'\n";
}

std::string PollLines(const std::string &test, int code)
{
    return "for i in $(seq 1 1200); do " + test + " && break; sleep 0.1; done\n" + test +
           " || { kill $game; wait $game; exit " + std::to_string(code) + "; }\n";
}

std::string IntoRoomLines(const std::string &err, const char *window, int code)
{
    const std::string in_room = "grep -q 'HD background geometry' '" + err + "'";
    return "for i in $(seq 1 100); do\n  " + in_room + " && break\n  " + KeyLine("Return", window) +
           "  " + KeyLine("x", window) + "  for j in $(seq 1 15); do " + in_room +
           " && break; sleep 0.1; done\ndone\n" + PollLines(in_room, code);
}

std::string ModsFieldHome(const std::string &dir)
{
    const std::string home = dir + "/home";
    std::filesystem::create_directories(home);
    vqtest::WriteFile(home + "/vantor-qel.toml", "[keyboard]\n"); // no first-start setup
    vqtest::WriteFile(home + "/vq_mods.ini", "Manage mods/All mods=1\n");
    return vqtest::BuildDisc(dir + "/f", "--boot --format iso --fixture field");
}

} // namespace windowtest

/*
 * Runs a test again under a virtual X server and assembles, as strings, the shell lines that drive
 * the game's window there. The line builders run no command themselves: a caller joins their
 * results into one script and runs it later. That script must set $game before a line that ends in
 * OrExit, which stops that process. Paths and titles are put between single quotes, so they must
 * not contain one.
 */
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

std::string Screens(void)
{
    const std::string dir = VQ_BINARY_DIR "/tests/e2e_window/screens";
    std::filesystem::create_directories(dir);
    return dir;
}

std::string XvfbCommand(const std::string &fbdir)
{
    // The trailing space lets the caller append the command to run.
    return "xvfb-run -a -s '-screen 0 1280x960x24 -fbdir " + fbdir + "' ";
}

void RunInsideXvfb(int seconds)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string fbdir = vqtest::NewTempDir("xvfb");
    std::string out, err;
    // The shell starts other programs, so /proc/self would not name this test binary; the path
    // uses this process's own id instead.
    const int rc = vqtest::Run(XvfbCommand(fbdir) + "env -u LUMO_HEADLESS VQ_XVFB_FBDIR='" + fbdir +
                                   "' SDL_VIDEODRIVER=x11 timeout " + std::to_string(seconds) +
                                   " /proc/" + std::to_string(getpid()) + "/exe --gtest_filter=" +
                                   test->test_suite_name() + "." + test->name(),
                               &out, &err);
    EXPECT_EQ(rc, 0) << out << err;
    // A filter that matches nothing, or a skipped test, also exits with 0, so the summary must
    // count one passed test.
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
    return Xscreen(std::string("key ") + keysym + " '" + window + "'") + "\n";
}

std::string OrExit(int code)
{
    // Starts with || and so must follow the tested command on the same line.
    return " || { kill $game; wait $game; exit " + std::to_string(code) + "; }\n";
}

std::string PollLines(const std::string &test, int code)
{
    // 1200 tries with 0.1 s sleeps give the 120 s. The test runs once more after the loop because
    // the loop's own status does not tell a break from running out.
    return "for i in $(seq 1 1200); do " + test + " && break; sleep 0.1; done\n" + test +
           OrExit(code);
}

std::string IntoRoomLines(const std::string &err, const char *window, int code)
{
    const std::string in_room = "grep -q 'HD background geometry' '" + err + "'";
    // Each of the 100 rounds presses both keys, then polls 15 times, about 1.5 s. The inner break
    // leaves only the polling; the check at the top of the next round ends the loop before another
    // press.
    return "for i in $(seq 1 100); do\n  " + in_room + " && break\n  " + KeyLine("Return", window) +
           "  " + KeyLine("x", window) + "  for j in $(seq 1 15); do " + in_room +
           " && break; sleep 0.1; done\ndone\n" + PollLines(in_room, code);
}

WindowScript::WindowScript(const std::string &fbdir, const std::string &dir,
                           const std::string &prefix, const char *window)
    : fbdir_(fbdir), dir_(dir), prefix_(prefix), window_(window)
{
}

std::string WindowScript::Keys(const char *keysym, int n) const
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += KeyLine(keysym, window_.c_str());
    return s;
}

std::string WindowScript::Hold(const char *keysym, const char *seconds) const
{
    return Xscreen(std::string("hold ") + keysym + " " + seconds + " '" + window_ + "'") + "\n";
}

std::string WindowScript::Capture(const std::string &name) const
{
    return Xscreen("capture '" + fbdir_ + "' '" + Screens() + "/" + prefix_ + "_" + name +
                   ".png'") +
           "\n";
}

std::string WindowScript::Screen(const std::string &raw, const std::string &checks, int code) const
{
    // No line break goes between the two parts, as OrExit supplies it.
    return Xscreen("grab-when '" + fbdir_ + "' '" + dir_ + "/" + raw + "' 120 " + checks) +
           OrExit(code);
}

std::string WindowScript::Grab(const std::string &raw) const
{
    return Xscreen("grab '" + fbdir_ + "' '" + dir_ + "/" + raw + "'");
}

std::string WindowScript::WaitWindow(int seconds, int code) const
{
    return Xscreen("wait-window '" + window_ + "' " + std::to_string(seconds)) + OrExit(code);
}

std::string WindowScript::Stop(void)
{
    // Without the exit 0 the script would end with the status of the killed game.
    return "kill $game\nwait $game\nexit 0\n";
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

// A windowed run that crashes shows its dialog; nobody answers it, and a
// SIGTERM or SIGINT (a `timeout` around the run, Ctrl+C in its terminal)
// ends the process with the crash's status, the report in place.
#include "support/fixtures.h"
#include "support/window_support.h"
#include "windowed_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

using namespace windowtest;
namespace fs = std::filesystem;

TEST(CrashDialog, AQuitSignalClosesItWithTheCrashStatus)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb();
    struct Case {
        const char *signal;
    };
    for (const Case c : {Case{"TERM"}, Case{"INT"}}) {
        SCOPED_TRACE(c.signal);
        const std::string d = vqtest::NewTempDir(std::string("crash_dialog_") + c.signal);
        const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
        ASSERT_FALSE(disc.empty());
        // A copy of the program keeps its logs folder beside it, in `d`.
        fs::copy_file(VQ_BINARY_DIR "/VantorQel", d + "/VantorQel");
        fs::create_directories(d + "/home");
        vqtest::WriteFile(d + "/home/vantor-qel.toml", "");
        // The report is in place when the dialog shows (the reporter writes
        // it first); the signal then goes to the program itself, whose exit
        // status the script passes on.
        const std::string script =
            vqtest::WindowedGameStart(
                d + "/VantorQel", d,
                "--disc '" + disc + "' --test-crash-after 200 --frame-limit 100000", 1) +
            Xscreen("wait-window 'Vantor Qel' 120") + " || { kill -KILL $game; exit 90; }\n" +
            Xscreen("capture '" + std::string(fbdir) + "' '" + Screens() + "/crash_dialog_" +
                    c.signal + ".png'") +
            "\n" + "kill -" + c.signal + " $game\n" +
            // Generous: a process that ignores the signal is killed at the end.
            "for i in $(seq 1 300); do kill -0 $game 2>/dev/null || break; sleep 0.1; done\n"
            "kill -0 $game 2>/dev/null && { kill -KILL $game; wait $game; exit 91; }\n"
            "wait $game\n";
        vqtest::WriteFile(d + "/run.sh", script);
        std::string out, err;
        const int rc = vqtest::Run("sh '" + d + "/run.sh'", &out, &err);
        const std::string game_err = vqtest::ReadFile(d + "/err.txt");
        EXPECT_NE(rc, 90) << "no crash dialog showed\n" << game_err;
        EXPECT_NE(rc, 91) << "the signal did not end the process\n" << game_err;
        EXPECT_EQ(rc, 139) << "the crash's status (SIGSEGV)\n" << err << game_err;
        int reports = 0;
        for (const auto &entry : fs::directory_iterator(d + "/logs")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("crash-", 0) != 0) continue;
            ++reports;
            EXPECT_EQ(entry.path().extension(), ".txt") << name;
            EXPECT_NE(
                vqtest::ReadFile(entry.path().string()).find("Vantor Qel 0.12.0 crash report"),
                std::string::npos)
                << "the full report";
        }
        EXPECT_EQ(reports, 1);
    }
}

} // namespace

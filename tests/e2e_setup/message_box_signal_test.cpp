// While a native message box waits for an answer ("Cannot mount these
// images" here, a real GTK box under Xvfb), SIGTERM and SIGINT end the
// program as their default would, leaving no run log or crash file behind.
#include "support/copied_program.h"
#include "support/fixtures.h"
#include "windowed_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

TEST(MessageBox, AQuitSignalEndsTheProgram)
{
    struct Case {
        const char *signal;
        int status; // the shell's status of a process killed by it
    };
    for (const Case c : {Case{"TERM", 143}, Case{"INT", 130}}) {
        SCOPED_TRACE(c.signal);
        const setuptest::CopiedProgram copy =
            setuptest::CopyProgram(std::string("message_box_") + c.signal);
        // Preferences exist: no setup window, straight to the missing disc.
        std::filesystem::create_directories(copy.dir + "/xdg/Vantor Qel");
        vqtest::WriteFile(copy.dir + "/xdg/Vantor Qel/vantor-qel.toml", "");
        auto xs = [](const std::string &command) { return vqtest::Xscreen(command); };
        const std::string script =
            setuptest::StartCopy(copy, "--game '" + copy.dir + "/none.cue'", 120,
                                 vqtest::kQuitBySignal) +
            xs("wait-window 'Vantor Qel' 60") + " || { kill -KILL $game; exit 90; }\n" +
            xs("capture '" + copy.fb + "' '" + copy.dir + "/box.png'") + "\nsleep 1\n" + "kill -" +
            c.signal + " $game\n" +
            // Generous: a process that ignores the signal is killed at the end.
            "for i in $(seq 1 300); do kill -0 $game 2>/dev/null || break; sleep 0.1; done\n"
            "kill -0 $game 2>/dev/null && { kill -KILL $game; wait $game; exit 91; }\n"
            "wait $game\n";
        std::string out, err;
        const int rc = setuptest::RunUnderXvfb(copy, script, &out, &err);
        const std::string game_err = vqtest::ReadFile(copy.dir + "/err.txt");
        EXPECT_NE(rc, 90) << "no message box showed\n" << setuptest::RunOutput(copy, err);
        EXPECT_NE(rc, 91) << "the signal did not end the process\n" << game_err;
        EXPECT_EQ(rc, c.status) << setuptest::RunOutput(copy, err);
        EXPECT_NE(game_err.find("Cannot open image"), std::string::npos) << game_err;
        // What a normal quit deletes is gone: no run log, no empty crash report.
        if (std::filesystem::exists(copy.game + "/logs"))
            for (const auto &entry : std::filesystem::directory_iterator(copy.game + "/logs"))
                ADD_FAILURE() << "left behind: " << entry.path().filename().string();
    }
}

} // namespace

// The setup's answers are written as soon as the setup window closes: a
// first start whose later start-up fails (here on a bad argument) still
// leaves them for the next start.
#include "support/copied_program.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using setuptest::kTool;

TEST(FirstStart, TheSetupsAnswersOutliveALaterFailure)
{
    const setuptest::CopiedProgram copy = setuptest::CopyProgram("setup_answers");
    ASSERT_FALSE(copy.disc.empty());
    const std::string py = "python3 '" + kTool + "' ";
    auto key = [&](const char *name) {
        return py + "key " + name + " 'Vantor Qel - Setup'\nsleep 0.5\n";
    };
    // Portable storage, then the boot disc, then "Start" (as the first
    // start test does); the bad argument then ends the run.
    const std::string script = setuptest::StartCopy(copy, "--bogus-option", 120) + py +
                               "wait-window 'Vantor Qel - Setup' 60 || exit 3\n" + py +
                               "wait-picture '" + copy.fb + "' 60 || exit 3\n" + py +
                               "pointer 0 0\n" + key("Return") + key("Return") + key("Down") +
                               key("Return") + "wait $game\n";
    std::string out, err;
    const int rc = setuptest::RunUnderXvfb(copy, script, &out, &err);
    const std::string game_err = vqtest::ReadFile(copy.dir + "/err.txt");
    EXPECT_EQ(rc, 1) << setuptest::RunOutput(copy, err);
    EXPECT_NE(game_err.find("Unknown argument: --bogus-option\n"), std::string::npos) << game_err;
    const std::string toml = vqtest::ReadFile(copy.game + "/userdata/vantor-qel.toml");
    EXPECT_NE(toml.find("disc1 = \"boot.iso\""), std::string::npos) << toml;
}

} // namespace

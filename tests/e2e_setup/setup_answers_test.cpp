// The setup's answers are written as soon as the setup window closes: a
// first start whose later start-up fails (here on a bad argument) still
// leaves them for the next start.
#include "support/copied_program.h"
#include "windowed_run.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(FirstStart, TheSetupsAnswersOutliveALaterFailure)
{
    const setuptest::CopiedProgram copy = setuptest::CopyProgram("setup_answers");
    ASSERT_FALSE(copy.disc.empty());
    auto xs = [](const std::string &command) { return vqtest::Xscreen(command) + "\n"; };
    // Each key waits until the screen has left the picture before it (or a
    // while).
    auto key = [&](const char *name) {
        const std::string shot = copy.dir + "/before.rgb";
        return xs("grab '" + copy.fb + "' '" + shot + "'") +
               xs(std::string("key ") + name + " 'Vantor Qel - Setup'") +
               xs("grab-when '" + copy.fb + "' '" + shot + ".after' 5 differs='" + shot + "'");
    };
    // Portable storage, then the boot disc, then "Start" (as the first
    // start test does); the bad argument then ends the run.
    const std::string script =
        setuptest::StartCopy(copy, "--bogus-option", 120) +
        vqtest::Xscreen("wait-window 'Vantor Qel - Setup' 60") + " || exit 3\n" +
        vqtest::Xscreen("wait-picture '" + copy.fb + "' 60") + " || exit 3\n" + xs("pointer 0 0") +
        key("Return") + key("Return") + key("Down") + key("Return") + "wait $game\n";
    std::string out, err;
    const int rc = setuptest::RunUnderXvfb(copy, script, &out, &err);
    const std::string game_err = vqtest::ReadFile(copy.dir + "/err.txt");
    EXPECT_EQ(rc, 1) << setuptest::RunOutput(copy, err);
    EXPECT_NE(game_err.find("Unknown argument: --bogus-option\n"), std::string::npos) << game_err;
    const std::string toml = vqtest::ReadFile(copy.game + "/userdata/vantor-qel.toml");
    EXPECT_NE(toml.find("disc1 = \"boot.iso\""), std::string::npos) << toml;
}

} // namespace

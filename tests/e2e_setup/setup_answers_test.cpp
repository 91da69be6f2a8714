// The setup's answers are written as soon as the setup window closes: a
// first start whose later start-up fails (here on a bad argument) still
// leaves them for the next start.
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";
const std::string kTool = VQ_SOURCE_DIR "/tools/xscreen.py";

TEST(FirstStart, TheSetupsAnswersOutliveALaterFailure)
{
    const std::string d = vqtest::NewTempDir("setup_answers");
    const std::string game = d + "/game", fb = d + "/fb";
    for (const char *sub : {"/game", "/home", "/xdg", "/fb"})
        std::filesystem::create_directories(d + sub);
    std::filesystem::copy_file(kProgram, game + "/VantorQel");
    std::filesystem::permissions(game + "/VantorQel", std::filesystem::perms::owner_all);
    const std::string disc = vqtest::BuildDisc(game + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    vqtest::WriteFile(d + "/dialogs.txt", disc + "\n"); // the file dialog's answer
    const std::string py = "python3 '" + kTool + "' ";
    auto key = [&](const char *name) {
        return py + "key " + name + " 'Vantor Qel - Setup'\nsleep 0.5\n";
    };
    // Portable storage, then the boot disc, then "Start" (as the first
    // start test does); the bad argument then ends the run.
    const std::string script =
        "#!/bin/sh\n"
        "env -u LUMO_HEADLESS -u VQ_CONFIG_HOME HOME='" +
        d + "/home' XDG_DATA_HOME='" + d + "/xdg' SDL3L_FILE_DIALOG_SCRIPT='" + d +
        "/dialogs.txt' SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 LUMO_AUDIO_CLOCK=video timeout "
        "120 '" +
        game + "/VantorQel' --bogus-option </dev/null >'" + d + "/out.txt' 2>'" + d +
        "/err.txt' &\n"
        "game=$!\n" +
        py + "wait-window 'Vantor Qel - Setup' 60 || exit 3\n" + py + "wait-picture '" + fb +
        "' 60 || exit 3\n" + py + "pointer 0 0\n" + key("Return") + key("Return") + key("Down") +
        key("Return") + "wait $game\n";
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, err;
    const int rc = vqtest::Run("xvfb-run -a -s '-screen 0 1280x960x24 -fbdir " + fb + "' sh '" + d +
                                   "/run.sh'",
                               &out, &err);
    const std::string game_err = vqtest::ReadFile(d + "/err.txt");
    EXPECT_EQ(rc, 1) << err << game_err;
    EXPECT_NE(game_err.find("Unknown argument: --bogus-option\n"), std::string::npos) << game_err;
    const std::string toml = vqtest::ReadFile(game + "/userdata/vantor-qel.toml");
    EXPECT_NE(toml.find("disc1 = \"boot.iso\""), std::string::npos) << toml;
}

} // namespace

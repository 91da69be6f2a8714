// Start-up on a machine without a sound device or without a display: the
// game runs silent on the video clock; an interactive run with nowhere to
// show its windows ends at once and says what to do.
#include "support/fixtures.h"
#include "title_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace
{

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";
// The scene token of the title ("frame_limit" lines print it as "scene").
const std::string kTitleScene = "\"scene\":2839543880,";

int Count(const std::string &text, const std::string &part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// No audio device at all, in the two ways a machine lacks one: no audio
// driver starts, or the driver has no device to open. The run passes the
// title into the first room with one line about it and ends normally.
TEST(NoAudioDevice, TheGameRunsSilentIntoTheFirstRoom)
{
    const std::string d = vqtest::NewTempDir("noaudio");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    struct Case {
        const char *name, *env;
    };
    const Case cases[] = {
        {"no driver", "SDL_AUDIODRIVER=no-such-driver"},
        {"no device", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/folder/audio.raw"},
    };
    for (const Case &c : cases) {
        std::string out, err;
        const int rc = vqtest::Run(
            "env -u LUMO_HEADLESS -u LUMO_AUDIO_CLOCK VQ_CONFIG_HOME='" + d + "/home' " + c.env +
                " timeout 300 '" + kProgram + "' --headless --disc '" + disc + "' --frame-limit " +
                vqtest::After(120) + " " + vqtest::PassTitleArgs() + "</dev/null",
            &out, &err);
        EXPECT_EQ(rc, 0) << c.name << "\n" << err;
        EXPECT_EQ(Count(err, "no audio device"), 1) << c.name << "\n" << err;
        EXPECT_NE(err.find("running silent on the video clock"), std::string::npos) << err;
        EXPECT_EQ(err.find("Cannot initialize host audio"), std::string::npos) << err;
        const size_t end = out.find("{\"event\":\"frame_limit\"");
        ASSERT_NE(end, std::string::npos) << c.name << "\n" << out << err;
        EXPECT_EQ(out.find(kTitleScene, end), std::string::npos)
            << c.name << ": the run left the title for the first room\n"
            << out.substr(end, 200);
        EXPECT_NE(out.find("{\"event\":\"title_input\""), std::string::npos)
            << c.name << ": the title took the pad\n"
            << out;
    }
}

// Without a display SDL would pick a driver that shows nothing, and a window
// would wait for answers nobody can give. Asked for by name, such a driver
// is used as before: the run goes on to its command line.
TEST(NoDisplay, AnInteractiveRunEndsAtOnceUnlessTheDriverWasNamed)
{
    const std::string d = vqtest::NewTempDir("nodisplay");
    std::filesystem::create_directories(d + "/home");
    const std::string message =
        "No display to open the game window on; use --headless to run without one.\n";
    struct Case {
        const char *name, *env, *args, *err;
        int status;
        int limit; // seconds
    };
    const Case cases[] = {
        // A program that ends at once ends well within 30 s, even under the
        // sanitizers on a loaded machine (its exit checks for leaks); a wait
        // for a window nobody sees would go on for ever. A first start
        // (empty config home) would show the setup window.
        {"setup", "-u SDL_VIDEODRIVER", "--setup", message.c_str(), 1, 30},
        {"first start", "-u SDL_VIDEODRIVER", "--bogus-option", message.c_str(), 1, 30},
        {"offscreen asked for", "SDL_VIDEODRIVER=offscreen", "--bogus-option",
         "Unknown argument: --bogus-option\n", 1, 60},
    };
    for (const Case &c : cases) {
        if (std::string(c.name) == "offscreen asked for")
            vqtest::WriteFile(d + "/home/vantor-qel.toml", ""); // no setup window
        std::string out, err;
        const int rc =
            vqtest::Run("env -u DISPLAY -u WAYLAND_DISPLAY -u LUMO_HEADLESS " + std::string(c.env) +
                            " VQ_CONFIG_HOME='" + d + "/home' timeout " + std::to_string(c.limit) +
                            " '" + kProgram + "' " + c.args + " </dev/null",
                        &out, &err);
        EXPECT_EQ(rc, c.status) << c.name << "\n" << err;
        // The message ends the output when the run ends for want of a
        // display (the system's display libraries may say something first).
        if (c.err == message) {
            EXPECT_EQ(Count(err, message), 1) << c.name << "\n" << err;
            EXPECT_EQ(err.substr(err.size() - std::min(err.size(), message.size())), message)
                << c.name;
        } else
            EXPECT_NE(err.find(c.err), std::string::npos) << c.name << "\n" << err;
    }
}

} // namespace

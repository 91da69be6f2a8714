// How a run ends when nobody sets a frame limit: a renderer that cannot start
// ends it at once with a message, and Ctrl+C or SIGTERM end a headless run
// through the normal exit. `timeout` bounds every run, so a hang fails the
// test instead of blocking it.
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace
{

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";

// Every file under `dir` whose name marks it as a temporary one.
std::string TemporaryFiles(const std::string &dir)
{
    std::string found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") != std::string::npos) found += entry.path().string() + "\n";
    }
    return found;
}

TEST(RunEnd, ARendererThatCannotStartEndsTheRun)
{
    const std::string d = vqtest::NewTempDir("noren");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    // A settings file, so the interactive runs skip the first-start setup.
    std::filesystem::create_directories(d + "/home");
    vqtest::WriteFile(d + "/home/vantor-qel.toml", "");
    struct Case {
        const char *name;
        const char *env;
        const char *args;
    };
    // A video driver without OpenGL can make no GPU device.
    const Case cases[] = {
        {"windowed, dummy video", "SDL_VIDEODRIVER=dummy", ""},
        {"hidden GPU window, dummy video", "SDL_VIDEODRIVER=dummy",
         "--headless-gpu --frame-limit 10"},
    };
    for (const Case &c : cases) {
        std::string out, err;
        const int rc =
            vqtest::Run("env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                            "/home' SDL_AUDIODRIVER=dummy " + c.env + " timeout -s KILL 60 '" +
                            kProgram + "' --disc '" + disc + "' " + c.args + " </dev/null",
                        &out, &err);
        EXPECT_EQ(rc, 1) << c.name << "\n" << err;
        EXPECT_NE(err.find("Cannot start the renderer: SDL_CreateGPUDevice: "), std::string::npos)
            << c.name << "\n"
            << err;
        EXPECT_EQ(out.find("frame_limit"), std::string::npos) << c.name << ": no frame was drawn";
    }
}

TEST(RunEnd, QuitSignalsEndAHeadlessRun)
{
    const std::string d = vqtest::NewTempDir("quitsig");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    struct Case {
        const char *name;
        const char *signal;
        const char *args;
    };
    const Case cases[] = {
        {"Ctrl+C while running", "INT", ""},
        {"SIGTERM while running", "TERM", ""},
        {"Ctrl+C while waiting for a control command", "INT",
         "--control-at 2 --frame-limit 100000"},
        {"SIGTERM while waiting for a control command", "TERM",
         "--control-at 2 --frame-limit 100000"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string home = d + "/home" + std::to_string(n);
        const std::string fifo = d + "/in" + std::to_string(n++);
        std::filesystem::create_directories(home);
        // Standard input stays open and silent: a control point waits on it.
        // The signal comes after 3 s; a run still alive 20 s later is killed (a
        // loaded sanitizer build can take seconds to exit).
        std::string out, err;
        const int rc = vqtest::Run(
            "cd '" + home + "' && mkfifo '" + fifo + "' && exec 3<>'" + fifo +
                "' && env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + home +
                "' SDL_AUDIODRIVER=dummy timeout --preserve-status -k 20 -s " + c.signal + " 3 '" +
                kProgram + "' --headless --disc '" + disc + "' " + c.args + " <'" + fifo + "'",
            &out, &err);
        EXPECT_TRUE(rc == 0 || rc == 130) << c.name << ": status " << rc << "\n" << err;
        EXPECT_EQ(TemporaryFiles(home), "") << c.name;
    }
    EXPECT_EQ(TemporaryFiles(d), "");
}

// The control lines are a headless run's result: when standard output
// cannot take them (a full disk, a reader that went away, a closed output)
// the run says so and fails, at once and without waiting for its limit.
TEST(RunEnd, AHeadlessRunWhoseOutputFailsFails)
{
    const std::string d = vqtest::NewTempDir("lostout");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    struct Case {
        const char *name;
        const char *before; // shell lines before the run
        const char *output; // the run's redirection of standard output
        const char *reason;
    };
    // A pipe's reader is gone before the run starts: `wait` sees it end.
    const Case cases[] = {
        {"full disk", "", ">/dev/full", "No space left on device"},
        {"closed pipe", "exec 3> >(true); wait $!\n", ">&3", "Broken pipe"},
        {"closed pipe, SIGPIPE ignored as a calling harness may leave it",
         "trap '' PIPE\nexec 3> >(true); wait $!\n", ">&3", "Broken pipe"},
        {"closed output", "", ">&-", "it is closed"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string home = d + "/home" + std::to_string(n++);
        std::filesystem::create_directories(home);
        // The limit is far: the run must end at its first control line.
        vqtest::WriteFile(home + "/run.sh", std::string(c.before) +
                                                "env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + home +
                                                "' SDL_AUDIODRIVER=dummy timeout -s KILL 60 '" +
                                                kProgram + "' --headless --disc '" + disc +
                                                "' --control-at 5 --frame-limit 1000000 "
                                                "</dev/null 2>'" +
                                                home + "/err' " + c.output + "\n");
        const int rc = vqtest::Run("bash '" + home + "/run.sh'");
        const std::string err = vqtest::ReadFile(home + "/err");
        EXPECT_EQ(rc, 2) << c.name << "\n" << err;
        EXPECT_NE(err.find(std::string("Cannot write to standard output: ") + c.reason + "\n"),
                  std::string::npos)
            << c.name << "\n"
            << err;
    }
    // The same run with an output that takes its lines ends well.
    std::string out, err;
    const int rc = vqtest::Run("env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                                   "/home0' SDL_AUDIODRIVER=dummy timeout -s KILL 60 '" + kProgram +
                                   "' --headless --disc '" + disc +
                                   "' --control-at 5 --frame-limit 1000000 </dev/null",
                               &out, &err);
    EXPECT_EQ(rc, 0) << err;
    EXPECT_NE(out.find("{\"event\":\"control\",\"vblanks\":5,"), std::string::npos) << out;
    EXPECT_EQ(err.find("standard output"), std::string::npos) << err;
}

// The capture files are the user's: one that is not a regular file (a FIFO
// nobody reads, a folder) is refused at once, naming it, and left as it is;
// a link the user made is followed, and the capture replaces its file whole.
TEST(RunEnd, CapturesRefuseWhatIsNotAFileAndFollowTheUsersLinks)
{
    const std::string d = vqtest::NewTempDir("capture");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    struct Case {
        const char *name;
        const char *option;
        const char *what; // the capture the message names
        bool fifo;        // a FIFO at the name, else a folder
    };
    const Case cases[] = {
        {"rendered capture at a FIFO", "--dump-frame", "rendered capture", true},
        {"VRAM capture in place of a folder", "--dump-vram", "VRAM capture", false},
        {"audio capture at a FIFO", "--dump-audio", "audio capture", true},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string home = d + "/home" + std::to_string(n++);
        const std::string target = home + "/capture";
        std::filesystem::create_directories(c.fifo ? home : target);
        if (c.fifo) {
            ASSERT_EQ(mkfifo(target.c_str(), 0600), 0) << target;
        }
        std::string out, err;
        const int rc = vqtest::Run("env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + home +
                                       "' SDL_AUDIODRIVER=dummy LUMO_AUDIO_CLOCK=video timeout -s "
                                       "KILL 60 '" +
                                       kProgram + "' --headless --disc '" + disc + "' " + c.option +
                                       " '" + target + "' --frame-limit 30 </dev/null",
                                   &out, &err);
        EXPECT_EQ(rc, 2) << c.name << "\n" << err;
        EXPECT_NE(err.find(std::string("Cannot write ") + c.what + " " + target +
                           ": not a regular file\n"),
                  std::string::npos)
            << c.name << "\n"
            << err;
        const auto kind = std::filesystem::symlink_status(target).type();
        EXPECT_EQ(kind,
                  c.fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::directory)
            << c.name;
        EXPECT_EQ(TemporaryFiles(home), "") << c.name;
    }

    // A link to the user's own file: the file it names takes the picture.
    const std::string home = d + "/linked";
    std::filesystem::create_directories(home + "/mine");
    vqtest::WriteFile(home + "/mine/frame.ppm", "the last capture\n");
    std::filesystem::create_symlink(home + "/mine/frame.ppm", home + "/frame.ppm");
    std::string out, err;
    const int rc = vqtest::Run("env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + home +
                                   "' SDL_AUDIODRIVER=dummy timeout -s KILL 60 '" + kProgram +
                                   "' --headless --disc '" + disc + "' --dump-frame '" + home +
                                   "/frame.ppm' --frame-limit 30 </dev/null",
                               &out, &err);
    EXPECT_EQ(rc, 0) << err;
    EXPECT_TRUE(std::filesystem::is_symlink(home + "/frame.ppm"));
    EXPECT_EQ(vqtest::ReadFile(home + "/mine/frame.ppm").rfind("P6\n", 0), 0u);
    EXPECT_EQ(TemporaryFiles(home), "");
}

} // namespace

// Command line, preferences file and card folders.
#include "game/runtime/automation/automation.h"
#include "host/host_cards.h"
#include "host/host_cmdline.h"
#include "host/host_options.h"
#include "platform/lumo_replace.h"
#include "child_process.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Each case runs in its own child process so globals and the environment start clean.
struct CmdCase {
    // Shown by SCOPED_TRACE when the case fails.
    const char *name;
    // Without the program name, which ParseInChild puts in front.
    std::vector<const char *> args;
    const char *env_headless; // LUMO_HEADLESS before parsing, null = unset
    // Compared with the number the child prints after CHILD-STATUS, not with its exit status,
    // which is 0 in both cases.
    int status;               // 0 accepted, 1 refused
    // The whole of standard error, compared exactly; empty for an accepted command line.
    const char *message;      // standard error
};

// Parses `c`'s arguments in a forked copy of this process (no new program
// start per case) with its standard output and error in files; the child's
// globals and environment die with it. Returns the child's exit status.
int ParseInChild(const CmdCase &c, std::string *out, std::string *err)
{
    const std::string dir = vqtest::NewTempDir("cmdline");
    const std::string out_path = dir + "/out.txt", err_path = dir + "/err.txt";
    // Text still buffered at the fork would be copied into the child and written a second time by
    // its own flush.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Status 3 marks a child that could not redirect its output. A refused command line still
        // exits with 0, so the two can't be confused.
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(3);
        // The variable may be set where the tests run, and the "audio without clock" case needs it
        // absent.
        unsetenv("LUMO_AUDIO_CLOCK");
        if (c.env_headless)
            setenv("LUMO_HEADLESS", c.env_headless, 1);
        else
            unsetenv("LUMO_HEADLESS");
        // argv needs writable strings, so the literals are copied. The vector is complete before
        // pointers into it are taken, because growing it later could move the strings and leave
        // argv dangling.
        std::vector<std::string> args(c.args.begin(), c.args.end());
        std::vector<char *> argv = {const_cast<char *>("VantorQel")};
        for (std::string &a : args)
            argv.push_back(a.data());
        // Ends the list with a null pointer as main's argv does; the count passed below leaves it
        // out.
        argv.push_back(nullptr);
        Host_InitOptions(0);
        HostCommandLine cmd;
        int rc = Host_ParseCommandLine(int(argv.size()) - 1, argv.data(), &cmd);
        // The combination checks run only on a line that parsed, and their result replaces rc, so
        // one status covers both stages.
        if (rc == HOST_PARSE_OK) rc = Host_CheckCommandLine(&cmd);
        // Every result other than HOST_PARSE_OK prints 1, so --help counts as 1 too although it is
        // no error.
        std::printf("CHILD-STATUS %d\n", rc == HOST_PARSE_OK ? 0 : 1);
        if (rc == HOST_PARSE_OK && g_BootHostVBlankLimit)
            std::printf("LIMIT %u\n", g_BootHostVBlankLimit);
        // _exit does not flush stdio, so without this the status line would be lost.
        std::fflush(nullptr);
        // No exit handlers: they belong to the parent (its temporary folders).
        _exit(0);
    }
    int status = 0;
    // The files are read only after the child has ended, when its output is complete.
    if (waitpid(pid, &status, 0) != pid) return -1;
    *out = vqtest::ReadFile(out_path);
    *err = vqtest::ReadFile(err_path);
    // A child killed by a signal gives -1, which matches neither a normal end (0) nor a failed
    // redirection (3).
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs each command line in its own child and checks three things: the parser's verdict, the exact
// message, and that the child ended normally.
TEST(CommandLine, EveryOptionAndMessage)
{
    // Single-option errors come first, then combination checks, then accepted lines. Many cases
    // sit right at a limit: 2147483648 is one more than a signed 32-bit integer holds, 0x10000 one
    // more than a 16-bit mask, and a control boundary of 5 is refused with a frame limit of 5. An
    // option that takes a value takes the next argument whatever it looks like, so "--frame-limit
    // --help" is an invalid number and "--disc --help" a path. Cases for combinations supply
    // --disc, since without an image the line is refused for that instead.
    const CmdCase cases[] = {
        {"frame limit 0", {"--frame-limit", "0"}, "1", 1, "Invalid frame limit\n"},
        {"frame limit too big", {"--frame-limit", "2147483648"}, "1", 1, "Invalid frame limit\n"},
        {"frame limit 12x", {"--frame-limit", "12x"}, "1", 1, "Invalid frame limit\n"},
        {"frame limit then --help", {"--frame-limit", "--help"}, "1", 1, "Invalid frame limit\n"},
        {"resolution 08",
         {"--internal-resolution", "08"},
         nullptr,
         1,
         "Invalid internal resolution\n"},
        {"resolution 9",
         {"--internal-resolution", "9"},
         nullptr,
         1,
         "Invalid internal resolution\n"},
        {"resolution twice",
         {"--internal-resolution", "2", "--internal-resolution", "2"},
         nullptr,
         1,
         "Missing or duplicate internal resolution\n"},
        {"effect true",
         {"--widescreen", "true"},
         nullptr,
         1,
         "Missing, invalid or duplicate graphics effect (use 0 or 1)\n"},
        {"effect twice",
         {"--widescreen", "1", "--widescreen", "0"},
         nullptr,
         1,
         "Missing, invalid or duplicate graphics effect (use 0 or 1)\n"},
        {"headless twice",
         {"--headless", "--headless"},
         nullptr,
         1,
         "Duplicate or conflicting headless mode\n"},
        {"headless and gpu",
         {"--headless", "--headless-gpu"},
         nullptr,
         1,
         "Duplicate or conflicting headless mode\n"},
        {"control twice",
         {"--control-at", "5", "--control-at", "6"},
         "1",
         1,
         "Invalid control boundary\n"},
        {"crash and abort",
         {"--test-crash-after", "5", "--test-abort-after", "6"},
         "1",
         1,
         "Invalid or duplicate test crash VBlank\n"},
        {"save twice",
         {"--test-save-after", "5", "--test-save-after", "5"},
         "1",
         1,
         "Invalid or duplicate test save VBlank\n"},
        {"vram path missing", {"--dump-vram"}, "1", 1, "Missing or duplicate capture path\n"},
        {"frame path twice",
         {"--dump-frame", "a", "--dump-frame", "b"},
         "1",
         1,
         "Missing or duplicate rendered capture path\n"},
        {"audio path twice",
         {"--dump-audio", "a", "--dump-audio", "b"},
         "1",
         1,
         "Missing or duplicate audio capture path\n"},
        {"pad value missing", {"--pad-at"}, "1", 1, "Invalid input schedule\n"},
        {"pad bad frame", {"--pad-at", "0:1"}, "1", 1, "Invalid input frame\n"},
        {"pad bad mask", {"--pad-at", "5:0x10000"}, "1", 1, "Invalid input buttons/order\n"},
        {"pad out of order",
         {"--pad-at", "101:1", "--pad-at", "100:1"},
         "1",
         1,
         "Invalid input buttons/order\n"},
        {"hp value missing", {"--diagnostic-hp-at"}, "1", 1, "Invalid diagnostic HP schedule\n"},
        {"hp malformed",
         {"--diagnostic-hp-at", "5:70000:1"},
         "1",
         1,
         "Invalid diagnostic HP event\n"},
        {"hp same frame",
         {"--diagnostic-hp-at", "5:1:1", "--diagnostic-hp-at", "5:1:1"},
         "1",
         1,
         "Diagnostic HP events must have strictly increasing frames\n"},
        {"disc env unset",
         {"--disc-env", "VQ_TEST_NO_SUCH_VAR"},
         "1",
         1,
         "Missing image environment variable\n"},
        {"game then disc",
         {"--game", "a", "--disc", "b"},
         "1",
         1,
         "Missing or duplicate image argument\n"},
        {"disc2 twice",
         {"--disc2", "a", "--disc2", "b"},
         "1",
         1,
         "Missing or duplicate image argument\n"},
        {"download with others",
         {"--disc", "a", "--download-backgrounds"},
         "1",
         1,
         "Unknown argument: --download-backgrounds\n"},
        {"unknown", {"--bogus"}, "1", 1, "Unknown argument: --bogus\n"},
        // Combination checks.
        {"no disc",
         {"--frame-limit", "5"},
         "1",
         1,
         "Supply --disc or --disc2 with a USA CUE/BIN or CHD image\n"},
        {"aa in software",
         {"--disc", "a", "--antialiasing", "1"},
         "1",
         1,
         "Graphics enhancements require --headless-gpu\n"},
        {"scale in software",
         {"--disc", "a", "--internal-resolution", "2"},
         "1",
         1,
         "Software headless supports only internal resolution 1; use --headless-gpu\n"},
        {"vram without limit",
         {"--disc", "a", "--dump-vram", "v"},
         "1",
         1,
         "VRAM capture requires --frame-limit\n"},
        {"frame without limit",
         {"--disc", "a", "--dump-frame", "f"},
         "1",
         1,
         "Rendered capture requires --frame-limit\n"},
        {"same captures",
         {"--disc", "a", "--frame-limit", "5", "--dump-vram", "x", "--dump-frame", "x"},
         "1",
         1,
         "Capture paths must differ\n"},
        {"same capture by another name",
         {"--disc", "a", "--frame-limit", "5", "--dump-vram", "x", "--dump-frame", "./x"},
         "1",
         1,
         "Capture paths must differ\n"},
        {"audio without clock",
         {"--disc", "a", "--frame-limit", "5", "--dump-audio", "x"},
         "1",
         1,
         "Audio capture requires headless mode, --frame-limit and LUMO_AUDIO_CLOCK=video\n"},
        {"control not below limit",
         {"--disc", "a", "--frame-limit", "5", "--control-at", "5"},
         "1",
         1,
         "Control requires headless mode and a later frame limit\n"},
        {"pad past control",
         {"--disc", "a", "--frame-limit", "9", "--control-at", "5", "--pad-at", "6:1"},
         "1",
         1,
         "Input schedule extends beyond control boundary\n"},
        {"hp with gpu",
         {"--disc", "a", "--frame-limit", "9", "--diagnostic-hp-at", "5:1:1"},
         "gpu",
         1,
         "Diagnostic HP schedule requires headless mode and a frame limit covering every event\n"},
        // Accepted.
        {"later frame limit wins",
         {"--disc", "a", "--frame-limit", "5", "--frame-limit", "9"},
         "1",
         0,
         ""},
        {"disc takes --help as path", {"--disc", "--help"}, "1", 0, ""},
        {"disc2 then game", {"--disc2", "a", "--game", "b"}, "1", 0, ""},
        {"pads at the same frame",
         {"--disc", "a", "--pad-at", "100:0x10", "--pad-at", "100:0x20"},
         "1",
         0,
         ""},
        {"resolution 3 on gpu", {"--disc", "a", "--internal-resolution", "3"}, "gpu", 0, ""},
    };
    for (const CmdCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out, err;
        const int status = ParseInChild(c, &out, &err);
        // Searched for rather than compared whole, since an accepted line with a frame limit
        // prints a second line.
        EXPECT_NE(out.find("CHILD-STATUS " + std::to_string(c.status)), std::string::npos)
            << out << err;
        // Not the verdict: anything but 0 here means that the child crashed or could not set up
        // its output.
        EXPECT_EQ(status, 0) << out;
        // An exact match also shows that a refused line gives one message only and an accepted one
        // gives none.
        EXPECT_EQ(err, c.message);
    }
}

// The usage text, line by line as the documentation gives it.
TEST(CommandLine, HelpPrintsTheUsageText)
{
    // Compared whole, so a change to the usage text has to be made here too. Adjacent literals
    // join up, and a line of output ends only where a piece ends in \n; the first line spans eight
    // pieces.
    const std::string expected =
        "Usage: VantorQel [--game <USA Disc 1 CUE/BIN/CHD>] [--disc <USA Disc 1 CUE/BIN/CHD>] "
        "[--disc2 <USA Disc 2 CUE/BIN/CHD>] [--choose-discs] [--geometry-correction 0|1] "
        "[--antialiasing 0|1] [--model-filtering 0|1] [--widescreen 0|1] "
        "[--frame-interpolation 0|1] [--dynamic-lighting 0|1] [--effect-geometry-correction 0|1] "
        "[--headless | --headless-gpu] [--internal-resolution 1..8] [--frame-limit N] "
        "[--control-at N] [--dump-vram PATH] [--dump-frame PATH] [--dump-audio PATH] "
        "[--pad-at VBLANK:BUTTON_MASK ...] [--test-crash-after N | --test-abort-after N] "
        "[--test-save-after N]\n"
        "--download-backgrounds / --verify-backgrounds manage the optional HD pack without "
        "opening a window.\n"
        "--portable or portable.txt beside the application keeps settings, cards and mods in its "
        "userdata directory. VQ_CONFIG_HOME overrides this location.\n"
        "--game works like --disc for Disc 1 but keeps a saved Disc 2, so one launch argument is "
        "enough for a two-disc setup.\n"
        "Without --disc, opens a native multi-select CUE/BIN/CHD dialog. --choose-discs selects "
        "new images. ESC opens desktop settings.\n"
        "--setup opens the setup wizard (every settings page and the Mods menu) before the game "
        "starts, as on the first launch.\n"
        "--headless uses native-resolution software rendering; --headless-gpu keeps the actual "
        "GPU window hidden and supports internal scaling.\n"
        "--dump-frame writes the rendered display as RGB888 PPM at each control/terminal "
        "boundary.\n"
        "--dump-audio writes stereo 44100 Hz signed-16-bit little-endian PCM; requires headless "
        "and LUMO_AUDIO_CLOCK=video.\n"
        "Headless editor capture: lighting-export PATH writes the original posed Ezu mesh and "
        "PATH.vram (requires --dump-vram).\n"
        "Headless control: --control-at N pauses for stdin commands: advance FRAMES BUTTON_MASK, "
        "graphics PGXP AA FILTER (0/1; advances 8 blanks), or quit (requires --frame-limit).\n"
        "Headless fixtures only: --diagnostic-hp-at VBLANK:EXPECTED_HP:VALUE (requires "
        "--frame-limit; output is marked coverage-only)\n"
        "--test-crash-after N / --test-abort-after N crash on purpose at VBlank N to check the "
        "crash report (its path is printed).\n"
        "--test-save-after N saves to memory card 1, slot 1 at the first free field frame from "
        "VBlank N, as the save menu does (the file is printed).\n";
    std::string out, err;
    // The unknown option after --help would print an error if parsing went on. The status field is
    // not read here, because the test calls ParseInChild itself.
    const CmdCase help = {"help", {"--help", "--bogus"}, nullptr, 1, ""};
    EXPECT_EQ(ParseInChild(help, &out, &err), 0);
    // The child's own status line follows: help ends the parse at once.
    EXPECT_EQ(out, expected + "CHILD-STATUS 1\n");
    EXPECT_EQ(err, "");
}

// Saves values that are hard to write, checks the text of the file, then loads it again and
// compares the options with a copy.
TEST(Preferences, WriterLayoutAndRoundTrip)
{
    const std::string home = vqtest::NewTempDir("prefs");
    // Has to be set before Host_InitOptions, which takes the folder of preferences_path from it.
    // The fresh folder also keeps the test away from the user's own settings.
    setenv("VQ_CONFIG_HOME", home.c_str(), 1);
    Host_InitOptions(1);
    EXPECT_EQ(std::string(host_options.preferences_path), home + "/vantor-qel.toml");
    // Between them the two paths hold the characters that need an escape: backslash, double quote,
    // tab, line feed and carriage return. In the file a backslash becomes two and the tab becomes
    // \t, as the check of the [discs] section spells out.
    std::strcpy(host_options.disc1, "C:\\games\\\"disc\"\t1.cue");
    std::strcpy(host_options.disc2, "line\nbreak\rx");
    host_options.internal_resolution = 4;
    host_options.fullscreen = 1;
    // -1 is a value the reader takes for Speed on the controller but refuses for L2, as
    // ReaderLines shows.
    host_options.controls[HOST_CONTROL_PADS + HOST_BUTTON_SPEED] = -1;
    ASSERT_EQ(Host_SaveOptions(), 1);
    const std::string text = vqtest::ReadFile(host_options.preferences_path);
    // rfind with position 0 can match only at the start, so this asks whether the file begins with
    // these lines.
    EXPECT_EQ(text.rfind("# Vantor Qel desktop preferences\n[graphics]\ninternal_resolution = "
                         "4\nfullscreen = true\n",
                         0),
              0u);
    EXPECT_NE(text.find("[discs]\ndisc1 = \"C:\\\\games\\\\\\\"disc\\\"\\t1.cue\"\ndisc2 = "
                        "\"line\\nbreak\\rx\"\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n[controller]\nL2 = "), std::string::npos);
    EXPECT_NE(text.find("Speed = -1\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    struct stat st;
    // stat must fail: the temporary file is gone once the save has succeeded.
    EXPECT_NE(stat((home + "/vantor-qel.toml.tmp").c_str(), &st), 0);

    // A copy taken before the next call sets the global options afresh, so that the comparisons
    // show what came back from the file.
    const HostOptions written = host_options;
    Host_InitOptions(1);
    EXPECT_STREQ(host_options.disc1, written.disc1);
    EXPECT_STREQ(host_options.disc2, written.disc2);
    EXPECT_EQ(host_options.internal_resolution, 4);
    // Compares the whole table, keyboard and controller, so bindings the test left alone must
    // survive the round trip too.
    EXPECT_EQ(std::memcmp(host_options.controls, written.controls, sizeof written.controls), 0);

    // Save goes by this flag: with it cleared the call returns 0.
    host_options.loaded = 0;
    EXPECT_EQ(Host_SaveOptions(), 0) << "headless runs never write";
}

// The whole file, line by line, as the writer lays it out from the table.
TEST(Preferences, WriterWritesEveryKeyInOrder)
{
    const std::string home = vqtest::NewTempDir("layout");
    setenv("VQ_CONFIG_HOME", home.c_str(), 1);
    Host_InitOptions(1);
    // Each binding gets its own number, 100 and up for keys and 0 and up for the controller, so a
    // swapped section or a shifted index shows in the text.
    for (int i = 0; i < HOST_BUTTON_COUNT; ++i) {
        host_options.controls[HOST_CONTROL_KEYS + i] = 100 + i;
        host_options.controls[HOST_CONTROL_PADS + i] = i;
    }
    std::strcpy(host_options.upload_url, "https://example.invalid/up");
    ASSERT_EQ(Host_SaveOptions(), 1);
    // Apart from the upload address and the bindings, these are the defaults, for example volume
    // 100 and speed 2. A new key, a changed default or a different order therefore needs a change
    // here as well.
    std::string expected =
        "# Vantor Qel desktop preferences\n"
        "[graphics]\ninternal_resolution = 1\nfullscreen = false\nsquare_pixels = false\n"
        "disable_dithering = false\ngeometry_correction = true\nframe_interpolation = false\n"
        "antialiasing = false\nmodel_filtering = false\nwidescreen = false\n"
        "dynamic_lighting = false\neffect_geometry_correction = false\n\n"
        "[audio]\nvolume = 100\n\n[game]\nspeed = 2\nspeed_toggle = false\n\n"
        "[controls]\nfield_run_threshold = 85\n\n[discs]\ndisc1 = \"\"\ndisc2 = \"\"\n\n"
        "[mods]\nhd_backgrounds = true\n\n[screenshots]\nauto_upload = true\n"
        "upload_url = \"https://example.invalid/up\"\n\n[keyboard]\n";
    // The lines follow host_button_names, so the names and their order come from the same table
    // index as the bindings.
    for (int i = 0; i < HOST_BUTTON_COUNT; ++i)
        expected += std::string(host_button_names[i]) + " = " + std::to_string(100 + i) + "\n";
    expected += "\n[controller]\n";
    for (int i = 0; i < HOST_BUTTON_COUNT; ++i)
        expected += std::string(host_button_names[i]) + " = " + std::to_string(i) + "\n";
    EXPECT_EQ(vqtest::ReadFile(host_options.preferences_path), expected);
}

// A temporary file left by a crashed run is reused; a failed replace keeps
// the old preferences whole and leaves no temporary file behind.
TEST(Preferences, WriterKeepsOldFileOnFailure)
{
    const std::string home = vqtest::NewTempDir("prefs-fail");
    setenv("VQ_CONFIG_HOME", home.c_str(), 1);
    Host_InitOptions(1);
    const std::string path = host_options.preferences_path;
    // Stands for the file a crashed run leaves under the temporary name; the save below must
    // succeed in spite of it.
    vqtest::WriteFile(path + ".tmp", "left over");
    host_options.volume = 40;
    ASSERT_EQ(Host_SaveOptions(), 1);
    // The last good file, with volume 40, which each failed save below has to leave byte for byte
    // as it is.
    const std::string saved = vqtest::ReadFile(path);
    EXPECT_NE(saved.find("volume = 40\n"), std::string::npos);

    // Differs from the saved 40, so a save that reached the file in spite of its failure would
    // change the text.
    host_options.volume = 70;
    for (int step :
         {LUMO_REPLACE_OPEN, LUMO_REPLACE_WRITE, LUMO_REPLACE_SYNC, LUMO_REPLACE_RENAME}) {
        // Set again in each round so that the next save fails at this step: opening, writing,
        // syncing or renaming.
        lumo_replace_fail_at(step);
        EXPECT_EQ(Host_SaveOptions(), 0) << "step " << step;
        EXPECT_EQ(vqtest::ReadFile(path), saved) << "step " << step;
        struct stat st;
        // Whichever step failed, the temporary file must be gone as well.
        EXPECT_NE(stat((path + ".tmp").c_str(), &st), 0) << "step " << step;
    }
    // Turns the forced failure off, as the setting would otherwise carry over to later saves in
    // this process.
    lumo_replace_fail_at(0);
}

// A preferences file that is there but cannot be read (left by a run as
// another user, say) is reported and kept whole: writing the record over it
// would put the defaults in place of every setting it holds.
TEST(Preferences, UnreadableFileIsKept)
{
    const std::string home = vqtest::NewTempDir("unreadable-prefs");
    const std::string path = home + "/vantor-qel.toml";
    const std::string text = "# mine\n[audio]\nvolume = 40\n";
    vqtest::WriteFile(path, text);
    // Mode 0 denies reading to everyone but root, including the owner.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // Open to all because the child may run under another user id, which otherwise could not
    // create anything in this folder.
    ASSERT_EQ(chmod(home.c_str(), 0777), 0); // the child makes its card folders here
    // The ordinary user below may pass through the test's own folder meanwhile.
    const std::string parent = home.substr(0, home.rfind('/'));
    // Keeps the parent folder's mode, so that it can be put back after the child has run.
    struct stat parent_st;
    ASSERT_EQ(stat(parent.c_str(), &parent_st), 0);
    // Adds search permission for group and others. Without it the path could not be followed to
    // the file, and the error would not be about the file's own mode.
    ASSERT_EQ(chmod(parent.c_str(), parent_st.st_mode | 0011), 0);
    vqtest::RunInChildProcess([&] {
        // Root reads a file whatever its mode: read it as an ordinary user.
        if (geteuid() == 0) {
            // The group goes first: once setuid has given up root, the process may no longer
            // change its group.
            ASSERT_TRUE(setgid(65534) == 0 && setuid(65534) == 0);
        }
        setenv("VQ_CONFIG_HOME", home.c_str(), 1);
        // Starts before Host_InitOptions because that call already reads the file and reports the
        // problem.
        testing::internal::CaptureStderr();
        Host_InitOptions(1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(path + ": cannot be read (Permission denied), preferences skipped\n" +
                           path + ": kept as it is; settings changed in this run are not saved\n"),
                  std::string::npos)
            << err;
        // The default, not the 40 in the file, since nothing could be read.
        EXPECT_EQ(host_options.volume, 100);
        // The save is refused, so these defaults don't replace the settings in the file.
        EXPECT_EQ(Host_SaveOptions(), 0);
    });
    // st_mode holds the file type too; the mask leaves just the permission bits, so 040700 gives
    // 0700.
    ASSERT_EQ(chmod(parent.c_str(), parent_st.st_mode & 07777), 0);
    // Needed before the comparison below, which an ordinary user could not make on a file with
    // mode 0.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(vqtest::ReadFile(path), text);

    // Readable again, it is read and written as before.
    vqtest::RunInChildProcess([&] {
        setenv("VQ_CONFIG_HOME", home.c_str(), 1);
        Host_InitOptions(1);
        EXPECT_EQ(host_options.volume, 40);
        // The refusal belonged to the earlier process; a run that could read the file may write it
        // again.
        EXPECT_EQ(Host_SaveOptions(), 1);
    });
    EXPECT_NE(vqtest::ReadFile(path).find("volume = 40\n"), std::string::npos);
}

// Feeds the reader good and bad lines together. A bad line must be reported by its number and
// leave its option at the default, while the lines after it still count.
TEST(Preferences, ReaderLines)
{
    const std::string dir = vqtest::NewTempDir("reader");
    const std::string path = dir + "/p.toml";
    vqtest::WriteFile(path,
                      "[graphics]\n"
                      "internal_resolution = 3\n"     // 2: becomes 4
                      "fullscreen = true # comment\n" // 3
                      "widescreen = trueish\n"        // 4 invalid
                      "antialiasing = 2\n"            // 5 invalid
                      "[controller\n"                 // 6 invalid, section stays graphics
                      "model_filtering = 1\n"         // 7
                      "[controller]\n"
                      "Speed = -1\n" // 9
                      "L2 = -1\n"    // 10 invalid
                      "[keyboard]\n"
                      "Start = 41\n"                   // 12 invalid
                      "Speed = 0\n"                    // 13
                      "[audio]\nvolume = 2147483648\n" // 15 invalid
                      "[discs]\ndisc1 = 'x:\\games\\disc 1.cue'\n"
                      "disc2 = \"x:\\games\"\n" // 18 invalid escape
                      "[game]\nspeed = -2\n");  // 20 invalid
    // Sets the defaults first, so that the checks below can tell a refused line from one that was
    // taken. It runs before the capture, which then holds only what Host_LoadOptions prints.
    Host_InitOptions(0);
    testing::internal::CaptureStderr();
    Host_LoadOptions(path.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    std::string expected;
    // One message for each bad line, in file order; the exact comparison also shows that no good
    // line is reported.
    for (int line : {4, 5, 6, 10, 12, 15, 18, 20})
        expected += path + ":" + std::to_string(line) + ": invalid preference\n";
    EXPECT_EQ(err, expected);
    // The file says 3, which the reader turns into 4.
    EXPECT_EQ(host_options.internal_resolution, 4);
    EXPECT_EQ(host_options.fullscreen, 1);
    EXPECT_EQ(host_options.widescreen, 0);
    // The value came after the broken "[controller" header, so it shows that the graphics section
    // was still in force. It also shows that 1 works as true, whereas 2 for antialiasing was
    // refused.
    EXPECT_EQ(host_options.model_filtering, 1);
    EXPECT_EQ(host_options.controls[HOST_CONTROL_PADS + HOST_BUTTON_SPEED], -1);
    // Index 11 is Start. The 41 in the file is refused, so the 40 set by Host_InitOptions remains.
    EXPECT_EQ(host_options.controls[HOST_CONTROL_KEYS + 11], 40) << "Start keeps its default";
    // 0 is accepted for the Speed key, and the controller's -1 for the same button is stored apart
    // from it.
    EXPECT_EQ(host_options.controls[HOST_CONTROL_KEYS + HOST_BUTTON_SPEED], 0);
    EXPECT_STREQ(host_options.disc1, "x:\\games\\disc 1.cue");
    EXPECT_STREQ(host_options.disc2, "");
    EXPECT_EQ(host_options.speed, 2);
}

// "a string of 4095 or more characters fails", whichever quotes hold it.
TEST(Preferences, StringLengthLimit)
{
    // The limit counts characters after escapes are decoded: 4093 and a \t make 4094 and pass
    // although the text between the quotes is 4095 long, while 4094 and a \t make 4095 and fail.
    struct Case {
        const char *name;
        std::string text;
        int parsed;
    } cases[] = {
        {"4094 characters", "\"" + std::string(4094, 'x') + "\"", 1},
        {"4094 characters, single quotes", "'" + std::string(4094, 'x') + "'", 1},
        {"4093 characters and an escape", "\"" + std::string(4093, 'x') + "\\t\"", 1},
        {"4095 characters", "\"" + std::string(4095, 'x') + "\"", 0},
        {"4095 characters, single quotes", "'" + std::string(4095, 'x') + "'", 0},
        {"4094 characters and an escape", "\"" + std::string(4094, 'x') + "\\t\"", 0},
        {"4096 characters", "\"" + std::string(4096, 'x') + "\"", 0},
    };
    static char out[HOST_PATH_MAX];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is shared by all cases. Filling it each time means that a result left by an
        // earlier case, or a missing end mark, can't pass the length check.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(Host_String(c.text.c_str(), out), c.parsed);
        if (c.parsed) {
            // Each accepted case decodes to the same length, the longest that is allowed.
            EXPECT_EQ(std::strlen(out), 4094u);
        }
    }

    // Through the reader: the refused line is reported and the value kept.
    const std::string path = vqtest::NewTempDir("long-string") + "/p.toml";
    vqtest::WriteFile(path, "[discs]\ndisc1 = \"" + std::string(4095, 'd') + "\"\n");
    Host_InitOptions(0);
    testing::internal::CaptureStderr();
    Host_LoadOptions(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ":2: invalid preference\n");
    EXPECT_STREQ(host_options.disc1, "");
}

// A folder of that name is skipped with one line; a FIFO or a device would
// block or never end, so each is read in a child that its alarm ends if so.
TEST(Preferences, FolderIsSkippedWithOneLine)
{
    // The folder bears the name of the preferences file, so the reader finds something at the path
    // that it can't read as text.
    const std::string dir = vqtest::NewTempDir("folder-prefs") + "/vantor-qel.toml";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    Host_InitOptions(0);
    testing::internal::CaptureStderr();
    Host_LoadOptions(dir.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              dir + ": not a regular file, preferences skipped\n");
    testing::internal::CaptureStderr();
    // Nothing exists at this path, as before a first save, so the reader must stay silent.
    Host_LoadOptions((dir + "/missing.toml").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a missing file is no error";
    // Over 5000 characters. Such a path must be reported, unlike a missing file, which passes
    // without a word.
    const std::string long_path = "/tmp/" + std::string(5000, 'p') + ".toml";
    testing::internal::CaptureStderr();
    Host_LoadOptions(long_path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              long_path + ": path too long, preferences skipped\n");
}

// EXPECT_EXIT runs its block in a child and matches the message against that child's standard
// error. If the reader hangs, the alarm's signal kills the child, which is not an exit with code
// 0, so the test fails instead of waiting forever. The child exits with 0 only if the volume still
// has its default of 100. The suite's name ends in DeathTest, which makes gtest run it ahead of
// the ordinary suites.
TEST(PreferencesDeathTest, FifoAndDeviceAreSkipped)
{
    const std::string fifo = vqtest::NewTempDir("fifo-prefs") + "/vantor-qel.toml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO that has no writer blocks, and /dev/zero delivers bytes without end, so each
    // goes wrong in its own way if it is read like a file.
    for (const std::string &path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        EXPECT_EXIT(
            {
                alarm(60);
                Host_InitOptions(0);
                Host_LoadOptions(path.c_str());
                _exit(host_options.volume == 100 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "not a regular file, preferences skipped");
    }
}

// Card files live beside the preferences file: the folder comes from preferences_path, the card
// from the part before the colon and the file name from the part after it.
TEST(CardFolders, CardPathRules)
{
    // Set directly, without Host_InitOptions, because the path is the only option this test
    // supplies.
    std::strcpy(host_options.preferences_path,
                (vqtest::NewTempDir("cards") + "/vantor-qel.toml").c_str());
    // 16 is the length of "/vantor-qel.toml" with its slash, which leaves the folder without one
    // at the end.
    const std::string folder = std::string(host_options.preferences_path)
                                   .substr(0, std::strlen(host_options.preferences_path) - 16);
    char out[4096];
    // With nothing after the colon the result is the card's own folder, ending in a slash.
    ASSERT_EQ(Host_CardPath(out, "bu00:", sizeof out), 0);
    EXPECT_EQ(std::string(out), folder + "/memory-cards/bu00/");
    ASSERT_EQ(Host_CardPath(out, "bu10:VEDEZO-049130000000A", sizeof out), 0);
    EXPECT_EQ(std::string(out), folder + "/memory-cards/bu10/VEDEZO-049130000000A");
    // bu00 and bu10 are accepted above; a different digit in either place, as in bu20 or bu04,
    // gives -1.
    EXPECT_EQ(Host_CardPath(out, "bu20:X", sizeof out), -1);
    EXPECT_EQ(Host_CardPath(out, "bu04:X", sizeof out), -1);
    // Without a slash there is no folder to put the cards in, so even a valid card name fails.
    std::strcpy(host_options.preferences_path, "nofolder.toml");
    EXPECT_EQ(Host_CardPath(out, "bu00:X", sizeof out), -1);
}

} // namespace

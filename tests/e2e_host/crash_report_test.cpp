// The game program's crash reports: a copy of the program in a temporary
// folder keeps its logs there; the harness's test crash and test abort end
// in a report, a normal run leaves none.
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Runs a copied game program as a child process in its own temporary folder and judges it by exit
// status, standard error and what it leaves in the logs folder beside it. PrepareFolder lays out
// the disc, the program and an empty config home; RunGame relies on that layout to start the
// program; LogFiles then lists what was written, giving an empty list when the folder does not
// exist. The crash test takes two cases through these steps, and the normal-run test builds the
// same layout itself and expects an empty logs folder.
std::vector<std::string> LogFiles(const std::string &dir)
{
    std::vector<std::string> found;
    if (!fs::is_directory(dir)) return found;
    for (const auto &entry : fs::directory_iterator(dir))
        found.push_back(entry.path().string());
    return found;
}

// A boot disc and a copy of the program in a fresh folder; the program's
// path ("" when the disc could not be built).
std::string PrepareFolder(const std::string &d)
{
    // The disc comes first because its failure is reported as an empty path, while copy_file
    // throws, also when the target already exists, so d must be a fresh folder.
    if (vqtest::BuildDisc(d + "/boot", "--boot --format iso").empty()) return "";
    fs::copy_file(VQ_BINARY_DIR "/VantorQel", d + "/VantorQel");
    fs::create_directories(d + "/home");
    return d + "/VantorQel";
}

// Paths are quoted for the shell, but args is not, so that it splits into separate options.
// timeout turns a hang of 120 s into status 124, which matches neither expected crash status.
int RunGame(const std::string &d, const std::string &program, const std::string &args,
            std::string *out, std::string *err)
{
    return vqtest::Run("env -u LUMO_HEADLESS -u DISPLAY VQ_CONFIG_HOME='" + d +
                           "/home' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" +
                           program + "' --headless --disc '" + d + "/boot.iso' " + args +
                           " </dev/null",
                       out, err);
}

TEST(CrashReport, TheGameProgramReportsItsCrashes)
{
    const std::string d = vqtest::NewTempDir("crash");
    const std::string program = PrepareFolder(d);
    ASSERT_FALSE(program.empty());
    struct Case {
        const char *name;
        const char *args;
        // The shell's form of a death by signal, 128 plus its number: 139 is 128 + 11 for SIGSEGV,
        // 134 is 128 + 6 for SIGABRT.
        int status;
        std::vector<std::string> has, lacks;
    };
    const Case cases[] = {
        {"test crash",
         "--test-crash-after 60 --frame-limit 120",
         139,
         {"Vantor Qel 0.12.0 crash report\n",
          "Problem: access violation (bad memory access) (SIGSEGV), writing address 0x0\n",
          "Memory at the bad address: nothing there (near address 0: a null pointer)\n",
          "\nThread: ", " (game thread)\n", "Boot_PollHost", "main+0x", "\nGame: room ",
          "\n== Settings ==\nSettings file: ", "\n== Room snapshot ==\n", "\n== Mods ==\nMod API ",
          "\n== Computer ==\n", "Function names: in the executable (",
          "\n== Loaded libraries (overlays and injected tools show up here) ==\n",
          "  " + program + "\n"},
         {"\r"}},
        {"test abort",
         "--test-abort-after 60 --frame-limit 120",
         134,
         {"Problem: the game stopped itself (abort; see the last log lines) (SIGABRT)\n",
          "\n== Mods ==\nMod API "},
         {"Memory at the bad address"}},
    };
    for (const Case &c : cases) {
        // Without this the second case would also find the first case's report and fail the count
        // of one.
        fs::remove_all(d + "/logs");
        std::string out, err;
        const int rc = RunGame(d, program, c.args, &out, &err);
        EXPECT_EQ(rc, c.status) << c.name << "\n" << err;
        const std::vector<std::string> files = LogFiles(d + "/logs");
        // The test must stop here on a mismatch, since files[0] is read next.
        ASSERT_EQ(files.size(), 1u) << c.name << "\n" << err;
        const std::string report = vqtest::ReadFile(files[0]);
        // A backward search from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(fs::path(files[0]).filename().string().rfind("crash-", 0), 0u) << files[0];
        EXPECT_NE(err.find("Crash report: " + files[0] + "\n"), std::string::npos) << c.name << "\n"
                                                                                   << err;
        for (const std::string &part : c.has)
            EXPECT_NE(report.find(part), std::string::npos)
                << c.name << ": no \"" << part << "\" in\n"
                << report;
        for (const std::string &part : c.lacks)
            EXPECT_EQ(report.find(part), std::string::npos) << c.name << ": \"" << part << "\" in\n"
                                                            << report;
    }
}

TEST(CrashReport, ANormalRunLeavesNoCrashFile)
{
    const std::string d = vqtest::NewTempDir("nocrash");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    const std::string program = d + "/VantorQel";
    fs::copy_file(VQ_BINARY_DIR "/VantorQel", program);
    fs::create_directories(d + "/home");
    std::string out, err;
    const int rc =
        vqtest::Run("env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                        "/home' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout "
                        "120 '" +
                        program + "' --headless --disc '" + disc + "' --frame-limit 120 </dev/null",
                    &out, &err);
    EXPECT_EQ(rc, 0) << err;
    EXPECT_NE(out.find("\"frame_limit\""), std::string::npos) << out;
    // LogFiles also gives an empty list for a missing folder, so the folder's existence is checked
    // on its own.
    EXPECT_TRUE(fs::is_directory(d + "/logs"));
    EXPECT_EQ(LogFiles(d + "/logs"), std::vector<std::string>{});
}

} // namespace

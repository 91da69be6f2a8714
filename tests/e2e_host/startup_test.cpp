// The whole program from its command line, judged by its output lines.
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace
{

// Runs the built program as a child process through shell commands and judges it by exit status,
// printed text and the files it leaves. Each test works in its own temporary folder. The first two
// start the program in place through RunGame, while the last two copy it into that folder, because
// they check for or supply folders beside the program.
const std::string kProgram = VQ_BINARY_DIR "/VantorQel";

// Both strings are pasted into the command unescaped, so callers quote their own paths. The env
// text must hold NAME=value pairs, since it follows env's options. Removing LUMO_HEADLESS keeps a
// value inherited from the caller's shell out of the run.
int RunGame(const std::string &env, const std::string &args, std::string *out, std::string *err)
{
    return vqtest::Run("env -u LUMO_HEADLESS " + env + " '" + kProgram + "' " + args, out, err);
}

TEST(Startup, HeadlessBindsDisc1IntoSlot0)
{
    const std::string dir = vqtest::NewTempDir("e2e");
    const std::string d2 = vqtest::BuildDisc(dir + "/d2", "--disc 2 --format cue --boot");
    const std::string d1 = vqtest::BuildDisc(dir + "/d1", "--disc 1 --format chd --boot");
    std::string out, err;
    // The discs go in swapped, disc 2 as --disc and disc 1 as --disc2, and in two different image
    // formats.
    const int rc =
        RunGame("VQ_CONFIG_HOME='" + dir + "/home'",
                "--headless --disc '" + d2 + "' --disc2 '" + d1 + "' --frame-limit 1", &out, &err);
    EXPECT_EQ(rc, 0) << err;
    // The console layer's display reset prints its own line first; the first
    // vblank comes while the common packs load, before the title's token is taken.
    const std::string end = "{\"event\":\"frame_limit\",\"vblanks\":1,\"scene\":2839543880,";
    // The search text ends in a comma, so the scene number must match in full while later fields
    // stay free.
    EXPECT_NE(out.find(end), std::string::npos) << out << err;
    // rfind with position 0 can only match at index 0, which makes this a starts-with check.
    EXPECT_EQ(out.rfind("ResetGraph:", 0), 0u) << out;
}

TEST(Startup, RefusalsAndHelp)
{
    const std::string dir = vqtest::NewTempDir("e2e");
    const std::string both = vqtest::BuildDisc(dir + "/b", "--disc both --format iso");
    std::string out, err;
    EXPECT_EQ(RunGame("", "--headless --disc '" + both + "' --frame-limit 1", &out, &err), 1);
    // The whole error text is compared, so one extra line from the program fails the test.
    EXPECT_EQ(err, "Invalid or duplicate USA disc image (status 0)\n");
    EXPECT_EQ(RunGame("", "--headless --disc '" + dir + "/none.iso' --frame-limit 1", &out, &err),
              1);
    EXPECT_EQ(err, "Cannot open image: Cannot open disc image: " + dir + "/none.iso\n");
    // The unknown argument stands before --help and still has to win: exit status 1, not the help
    // text with 0.
    EXPECT_EQ(RunGame("", "--bogus --help", &out, &err), 1);
    EXPECT_EQ(err, "Unknown argument: --bogus\n");
    EXPECT_EQ(RunGame("", "--help", &out, &err), 0);
    EXPECT_EQ(out.rfind("Usage: " + kProgram + " [--game <USA Disc 1 CUE/BIN/CHD>]", 0), 0u);
}

TEST(Startup, PortableModeCreatesUserdata)
{
    // The program's base folder is where it lives: run a copy from a temporary folder.
    const std::string dir = vqtest::NewTempDir("portable");
    ASSERT_EQ(vqtest::Run("cp '" + kProgram + "' '" + dir + "/VantorQel'"), 0);
    const std::string disc = vqtest::BuildDisc(dir + "/d1", "--disc 1 --format iso --boot");
    std::string out, err;
    // Starting from / with VQ_CONFIG_HOME unset means neither the working directory nor the
    // environment points at the temporary folder.
    EXPECT_EQ(vqtest::Run("cd / && env -u VQ_CONFIG_HOME -u LUMO_HEADLESS '" + dir +
                              "/VantorQel' --portable --headless --disc '" + disc +
                              "' --frame-limit 2",
                          &out, &err),
              0)
        << err;
    struct stat st;
    EXPECT_EQ(stat((dir + "/userdata").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(Startup, LegacySavesImportedOnce)
{
    const std::string dir = vqtest::NewTempDir("legacy");
    ASSERT_EQ(vqtest::Run("cp '" + kProgram + "' '" + dir + "/VantorQel' && mkdir -p '" + dir +
                          "/bu00' '" + dir + "/home/memory-cards/bu00' '" + dir + "/work'"),
              0);
    const std::string save(8192, 'A'), current(8192, 'C');
    vqtest::WriteFile(dir + "/bu00/VEDEZO-049130000000A", save);
    // One byte short at 8191, so this save must be refused. A exists only in the old folder, and C
    // exists in both with different bytes.
    vqtest::WriteFile(dir + "/bu00/VEDEZO-049130000000B", current.substr(0, 8191));
    vqtest::WriteFile(dir + "/bu00/VEDEZO-049130000000C", save);
    vqtest::WriteFile(dir + "/home/memory-cards/bu00/VEDEZO-049130000000C", current);
    vqtest::WriteFile(dir + "/bu00/card.MCR", "x");
    vqtest::WriteFile(dir + "/home/vantor-qel.toml", ""); // no first-start setup window
    // Interactive start-up reads the preferences and imports; no disc path ends it before any
    // window.
    std::string out, err;
    // The working directory is the empty work folder, so the old bu00 has to be found beside the
    // program.
    const std::string cmd = "cd '" + dir + "/work' && env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + dir +
                            "/home' '" + dir + "/VantorQel' --disc /nonexistent.cue";
    EXPECT_NE(vqtest::Run(cmd, &out, &err), 0);
    EXPECT_NE(err.find("Memory cards: " + dir + "/bu00/card.MCR is a memory card image"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Memory cards: " + dir +
                       "/bu00/VEDEZO-049130000000B is not an 8192-byte Lumo save; not imported.\n"),
              std::string::npos);
    EXPECT_NE(
        err.find("Memory cards: kept " + dir +
                 "/home/memory-cards/bu00/VEDEZO-049130000000C; the save of the same name in " +
                 dir + "/bu00/ was not imported.\n"),
        std::string::npos);
    // A is the one import and C the one kept; B and card.MCR count in neither number.
    EXPECT_NE(
        err.find(
            "Memory cards: imported 1 old save(s); kept 1 current save(s) over older copies.\n"),
        std::string::npos);
    EXPECT_EQ(vqtest::ReadFile(dir + "/home/memory-cards/bu00/VEDEZO-049130000000A"), save);
    EXPECT_EQ(vqtest::ReadFile(dir + "/home/memory-cards/bu00/VEDEZO-049130000000C"), current)
        << "the current save wins";
    // C is recorded although it was not copied, while B and card.MCR are left out.
    EXPECT_EQ(vqtest::ReadFile(dir + "/home/memory-cards/.legacy-imported"),
              "# Legacy saves already considered for "
              "import\nbu00/VEDEZO-049130000000A\nbu00/VEDEZO-049130000000C\n");
    // A second start finds everything recorded.
    vqtest::Run(cmd, &out, &err);
    // This relies on Run replacing err, since the first run's text contains the same phrase.
    EXPECT_EQ(err.find("Memory cards: imported"), std::string::npos) << err;
}

} // namespace

// The mod host's start as the whole program shows it: its log file and the
// same line on standard error.
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// Runs the program for one headless frame with an empty config home and expects the mod host's
// start line in two places: first in vq_mods.log there, and on standard error behind the prefix
// "[mods] ".
TEST(ModHostStart, HeadlessRunWritesTheModLog)
{
    const std::string dir = vqtest::NewTempDir("e2e-mods");
    const std::string home = dir + "/home";
    ASSERT_EQ(vqtest::Run("mkdir -p '" + home + "'"), 0);
    const std::string disc = vqtest::BuildDisc(dir + "/d1", "--disc 1 --format iso --boot");
    std::string out, err;
    const int rc = vqtest::Run("env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + home +
                                   "' '" VQ_BINARY_DIR "/VantorQel' --headless --disc '" + disc +
                                   "' --frame-limit 1",
                               &out, &err);
    ASSERT_EQ(rc, 0) << err;

    const std::string line = "host: mod host started (mod API 1, headless)";
    std::ifstream log(home + "/vq_mods.log");
    std::string first;
    // Fails for an empty log as well as for a missing one, since getline gets no line from either.
    ASSERT_TRUE(std::getline(log, first)) << "no vq_mods.log in the config home";
    EXPECT_EQ(first, line);
    EXPECT_NE(err.find("[mods] " + line + "\n"), std::string::npos) << err;
}

// A new game with the built-in mods on, saved by the host's test save: the
// stacks and economy mods publish their services, and the save editor reads
// the economy's Junk record from the card the game wrote.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "temp_dir.h"
#include "title_pass.h"

namespace
{

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";
const std::string kEditor = VQ_BINARY_DIR "/vq_save_editor";

TEST(ModsSave, ANewGameSaveCarriesTheJunkRecord)
{
    const std::string d = vqtest::NewTempDir("mods-save");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    ASSERT_EQ(vqtest::Run("mkdir -p '" + d + "/home'"), 0);
    std::ofstream(d + "/home/vq_mods.ini") << "Manage mods/All mods=1\n";
    std::string out, err;
    const int rc = vqtest::Run(
        "cd '" + d + "' && exec env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
            "/home' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" + kProgram +
            "' --headless --disc '" + disc + "' " + vqtest::PassTitleArgs() + "--test-save-after " +
            vqtest::After(200) + " --frame-limit " + vqtest::After(300),
        &out, &err);
    ASSERT_EQ(rc, 0) << err;
    ASSERT_NE(err.find("Test save: wrote"), std::string::npos) << err;
    const std::string log = vqtest::ReadFile(d + "/home/vq_mods.log");
    EXPECT_NE(log.find("vq_stacks: service stacks v1"), std::string::npos) << log;
    EXPECT_NE(log.find("vq_economy: service junk v1"), std::string::npos) << log;
    EXPECT_NE(log.find("vq_economy: service wallet v1"), std::string::npos) << log;

    std::string inspect;
    ASSERT_EQ(vqtest::Run("cd '" + d + "' && env -u DISPLAY VQ_CONFIG_HOME='" + d +
                              "/home' timeout 60 '" + kEditor + "' inspect --verbose bu00",
                          &inspect, &err),
              0)
        << err;
    EXPECT_NE(inspect.find("Saved Junk counter: 0"), std::string::npos) << inspect;
    EXPECT_NE(inspect.find("vq_economy.loot v1 (36 bytes)"), std::string::npos) << inspect;
    // Nothing is stacked yet: no stack record in the tail.
    EXPECT_EQ(inspect.find("vq_stacks.counts"), std::string::npos) << inspect;
}

} // namespace

// VantorQel_modtest on the "battle" fixture: the test mod's creature
// "test/blob" stands for room 431's enemies; the two that fall are counted
// in vq_collection.ini and the first meeting is told by a toast.
#include "title_pass.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const std::string kProgram = VQ_BINARY_DIR "/VantorQel_modtest";

TEST(ModTest, BattleKillsReachTheBestiaryProfile)
{
    const std::string d = vqtest::NewTempDir("modtest-bestiary");
    ASSERT_FALSE(vqtest::BuildDisc(d + "/b", "--boot --format iso --fixture battle").empty());
    vqtest::WriteFile(d + "/vq_mods.ini", "Manage mods/All mods=1\n");
    std::string out, err;
    vqtest::Run("cd '" + d + "' && env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                    "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 200 '" + kProgram +
                    "' --headless --disc '" + d + "/b.iso' " + vqtest::PassTitleArgs() +
                    "--frame-limit " + vqtest::After(1040),
                &out, &err);
    const std::string log = vqtest::ReadFile(d + "/vq_mods.log");
    EXPECT_NE(log.find("host: toast: Bestiary: Blob - new entry\n"), std::string::npos) << log;
    const std::string profile = vqtest::ReadFile(d + "/vq_collection.ini");
    EXPECT_NE(profile.find("\ncreature test/blob 1 2 0\n"), std::string::npos) << profile << err;
}

} // namespace

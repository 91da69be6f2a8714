// VantorQel_modtest on the "models" fixture: the test mod logs the room, the
// sizes of room 431's disc parts and its grant, and its picture and preview
// stage land in the drawn frame.
#include "title_pass.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdint.h>

#include <map>
#include <string>

namespace
{

using nlohmann::json;

const std::string kProgram = VQ_BINARY_DIR "/VantorQel_modtest";

struct Vram {
    std::string bytes;
    uint16_t at(int x, int y) const
    {
        const size_t i = 2 * (size_t(y) * 1024 + size_t(x));
        return uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    }
};

// The first draw buffer row (from the top) whose 16 x 16 block at x 8, 8 is
// all 0x001F, or -1.
int RedBlockBuffer(const Vram &v)
{
    for (int top = 0; top + 8 + 16 <= 512; ++top) {
        bool red = true;
        for (int y = 0; y < 16 && red; ++y)
            for (int x = 0; x < 16 && red; ++x)
                red = v.at(8 + x, top + 8 + y) == 0x001F;
        if (red) return top;
    }
    return -1;
}

TEST(ModTest, LogsPictureAndStageOnTheModelsFixture)
{
    const std::string d = vqtest::NewTempDir("modtest");
    ASSERT_FALSE(vqtest::BuildDisc(d + "/models", "--boot --format iso --fixture models").empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/models.fixture.json"));
    vqtest::WriteFile(d + "/vq_mods.ini", "Manage mods/All mods=1\n");
    std::string out, err;
    ASSERT_EQ(vqtest::Run("cd '" + d + "' && env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                              "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" +
                              kProgram + "' --headless --disc '" + d + "/models.iso' " +
                              vqtest::PassTitleArgs() + "--frame-limit " + vqtest::After(200) +
                              " --dump-vram '" + d + "/v.bin'",
                          &out, &err),
              0)
        << err;

    const std::string log = vqtest::ReadFile(d + "/vq_mods.log");
    const json &parts = facts["parts"];
    const std::string sizes = "vq_test: disc room 431 parts " + std::to_string(int(parts[0])) +
                              " " + std::to_string(int(parts[1])) + " " +
                              std::to_string(int(parts[2])) + "\n";
    for (const std::string &line :
         {std::string("vq_test: room 431\n"), sizes, std::string("vq_test: grant 0\n")})
        EXPECT_NE(log.find(line), std::string::npos) << line << "in\n" << log;

    const Vram v{vqtest::ReadFile(d + "/v.bin")};
    ASSERT_EQ(v.bytes.size(), 1048576u);
    const int top = RedBlockBuffer(v);
    ASSERT_GE(top, 0) << "no 16 x 16 block of 0x001F at x 8";
    // The stage at (200, 16): its background (0x102030 in 15 bits) and model pixels.
    const uint16_t background = 0x10 >> 3 | (0x20 >> 3) << 5 | (0x30 >> 3) << 10;
    std::map<uint16_t, int> seen;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            seen[v.at(200 + x, top + 16 + y)]++;
    EXPECT_EQ(v.at(200, top + 16), background);
    EXPECT_EQ(v.at(295, top + 111), background);
    EXPECT_GT(seen[background], 96 * 4);
    EXPECT_GT(96 * 96 - seen[background], 96 * 4) << "the model covers part of the stage";
}

} // namespace

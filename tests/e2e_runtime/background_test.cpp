// A new game entering a room with a pre-rendered background built by the
// disc builder: the frame shows the current camera's entry tile by tile in
// its own colours, and nothing of the entry under another camera or of the
// one behind the depth window. The HD key printed is the builder's own.
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using nlohmann::json;

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";

// The top five bits of each channel at (x, y).
std::vector<int> Five(const vqtest::Frame &f, int x, int y)
{
    const uint8_t *p = f.At(x, y);
    return {p[0] >> 3, p[1] >> 3, p[2] >> 3};
}

int RunGame(const std::string &dir, const std::string &env, std::string *err)
{
    return vqtest::Run("env -u LUMO_HEADLESS " + env + " VQ_CONFIG_HOME='" + dir +
                           "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" +
                           kProgram + "' --headless --disc '" + dir +
                           "/background.iso' --pad-at 5:0x8 --pad-at 9:0 --frame-limit 120 "
                           "--dump-frame '" +
                           dir + "/f.ppm'",
                       nullptr, err);
}

void ExpectTheBackground(const std::string &ppm, const json &facts, const std::string &label)
{
    const vqtest::Frame frame = vqtest::ReadPpm(ppm);
    ASSERT_GT(frame.width, 0) << label;
    for (const json &tile : facts["tiles"]) {
        const int x0 = tile[0], y0 = tile[1];
        const std::vector<int> colour = {tile[2], tile[3], tile[4]};
        int wrong = 0;
        for (int y = y0; y < y0 + 16; ++y)
            for (int x = x0; x < x0 + 16; ++x)
                wrong += Five(frame, x, y) != colour;
        EXPECT_EQ(wrong, 0) << label << ": tile at " << x0 << "," << y0;
    }
    for (const json &absent : facts["absent"]) {
        const int c = absent;
        const std::vector<int> colour = {c & 31, (c >> 5) & 31, (c >> 10) & 31};
        int found = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                found += Five(frame, x, y) == colour;
        EXPECT_EQ(found, 0) << label << ": colour " << c << " is shown";
    }
}

TEST(Background, CurrentCameraEntryFillsItsTiles)
{
    const std::string d = vqtest::NewTempDir("background");
    ASSERT_FALSE(
        vqtest::BuildDisc(d + "/background", "--boot --format iso --fixture background").empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/background.fixture.json"));
    const std::string key = facts["key"];
    ASSERT_EQ(key.size(), 16u);

    std::string err;
    ASSERT_EQ(RunGame(d, "-u VQ_HD_BACKGROUNDS", &err), 0) << err;
    EXPECT_NE(err.find("HD background geometry " + key + " (" +
                       std::to_string(facts["entries"].get<int>()) + " entries)"),
              std::string::npos)
        << err;
    ExpectTheBackground(vqtest::ReadFile(d + "/f.ppm"), facts, "without a pack");

    // A wide geometry file claiming 321 records is refused; the frame stays.
    vqtest::Run("mkdir -p '" + d + "/hd'");
    vqtest::WriteFile(d + "/hd/" + key + "-wide.bin", std::string("VQW2\x41\x01\x00\x00", 8));
    std::remove((d + "/f.ppm").c_str());
    ASSERT_EQ(RunGame(d, "VQ_HD_BACKGROUNDS='" + d + "/hd'", &err), 0) << err;
    EXPECT_NE(err.find("Ignoring incomplete HD wide geometry " + key), std::string::npos) << err;
    ExpectTheBackground(vqtest::ReadFile(d + "/f.ppm"), facts, "with a refused pack");
}

} // namespace

// A new game entering a room whose actor asks for an effect module of the
// task class (type 85). The runner sets up the scene's effect classes
// first, so the task class sends the start-up block's effect image 0 to
// VRAM; the creation itself is refused while no task program is bound to
// the type. Judged by the JSON lines and the VRAM dump against the facts the
// disc builder wrote. And a room whose script creates the ring burst (type
// 108): its packets reach the captured frame.
#include "title_pass.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{

using nlohmann::json;
using vqtest::JsonLines;

// --dump-vram: 1024 x 512 16-bit pixels, little-endian, rows top first.
uint16_t VramAt(const std::string &vram, int x, int y)
{
    const size_t at = 2 * (size_t(y) * 1024 + size_t(x));
    return uint16_t(uint8_t(vram[at]) | uint8_t(vram[at + 1]) << 8);
}

// Builds `fixture`'s disc in `dir` and plays a new game past the title up to
// `frames` vblanks into its room with `dump` (an option writing into `dir`);
// the program's status (-1 without a disc), its standard output in `out`,
// the facts in `facts`.
int RunFixture(const std::string &dir, const std::string &fixture, int frames,
               const std::string &dump, std::string *out, json *facts)
{
    const std::string disc =
        vqtest::BuildDisc(dir + "/d", "--boot --format iso --fixture " + fixture);
    if (disc.empty()) return -1;
    *facts = json::parse(vqtest::ReadFile(dir + "/d.fixture.json"));
    std::string err;
    const int status =
        vqtest::Run("env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + dir +
                        "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" VQ_BINARY_DIR
                        "/VantorQel' --headless --disc '" +
                        disc + "' " + vqtest::PassTitleArgs() + "--frame-limit " +
                        vqtest::After(uint32_t(frames)) + " " + dump + " < /dev/null",
                    out, &err);
    if (status != facts->value("status", 0)) ADD_FAILURE() << err;
    return status;
}

TEST(Effects, TaskClassSetsUpItsImageWhenARoomAsksForAnEffect)
{
    const std::string d = vqtest::NewTempDir("effects");
    std::string out;
    json facts;
    const int status = RunFixture(d, "effects", 120, "--dump-vram '" + d + "/v.bin'", &out, &facts);
    ASSERT_EQ(status, facts["status"].get<int>());
    const std::vector<json> lines = JsonLines(out);
    ASSERT_EQ(lines.size(), 1u) << out;
    EXPECT_EQ(lines[0]["event"], "frame_limit");
    EXPECT_EQ(lines[0]["scene"], facts["scene"]);
    for (const auto &[index, value] : facts["variables"].items())
        EXPECT_EQ(lines[0]["script_variables"][std::stoi(index)], value) << "variable " << index;

    const std::string vram = vqtest::ReadFile(d + "/v.bin");
    ASSERT_EQ(vram.size(), 1024u * 512u * 2u);
    const json &rect = facts["image_rect"];
    for (const json &p : facts["image_pixels"]) {
        const int x = p[0], y = p[1];
        EXPECT_EQ(VramAt(vram, rect[0].get<int>() + x, rect[1].get<int>() + y), p[2].get<int>())
            << "image pixel " << x << ", " << y;
    }
}

// The models room plus a ring burst: 80 vblanks into the room its star fans
// and ring bands cover the picture; the models room alone leaves the corners
// black (models_test.cpp).
TEST(Effects, ARingBurstDrawsIntoTheCapturedFrame)
{
    const std::string d = vqtest::NewTempDir("effect_draw");
    std::string out;
    json facts;
    ASSERT_EQ(RunFixture(d, "effect-draw", 80, "--dump-frame '" + d + "/f.ppm'", &out, &facts), 0);
    const std::vector<json> lines = JsonLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ(lines.back()["script_variables"][120], facts["variables"]["120"])
        << "the module took slot 0";

    const std::string ppm = vqtest::ReadFile(d + "/f.ppm");
    const std::string header = "P6\n320 224\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 320u * 224u * 3u);
    ASSERT_EQ(ppm.compare(0, header.size(), header), 0);
    // The glow is the ring colour (140, 140, 70) scaled: yellow-green, red
    // and green alike, blue below them.
    for (const auto &[x, y] : {std::pair{20, 20}, {300, 200}, {160, 20}, {40, 112}}) {
        const size_t at = header.size() + 3 * (size_t(y) * 320 + size_t(x));
        const int r = uint8_t(ppm[at]), g = uint8_t(ppm[at + 1]), b = uint8_t(ppm[at + 2]);
        EXPECT_GT(r, 16) << x << ", " << y;
        EXPECT_NEAR(r, g, 16) << x << ", " << y;
        EXPECT_LT(b, r) << x << ", " << y;
    }
}

} // namespace

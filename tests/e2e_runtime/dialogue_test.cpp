// A new game entering a room whose actor opens dialogue boxes, waits for
// them, fades to black and waits for the fade (fixture "dialogue"): the
// script runs to its end and the screen stays black outside the framed box.
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{

using nlohmann::json;

TEST(Dialogue, TheScriptRunsThroughItsBoxesAndTheFadeHoldsBlack)
{
    const std::string d = vqtest::NewTempDir("dialogue");
    const std::string disc =
        vqtest::BuildDisc(d + "/dialogue", "--boot --format iso --fixture dialogue");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/dialogue.fixture.json"));
    std::string out, err;
    const int status =
        vqtest::Run("env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                        "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" VQ_BINARY_DIR
                        "/VantorQel' --headless --disc '" +
                        disc + "' --pad-at 5:0x8 --pad-at 9:0 --frame-limit 200 --dump-frame '" +
                        d + "/f.ppm' </dev/null",
                    &out, &err);
    ASSERT_EQ(status, facts["status"].get<int>()) << err;
    const std::vector<json> lines = vqtest::JsonLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    const json &last = lines.back();
    EXPECT_EQ(last["event"], "frame_limit");
    for (const auto &[index, value] : facts["variables"].items())
        EXPECT_EQ(last["script_variables"][std::stoi(index)], value) << "var[" << index << "]";

    const vqtest::Frame frame = vqtest::ReadPpm(vqtest::ReadFile(d + "/f.ppm"));
    ASSERT_GT(frame.width, 0);
    const json &r = facts["box_rect"];
    const int x0 = r[0], y0 = r[1], x1 = x0 + int(r[2]), y1 = y0 + int(r[3]);
    int lit = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            const uint8_t *p = frame.At(x, y);
            lit += !inside && (p[0] | p[1] | p[2]) != 0;
        }
    EXPECT_EQ(lit, 0) << "pixels lit outside the box after the fade to black";
}

} // namespace

// The credits pair (fixture "credits"): a new game on disc 1 whose first room
// moves the story past disc 1 and goes to the credits; the game swaps to
// disc 2, scrolls the credits with their music to their end and goes on to
// the room after them.
#include "title_pass.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace
{

using nlohmann::json;

TEST(Credits, PairRunsTheCreditsAndGoesOnToTheNextRoom)
{
    const std::string d = vqtest::NewTempDir("credits");
    const auto [d1, d2] = vqtest::BuildDiscPair(d, "--format cue --fixture credits");
    ASSERT_FALSE(d1.empty());
    ASSERT_FALSE(d2.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/d2.fixture.json"));
    // The room goes to the credits 10 frames after it starts (about vblank
    // 40); 744 lines 18 pixels apart scroll one pixel a frame (two vblanks)
    // from y 224 until the last passes -7: about 27250 vblanks.
    constexpr int kCredits = 160, kDuring = 14000, kLimit = 30500;
    std::string out, err;
    const int status =
        vqtest::Run("printf 'advance " + std::to_string(kDuring - kCredits) + " 0\\nadvance " +
                        std::to_string(kLimit - kDuring - 1) +
                        " 0\\n' | env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                        "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 200 '" VQ_BINARY_DIR
                        "/VantorQel' --headless --disc '" +
                        d1 + "' --disc2 '" + d2 + "' " + vqtest::PassTitleArgs() + "--control-at " +
                        vqtest::After(kCredits) + " --frame-limit " + vqtest::After(kLimit),
                    &out, &err);
    ASSERT_EQ(status, facts["status"].get<int>()) << err;
    EXPECT_EQ(err.find("Boot display"), std::string::npos) << err;
    const std::vector<json> lines = vqtest::JsonLines(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    // Into the credits, and still in them halfway.
    EXPECT_EQ(lines[0]["scene"], facts["credits"]);
    EXPECT_EQ(lines[0]["story_stage"], facts["stage"]);
    EXPECT_EQ(lines[1]["scene"], facts["credits"]);
    // After them, the room that follows the credits, on disc 2.
    EXPECT_EQ(lines[2]["scene"], facts["after"]);
    EXPECT_EQ(lines[2]["story_stage"], facts["stage"]);
    EXPECT_GT(lines[2]["game_frame"].get<int>(), 0) << "the room runs";

    // The credits' music: the stream's tone, from their start (about vblank
    // 40 after the title) until the stream ends, judged by its zero crossings
    // (counted past +-2000, so the coding noise near zero does not count).
    constexpr int kMusicFrom = 30, kMusicTo = 400;
    ASSERT_EQ(vqtest::Run(
                  "env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                      "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 200 '" VQ_BINARY_DIR
                      "/VantorQel' --headless --disc '" +
                      d1 + "' --disc2 '" + d2 + "' " + vqtest::PassTitleArgs() + "--frame-limit " +
                      vqtest::After(kMusicTo) + " --dump-audio '" + d + "/a.raw' < /dev/null",
                  &out, &err),
              0)
        << err;
    const vqtest::Tone tone = vqtest::MeasureTone(vqtest::ReadFile(d + "/a.raw"),
                                                  vqtest::kTitleShift + kMusicFrom, -1, 2000);
    ASSERT_GT(tone.seconds, 1.0) << "at least a second of music";
    EXPECT_NEAR(tone.hz, facts["tone_hz"].get<double>(), facts["tone_hz"].get<double>() * 0.02);
}

} // namespace

// A new game entering a room whose player script plays a story movie (six
// flat-colour frames with a 1 kHz XA tone, fixture "movie" on a CUE/BIN disc)
// through the in-game player, waits for its end and then sets a variable.
// Judged by the JSON lines during and after the movie and by the dumped audio.
#include "title_pass.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using nlohmann::json;
using vqtest::JsonLines;

TEST(Movie, StoryMoviePlaysThroughThePlayer)
{
    const std::string d = vqtest::NewTempDir("movie");
    const std::string disc = vqtest::BuildDisc(d + "/movie", "--format cue --fixture movie");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/movie.fixture.json"));
    // The room starts near vblank 35 and its script starts the movie 30 frames
    // later; a movie frame takes 4 vblanks.
    constexpr int kControl = 90, kLimit = 560;
    std::string out, err;
    const int status = vqtest::Run(
        "printf 'advance " + std::to_string(kLimit - kControl - 1) +
            " 0\\n' | env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
            "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" VQ_BINARY_DIR
            "/VantorQel' --headless --disc '" +
            disc + "' " + vqtest::PassTitleArgs() + "--control-at " + vqtest::After(kControl) +
            " --frame-limit " + vqtest::After(kLimit) + " --dump-audio '" + d + "/a.raw'",
        &out, &err);
    ASSERT_EQ(status, facts["status"].get<int>()) << err;
    const std::vector<json> lines = JsonLines(out);
    ASSERT_EQ(lines.size(), 2u) << out;

    // During the movie: playing, in 24-bit colour at 320 x 240.
    const json &during = lines[0];
    EXPECT_EQ(during["video_state"], 2);
    EXPECT_GE(during["movie_frame"].get<int>(), 2);
    EXPECT_LT(during["movie_frame"].get<int>(), facts["frames"].get<int>());
    EXPECT_EQ(during["display"]["rgb24"], 1);
    EXPECT_EQ(during["display"]["w"], 320);
    EXPECT_EQ(during["display"]["h"], 240);

    // After it: every frame was decoded, the display is the field's again and
    // the script went on past its wait.
    const json &after = lines[1];
    EXPECT_EQ(after["video_state"], 0);
    EXPECT_EQ(after["movie_frame"], facts["frames"]);
    EXPECT_EQ(after["display"]["rgb24"], 0);
    EXPECT_EQ(after["script_variables"][facts["movie_done_variable"].get<int>()], 1);

    // The movie's audio: the tone, judged by its zero crossings (within 2 %).
    const std::string raw = vqtest::ReadFile(d + "/a.raw");
    std::vector<int16_t> s(raw.size() / 2);
    std::memcpy(s.data(), raw.data(), s.size() * 2);
    // The title before it plays the disc's intro movie and its own sounds:
    // only what follows the new game's start counts.
    const size_t start = size_t((vqtest::kTitleShift + 30) * 44100.0 / 59.94) * 2;
    size_t first = 0, last = 0;
    for (size_t i = start; i < s.size(); i += 2) {
        if (std::abs(int(s[i])) < 200) continue;
        if (!first) first = i;
        last = i;
    }
    ASSERT_GT(last, first + 2 * 4410) << "at least 0.1 s of sound";
    int crossings = 0;
    for (size_t i = first + 2; i <= last; i += 2)
        crossings += (s[i - 2] < 0) != (s[i] < 0);
    const double hz = crossings / 2.0 / (double(last - first) / 2 / 44100);
    EXPECT_NEAR(hz, facts["tone_hz"].get<double>(), facts["tone_hz"].get<double>() * 0.02);

    // The picture shown at the same point is one of the movie's flat colours.
    ASSERT_EQ(
        vqtest::Run("env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                        "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" VQ_BINARY_DIR
                        "/VantorQel' --headless --disc '" +
                        disc + "' " + vqtest::PassTitleArgs() + "--frame-limit " +
                        vqtest::After(kControl) + " --dump-frame '" + d + "/f.ppm' < /dev/null",
                    &out, &err),
        0)
        << err;
    const std::string ppm = vqtest::ReadFile(d + "/f.ppm");
    const std::string header = "P6\n320 240\n255\n";
    ASSERT_EQ(ppm.compare(0, header.size(), header), 0) << "a 320 x 240 picture";
    double mean[3] = {};
    for (size_t i = header.size(); i + 2 < ppm.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            mean[c] += uint8_t(ppm[i + c]);
    for (double &m : mean)
        m /= 320.0 * 240.0;
    bool matched = false;
    for (const json &colour : facts["colours"]) {
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near = near && std::abs(mean[c] - colour[c].get<double>()) <= 8;
        matched = matched || near;
    }
    EXPECT_TRUE(matched) << "mean colour " << mean[0] << ", " << mean[1] << ", " << mean[2];
}

} // namespace

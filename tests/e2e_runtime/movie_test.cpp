// The disc's movie (six flat-colour frames with a 1 kHz XA tone, fixture
// "movie" on a CUE/BIN disc) played twice: by the title as its intro, before
// Start and "new game", and by a new game's room whose player script plays
// it as a story movie through the in-game player, waits for its end and then
// sets a variable. Judged by the JSON lines, the dumped frame and the audio.
#include "title_pass.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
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

// Mean colour of a 320 x 240 frame dump; false when it is not one.
bool MeanColour(const std::string &ppm, double mean[3])
{
    const std::string header = "P6\n320 240\n255\n";
    if (ppm.compare(0, header.size(), header) != 0) return false;
    mean[0] = mean[1] = mean[2] = 0;
    for (size_t i = header.size(); i + 2 < ppm.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            mean[c] += uint8_t(ppm[i + c]);
    for (int c = 0; c < 3; ++c)
        mean[c] /= 320.0 * 240.0;
    return true;
}

bool NearOneOf(const json &colours, const double mean[3])
{
    for (const json &colour : colours) {
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near = near && std::abs(mean[c] - colour[c].get<double>()) <= 8;
        if (near) return true;
    }
    return false;
}

// Node kinds of a "title_input" line.
std::vector<int> Kinds(const json &line)
{
    std::vector<int> kinds;
    for (const json &node : line["nodes"])
        kinds.push_back(node["kind"].get<int>());
    return kinds;
}

TEST(Movie, TitleIntroThenStartAndNewGame)
{
    const std::string d = vqtest::NewTempDir("intro");
    const std::string disc = vqtest::BuildDisc(d + "/movie", "--format cue --fixture movie");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/movie.fixture.json"));
    const std::string run =
        "env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
        "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" VQ_BINARY_DIR
        "/VantorQel' --headless --disc '" +
        disc + "' --pad-at 1:0 ";
    // The intro plays after the logo, near vblanks 475 to 510.
    constexpr int kDuring = 500, kAfterTitle = 760;
    std::string out, err;
    ASSERT_EQ(vqtest::Run(run + "--frame-limit " + std::to_string(kDuring) + " --dump-frame '" + d +
                              "/f.ppm' < /dev/null",
                          &out, &err),
              0)
        << err;
    std::vector<json> lines = JsonLines(out);
    ASSERT_EQ(lines.size(), 1u) << out;
    EXPECT_EQ(lines[0]["video_state"], 2) << "the intro is playing";
    EXPECT_EQ(lines[0]["display"]["rgb24"], 1);
    double mean[3];
    ASSERT_TRUE(MeanColour(vqtest::ReadFile(d + "/f.ppm"), mean));
    EXPECT_TRUE(NearOneOf(facts["colours"], mean))
        << "mean colour " << mean[0] << ", " << mean[1] << ", " << mean[2];

    // The whole title: Start, then "new game" confirmed on the top row.
    ASSERT_EQ(vqtest::Run(run + vqtest::PassTitleArgs() + "--frame-limit " +
                              std::to_string(kAfterTitle) + " --dump-audio '" + d +
                              "/a.raw' < /dev/null",
                          &out, &err),
              0)
        << err;
    const vqtest::Tone tone =
        vqtest::MeasureTone(vqtest::ReadFile(d + "/a.raw"), kDuring - 30, kDuring + 15);
    EXPECT_GT(tone.seconds, 0.05);
    EXPECT_NEAR(tone.hz, facts["tone_hz"].get<double>(), facts["tone_hz"].get<double>() * 0.02);
    const std::vector<json> title = vqtest::TitleInputLines(out);
    ASSERT_FALSE(title.empty()) << out;
    // Before Start takes: the picture and the prompt (kinds 1 and 2).
    const std::vector<int> before = {1, 2};
    bool prompt_seen = false;
    size_t k = 0;
    for (; k < title.size() && vqtest::kTitleConfirmAt > title[k]["vblank"].get<uint32_t>(); ++k) {
        std::vector<int> kinds = Kinds(title[k]);
        std::sort(kinds.begin(), kinds.end());
        prompt_seen = prompt_seen || kinds == before;
    }
    EXPECT_TRUE(prompt_seen) << out;
    // At the confirm: the rows 3 to 6 and the cursor (7) on "new game" at y 160.
    ASSERT_LT(k, title.size()) << out;
    std::vector<int> kinds = Kinds(title[k]);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{3, 4, 5, 6, 7}));
    for (const json &node : title[k]["nodes"])
        if (node["kind"] == 7) {
            EXPECT_EQ(node["y"], 160);
        }
    lines = JsonLines(out);
    ASSERT_EQ(lines.size(), 1u) << out;
    EXPECT_EQ(lines[0]["scene"], 2819109064u); // M0431I
}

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
    // The title before it plays the disc's intro movie and its own sounds:
    // only what follows the new game's start counts.
    const vqtest::Tone tone =
        vqtest::MeasureTone(vqtest::ReadFile(d + "/a.raw"), vqtest::kTitleShift + 30);
    ASSERT_GT(tone.seconds, 0.1) << "at least 0.1 s of sound";
    EXPECT_NEAR(tone.hz, facts["tone_hz"].get<double>(), facts["tone_hz"].get<double>() * 0.02);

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
    double mean[3];
    ASSERT_TRUE(MeanColour(vqtest::ReadFile(d + "/f.ppm"), mean)) << "a 320 x 240 picture";
    EXPECT_TRUE(NearOneOf(facts["colours"], mean))
        << "mean colour " << mean[0] << ", " << mean[1] << ", " << mean[2];
}

} // namespace

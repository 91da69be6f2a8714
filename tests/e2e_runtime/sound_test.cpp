// A new game entering a room whose player script, 60 frames in, starts the
// room's music (its sample bank streamed from the archive) and plays the
// room's sound entries: at the player, a missing id, and with a fixed pan.
// Judged by the script variables in the JSON lines and by the dumped audio:
// silent while the room waits, sounding once the music runs.
#include "title_pass.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using nlohmann::json;
using vqtest::JsonLines;

// --dump-audio: 44100 Hz stereo 16-bit; with the video clock a vblank is
// 44100 / 59.94 sample frames.
constexpr double kFramesPerVblank = 44100.0 / 59.94;

std::vector<int16_t> Samples(const std::string &raw)
{
    std::vector<int16_t> s(raw.size() / 2);
    std::memcpy(s.data(), raw.data(), s.size() * 2);
    return s;
}

// The largest sample magnitude of either channel over vblanks [from, to).
int Peak(const std::vector<int16_t> &s, int from, int to)
{
    const size_t a = 2 * size_t(from * kFramesPerVblank), b = 2 * size_t(to * kFramesPerVblank);
    int peak = 0;
    for (size_t i = a; i < std::min(b, s.size()); ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    return peak;
}

TEST(Sound, RoomMusicAndSoundEntries)
{
    const std::string d = vqtest::NewTempDir("sound");
    const std::string disc = vqtest::BuildDisc(d + "/sound", "--boot --format iso --fixture sound");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/sound.fixture.json"));
    // Vblanks counted from the new game's start (the title takes kTitleShift).
    constexpr int kShift = vqtest::kTitleShift, kControl = 100 + kShift, kLimit = 600 + kShift;
    std::string out, err;
    const int status = vqtest::Run(
        "printf 'advance 500 0\\n' | env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
            "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" VQ_BINARY_DIR
            "/VantorQel' --headless --disc '" +
            disc + "' " + vqtest::PassTitleArgs() + "--control-at " + std::to_string(kControl) +
            " --frame-limit " + std::to_string(kLimit) + " --dump-audio '" + d + "/a.raw'",
        &out, &err);
    ASSERT_EQ(status, facts["status"].get<int>()) << err;
    const std::vector<json> lines = JsonLines(out);
    ASSERT_EQ(lines.size(), 2u) << out;
    ASSERT_EQ(lines[0]["event"], "control");
    ASSERT_EQ(lines[1]["event"], "frame_limit");

    // At the control point the room runs and its script still waits.
    EXPECT_EQ(lines[0]["scene"], facts["scene"]);
    EXPECT_GT(lines[0]["game_frame"].get<long>(), 0);
    for (int v = 200; v <= 203; ++v)
        EXPECT_EQ(lines[0]["script_variables"][v], 0)
            << "variable " << v << " before the wait ends";

    // Music 5 and both plays of 2000 give handles; the missing 2999 gives -1.
    const json &vars = lines[1]["script_variables"];
    EXPECT_EQ(lines[1]["scene"], facts["scene"]);
    for (const json &v : facts["handles"]) {
        EXPECT_GE(vars[v.get<int>()].get<long>(), 0) << "variable " << v;
        EXPECT_LT(vars[v.get<int>()].get<long>(), 0x80000000L) << "variable " << v;
    }
    for (const auto &[index, value] : facts["missing"].items())
        EXPECT_EQ(vars[std::stoi(index)], value) << "variable " << index;

    const std::vector<int16_t> audio = Samples(vqtest::ReadFile(d + "/a.raw"));
    ASSERT_GE(audio.size(), size_t(2 * (kLimit - 1) * kFramesPerVblank));
    // The title's confirm sound has ended a second after the new game starts.
    EXPECT_EQ(Peak(audio, kShift + 60, kControl), 0) << "the waiting room is silent";
    // The music loops one long note: every stretch of the last half sounds.
    for (int from = kShift + 300; from + 20 <= kLimit; from += 20)
        EXPECT_GT(Peak(audio, from, from + 20), 0) << "vblanks " << from << "-" << from + 20;
}

} // namespace

// A new game whose first room leaves for the travel map (fixtures "travel",
// "travel-one" and "travel-intro"): the map draws its scene, Right and two
// confirms leave for the chosen destination's room, a lone destination keeps
// the map running through ten Left presses, and the intro flight shows its
// pages and leaves by itself.
#include "title_pass.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace
{

using nlohmann::json;

// Console pad bits of the automation: Right, Left and the confirm button.
constexpr const char *kRight = "0x20";
constexpr const char *kLeft = "0x80";
constexpr const char *kConfirm = "0x4000";
constexpr int kControlAt = 40;

std::string Advance(int vblanks, const std::string &buttons = "0")
{
    return "advance " + std::to_string(vblanks) + " " + buttons + "\\n";
}

struct TravelRun {
    json facts;
    std::map<int, json> at; // JSON lines by vblank after the title
    json last;
    std::string dir;
};

// Builds the fixture's disc and plays a new game into it, control from
// vblank 40 on with `input` (advance commands), up to `limit` vblanks (all
// counted from the end of the title).
TravelRun Play(const std::string &fixture, const std::string &input, int limit)
{
    TravelRun r;
    r.dir = vqtest::NewTempDir("travel");
    const std::string disc =
        vqtest::BuildDisc(r.dir + "/t", "--boot --format iso --fixture " + fixture);
    EXPECT_FALSE(disc.empty());
    if (disc.empty()) return r;
    r.facts = json::parse(vqtest::ReadFile(r.dir + "/t.fixture.json"));
    std::string out, err;
    const int status = vqtest::Run(
        "printf '" + input + "' | env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + r.dir +
            "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 200 '" VQ_BINARY_DIR
            "/VantorQel' --headless --disc '" +
            disc + "' " + vqtest::PassTitleArgs() + "--control-at " + vqtest::After(kControlAt) +
            " --frame-limit " + vqtest::After(limit) + " --dump-frame '" + r.dir + "/f.ppm'",
        &out, &err);
    EXPECT_EQ(status, r.facts["status"].get<int>()) << err;
    for (const json &line : vqtest::JsonLines(out)) {
        if (line.contains("vblanks"))
            r.at[line["vblanks"].get<int>() - int(vqtest::kTitleShift)] = line;
        r.last = line;
    }
    EXPECT_FALSE(r.at.empty()) << out;
    return r;
}

double LitShare(const vqtest::Frame &f)
{
    size_t lit = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const uint8_t *p = f.At(x, y);
            lit += (p[0] | p[1] | p[2]) != 0;
        }
    return f.width ? double(lit) / (double(f.width) * f.height) : 0.0;
}

TEST(Travel, TheMapDrawsItsSceneAndRightThenTwoConfirmsLeaveForTheNextDestination)
{
    // The fade-in takes 17 frames of two vblanks: the frame at vblank 100 is
    // the scene itself.
    {
        const TravelRun r = Play("travel", Advance(60), kControlAt + 60);
        ASSERT_TRUE(r.at.count(100));
        EXPECT_EQ(r.at.at(kControlAt)["scene"], r.facts["scene"]);
        EXPECT_EQ(r.at.at(100)["scene"], r.facts["scene"]);
        const vqtest::Frame frame = vqtest::ReadPpm(vqtest::ReadFile(r.dir + "/f.ppm"));
        ASSERT_GT(frame.width, 0);
        EXPECT_GE(LitShare(frame), 0.05);
    }
    // Right from destination 5 is destination 7 (its text page 2 opens); the
    // first confirm starts the preview, the second leaves.
    const std::string input = Advance(60) + Advance(4, kRight) + Advance(30) +
                              Advance(4, kConfirm) + Advance(60) + Advance(4, kConfirm) +
                              Advance(200);
    const TravelRun r = Play("travel", input, kControlAt + 362);
    ASSERT_TRUE(r.at.count(100) && r.at.count(104));
    EXPECT_EQ(r.at.at(100)["dialogue"][0]["page"], 10) << "destination 5's page";
    EXPECT_EQ(r.at.at(104)["dialogue"][0]["page"], 2) << "destination 7's page";
    EXPECT_EQ(r.at.at(202)["scene"], r.facts["scene"]) << "still on the map before the exit";
    EXPECT_EQ(r.last["event"], "frame_limit");
    EXPECT_EQ(r.last["scene"], r.facts["right_exit"]);
}

TEST(Travel, ALoneDestinationKeepsTheMapThroughTenLeftPresses)
{
    std::string input = Advance(60);
    for (int k = 0; k < 10; ++k)
        input += Advance(4, kLeft) + Advance(4);
    const int after_left = kControlAt + 60 + 80;
    input += Advance(4, kConfirm) + Advance(60) + Advance(4, kConfirm) + Advance(200);
    const TravelRun r = Play("travel-one", input, after_left + 268);
    ASSERT_TRUE(r.at.count(after_left));
    EXPECT_EQ(r.at.at(after_left)["scene"], r.facts["scene"]);
    EXPECT_EQ(r.at.at(after_left)["dialogue"][0]["page"], 10) << "still destination 5";
    EXPECT_EQ(r.last["event"], "frame_limit");
    EXPECT_EQ(r.last["scene"], r.facts["exit"]);
}

TEST(Travel, TheIntroFlightShowsItsPagesAndLeavesByItself)
{
    std::string input;
    for (int k = 0; k < 28; ++k)
        input += Advance(100);
    const TravelRun r = Play("travel-intro", input, kControlAt + 2800);
    // Pages 11 to 14 open 210 frames (420 vblanks) apart, each shown.
    std::map<int, bool> shown;
    for (const auto &[vblank, line] : r.at)
        for (const json &box : line["dialogue"])
            if (box["state"] == 2) shown[box["page"].get<int>()] = true;
    for (int page = 11; page <= 14; ++page)
        EXPECT_TRUE(shown[page]) << "intro page " << page;
    ASSERT_TRUE(r.at.count(2140));
    EXPECT_EQ(r.at.at(2140)["scene"], r.facts["scene"]) << "the flight lasts 1200 frames";
    EXPECT_EQ(r.last["event"], "frame_limit");
    EXPECT_EQ(r.last["scene"], r.facts["exit"]);
}

} // namespace

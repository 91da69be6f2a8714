// A new game entering a room whose actor opens dialogue boxes, waits for
// them, fades to black and waits for the fade (fixture "dialogue"): the
// first box shows "AB" at the bottom, the confirm button turns its page and
// closes it, the script runs to its end and the screen stays black outside
// the framed box.
#include "title_pass.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace
{

using nlohmann::json;

class Dialogue : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        d_ = vqtest::NewTempDir("dialogue");
        disc_ = vqtest::BuildDisc(d_ + "/dialogue", "--boot --format iso --fixture dialogue");
        ASSERT_FALSE(disc_.empty());
        facts_ = json::parse(vqtest::ReadFile(d_ + "/dialogue.fixture.json"));
    }
    // Runs the game on the fixture; `extra` adds options (vblanks counted with
    // vqtest::After), `input` the automation commands on standard input, `env`
    // variables.
    std::vector<json> Run(const std::string &extra, const std::string &input,
                          const std::string &env = "")
    {
        std::string out, err;
        const std::string feed = input.empty() ? "</dev/null" : "";
        const std::string pipe = input.empty() ? "" : "printf '" + input + "' | ";
        const int status = vqtest::Run(
            pipe + "env -u LUMO_HEADLESS " + env + " VQ_CONFIG_HOME='" + d_ +
                "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" VQ_BINARY_DIR
                "/VantorQel' --headless --disc '" +
                disc_ + "' " + vqtest::PassTitleArgs() + extra + " " + feed,
            &out, &err);
        EXPECT_EQ(status, facts_["status"].get<int>()) << err;
        std::vector<json> lines = vqtest::JsonLines(out);
        EXPECT_FALSE(lines.empty()) << out;
        return lines;
    }
    vqtest::Frame Dump(const std::string &name)
    {
        return vqtest::ReadPpm(vqtest::ReadFile(d_ + "/" + name));
    }
    std::string d_, disc_;
    json facts_;
};

bool Lit(const vqtest::Frame &f, int x, int y)
{
    const uint8_t *p = f.At(x, y);
    return (p[0] | p[1] | p[2]) != 0;
}

TEST_F(Dialogue, WithoutTheConfirmButtonTheScriptWaitsAtItsFirstBox)
{
    const std::vector<json> lines = Run("--frame-limit " + vqtest::After(200), "");
    ASSERT_FALSE(lines.empty());
    const json &last = lines.back();
    EXPECT_EQ(last["event"], "frame_limit");
    EXPECT_EQ(last["dialogue"][0], json::parse(R"({"state":2,"page":1})"));
    EXPECT_EQ(last["script_variables"][130], 0);
    EXPECT_EQ(last["script_variables"][131], 0);
}

TEST_F(Dialogue, TheFirstBoxShowsItsLettersAtTheBottom)
{
    const std::vector<json> lines =
        Run("--frame-limit " + vqtest::After(61) + " --dump-frame '" + d_ + "/t.ppm'", "");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["dialogue"][0], json::parse(R"({"state":2,"page":1})"));
    const vqtest::Frame frame = Dump("t.ppm");
    ASSERT_GT(frame.width, 0);
    // "AB": two 12-pixel letters from (20, 174); nothing lit elsewhere.
    int inside = 0, outside = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            if (!Lit(frame, x, y)) continue;
            const bool in = x >= 20 && x < 44 && y >= 174 && y < 186;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 0) << "the letters of AB";
    EXPECT_EQ(outside, 0);
    // Each letter cell lights its own columns.
    int first = 0, second = 0;
    for (int y = 174; y < 186; ++y)
        for (int x = 20; x < 44; ++x)
            (x < 32 ? first : second) += Lit(frame, x, y);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
}

TEST_F(Dialogue, ConfirmTurnsThePageAndClosesTheBox)
{
    const std::vector<json> lines =
        Run("--control-at " + vqtest::After(60) + " --frame-limit " + vqtest::After(200) +
                " --dump-frame '" + d_ + "/f.ppm'",
            "advance 4 0x4000\\nadvance 20 0\\nadvance 4 0x4000\\nadvance 112 0\\n",
            "VQ_TEST_TEXTBOX_LAYOUT=1");
    std::map<int, json> at;
    for (const json &l : lines)
        if (l.contains("vblanks")) at[l["vblanks"].get<int>() - int(vqtest::kTitleShift)] = l;
    const json page1 = json::parse(R"({"state":2,"page":1})");
    for (int vblank : {60, 64, 84}) {
        ASSERT_TRUE(at.count(vblank)) << vblank;
        EXPECT_EQ(at[vblank]["dialogue"][0], page1) << "vblank " << vblank;
    }
    // By vblank 88 the second press has closed the page-1 box, and the
    // script, seeing it closed, has gone on to open page 2.
    ASSERT_TRUE(at.count(88));
    for (const json &box : at[88]["dialogue"])
        EXPECT_FALSE(box["page"] == 1 && box["state"] != 0) << at[88]["dialogue"];
    EXPECT_EQ(at[88]["script_variables"][130], 1);

    const json &last = lines.back();
    EXPECT_EQ(last["event"], "frame_limit");
    for (const auto &[index, value] : facts_["variables"].items())
        EXPECT_EQ(last["script_variables"][std::stoi(index)], value) << "var[" << index << "]";
    int shown = -1;
    for (int i = 0; i < 4; ++i)
        if (last["dialogue"][i]["state"] != 0 && last["dialogue"][i]["page"] == 2) shown = i;
    ASSERT_GE(shown, 0) << last["dialogue"];
    const json &layout = last["dialogue_layout"][shown];
    EXPECT_EQ(layout["style"], 1);
    EXPECT_EQ(layout["rect"], facts_["box_rect"]);

    const vqtest::Frame frame = Dump("f.ppm");
    ASSERT_GT(frame.width, 0);
    const json &r = facts_["box_rect"];
    const int x0 = r[0], y0 = r[1], x1 = x0 + int(r[2]), y1 = y0 + int(r[3]);
    int lit = 0, in_box = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            (inside ? in_box : lit) += Lit(frame, x, y);
        }
    EXPECT_EQ(lit, 0) << "pixels lit outside the box after the fade to black";
    EXPECT_GT(in_box, 0) << "the letters of page 2 in the box";
}

} // namespace

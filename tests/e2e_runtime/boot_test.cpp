// The game program booting a disc from the builder, driven by the harness and
// judged by the JSON lines it prints and the capture files it writes.
#include "support/fixtures.h"
#include "title_pass.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

// Each test builds a disc in a fresh temporary directory, runs the game as a child process through
// a shell command, and checks the exit status, the text on both output streams and the dump files.
// Input reaches the game as automation commands piped to standard input, which it reads at a
// control point. The JSON helpers are small text scanners, so a change in the printed layout or
// key order shows up here. A run must succeed before its output is taken apart.
const std::string kProgram = VQ_BINARY_DIR "/VantorQel";

// The input becomes a printf format inside single quotes, so a caller's \\n arrives as a newline,
// and the text must hold no single quote or percent sign. Empty input gives the game end of file
// at once. The config home lies under the test's own directory, which keeps a user's settings out
// of the run, and timeout stops a hung game after 120 seconds.
int RunGame(const std::string &dir, const std::string &input, const std::string &args,
            std::string *out, std::string *err)
{
    return vqtest::Run("printf '" + input + "' | env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + dir +
                           "/home' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" +
                           kProgram + "' " + args,
                       out, err);
}

std::vector<std::string> JsonLines(const std::string &out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '{') lines.push_back(line);
    return lines;
}

// The keys of the outermost object, in order.
std::vector<std::string> TopKeys(const std::string &json)
{
    std::vector<std::string> keys;
    int depth = 0;
    bool in_string = false;
    size_t start = 0;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (in_string) {
            if (c == '"') {
                in_string = false;
                // A string at depth 1 is a key only if a colon follows; a string value is followed
                // by a comma or brace. For {"a":{"b":1},"c":"d"} this gives a and c. Reading one
                // past the last character yields a null, so a closing quote at the very end is
                // harmless. Strings must hold no escaped quotes and no space may precede the
                // colon.
                if (depth == 1 && json[i + 1] == ':') keys.push_back(json.substr(start, i - start));
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
            start = i + 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return keys;
}

// Takes the first match at any depth and returns raw text, so strings keep their quotes and a
// missing key gives an empty string. It suits plain values only, as the text ends at the first
// comma or closing brace. In {"pad":4} the match is at 1, the value starts at 1 + 3 + 3 = 7, and
// the result is 4.
std::string Field(const std::string &json, const std::string &key)
{
    const size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 3;
    return json.substr(from, json.find_first_of(",}", from) - from);
}

TEST(Boot, TitleToFirstSceneWithCaptures)
{
    const std::string d = vqtest::NewTempDir("boot");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    std::string out, err;
    // The title, a control point in the new game, then Start held to the limit.
    const int rc = RunGame(
        d, "advance 120 0x8\\n",
        "--headless --disc '" + disc + "' --frame-limit " + vqtest::After(235) + " --control-at " +
            vqtest::After(115) + " " + vqtest::PassTitleArgs() + "--dump-vram '" + d +
            "/v.bin' --dump-frame '" + d + "/f.ppm' --dump-audio '" + d + "/a.raw'",
        &out, &err);
    ASSERT_EQ(rc, 0) << err;
    std::vector<std::string> lines, title;
    // Title reports vary in number, so they are set apart before the count of two below: one line
    // from the control point and one from the limit. The advance of 120 from 115 ends exactly at
    // 235, so no second control line comes between them.
    for (const std::string &line : JsonLines(out))
        (line.find("\"title_input\"") == std::string::npos ? lines : title).push_back(line);
    ASSERT_EQ(lines.size(), 2u) << out;
    ASSERT_FALSE(title.empty()) << "the title reports the pad changes it sees";
    // A title frame lasts two vblanks, so the press at 520 is seen at 520 or 521.
    const int seen = std::stoi(Field(title[0], "vblank"));
    EXPECT_TRUE(seen == 520 || seen == 521) << seen;

    const std::vector<std::string> keys = {
        "event",           "vblanks",        "scene",       "flags",
        "draw_slot",       "movie",          "pad",         "game_flags",
        "video_state",     "game_frame",     "movie_frame", "move_lock",
        "display",         "dialogue",       "actors",      "menu",
        "combat",          "battle_rewards", "graphics",    "inventory",
        "character",       "story_stage",    "timers",      "script_variables",
        "glyph_selection", "battle_detail",  "mod_screen",  "control"};
    // Vector equality also checks order, so adding, renaming or moving a top-level key in the
    // output needs the same change in this list.
    EXPECT_EQ(TopKeys(lines[0]), keys);
    EXPECT_EQ(TopKeys(lines[1]), keys);
    // At the control point and at the limit the first scene of a new game.
    EXPECT_EQ(Field(lines[0], "event"), "\"control\"");
    EXPECT_EQ(Field(lines[0], "vblanks"), vqtest::After(115));
    EXPECT_EQ(Field(lines[0], "scene"), "2819109064"); // M0431I
    EXPECT_EQ(Field(lines[1], "event"), "\"frame_limit\"");
    EXPECT_EQ(Field(lines[1], "vblanks"), vqtest::After(235));
    EXPECT_EQ(Field(lines[1], "scene"), "2819109064"); // M0431I
    EXPECT_EQ(Field(lines[1], "pad"), "4") << "Start held by the advance";
    EXPECT_NE(Field(lines[1], "game_frame"), "0");

    // 1024 x 512 pixels of two bytes each.
    EXPECT_EQ(vqtest::ReadFile(d + "/v.bin").size(), 1048576u);
    const std::string ppm = vqtest::ReadFile(d + "/f.ppm");
    std::istringstream header(ppm);
    std::string magic;
    int width = 0, height = 0, max = 0;
    header >> magic >> width >> height >> max;
    ASSERT_EQ(magic, "P6");
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    EXPECT_EQ(max, 255);
    // The stream stops right after the maximum value, and one whitespace byte still separates it
    // from the pixels. For a 320 x 224 header that is 14 + 1 = 15 bytes.
    const size_t header_bytes = size_t(header.tellg()) + 1;
    EXPECT_EQ(ppm.size(), header_bytes + size_t(width) * height * 3);
    const size_t audio = vqtest::ReadFile(d + "/a.raw").size();
    EXPECT_GT(audio, 0u);
    EXPECT_EQ(audio % 4, 0u) << "whole stereo frames";
}

TEST(Boot, Refusals)
{
    const std::string d = vqtest::NewTempDir("bootneg");
    // Both discs from one run of the builder.
    const std::vector<std::string> discs =
        vqtest::BuildDiscs({{d + "/boot", "--boot --format iso"},
                            {d + "/short", "--boot --boot-short 3 --format iso"}});
    const std::string &disc = discs[0], &short_disc = discs[1];
    ASSERT_FALSE(disc.empty());
    ASSERT_FALSE(short_disc.empty());
    std::string out, err;
    EXPECT_EQ(
        RunGame(d, "advance 0 0\\n",
                "--headless --disc '" + disc + "' --frame-limit 40 --control-at 10 --pad-at 1:0",
                &out, &err),
        2);
    // Compares only the last line of the error text. The search starts before the final newline,
    // and if there is no earlier one, npos + 1 wraps to 0 and the whole text is compared.
    EXPECT_EQ(err.substr(err.rfind('\n', err.size() - 2) + 1), "Invalid control advance/buttons\n");
    EXPECT_EQ(JsonLines(out).size(), 1u) << "the control point printed its line first";

    // The control point lies past the frame limit, which must end in status 1 with no JSON line at
    // all.
    EXPECT_EQ(RunGame(d, "", "--headless --disc '" + disc + "' --frame-limit 10 --control-at 20",
                      &out, &err),
              1);
    EXPECT_TRUE(JsonLines(out).empty());

    EXPECT_EQ(RunGame(d, "", "--headless --disc '" + short_disc + "' --frame-limit 10", &out, &err),
              1);
    EXPECT_NE(err.find("Scene startup failed: -10\n"), std::string::npos) << err;
    EXPECT_TRUE(JsonLines(out).empty());

    // Quit at a control point and end of input both end with status 0.
    EXPECT_EQ(RunGame(d, "quit",
                      "--headless --disc '" + disc + "' --frame-limit 40 --control-at 10", &out,
                      &err),
              0);
    EXPECT_EQ(RunGame(d, "", "--headless --disc '" + disc + "' --frame-limit 40 --control-at 10",
                      &out, &err),
              0);
    EXPECT_EQ(JsonLines(out).size(), 1u);
}

} // namespace

// A new game entering a room with the player and two cube actors built by
// the disc builder: the player's lit mesh is exported as the builder wrote
// it, each cube covers its screen rectangle by the builder's own projection,
// and a second run draws the same frame and VRAM.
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
using vqtest::Frame;
using vqtest::JsonLines;
using vqtest::ReadPpm;

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";

// The run: new game, export at the control point, then 99 more frames.
int RunGame(const std::string &d, const std::string &tag, std::string *out, std::string *err)
{
    // The two printf lines answer the control points in turn. The export is answered at the first,
    // 100 vblanks past the title, and the run stops again one vblank later, at 101. From there 99
    // more frames reach the limit of 200, so stdin needs no third command.
    return vqtest::Run("printf 'lighting-export %s/ezu.json\\nadvance 99 0\\n' '" + d + "/" + tag +
                           "' | env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                           "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 120 '" +
                           kProgram + "' --headless --disc '" + d + "/models.iso' " +
                           vqtest::PassTitleArgs() + "--control-at " + vqtest::After(100) +
                           " --frame-limit " + vqtest::After(200) + " --dump-frame '" + d + "/" +
                           tag + "/f.ppm' --dump-vram '" + d + "/" + tag + "/v.bin'",
                       out, err);
}

// Vertices may differ by up to 0.5 on each axis, but faces must match exactly. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void ExpectTheExport(const json &mesh, const json &facts)
{
    EXPECT_EQ(mesh["format"], 1);
    const json &want = facts["vertices"];
    // The loop below indexes the mesh by the expected count, so a shorter export has to stop here.
    ASSERT_EQ(mesh["vertices"].size(), want.size());
    for (size_t v = 0; v < want.size(); ++v)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(mesh["vertices"][v][i].get<double>(), want[v][i].get<double>(), 0.5)
                << "vertex " << v << " axis " << i;
    // Only the index lists are gathered, into one array, so the comparison also covers the number
    // and order of the faces.
    std::vector<json> faces;
    for (const json &face : mesh["faces"])
        faces.push_back(face["indices"]);
    EXPECT_EQ(json(faces), facts["faces"]);
}

bool Is(const uint8_t *pixel, const json &colour)
{
    return pixel[0] == colour[0] && pixel[1] == colour[1] && pixel[2] == colour[2];
}

void ExpectTheCubes(const Frame &frame, const json &facts)
{
    ASSERT_GT(frame.width, 0);
    for (const auto &[type, rect] : facts["rects"].items()) {
        const int x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
        // The right and bottom edges are exclusive, so they may equal the frame's size. Checking
        // this first keeps At() within the picture.
        ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= frame.width && y1 <= frame.height) << type;
        int drawn = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                drawn += !Is(frame.At(x, y), facts["background"]);
        // At least half the rectangle must differ from the background: a 10 x 10 rectangle needs
        // 50 such pixels. Doubling the count avoids rounding an odd area.
        EXPECT_GE(2 * drawn, (x1 - x0) * (y1 - y0)) << "type " << type << " covers " << drawn;
    }
}

TEST(Models, PlayerExportAndCubesAreDrawnTheSameTwice)
{
    const std::string d = vqtest::NewTempDir("models");
    ASSERT_FALSE(vqtest::BuildDisc(d + "/models", "--boot --format iso --fixture models").empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/models.fixture.json"));

    // For each run, the frame's bytes and then the VRAM's, kept for comparison after the loop.
    std::string runs[2][2];
    for (int run = 0; run < 2; ++run) {
        const std::string tag = "run" + std::to_string(run);
        vqtest::Run("mkdir -p '" + d + "/" + tag + "'");
        std::string out, err;
        ASSERT_EQ(RunGame(d, tag, &out, &err), 0) << err;
        const std::vector<json> lines = JsonLines(out);
        // The export's control point, the next vblank's, then the limit.
        ASSERT_EQ(lines.size(), 3u) << out << err;
        EXPECT_EQ(lines[0]["event"], "control");
        EXPECT_EQ(lines[1]["vblanks"], 101 + vqtest::kTitleShift);
        EXPECT_EQ(lines[2]["event"], "frame_limit");
        // Without this flag a line with no actor of type 0 would skip the contact check and still
        // pass.
        bool player = false;
        for (const json &actor : lines.back()["actors"])
            if (actor["type"] == 0) {
                player = true;
                EXPECT_EQ(actor["contact"]["allocated"], true);
            }
        EXPECT_TRUE(player);

        const std::string dir = d + "/" + tag;
        ExpectTheExport(json::parse(vqtest::ReadFile(dir + "/ezu.json")), facts);
        // 1024 x 512 pixels of two bytes each.
        EXPECT_EQ(vqtest::ReadFile(dir + "/ezu.json.vram").size(), 1048576u);
        runs[run][0] = vqtest::ReadFile(dir + "/f.ppm");
        runs[run][1] = vqtest::ReadFile(dir + "/v.bin");
        ExpectTheCubes(ReadPpm(runs[run][0]), facts);
    }
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary files.
    EXPECT_TRUE(runs[0][0] == runs[1][0]) << "f.ppm differs between runs";
    EXPECT_TRUE(runs[0][1] == runs[1][1]) << "v.bin differs between runs";
    // Two empty dumps would also compare equal, so the size is checked too.
    EXPECT_EQ(runs[0][1].size(), 1048576u);
}

} // namespace

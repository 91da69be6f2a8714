// A new game entering a room with a pre-rendered background built by the
// disc builder: the frame shows the current camera's entry tile by tile in
// its own colours, and nothing of the entry under another camera or of the
// one behind the depth window. The HD key printed is the builder's own.
#include "title_pass.h"
#include "support/fixtures.h"
#include "support/run_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{

using nlohmann::json;

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";

// The top five bits of each channel at (x, y).
std::vector<int> Five(const vqtest::Frame &f, int x, int y)
{
    const uint8_t *p = f.At(x, y);
    return {p[0] >> 3, p[1] >> 3, p[2] >> 3};
}

// `mode`: the renderer and its settings ("--headless" or "--headless-gpu ...").
// The room's picture is settled some 55 vblanks into the new game in both
// renderers; the frame is taken at 80, since every vblank of a GPU run costs.
int RunGame(const std::string &dir, const std::string &env, std::string *err,
            const std::string &mode = "--headless")
{
    return vqtest::Run("env -u LUMO_HEADLESS " + env + " VQ_CONFIG_HOME='" + dir +
                           "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy "
                           "SDL_VIDEODRIVER=offscreen timeout 120 '" +
                           kProgram + "' " + mode + " --disc '" + dir + "/background.iso' " +
                           vqtest::PassTitleArgs() + "--frame-limit " + vqtest::After(80) +
                           " --dump-frame '" + dir + "/f.ppm'",
                       nullptr, err);
}

void ExpectTheBackground(const std::string &ppm, const json &facts, const std::string &label)
{
    const vqtest::Frame frame = vqtest::ReadPpm(ppm);
    ASSERT_GT(frame.width, 0) << label;
    for (const json &tile : facts["tiles"]) {
        const int x0 = tile[0], y0 = tile[1];
        const std::vector<int> colour = {tile[2], tile[3], tile[4]};
        int wrong = 0;
        for (int y = y0; y < y0 + 16; ++y)
            for (int x = x0; x < x0 + 16; ++x)
                wrong += Five(frame, x, y) != colour;
        EXPECT_EQ(wrong, 0) << label << ": tile at " << x0 << "," << y0;
    }
    for (const json &absent : facts["absent"]) {
        const int c = absent;
        const std::vector<int> colour = {c & 31, (c >> 5) & 31, (c >> 10) & 31};
        int found = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                found += Five(frame, x, y) == colour;
        EXPECT_EQ(found, 0) << label << ": colour " << c << " is shown";
    }
}

// The "background" disc in `d`: its promises (null when it was not built).
json BuildBackground(const std::string &d)
{
    if (vqtest::BuildDisc(d + "/background", "--boot --format iso --fixture background").empty())
        return nullptr;
    return json::parse(vqtest::ReadFile(d + "/background.fixture.json"));
}

TEST(Background, CurrentCameraEntryFillsItsTiles)
{
    const std::string d = vqtest::NewTempDir("background");
    const json facts = BuildBackground(d);
    ASSERT_FALSE(facts.is_null());
    const std::string key = facts["key"];
    ASSERT_EQ(key.size(), 16u);

    std::string err;
    ASSERT_EQ(RunGame(d, "-u VQ_HD_BACKGROUNDS", &err), 0) << err;
    EXPECT_NE(err.find("HD background geometry " + key + " (" +
                       std::to_string(facts["entries"].get<int>()) + " entries)"),
              std::string::npos)
        << err;
    ExpectTheBackground(vqtest::ReadFile(d + "/f.ppm"), facts, "without a pack");

    // A wide geometry file claiming 321 records is refused; the frame stays.
    vqtest::Run("mkdir -p '" + d + "/hd'");
    vqtest::WriteFile(d + "/hd/" + key + "-wide.bin", std::string("VQW2\x41\x01\x00\x00", 8));
    std::remove((d + "/f.ppm").c_str());
    ASSERT_EQ(RunGame(d, "VQ_HD_BACKGROUNDS='" + d + "/hd'", &err), 0) << err;
    EXPECT_NE(err.find("Ignoring incomplete HD wide geometry " + key), std::string::npos) << err;
    ExpectTheBackground(vqtest::ReadFile(d + "/f.ppm"), facts, "with a refused pack");
}

// The entry image key: the scene key continued with FNV-1a 64 over the
// entry index, four bytes, least significant first.
std::string EntryKey(const std::string &scene, uint32_t index)
{
    uint64_t h = std::stoull(scene, nullptr, 16);
    for (int i = 0; i < 4; ++i)
        h = (h ^ ((index >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

using Rgb = std::array<int, 3>;

// An atlas of one row of cells as raw RGB beside `path` (path + ".raw"):
// cell k is hd[k] over its reference half ref[k], both solid. Returns the
// width and height.
std::pair<int, int> WriteAtlasRaw(const std::string &path, const std::vector<Rgb> &hd,
                                  const std::vector<Rgb> &ref)
{
    const int w = 68 * int(hd.size()), h = 136;
    std::string raw(size_t(w) * h * 3, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                raw[3 * (size_t(y) * w + x) + c] = char((y < 68 ? hd : ref)[size_t(x / 68)][c]);
    vqtest::WriteFile(path + ".raw", raw);
    return {w, h};
}

// The atlas as a PNG (tools/frame_png.py).
void WriteAtlas(const std::string &path, const std::vector<Rgb> &hd, const std::vector<Rgb> &ref)
{
    const auto [w, h] = WriteAtlasRaw(path, hd, ref);
    ASSERT_EQ(vqtest::Run("python3 '" VQ_SOURCE_DIR "/tools/frame_png.py' write '" + path +
                          ".raw' " + std::to_string(w) + " " + std::to_string(h) + " '" + path +
                          "'"),
              0);
}

// Pixels of `frame` in columns [x0, x1) whose top five bits are `colour`.
int CountColour(const vqtest::Frame &frame, const Rgb &colour, int x0, int x1)
{
    const std::vector<int> want = {colour[0] >> 3, colour[1] >> 3, colour[2] >> 3};
    int n = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = x0; x < x1 && x < frame.width; ++x)
            n += Five(frame, x, y) == want;
    return n;
}

// With the GPU renderer at 2x an image for entry 0 replaces its sprites where
// their texels match the image's reference half (the software renderer keeps
// them); with widescreen on, a wide backdrop fills the sides of the 16:9
// frame.
TEST(Background, GpuShowsTheHdImageAndTheWideBackdrop)
{
    const std::string d = vqtest::NewTempDir("bghd");
    const json facts = BuildBackground(d);
    ASSERT_FALSE(facts.is_null());
    const std::string scene = facts["key"];
    const std::string entry = EntryKey(scene, 0);
    // Sprite k of entry 0 is cell k; its reference is the tile's own colour.
    const std::vector<Rgb> hd = {{255, 128, 0}, {128, 0, 255}, {255, 255, 255}, {128, 128, 128}};
    std::vector<Rgb> ref;
    for (const json &tile : facts["tiles"])
        ref.push_back({(int(tile[2]) * 255 + 15) / 31, (int(tile[3]) * 255 + 15) / 31,
                       (int(tile[4]) * 255 + 15) / 31});
    ASSERT_EQ(ref.size(), hd.size());
    vqtest::Run("mkdir -p '" + d + "/hd'");
    WriteAtlas(d + "/hd/" + entry + ".png", hd, ref);

    // The software renderer loads no atlas: the sprites keep their texels.
    std::string err;
    const std::string env = "VQ_HD_BACKGROUNDS='" + d + "/hd'";
    ASSERT_EQ(RunGame(d, env, &err), 0) << err;
    ExpectTheBackground(vqtest::ReadFile(d + "/f.ppm"), facts, "software with an HD image");

    std::remove((d + "/f.ppm").c_str());
    ASSERT_EQ(RunGame(d, env, &err, "--headless-gpu --internal-resolution 2"), 0) << err;
    EXPECT_NE(err.find("HD sprite atlas " + entry + ": 272x136"), std::string::npos) << err;
    vqtest::Frame frame = vqtest::ReadPpm(vqtest::ReadFile(d + "/f.ppm"));
    // Twice the display's 320 x 224.
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 448);
    for (size_t k = 0; k < hd.size(); ++k) {
        const json &tile = facts["tiles"][k];
        const std::vector<int> want = {hd[k][0] >> 3, hd[k][1] >> 3, hd[k][2] >> 3};
        int wrong = 0;
        for (int y = 2 * int(tile[1]); y < 2 * int(tile[1]) + 32; ++y)
            for (int x = 2 * int(tile[0]); x < 2 * int(tile[0]) + 32; ++x)
                wrong += Five(frame, x, y) != want;
        EXPECT_EQ(wrong, 0) << "tile " << k << " shows its HD cell";
        EXPECT_EQ(CountColour(frame, ref[k], 0, frame.width), 0) << "native colour " << k;
    }

    // The wide backdrop of camera 0: a row of tiles on each side, one cell
    // each, in a colour of its own.
    const Rgb yellow = {255, 255, 0};
    const uint64_t wide_atlas = 0x5749444542414B31ull;
    char wide_name[17];
    std::snprintf(wide_name, sizeof wide_name, "%016llx",
                  static_cast<unsigned long long>(wide_atlas));
    // Its atlas and geometry from one Python run.
    const std::string wide_png = d + "/hd/" + wide_name + ".png";
    const auto [wide_w, wide_h] =
        WriteAtlasRaw(wide_png, std::vector<Rgb>(8, yellow), std::vector<Rgb>(8, Rgb{0, 0, 0}));
    ASSERT_EQ(vqtest::Run(
                  "python3 -c \"import sys; sys.path[:0] = ['" VQ_SOURCE_DIR
                  "/tools', '" VQ_SOURCE_DIR
                  "/tools/fixtures']; from room_build import vqw; from frame_png import write_png; "
                  "write_png('" +
                  wide_png + "', open('" + wide_png + ".raw', 'rb').read(), " +
                  std::to_string(wide_w) + ", " + std::to_string(wide_h) +
                  "); "
                  "open(sys.argv[1], 'wb').write(vqw([{'camera': 0, 'atlas': " +
                  std::to_string(wide_atlas) +
                  ", 'left': -64, 'right': 384, 'top': 0, 'bottom': 224, "
                  "'tiles': [(x, 96) for x in (-64, -48, -32, -16, 320, 336, 352, "
                  "368)]}]))\" '" +
                  d + "/hd/" + scene + "-wide.bin'"),
              0);
    std::remove((d + "/f.ppm").c_str());
    ASSERT_EQ(RunGame(d, env, &err, "--headless-gpu --internal-resolution 2 --widescreen 1"), 0)
        << err;
    EXPECT_EQ(err.find("Ignoring incomplete HD"), std::string::npos) << err;
    frame = vqtest::ReadPpm(vqtest::ReadFile(d + "/f.ppm"));
    ASSERT_EQ(frame.height, 448);
    ASSERT_EQ(frame.width, (16 * 448 + 4) / 9);
    // The display's 640 columns at 2x sit in the middle, 78 to 717; beyond
    // both edges the backdrop shows.
    EXPECT_GT(CountColour(frame, yellow, 0, 78), 0) << "left of the 4:3 picture";
    EXPECT_GT(CountColour(frame, yellow, 718, frame.width), 0) << "right of the 4:3 picture";
    for (size_t k = 0; k < hd.size(); ++k)
        EXPECT_GT(CountColour(frame, hd[k], 78, 718), 0) << "HD cell " << k;
}

} // namespace

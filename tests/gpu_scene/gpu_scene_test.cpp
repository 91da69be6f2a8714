// The headless scene under LUMO_HEADLESS=gpu: the GPU renderer's VRAM and
// frames against the fixture builder's expectation of the software picture.
// The one difference the renderers define is the polyline whose terminator
// word is wrong: the GPU renderer takes the terminator as present and draws
// it, the software rasteriser drops it.
#include "lumo/libgpu.h"
#include "platform/lumo_video.h"
#include "support/scene.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The bad polyline: (220,20) to (224,20) to (224,24), white.
bool OnBadPolyline(int x, int y)
{
    return (y == 20 && x >= 220 && x <= 224) || (x == 224 && y >= 20 && y <= 24);
}

std::vector<uint16_t> ExpectedVram(const std::string &dir)
{
    const std::vector<uint8_t> bytes = vqtest::ReadBytes(dir + "/scene_vram.bin");
    EXPECT_EQ(bytes.size(), size_t(1024 * 512 * 2));
    std::vector<uint16_t> words(1024 * 512);
    for (size_t i = 0; i < words.size() && 2 * i + 1 < bytes.size(); i++)
        words[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    for (int y = 20; y <= 24; ++y)
        for (int x = 220; x <= 224; ++x)
            if (OnBadPolyline(x, y)) words[size_t(y) * 1024 + x] = 0x7FFF;
    return words;
}

TEST(GpuScene, VramAndFramesMatchTheFixture)
{
    ASSERT_STREQ(std::getenv("LUMO_HEADLESS"), "gpu");
    const vqtest::TempDir temp("gpuscene");
    vqtest::RunFixtureBuilder(temp.path());
    const std::vector<uint16_t> want = ExpectedVram(temp.path());
    vqtest::DrawSceneFrame();

    std::vector<uint16_t> vram(1024 * 512);
    const Rect all = {0, 0, 1024, 512};
    StoreImage(&all, vram.data());
    DrawSync(0);
    vqtest::ExpectSamePixels(vram.data(), want.data(), 1024, 512);

    // At scale 1 nothing is enhanced: the rendered frame is the captured one,
    // which is the fixture's frame but for the bad polyline.
    int w = 0, h = 0, cw = 0, ch = 0;
    unsigned char *frame = Lumo_VideoAllocRenderedFrame(&w, &h);
    unsigned char *captured = Lumo_VideoAllocCapturedFrame(&cw, &ch);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(captured, nullptr);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    EXPECT_EQ(std::memcmp(frame, captured, size_t(w) * h * 3), 0);
    std::vector<uint8_t> want_frame = vqtest::ReadBytes(temp.path() + "/scene_frame.rgb");
    ASSERT_EQ(want_frame.size(), size_t(320 * 240 * 3));
    for (int y = 20; y <= 24; ++y)
        for (int x = 220; x <= 224; ++x)
            if (OnBadPolyline(x, y)) std::memset(&want_frame[(size_t(y) * 320 + x) * 3], 255, 3);
    EXPECT_EQ(std::memcmp(frame, want_frame.data(), want_frame.size()), 0);
    std::free(captured);

    // At scale 2 the rendered frame is the scaled target: twice the size, the
    // untouched background the same colour.
    ASSERT_EQ(Lumo_VideoSetInternalResolution(2), 0);
    unsigned char *big = Lumo_VideoAllocRenderedFrame(&w, &h);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    const size_t at = (size_t(2 * 200) * 640 + 2 * 300) * 3, native = (size_t(200) * 320 + 300) * 3;
    EXPECT_EQ(std::memcmp(big + at, frame + native, 3), 0);
    std::free(big);
    std::free(frame);
}

} // namespace

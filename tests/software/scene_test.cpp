// Headless end-to-end frame: ordering tables of every primitive kind built
// with the SDK calls, drawn by the software renderer, read back whole and
// compared against the fixture builder's independent expectation.
#include "lumo/libgpu.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_common.h"
#include "support/scene.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using vqtest::DrawSceneFrame;
using vqtest::ExpectSamePixels;
using vqtest::ReadBytes;
using vqtest::RunFixtureBuilder;

TEST(HeadlessScene, VramAndFrameMatchTheFixture)
{
    ASSERT_STREQ(std::getenv("LUMO_HEADLESS"), "1");
    const vqtest::TempDir temp("scene");
    const std::string &dir = temp.path();
    RunFixtureBuilder(dir);
    // The whole of VRAM is compared: start from the cleared VRAM of a fresh
    // platform start, whatever earlier tests drew.
    Platform_ForgetStart();
    ASSERT_EQ(InitPlatform(), 1);
    DrawSceneFrame();

    std::vector<uint16_t> vram(1024 * 512);
    const Rect all = {0, 0, 1024, 512};
    StoreImage(&all, vram.data());
    const std::vector<uint8_t> want = ReadBytes(dir + "/scene_vram.bin");
    ASSERT_EQ(want.size(), vram.size() * 2);
    std::vector<uint16_t> want16(vram.size());
    for (size_t i = 0; i < want16.size(); i++)
        want16[i] = uint16_t(want[2 * i] | want[2 * i + 1] << 8);
    ExpectSamePixels(vram.data(), want16.data(), 1024, 512);

    int w = 0, h = 0;
    unsigned char *frame = Lumo_VideoAllocRenderedFrame(&w, &h);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    const std::vector<uint8_t> want_frame = ReadBytes(dir + "/scene_frame.rgb");
    ASSERT_EQ(want_frame.size(), size_t(320 * 240 * 3));
    EXPECT_EQ(std::memcmp(frame, want_frame.data(), want_frame.size()), 0);

    // The golden picture for visual review; VQ_UPDATE_GOLDEN=1 rewrites it.
    const std::string raw = dir + "/scene_frame_got.rgb";
    FILE *f = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(frame, 1, size_t(w) * h * 3, f);
    std::fclose(f);
    std::free(frame);
    const char *update = std::getenv("VQ_UPDATE_GOLDEN");
    const std::string cmd = std::string("python3 \"") + VQ_SOURCE_DIR + "/tools/frame_png.py\" " +
                            (update && *update == '1' ? "write" : "check") + " \"" + raw +
                            "\" 320 240 \"" + VQ_SOURCE_DIR + "/tests/software/golden/scene.png\"";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

} // namespace

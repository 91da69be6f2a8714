// HD sprite atlases on Mesa's software OpenGL, with fixtures written by
// tools/atlas_fixture (libwebp's encoder and stb's PNG writer): loading and
// its refusals, mattes, selection, and HD pixels in the scaled target.
#include "platform/hd_image.h"
#include "platform/lumo_sprite_atlas.h"
#include "platform/lumo_video.h"
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_video.h"
#include "support/platform_support.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using vqtest::Xy;

class SpriteAtlas : public vqtest::PlatformTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(vqtest::BuildAtlasFixtures(dir.path()));
        ASSERT_NE(vqtest::StartGpuScene(), nullptr) << g_Platform.start_error;
        // Loading an id that is already held returns 1 without opening the file. The tests reuse
        // ids such as 1, so atlases kept from an earlier scene would hide what a load really does.
        Lumo_GpuResetSpriteAtlases();
        Lumo_GpuSetSpriteAtlasesEnabled(1);
    }

    std::string Path(const char *name) const { return dir.path() + "/" + name; }
    // The result is 1 when the atlas is loaded or already held, -1 when it is refused, and 0 when
    // the file is missing or the id is 0.
    int Load(uint64_t id, const char *name)
    {
        return Lumo_GpuLoadSpriteAtlas(id, Path(name).c_str());
    }

    vqtest::TempDir dir{"atlas"};
};

// This uses a plain TEST because LoadHdImage needs no platform start; it reads a file into an
// HdImage and touches no GPU scene.
TEST(HdImage, SizeLimitsApplyToEveryFormatBeforeDecoding)
{
    const vqtest::TempDir dir("hdimage");
    const std::string cmd =
        std::string(VQ_BINARY_DIR) + "/tools/atlas_fixture '" + dir.path() + "'";
    // The fixture tool writes its images into the directory given as its argument. A nonzero
    // status stops the test here, since the loads below would then fail for the wrong reason.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    HdImage image;
    EXPECT_TRUE(LoadHdImage((dir.path() + "/grid.png").c_str(), &image));
    EXPECT_EQ(image.width, 1088);
    EXPECT_EQ(image.height, 136);
    EXPECT_TRUE(LoadHdImage((dir.path() + "/pair.webp").c_str(), &image));
    EXPECT_EQ(image.width, 68);
    // A separate image with width 0 shows that a refused load leaves its output as it was; reusing
    // the one above would show the 68 of the last good load.
    HdImage untouched;
    EXPECT_FALSE(LoadHdImage((dir.path() + "/huge.png").c_str(), &untouched)) << "5000 wide";
    EXPECT_EQ(untouched.width, 0);
    // A file past 256 MiB is not read at all.
    const std::string big = dir.path() + "/big.png";
    FILE *f = std::fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // 256 MiB is 268435456 bytes, so this is one byte past the limit. Extending an empty file with
    // truncate sets its size without writing that much data.
    ASSERT_EQ(truncate(big.c_str(), 268435457), 0);
    EXPECT_FALSE(LoadHdImage(big.c_str(), &untouched));
    EXPECT_FALSE(LoadHdImage((dir.path() + "/missing.png").c_str(), &untouched));
}

TEST_F(SpriteAtlas, LoadingAndItsRefusals)
{
    vqtest::LogCapture log;
    EXPECT_EQ(Load(1, "grid.png"), 1);
    EXPECT_EQ(log.Count("HD sprite atlas 0000000000000001: 1088x136"), 1);
    // The same id again: the file is not read a second time.
    EXPECT_EQ(Lumo_GpuLoadSpriteAtlas(1, Path("no-such-file.png").c_str()), 1);
    EXPECT_EQ(Load(2, "wide.png"), -1);
    EXPECT_EQ(log.Count("Invalid or over-budget HD sprite atlas"), 1);
    EXPECT_EQ(Load(3, "pair.webp"), 1);
    EXPECT_EQ(Load(4, "lonely.webp"), -1) << "a WebP half without its reference";
    EXPECT_EQ(Load(5, "missing.png"), 0);
    // The file is the one that loaded above, so only the id of 0 can be the cause of the refusal.
    EXPECT_EQ(Lumo_GpuLoadSpriteAtlas(0, Path("grid.png").c_str()), 0);
}

TEST_F(SpriteAtlas, TheFiveHundredThirteenthAtlasIsRefused)
{
    // The same file is loaded under 512 different ids, so the limit counts ids and not distinct
    // files. The small image also keeps the size budget from ending the loop before the count
    // does.
    for (uint64_t id = 1; id <= 512; ++id)
        ASSERT_EQ(Load(id, "sprite.png"), 1) << id;
    EXPECT_EQ(Load(513, "sprite.png"), -1);
}

TEST_F(SpriteAtlas, MattesAndSelection)
{
    // The atlas field is the expected index in load order, with -1 for no match, and flags holds
    // the matte bits. The loop turns both into the mode value a vertex should carry.
    struct SelectCase {
        const char *name;
        uint64_t id;
        uint32_t word;
        int atlas, flags;
    };
    // The load order matters to the table: ids 7, 8 and 9 become atlases 0, 1 and 2.
    ASSERT_EQ(Load(7, "grid.png"), 1);
    ASSERT_EQ(Load(8, "beyond.png"), 1);
    ASSERT_EQ(Load(9, "matted.png"), 1);
    const SelectCase cases[] = {
        {"grid cell 15", 7, 15, 0, 0},
        {"grid cell 16 is past the atlas", 7, 16, -1, 0},
        {"unknown id", 99, 0, -1, 0},
        {"VQM2 bit past the last cell", 8, 0, 1, 1},
        {"VQM1 mattes a translucent cell", 9, 0, 2, 3},
    };
    for (const SelectCase &c : cases) {
        // The selection is made before GpuState_Reset and must outlive it, because the sprite
        // translated after the reset is the one that consumes it.
        Lumo_GpuSelectSpriteAtlas(c.id, c.word);
        // The selection is consumed by the next primitive; a 16x16 sprite
        // records what it found in its HD mode.
        GpuState_Reset();
        const uint64_t words[3] = {0x7C808080, Xy(0, 0), 0};
        // Translation alone fills the vertex array, so the mode can be read from the first vertex
        // without drawing or reading back a target.
        GpuPrim_Translate(words, 3);
        const float mode = g_GpuVertices[0].hd[2];
        // No atlas gives 0, and a plain cell gives 1. Bit 2 is tested before bit 1, so the matted
        // cell with flags 3 expects 7 and not 6, while flags 1 expects 6.
        const float want = c.atlas < 0 ? 0.0f : (c.flags & 2) ? 7.0f : (c.flags & 1) ? 6.0f : 1.0f;
        EXPECT_EQ(mode, want) << c.name;
    }
}

// The native 16x16 texture (5-bit (10, 20, 5)) drawn as a sprite at 2x with
// the HD cell of sprite.png (red); the scaled target's pixel at the sprite's
// middle, and the native target's.
struct HdPixels {
    uint8_t scaled_red;
    uint16_t native;
};

// Draws one sprite and reads the same spot from both targets. Scaled readback is for 2x only,
// because its coordinates are fixed at twice the native ones.
HdPixels DrawSprite(uint32_t select_mode, bool with_atlas)
{
    const RendererOps *ops = Renderer_Ops();
    std::vector<uint16_t> texture(16 * 16, uint16_t(10 | 20 << 5 | 5 << 10));
    const Rect at = {640, 0, 16, 16};
    ops->LoadImage(&at, texture.data());
    // The low bits count 64-pixel steps, so 10 gives x = 640, where the texture was just loaded.
    const uint16_t page = uint16_t(10 | 2 << 7); // x 640, direct 15-bit
    ops->SetTexpageMode(&page);
    // Id 77 is not loaded by the caller, so it selects a mode without an atlas. The mode sits from
    // bit 22 up: 1 becomes 0x400000 and 2 becomes 0x800000.
    Lumo_GpuSelectSpriteAtlas(with_atlas ? 1 : 77, select_mode << 22);
    // The sprite covers 40 to 55 on both axes, so (48, 48) lies inside it, and at 2x the same
    // point is (96, 96).
    const uint64_t sprite[3] = {0x7C808080, Xy(40, 40), 0};
    ops->PushPrim(sprite, 3);
    // The sprite is only queued until the flush, which has to come before the scaled target is
    // read.
    ops->FlushBuffer();
    HdPixels out = {};
    const std::vector<uint8_t> rgba = vqtest::ReadTexture(Display_ScaledTarget(), 96, 96, 1, 1);
    // An empty readback becomes 1, a value no row expects, so a failed read cannot pass as the
    // black pixel of a hidden sprite.
    out.scaled_red = rgba.empty() ? 1 : rgba[0];
    const Rect middle = {48, 48, 1, 1};
    ops->StoreImage(&middle, &out.native);
    return out;
}

TEST_F(SpriteAtlas, HdPixelsAtTwiceTheResolution)
{
    ASSERT_EQ(Load(1, "sprite.png"), 1);
    ASSERT_EQ(Lumo_VideoSetInternalResolution(2), 0);
    ASSERT_NE(Display_ScaledTarget(), nullptr);
    const uint16_t native = 10 | 20 << 5 | 5 << 10;
    struct HdCase {
        const char *name;
        uint32_t select_mode;
        bool atlas;
        uint8_t scaled_red;
        uint16_t native;
    };
    // The row names count modes from 1 while select_mode counts from 0. Mode 3 hides the sprite in
    // both targets even without a loaded atlas, and mode 2 reaches the scaled target alone, which
    // leaves the native pixel at 0.
    const HdCase cases[] = {
        {"mode 1: HD where the reference matches", 0, true, 255, native},
        {"mode 3: hidden", 2, false, 0, 0},
        {"mode 2: the HD cell alone, only above 1x", 1, true, 255, 0},
    };
    for (const HdCase &c : cases) {
        const Rect all = {0, 0, 320, 240};
        // The clear must reach both targets: the hidden row expects 0 in each, right after a row
        // that left red in one and the texture colour in the other.
        Renderer_Ops()->ClearImage(&all, 0, 0, 0);
        const HdPixels got = DrawSprite(c.select_mode, c.atlas);
        EXPECT_EQ(got.scaled_red, c.scaled_red) << c.name;
        EXPECT_EQ(got.native, c.native) << c.name;
    }
}

} // namespace

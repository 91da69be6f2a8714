// HD atlas selection in the software mode: no atlas is ever loaded, so a
// sprite marked for its HD picture alone (selection mode 1) is not drawn,
// every other primitive draws as usual, and a reset logs the summary line.
#include "platform/lumo_sprite_atlas.h"
#include "platform/renderers/software/software.h"
#include "platform/sdl3_common.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using vqtest::Xy;

class SoftwareAtlas : public vqtest::PlatformTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(vqtest::StartPlatform("1"), 1);
        ASSERT_TRUE(g_Platform.software_mode);
        ops = Renderer_Ops();
        SoftwareRasterizer_Reset();
        Lumo_GpuSetSpriteAtlasesEnabled(1);
        // A white 16x16 texture in 15-bit mode at (512, 0): page x 8, depth 2.
        const uint16_t page = 8 | (2 << 7);
        ops->SetTexpageMode(&page);
        const std::vector<uint16_t> white(16 * 16, 0x7FFF);
        const Rect r = {512, 0, 16, 16};
        ops->LoadImage(&r, white.data());
    }

    // A raw textured 16x16 sprite at (0, 0): the words it used.
    int PushSprite()
    {
        const uint64_t words[3] = {0x7D000000u, Xy(0, 0), 0};
        return ops->PushPrim(words, 3);
    }

    const RendererOps *ops = nullptr;
};

TEST_F(SoftwareAtlas, SelectionModeOneHidesTheNextSpriteOnly)
{
    struct Case {
        const char *name;
        bool select;
        uint32_t word;
        uint32_t command; // 0x7D sprite or 0x68 untextured 1x1 dot
        int used;
        uint16_t pixel; // at (0, 0) afterwards
    };
    const Case cases[] = {
        {"no selection draws", false, 0, 0x7D, 3, 0x7FFF},
        {"mode 0 draws", true, 0x000005, 0x7D, 3, 0x7FFF},
        {"mode 1 hides the sprite", true, 0x400000, 0x7D, 3, 0x0000},
        {"mode 2 draws (software has no wide view)", true, 0x800000, 0x7D, 3, 0x7FFF},
        {"mode 1 before a dot draws the dot", true, 0x400000, 0x68, 2, 0x001F},
    };
    for (const Case &c : cases) {
        const Rect all = {0, 0, 16, 16};
        ops->ClearImage(&all, 0, 0, 0);
        if (c.select) Lumo_GpuSelectSpriteAtlas(0x1234, c.word);
        int used;
        if (c.command == 0x7D) {
            used = PushSprite();
        } else {
            const uint64_t dot[2] = {0x680000FFu, Xy(0, 0)};
            used = ops->PushPrim(dot, 2);
        }
        EXPECT_EQ(used, c.used) << c.name;
        EXPECT_EQ(g_SoftVram[0], c.pixel) << c.name;
        // The selection is one-shot: the next sprite always draws.
        ops->ClearImage(&all, 0, 0, 0);
        EXPECT_EQ(PushSprite(), 3) << c.name;
        EXPECT_EQ(g_SoftVram[0], 0x7FFF) << c.name;
    }
}

TEST_F(SoftwareAtlas, NothingLoadsAndResetLogsTheSummaryAndDropsTheSelection)
{
    EXPECT_EQ(Lumo_GpuLoadSpriteAtlas(0x1234, "/nonexistent.png"), 0);
    vqtest::LogCapture log;
    Lumo_GpuSelectSpriteAtlas(0x1234, 0x400000);
    Lumo_GpuResetSpriteAtlases();
    EXPECT_EQ(log.Count("CPU fieldHD requested=1"), 1);
    EXPECT_EQ(PushSprite(), 3);
    EXPECT_EQ(g_SoftVram[0], 0x7FFF);
}

} // namespace

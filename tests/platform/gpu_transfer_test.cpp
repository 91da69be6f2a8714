// The GPU backend's flush and VRAM transfers on Mesa's software OpenGL:
// what reaches the GPU (counted by the backend), the words the native target
// holds afterwards, and the warnings of refused or clamped transfers.
#include "lumo/pgxp.h"
#include "platform/lumo_video.h"
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/renderers/renderers.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using vqtest::Xy;

class GpuTransfer : public vqtest::PlatformTest
{
  protected:
    void SetUp() override
    {
        ops = vqtest::StartGpuScene();
        ASSERT_NE(ops, nullptr) << g_Platform.start_error;
    }

    void Area(int x0, int y0, int x1, int y1)
    {
        ops->SetAreaStart(x0, y0);
        ops->SetAreaEnd(x1, y1);
    }

    void Prim(std::vector<uint64_t> words) { ops->PushPrim(words.data(), int(words.size())); }

    std::vector<uint16_t> Store(int x, int y, int w, int h)
    {
        std::vector<uint16_t> out(size_t(w) * h, 0xDEAD);
        const Rect r = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
        ops->StoreImage(&r, out.data());
        return out;
    }

    void Load(int x, int y, int w, int h, const std::vector<uint16_t> &pixels)
    {
        const Rect r = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
        ops->LoadImage(&r, pixels.data());
    }

    // Draws of one flush of what is queued.
    uint64_t DrawsOfFlush()
    {
        const uint64_t before = g_GpuWork.draws;
        ops->FlushBuffer();
        return g_GpuWork.draws - before;
    }

    const RendererOps *ops = nullptr;
};

class GpuConversions : public vqtest::PlatformTest
{
};

TEST_F(GpuConversions, FiveBitAndEightBitPixels)
{
    struct Case {
        const char *name;
        uint16_t word;
        uint8_t rgba[4];
    };
    const Case cases[] = {{"white", 0x7FFF, {255, 255, 255, 0}},
                          {"mask only", 0x8000, {0, 0, 0, 255}},
                          {"red 1", 0x0001, {8, 0, 0, 0}}};
    for (const Case &c : cases) {
        uint8_t rgba[4];
        ConvertRgb5551ToRgba8888(&c.word, rgba, 1);
        EXPECT_EQ(std::memcmp(rgba, c.rgba, 4), 0) << c.name;
        uint16_t back;
        ConvertRgba8888ToRgb5551(rgba, &back, 1);
        EXPECT_EQ(back, c.word) << c.name << " converts back unchanged";
    }
    const uint8_t odd[4] = {4, 5, 255, 128};
    uint16_t word;
    ConvertRgba8888ToRgb5551(odd, &word, 1);
    EXPECT_EQ(word, 0xFC20);
}

TEST_F(GpuTransfer, EmptyBatchIssuesNoGpuWork)
{
    ops->FlushBuffer();
    const GpuWorkCounters before = g_GpuWork;
    ops->FlushBuffer();
    EXPECT_EQ(g_GpuWork.draws, before.draws);
    EXPECT_EQ(g_GpuWork.copies, before.copies);
    EXPECT_EQ(g_GpuWork.uploads, before.uploads);
}

TEST_F(GpuTransfer, SemiTransparentGroups)
{
    struct GroupCase {
        const char *name;
        int second_x;
        uint64_t draws;
    };
    // Side by side they share an edge and draw once; overlapping, the second
    // blends over the first in a group of its own.
    const GroupCase cases[] = {{"sharing an edge", 8, 1}, {"overlapping", 4, 2}};
    for (const GroupCase &c : cases) {
        Prim({0x62202020, Xy(0, 0), Xy(8, 8)});
        Prim({0x62F8F8F8, Xy(c.second_x, 0), Xy(8, 8)});
        EXPECT_EQ(DrawsOfFlush(), c.draws) << c.name;
    }
    // Average mode, 5-bit red 4 then 31 over black: side by side 2 and 15;
    // then the first over 2 gives 3 and the second over that 3 gives 17
    // (16 had it blended over the old 2), over the old 15 it gives 23.
    EXPECT_EQ(Store(5, 0, 1, 1)[0], 17 * 0x0421);
    EXPECT_EQ(Store(9, 0, 1, 1)[0], 23 * 0x0421);
    EXPECT_EQ(Store(1, 0, 1, 1)[0], 3 * 0x0421);
}

// A group reaches past an opaque run to the semi-transparent primitive after
// it when that one touches no pixel of the run: both primitives then blend
// from one snapshot. Over the run it waits its turn: it must blend over the
// run's colour, not under it.
TEST_F(GpuTransfer, SemiGroupsReachPastOpaqueRunsTheyDoNotTouch)
{
    struct Case {
        const char *name;
        int opaque_x;
        uint64_t groups;
        uint16_t second; // the word at (41, 1) under the second semi square
    };
    // Average mode: white over black gives 15 a channel; over opaque red 31
    // it gives red 31, green and blue 15.
    const Case cases[] = {
        {"run apart from both", 20, 1, uint16_t(15 * 0x0421)},
        {"run under the second", 36, 2, uint16_t(31 | 15 << 5 | 15 << 10)},
    };
    for (const Case &c : cases) {
        const Rect black = {0, 0, 64, 16};
        ops->ClearImage(&black, 0, 0, 0);
        Prim({0x62F8F8F8, Xy(0, 0), Xy(8, 8)});
        Prim({0x600000F8, Xy(c.opaque_x, 0), Xy(8, 8)});
        Prim({0x62F8F8F8, Xy(40, 0), Xy(8, 8)});
        const uint64_t groups = g_GpuWork.groups;
        ops->FlushBuffer();
        EXPECT_EQ(g_GpuWork.groups - groups, c.groups) << c.name;
        EXPECT_EQ(Store(41, 1, 1, 1)[0], c.second) << c.name;
        EXPECT_EQ(Store(1, 1, 1, 1)[0], 15 * 0x0421) << c.name;
        EXPECT_EQ(Store(c.opaque_x + 1, 1, 1, 1)[0], 31) << c.name;
    }
}

// A semi-transparent primitive is one triangle with every following 0x81
// triangle: a bow-tie quad whose two halves overlap stays one primitive and
// draws once; a primitive of three triangles (9 indices) never joins a group
// that already holds one, however far apart they lie.
TEST_F(GpuTransfer, SemiPrimitivesStayWholeAndLongOnesStartAGroup)
{
    struct Case {
        const char *name;
        bool bow_tie;
        bool third_triangle_joins; // the triangle at x = 40 marked 0x81
        uint64_t draws;
    };
    const Case cases[] = {
        {"bow-tie quad", true, false, 1},
        {"three separate primitives", false, false, 1},
        {"a 9-index primitive after a quad", false, true, 2},
    };
    for (const Case &c : cases) {
        if (c.bow_tie) {
            // (0,0) (8,0) (8,8) (0,8) in that order: the halves cross.
            Prim({0x2A808080, Xy(0, 0), Xy(8, 0), Xy(8, 8), Xy(0, 8)});
        } else {
            Prim({0x2A808080, Xy(0, 0), Xy(8, 0), Xy(0, 8), Xy(8, 8)});
            Prim({0x2A808080, Xy(20, 0), Xy(28, 0), Xy(20, 8), Xy(28, 8)});
            Prim({0x22808080, Xy(40, 0), Xy(48, 0), Xy(40, 8)});
            if (c.third_triangle_joins)
                for (int k = 1; k <= 3; ++k)
                    g_GpuVertices[g_GpuState.vertex_count - k].mark = GPU_MARK_SEMI_NEXT;
        }
        EXPECT_EQ(DrawsOfFlush(), c.draws) << c.name;
    }
}

// Sprites from 4- and 8-bit pages, opaque or semi-transparent, draw with the
// sprite programs and give the plain programs' words; a run with anything
// else in it keeps the plain program.
TEST_F(GpuTransfer, IndexedSpritesUseTheSpritePrograms)
{
    struct Case {
        const char *name;
        uint16_t page;         // texture page mode word
        bool after_untextured; // an untextured rectangle opens the run
        uint64_t semi;         // 0 opaque sprites, 2 semi-transparent ones
        uint64_t sprite_draws;
        uint16_t word; // at (3, 3), inside the sprite
    };
    // 4-bit texels all of index 1 at (512, 0); CLUT at (0, 480) with entry 1
    // green with the mask bit, so a semi-transparent sprite averages it with
    // the black under it: green 15. Seen as 15-bit texels the same words are
    // 0x1111, without the mask bit.
    const uint16_t green = 0x83E0;
    const Case cases[] = {
        {"4-bit sprites", 8, false, 0, 1, green},
        {"semi-transparent 4-bit sprites", 8, false, 2, 1, 0x8000 | 15 << 5},
        {"after an untextured rectangle", 8, true, 0, 0, green},
        {"15-bit sprites", 8 | 2 << 7, false, 0, 0, 0x1111},
    };
    Load(512, 0, 16, 16, std::vector<uint16_t>(256, 0x1111));
    Load(0, 480, 16, 1, {0, green, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const uint64_t clut = 480u << 6;
    for (const Case &c : cases) {
        const Rect black = {0, 0, 64, 32};
        ops->ClearImage(&black, 0, 0, 0);
        ops->SetTexpageMode(&c.page);
        if (c.after_untextured) Prim({0x601F00F8, Xy(32, 0), Xy(8, 8)});
        // Colour 128 modulates by one.
        Prim({(0x7C + c.semi) << 24 | 0x808080, Xy(0, 0), clut << 16});
        Prim({(0x7C + c.semi) << 24 | 0x808080, Xy(16, 0), clut << 16});
        const uint64_t draws = g_GpuWork.sprite_draws;
        ops->FlushBuffer();
        EXPECT_EQ(g_GpuWork.sprite_draws - draws, c.sprite_draws) << c.name;
        EXPECT_EQ(Store(3, 3, 1, 1)[0], c.word) << c.name;
        EXPECT_EQ(Store(19, 3, 1, 1)[0], c.word) << c.name;
    }
    const uint16_t page0 = 0;
    ops->SetTexpageMode(&page0);
}

// The offset and the clip are shared by a batch: setting either to what it
// already is leaves the batch queued; a change draws it first.
TEST_F(GpuTransfer, OffsetAndClipEndABatchOnlyWhenTheyChange)
{
    struct Case {
        const char *name;
        void (*set)(const RendererOps *ops);
        bool draws;
    };
    const Case cases[] = {
        {"same offset", [](const RendererOps *o) { o->SetOffset(0, 0); }, false},
        {"same clip",
         [](const RendererOps *o) {
             o->SetAreaStart(0, 0);
             o->SetAreaEnd(319, 239);
         },
         false},
        {"new offset", [](const RendererOps *o) { o->SetOffset(8, 0); }, true},
        {"new clip",
         [](const RendererOps *o) {
             o->SetAreaStart(0, 0);
             o->SetAreaEnd(159, 239);
         },
         true},
    };
    for (const Case &c : cases) {
        ops->SetOffset(0, 0);
        Area(0, 0, 319, 239);
        ops->FlushBuffer();
        Prim({0x60FFFFFF, Xy(0, 0), Xy(8, 8)});
        const uint64_t draws = g_GpuWork.draws;
        c.set(ops);
        EXPECT_EQ(g_GpuWork.draws > draws, c.draws) << c.name;
        EXPECT_EQ(g_GpuState.vertex_count == 0, c.draws) << c.name;
        ops->ResetBuffer();
    }
    ops->SetOffset(0, 0);
    Area(0, 0, 319, 239);
}

TEST_F(GpuTransfer, ResetBufferDrawsNothing)
{
    Prim({0x60FFFFFF, Xy(0, 0), Xy(8, 8)});
    ops->ResetBuffer();
    EXPECT_EQ(DrawsOfFlush(), 0u);
    EXPECT_EQ(Store(0, 0, 1, 1)[0], 0);
}

TEST_F(GpuTransfer, AreaEndBeforeStartKeepsTheClip)
{
    EXPECT_EQ(g_GpuState.clip_w, 320);
    EXPECT_EQ(g_GpuState.clip_h, 240);
    Area(100, 100, 50, 150);
    EXPECT_EQ(g_GpuState.clip_x, 0);
    EXPECT_EQ(g_GpuState.clip_w, 320);
    Area(10, 20, 29, 59);
    EXPECT_EQ(g_GpuState.clip_x, 10);
    EXPECT_EQ(g_GpuState.clip_y, 20);
    EXPECT_EQ(g_GpuState.clip_w, 20);
    EXPECT_EQ(g_GpuState.clip_h, 40);
}

TEST_F(GpuTransfer, WidescreenScissorNarrowsAClipInsideTheDisplay)
{
    g_Video.widescreen = true;
    Area(110, 0, 209, 239);
    // A fill far wider than anything: only the scissor limits it.
    Prim({0x60FFFFFF, Xy(-1000, 0), Xy(2000, 8)});
    ops->FlushBuffer();
    g_Video.widescreen = false;
    const std::vector<uint16_t> row = Store(0, 4, 320, 1);
    for (int x = 0; x < 320; ++x)
        EXPECT_EQ(row[size_t(x)], x >= 122 && x < 198 ? 0x7FFF : 0) << "column " << x;
}

// Above scale 1 a group's snapshot holds only the boxes it blends over, from
// their top-left corner on: each primitive must still blend over the
// picture under it, not over another place of the target.
TEST_F(GpuTransfer, ScaledGroupsBlendOverThePictureUnderThem)
{
    ASSERT_EQ(Lumo_VideoSetInternalResolution(2), 0);
    const Rect left = {0, 0, 160, 240}, right = {160, 0, 160, 240};
    ops->ClearImage(&left, 8 << 3, 0, 0);
    ops->ClearImage(&right, 0, 0, 20 << 3);
    // Average mode, white: two primitives far apart, one group.
    Prim({0x62F8F8F8, Xy(10, 10), Xy(8, 8)});
    Prim({0x62F8F8F8, Xy(200, 150), Xy(8, 8)});
    EXPECT_EQ(DrawsOfFlush(), 2u) << "one group in the native pass, one in the scaled";
    struct Case {
        const char *name;
        int x, y; // native pixel
        uint16_t want;
    };
    const Case cases[] = {
        {"over the left fill", 12, 12, uint16_t(19 | 15 << 5 | 15 << 10)},
        {"over the right fill", 204, 153, uint16_t(15 | 15 << 5 | 25 << 10)},
        {"beside the first", 18, 12, uint16_t(8)},
        {"beside the second", 204, 158, uint16_t(20 << 10)},
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> rgba =
            vqtest::ReadTexture(Display_ScaledTarget(), 2 * c.x + 1, 2 * c.y + 1, 1, 1);
        ASSERT_EQ(rgba.size(), 4u) << c.name;
        uint16_t word = 0;
        ConvertRgba8888ToRgb5551(rgba.data(), &word, 1);
        EXPECT_EQ(word, c.want) << c.name;
    }
}

TEST_F(GpuTransfer, FillCutsTheColourToFiveBitsAndClearsTheMask)
{
    const Rect r = {16, 16, 4, 4};
    ops->ClearImage(&r, 255, 128, 7);
    ops->FlushBuffer();
    uint8_t rgba[4];
    ASSERT_EQ(GpuTransfer_DownloadRgba(17, 17, 1, 1, rgba), 1);
    const uint8_t want[4] = {255, 132, 0, 0};
    EXPECT_EQ(std::memcmp(rgba, want, 4), 0);
}

TEST_F(GpuTransfer, UploadsOutsideVramAreRefusedWhole)
{
    const std::vector<uint16_t> pixels(16 * 16, 0x801F);
    vqtest::LogCapture log;
    Load(1016, 0, 16, 16, pixels);
    EXPECT_EQ(log.Count("is out of bound 1024x512, skipping upload"), 1);
    EXPECT_EQ(Store(1016, 0, 8, 1), std::vector<uint16_t>(8, 0));
    Load(1008, 0, 16, 16, pixels);
    EXPECT_EQ(log.Count("skipping upload"), 1);
    EXPECT_EQ(Store(1008, 15, 16, 1), std::vector<uint16_t>(16, 0x801F));
}

TEST_F(GpuTransfer, ReadBackOfAnUploadNeedsTheGpuOnlyAfterDrawing)
{
    std::vector<uint16_t> pixels(8 * 8);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint16_t(i * 517);
    Load(40, 40, 8, 8, pixels);
    uint64_t downloads = g_GpuWork.downloads;
    EXPECT_EQ(Store(40, 40, 8, 8), pixels);
    EXPECT_EQ(g_GpuWork.downloads, downloads) << "served from the mirror";

    Prim({0x60000000, Xy(40, 40), Xy(8, 8)}); // black over the upload
    downloads = g_GpuWork.downloads;
    EXPECT_EQ(Store(40, 40, 8, 8), std::vector<uint16_t>(64, 0));
    EXPECT_EQ(g_GpuWork.downloads, downloads + 1) << "read from the GPU";
}

// A 24-bit picture the GPU drew is read back once for the whole area, not
// once a row: the present of a 24-bit screen waits for the GPU one time.
TEST_F(GpuTransfer, TwentyFourBitReadWaitsForTheGpuOnce)
{
    Prim({0x600800F8, Xy(0, 0), Xy(30, 10)}); // 5-bit red 31, green 0, blue 1
    ops->FlushBuffer();
    const uint64_t downloads = g_GpuWork.downloads;
    unsigned char *rgb = Sdl3Common_ReadRgb24(0, 0, 20, 10);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(g_GpuWork.downloads, downloads + 1);
    // The word 0x041F as bytes: 0x1F, 0x04, then again.
    const unsigned char want[6] = {0x1F, 0x04, 0x1F, 0x04, 0x1F, 0x04};
    EXPECT_EQ(std::memcmp(rgb + 9 * 20 * 3, want, 6), 0) << "the last row";
    std::free(rgb);
}

TEST_F(GpuTransfer, MoveImageClampsAndWarns)
{
    std::vector<uint16_t> pixels(16 * 16);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint16_t(i + 1);
    Load(0, 0, 16, 16, pixels);
    vqtest::LogCapture log;
    const Rect src = {0, 0, 16, 16};
    ops->MoveImage(&src, 1020, 0);
    EXPECT_EQ(
        log.Count("params out of bounds: src=(0,0,16,16)->(0,0,16,16) dst=(1020,0)->(1020,0)"), 1);
    const std::vector<uint16_t> row = Store(1016, 5, 8, 1);
    const std::vector<uint16_t> want = {0, 0, 0, 0, 81, 82, 83, 84};
    EXPECT_EQ(row, want);

    log.Clear();
    const Rect empty = {0, 0, 0, 16};
    ops->MoveImage(&empty, 16, 0);
    EXPECT_EQ(log.Count("nothing to copy"), 1);
    EXPECT_EQ(log.Count("params out of bounds"), 0);
}

// Model filtering blends texels in the enhanced passes only: the native
// target keeps the console's own texels, so VRAM read back stays exact.
TEST_F(GpuTransfer, NativePassSamplesWithoutModelFiltering)
{
    ASSERT_EQ(Lumo_VideoSetInternalResolution(2), 0);
    ASSERT_EQ(Lumo_VideoSetModelFiltering(1), 0);
    ApplyPendingInternalRes();
    ASSERT_TRUE(g_Video.filtering_applied);
    ASSERT_NE(Display_ScaledTarget(), nullptr);
    // A checker of red and blue 15-bit texels at (512, 0), its 4 x 4 corner
    // drawn 16 times magnified by a raw textured quad over (0, 0)-(64, 64)
    // whose precise vertices make it a model polygon (the checker goes on
    // past the corner, where the last pixels' rounded u and v reach).
    const uint16_t red = 0x001F, blue = 0x7C00;
    std::vector<uint16_t> checker(64);
    for (int i = 0; i < 64; ++i)
        checker[size_t(i)] = ((i % 8) + (i / 8)) % 2 ? blue : red;
    Load(512, 0, 8, 8, checker);
    const uint32_t page = 8 | (2 << 7);
    std::vector<uint64_t> quad = {0x2D808080, Xy(0, 0), 0,          Xy(64, 0),  page << 16 | 4,
                                  Xy(0, 64),  4u << 8,  Xy(64, 64), 4u << 8 | 4};
    Lumo_PgxpSetActive(1);
    for (int i : {1, 3, 5, 7})
        Lumo_GteStorePgxpVertex(&quad[size_t(i)], int32_t(quad[size_t(i)]),
                                float(quad[size_t(i)] & 0xFFFF), float(quad[size_t(i)] >> 16),
                                1.0f);
    ops->PushPrim(quad.data(), int(quad.size()));
    ops->FlushBuffer();
    Lumo_PgxpSetActive(0);

    int mixed_native = 0;
    for (uint16_t word : Store(0, 0, 64, 64))
        mixed_native += word != red && word != blue;
    EXPECT_EQ(mixed_native, 0) << "native texels are never blended";
    // The scaled pass did filter: some of its pixels mix red and blue.
    const std::vector<uint8_t> rgba = vqtest::ReadTexture(Display_ScaledTarget(), 0, 0, 128, 128);
    int mixed_scaled = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        mixed_scaled += rgba[i] > 16 && rgba[i + 2] > 16;
    EXPECT_GT(mixed_scaled, 0);
}

TEST_F(GpuTransfer, ScaledCopiesStopAtTheLastVisibleRow)
{
    Lumo_VideoSetInternalResolution(2);
    ApplyPendingInternalRes();
    SDL_GPUTexture *scaled = Display_ScaledTarget();
    ASSERT_NE(scaled, nullptr);
    Load(0, 256, 4, 256, std::vector<uint16_t>(4 * 256, 0x7FFF));
    auto scaled_red = [&](int y) {
        const std::vector<uint8_t> rgba = vqtest::ReadTexture(scaled, 0, y, 1, 1);
        return rgba.empty() ? -1 : int(rgba[0]);
    };
    EXPECT_EQ(scaled_red(2 * 479 + 1), 255);
    EXPECT_EQ(scaled_red(2 * 480), 0);

    // Nothing shows (700, 300) until the whole-VRAM view does.
    Load(700, 300, 4, 4, std::vector<uint16_t>(16, 0x7FFF));
    auto red_at = [&](int x, int y) {
        const std::vector<uint8_t> rgba = vqtest::ReadTexture(scaled, x, y, 1, 1);
        return rgba.empty() ? -1 : int(rgba[0]);
    };
    EXPECT_EQ(red_at(1401, 601), 0);
    g_Platform.vram_view = true;
    Platform_Backend()->Present();
    g_Platform.vram_view = false;
    EXPECT_EQ(red_at(1401, 601), 255);
}

} // namespace

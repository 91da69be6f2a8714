// Widescreen field presentation: the picture extent from the recorded tiles,
// texel inspection through the VRAM mirror, the commit and the markers.
#include "support/bg_fixture.h"

#include "game/render/field_background.h"
#include "game/render/field_frame.h"
#include "support/gpu_hd_fake.h"
#include "game/render/hd_background.h"
#include "game/render/view_state.h"
#include "game/render/widescreen.h"
#include "lumo/lumo_gpu.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_common.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

// Exercises how recorded background tiles set the horizontal picture extent, and which primitives
// are linked when the widescreen switch changes. Most tests record tiles with Row, read the result
// through Extent, and call Render_CommitWidescreenPicture(0, -1) to drop the records before
// measuring another layout. The last test goes through frame preparation with an HD record file
// and counts what ends up in the ordering table. The tile records, the video switch and the VRAM
// copy live outside the fixture, so it resets them around each test.
class Widescreen : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetGraph(5);
        DrawSync(0);
        Platform_ForgetStart();
        ASSERT_EQ(InitPlatform(), 1);
        // Tiles left by an earlier test would otherwise count towards this test's extent.
        Render_CommitWidescreenPicture(0, -1);
        Lumo_VideoSetWidescreen(1);
    }
    void TearDown() override
    {
        Lumo_VideoSetWidescreen(0);
        // Switched off here because a failed assertion leaves a test body early, before any
        // clean-up at its end.
        Lumo_GpuSetVramCopy(0);
        Render_CommitWidescreenPicture(0, -1);
    }
};

// A 15-bit texture page at VRAM x 640: tile k's texels start at u = 16 k.
BgSpritePacket TileSprite(int k)
{
    BgSpritePacket p{};
    // The field has 8 bits, so k must stay within 0..15; 16 would wrap back to u = 0.
    p.u = uint8_t(16 * k);
    return p;
}
DrawTPage Page15(void)
{
    DrawTPage p{};
    // Depth 2 in bits 7 and 8 selects 15-bit texels; page 10 counts in steps of 64 pixels, giving
    // VRAM x 640.
    p.code[0] = 0xE1000000u | (2u << 7) | 10u;
    return p;
}

// Tiles at x = from, from + 16, ... 304 in every band (y = 16 j).
void Row(int from, int band, int texture = 0)
{
    const BgSpritePacket sprite = TileSprite(texture);
    const DrawTPage page = Page15();
    // From 0 the last tile starts at 304 and ends at 320. From -24 or -40 the steps reach 296 and
    // the next, 312, is past the limit, so that row ends at 312.
    for (int x = from; x <= 304; x += 16)
        Render_AddWidescreenTile(0, x, 16 * band, &sprite, &page);
}

std::pair<int, int> Extent(void)
{
    int left, right;
    Render_GetWidescreenPicture(0, &left, &right);
    return {left, right};
}

TEST_F(Widescreen, ExtentFromTheRecordedTiles)
{
    EXPECT_EQ(Extent(), std::make_pair(0, 320)) << "no tiles";
    // Fourteen bands of 16 lines cover y = 0 to 224.
    for (int j = 0; j < 14; ++j)
        Row(0, j);
    EXPECT_EQ(Extent(), std::make_pair(0, 320)) << "a background exactly 320 wide";
    Render_CommitWidescreenPicture(0, -1);
    for (int j = 0; j < 14; ++j)
        Row(-40, j);
    EXPECT_EQ(Extent(), std::make_pair(-40, 320)) << "40 pixels beyond the left edge";
}

TEST_F(Widescreen, ABandEndingOnABrightColumnStopsTheExtent)
{
    // Texture 0 is bright in every texel; texture 1 is dark (colour 1) in
    // every texel. Band 0 starts at -24, the other bands at -40.
    ASSERT_EQ(Lumo_GpuSetVramCopy(1), 0);
    std::vector<uint16_t> texels(32 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            texels[y * 32 + x] = x < 16 ? 0x7FFF : 0x0001;
    // The upload starts at the origin of Page15's page, so texture 0 reads x 640 to 655 and
    // texture 1 reads x 656 to 671.
    const Rect r = {640, 0, 32, 16};
    LoadImage(&r, texels.data());
    DrawSync(0);
    struct Case {
        const char *name;
        int band0_texture;
        int left;
    } cases[] = {{"bright last column stops", 0, -24}, {"dark last column goes on", 1, -40}};
    for (const Case &c : cases) {
        Render_CommitWidescreenPicture(0, -1);
        // Band 0 is one tile shorter than the others, so its texture alone decides between -24 and
        // -40.
        Row(-24, 0, c.band0_texture);
        for (int j = 1; j < 14; ++j)
            Row(-40, j);
        EXPECT_EQ(Extent().first, c.left) << c.name;
    }
}

TEST_F(Widescreen, WithoutTheMirrorEveryTileIsOpaqueAndBright)
{
    Lumo_GpuSetVramCopy(0);
    Row(-24, 0, 1); // would be dark through the mirror
    for (int j = 1; j < 14; ++j)
        Row(-40, j);
    // The same tiles reach -40 in the dark case of the test above; here the texels cannot be
    // inspected, so band 0 stops the extent.
    EXPECT_EQ(Extent().first, -24);
}

TEST_F(Widescreen, MovieFrameStillClearsTheRecords)
{
    Row(0, 0);
    // Shows that there is something to clear; without it the zero below would prove nothing.
    EXPECT_GT(Render_WidescreenTileCount(0), 0u);
    Render_CommitWidescreenPicture(0, -1);
    EXPECT_EQ(Render_WidescreenTileCount(0), 0u);
}

TEST_F(Widescreen, MarkersOnlyWithWidescreenButTheUnderlayAlways)
{
    vqtest::TempDir dir("wide");
    setenv("VQ_HD_BACKGROUNDS", dir.path().c_str(), 1);
    g_GpuHdFake.load_answer = 1;
    g_GpuHdFake.enabled_answer = 1;
    bgtest::Entry e;
    e.sprites = {{0, 0, 10, bgtest::Tex0(0, 480, 640, 0, 0), 0}};
    bgtest::Scene s(bgtest::Build({e}));
    char name[64];
    // The file is found by the key of this scene's own block, so the name has to be computed from
    // the block that is later drawn.
    std::snprintf(name, sizeof name, "%016llx-under.bin",
                  static_cast<unsigned long long>(Render_ComputeHdKey(s.block.data())));
    // One VQW1 record: camera 0, one tile at (0, 0), atlas 7, box -64..384 x 0..224.
    const uint8_t file[] = {'V', 'Q', 'W', '1', 1, 0, 0,   0, 0, 0,    0,    0,    1,    0,    0,
                            0,   7,   0,   0,   0, 0, 0,   0, 0, 0xC0, 0xFF, 0xFF, 0xFF, 0x80, 1,
                            0,   0,   0,   0,   0, 0, 224, 0, 0, 0,    0,    0,    0,    0};
    FILE *f = std::fopen(dir.file(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file, 1, sizeof file, f);
    std::fclose(f);
    testing::internal::CaptureStderr();
    ASSERT_EQ(Render_PrepareFrame(), 0);
    testing::internal::GetCapturedStderr();
    struct Case {
        const char *name;
        int wide;
        bool markers;
    } cases[] = {{"widescreen off", 0, false}, {"widescreen on", 1, true}};
    for (const Case &c : cases) {
        // Links left by the previous pass would be counted again below.
        s.ClearTables();
        Lumo_VideoSetWidescreen(c.wide);
        const Vector centre = {0, 0, 0, 0};
        Render_SetViewport(&centre);
        Render_LinkFieldSubpixel(0, s.tables[0].data());
        Render_CentreWidescreenOverlay(0, s.tables[0].data(), 2);
        int underlay = 0, field = 0;
        for (const PrimTag *p : s.Linked(0, 4095)) {
            // Packets are told apart by their length in words: 7 marks the underlay. The marker
            // test checks for length 1 first, so that only a one-word packet is read as a
            // DrawTPage.
            if (p->length == 7) ++underlay;
            if (p->length == 1 &&
                (uint32_t(reinterpret_cast<const DrawTPage *>(p)->code[0]) >> 24) == 0x1D)
                ++field;
        }
        EXPECT_EQ(underlay, 1) << c.name;
        EXPECT_EQ(field, c.markers ? 1 : 0) << c.name;
        EXPECT_EQ(s.Linked(0, 7).size(), c.markers ? 1u : 0u) << c.name;
        // Entry 2 is the index handed to Render_CentreWidescreenOverlay above.
        EXPECT_EQ(s.Linked(0, 2).size(), c.markers ? 1u : 0u) << c.name;
        EXPECT_EQ(s.Linked(0, 0).size(), c.markers ? 1u : 0u) << c.name;
        Render_CommitWidescreenPicture(0, -1);
    }
    // The environment variable, the fake's answers and the HD state outlive the test, and TearDown
    // resets none of them.
    unsetenv("VQ_HD_BACKGROUNDS");
    g_GpuHdFake = GpuHdFakeLog{};
    Render_ResetHdWidescreen();
}

} // namespace

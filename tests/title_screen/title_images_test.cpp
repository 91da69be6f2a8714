// Title images: the blend, the redraw rectangle and its upload, the node
// callbacks, the roll-in row, the HD backdrop and the checks of the title
// data block against the bytes loaded.
#include "game/title/title_images.h"
#include "lumo/libgpu.h"
#include "support/title_block.h"
#include "support/title_stubs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using title_test::S;

// Each test starts from a freshly built block and empty node lists on screen 1. The title's
// globals point into block_, so that member must keep its storage while a test uses it.
class TitleImages : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetGraph(0);
        title_test::Reset();
        block_ = title_test::BuildBlock(title_test::DefaultPictures());
        title_test::LoadBlock(block_);
        MenuCard_ResetImageNodes();
        // The two screen buffers are globals shared by all tests. Zero widths keep a rectangle
        // left by an earlier test out of the next redraw or upload.
        for (TitleScreenBuffer *s : g_MemcardScreenBuffers)
            s->previous.w = s->upload.w = 0;
        MenuCard_SelectScreen(1);
    }
    // A resting node of image k: full intensity, no update.
    TitleImageNode *Resting(int k)
    {
        TitleImageNode *node = MenuCard_CreateImageNode(k);
        if (!node) return nullptr;
        // Without an update callback a redraw leaves the position and intensity set here alone.
        node->update = nullptr;
        node->intensity = 256;
        node->y = int16_t(node->target);
        // Run before the node is used, since the tests here read the active list after this call,
        // not straight after creation.
        MenuCard_RetireImageNodes();
        return node;
    }
    // The pixels follow 8 bytes of TIM header and 12 of length and rectangle.
    const uint8_t *Pixels(int k) { return block_.data() + title_test::TimOffset(block_, k) + 20; }
    std::vector<uint8_t> block_;
};

TEST_F(TitleImages, BlendKeepsThePerByteMaximumAndSkipsZeroWords)
{
    // One row of 4 pixels: three source words, the middle one all zero.
    const uint8_t source[12] = {0x80, 0x00, 0x10, 0xFF, 0, 0, 0, 0, 0x02, 0x00, 0x30, 0x00};
    // At half intensity 0x80 becomes 0x40 and 0xFF becomes 0x7F, both above the 0x30 already
    // there, while 0x10 becomes 8 and loses. The all-zero middle word leaves its four bytes alone.
    const struct {
        const char *name;
        int intensity;
        uint8_t expected[12];
    } cases[] = {
        {"full", 256, {0x80, 0x30, 0x30, 0xFF, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30}},
        {"half", 128, {0x40, 0x30, 0x30, 0x7F, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30}},
        {"none", 0, {0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30}},
    };
    for (const auto &c : cases) {
        TitleImageNode node{};
        // Four pixels of 3 bytes fill exactly three 32-bit words.
        node.w = 4;
        node.h = 2;
        node.intensity = c.intensity;
        uint8_t two_rows[24];
        std::memcpy(two_rows, source, 12);
        std::memcpy(two_rows + 12, source, 12);
        node.image = two_rows;
        // An area 8 pixels wide: 6 words a row, 3 skipped after each node row.
        uint32_t area[12];
        std::memset(area, 0x30, sizeof area);
        // The last two arguments count words: 3 to skip after a node row and 6 for a full row of
        // the area.
        MenuCard_BlendImage(&node, area, 3, 6);
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(area);
        EXPECT_EQ(0, std::memcmp(bytes, c.expected, 12)) << c.name;
        // The second row starts 6 words, or 24 bytes, into the area.
        EXPECT_EQ(0, std::memcmp(bytes + 24, c.expected, 12)) << c.name << ": second row";
        // The first and last bytes of the two skipped stretches, 12 to 23 and 36 to 47, show that
        // the blend stays within the node's width.
        for (int i : {12, 23, 36, 47})
            EXPECT_EQ(bytes[i], 0x30) << c.name << " byte " << i;
    }
    // Brighter destination bytes stay.
    TitleImageNode node{};
    node.w = 4;
    node.h = 1;
    node.intensity = 256;
    node.image = source;
    uint32_t area[3];
    std::memset(area, 0xF0, sizeof area);
    MenuCard_BlendImage(&node, area, 0, 3);
    // Against 0xF0 the source's 0xFF wins at byte 3, while its 0x80 loses at byte 0.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(area)[3], 0xFF);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(area)[0], 0xF0);
}

TEST_F(TitleImages, RedrawCoversTheUnionWithThePreviousBoxAndUploadsAtOneAndAHalf)
{
    TitleImageNode *cursor = Resting(7); // 16 x 16 at (92, 160)
    ASSERT_NE(cursor, nullptr);
    // A made-up box from the last redraw, well away from the cursor, so that the union is larger
    // than either one.
    g_MemcardCurrentScreen->previous = Rect{8, 30, 20, 10};
    MenuCard_RedrawImageNodes();
    // The boxes span x 8 to 108 and y 30 to 176, which gives 100 x 146.
    const Rect union_box{8, 30, 100, 146};
    EXPECT_EQ(std::memcmp(&g_MemcardCurrentScreen->upload, &union_box, sizeof union_box), 0);
    const Rect box{92, 160, 16, 16};
    // The next redraw has to restore just what was drawn now, so the node's own box is kept and
    // not the union.
    EXPECT_EQ(std::memcmp(&g_MemcardCurrentScreen->previous, &box, sizeof box), 0);
    // The area's first row is backdrop row 10 from x 8; the cursor's first
    // row sits over backdrop row 140 at x 92 (its bytes are all brighter).
    const uint8_t *area = reinterpret_cast<const uint8_t *>(g_MemcardCurrentScreen->composition);
    // The backdrop is placed at y 20, so screen row 30 is its row 10. One area row is 100 pixels,
    // 300 bytes.
    EXPECT_EQ(std::memcmp(area, Pixels(0) + (10 * 320 + 8) * 3, 300), 0);
    const uint8_t *cursor_row = area + ((160 - 30) * 100 + (92 - 8)) * 3;
    // The larger byte wins, and both pictures take part. The cursor's first 16 bytes run from 0xB0
    // to 0xBF over a backdrop that starts at 0x54; then its pattern wraps to 0x40 and the backdrop
    // is the brighter one.
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(cursor_row[i], std::max(Pixels(7)[i], Pixels(0)[(140 * 320 + 92) * 3 + i]))
            << "byte " << i;

    // Screen 1 uploads at y, screen 0 at y + 240; x and width are 1.5 times.
    for (int page : {1, 0}) {
        MenuCard_SelectScreen(page);
        g_MemcardCurrentScreen->upload = Rect{92, 160, 16, 16};
        std::memset(g_MemcardCurrentScreen->composition, 0x5A, 16 * 16 * 3);
        MenuCard_UploadPendingArea();
        // Waits for the queued transfer to finish before VRAM is read back.
        DrawSync(0);
        std::vector<uint16_t> vram(24 * 16);
        // A 24-bit pixel takes one and a half 16-bit VRAM units, so x 92 becomes 138 and a width
        // of 16 becomes 24.
        const Rect at{138, int16_t(160 + (page == 0 ? 240 : 0)), 24, 16};
        StoreImage(&at, vram.data());
        for (uint16_t v : vram)
            ASSERT_EQ(v, 0x5A5A) << "page " << page;
        const Rect left{137, at.y, 1, 1};
        StoreImage(&left, vram.data());
        EXPECT_NE(vram[0], 0x5A5A) << "nothing left of x + x / 2";
    }

    // With no node left, only the previous box is restored and uploaded.
    MenuCard_SelectScreen(1);
    // A node marked done is dropped by the retire call below, which leaves the redraw nothing to
    // draw.
    cursor->done = 1;
    MenuCard_RetireImageNodes();
    MenuCard_RedrawImageNodes();
    EXPECT_EQ(std::memcmp(&g_MemcardCurrentScreen->upload, &box, sizeof box), 0);
    // A negative width marks an empty box, as there was no node to enclose.
    EXPECT_LT(g_MemcardCurrentScreen->previous.w, 0);
    // The area is packed to the width of the new upload box, so its first 48 bytes are now the 16
    // backdrop pixels where the cursor's top row was.
    EXPECT_EQ(std::memcmp(area, Pixels(0) + (140 * 320 + 92) * 3, 48), 0) << "the cursor is gone";
}

TEST_F(TitleImages, FadeCounterSlidesInFromMinusSixteenAndOutAfterOne)
{
    TitleImageNode node{};
    node.target = 100;
    node.step = -16;
    node.fire_frame = -8;
    static int fired;
    // Static so that the lambda can count without a capture, and cleared because it keeps its
    // value if the test is repeated.
    fired = 0;
    node.finish = [](TitleImageNode *) { ++fired; };
    // Each call uses the step and then advances it. On frame 8 the step is -9, so y is 100 - 9 =
    // 91 and the intensity is 7 * 16 = 112. From frame 17 the step rests at 0, with full
    // intensity.
    const struct {
        int frame, y, intensity;
    } in[] = {{1, 84, 0}, {8, 91, 112}, {16, 99, 240}, {17, 100, 256}, {40, 100, 256}};
    int frame = 0;
    for (const auto &c : in) {
        // The frame count carries on from row to row, so the rows are checkpoints of one run.
        while (frame < c.frame)
            MenuCard_UpdateFadeCounter(&node), ++frame;
        EXPECT_EQ(node.y, c.y) << "frame " << c.frame;
        EXPECT_EQ(node.intensity, c.intensity) << "frame " << c.frame;
        EXPECT_EQ(node.done, 0) << "frame " << c.frame;
    }
    EXPECT_EQ(fired, 1) << "the finish runs once, at the fire frame";
    node.step = 1;
    // Fourteen calls take the step from 1 to 15, one short of the end. The next call still draws
    // with 15, giving y 115 and intensity 16, before the step reaches 16.
    for (int i = 0; i < 14; ++i)
        MenuCard_UpdateFadeCounter(&node);
    EXPECT_EQ(node.done, 0);
    MenuCard_UpdateFadeCounter(&node);
    EXPECT_EQ(node.done, 1) << "done once the step reaches 16";
    EXPECT_EQ(node.y, 115);
    EXPECT_EQ(node.intensity, 16);
}

// For this row the target field is the roll counter rather than a position: 0 is turned upright
// and 84 is flat.
TEST_F(TitleImages, RollInRowIsStillAtTargetZeroAndFlatOnRow140AtEightyFour)
{
    TitleImageNode node{};
    node.w = 84;
    node.h = 24;
    node.image = Pixels(6);
    node.update = MenuCard_UpdateFadeDisplay;
    // Target 0, step 0: nothing moves, nothing shows.
    for (int i = 0; i < 5; ++i)
        MenuCard_UpdateFadeDisplay(&node);
    EXPECT_EQ(node.target, 0);
    EXPECT_EQ(node.intensity, 0);
    // Upright, the row is as tall as the picture is wide, 84 rows from y 80.
    EXPECT_EQ(node.y, 80);
    EXPECT_EQ(node.h, 84);
    // A row of 84 pixels takes 252 bytes, or 63 words.
    std::vector<uint32_t> area(63 * 84, 0);
    MenuCard_BlendRotatedImage(&node, area.data(), 0, 63);
    for (uint32_t w : area)
        ASSERT_EQ(w, 0u);

    // Started: the counter runs to 84 and the intensity to 256.
    node.target = 20;
    // At one per update the way from 20 to 84 takes 64 updates. The 70 below run past that to show
    // that the counter stops and clears the step.
    node.step = 1;
    for (int i = 0; i < 70; ++i)
        MenuCard_UpdateFadeDisplay(&node);
    EXPECT_EQ(node.target, 84);
    EXPECT_EQ(node.intensity, 256);
    EXPECT_EQ(node.step, 0);
    EXPECT_EQ(node.y, 140);
    EXPECT_EQ(node.h, 24);
    MenuCard_BlendRotatedImage(&node, area.data(), 0, 63);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(area.data());
    EXPECT_EQ(std::memcmp(bytes, Pixels(6), 84 * 24 * 3), 0) << "the whole picture, flat";
    // The picture fills 24 of the 84 rows; the rest of the area must still be black.
    for (size_t i = 84 * 24 * 3; i < area.size() * 4; ++i)
        ASSERT_EQ(bytes[i], 0) << i;

    // At target 0 (full intensity) the picture stands turned: row j from
    // the top starts with source column 83 - j read bottom up.
    std::fill(area.begin(), area.end(), 0u);
    node.target = 0;
    // The intensity is still 256 from the run above, so the bytes can be compared unscaled.
    MenuCard_BlendRotatedImage(&node, area.data(), 0, 63);
    const uint8_t *src = Pixels(6);
    auto source_px = [&](int row, int col) { return src + (row * 84 + col) * 3; };
    auto dest_px = [&](int row, int col) { return bytes + row * 252 + col * 3; };
    // Pixel i of turned row j comes from source row 23 - i and column 83 - j. Row 10, pixel 5 is
    // therefore source row 18, column 73.
    EXPECT_EQ(std::memcmp(dest_px(0, 0), source_px(23, 83), 3), 0);
    EXPECT_EQ(std::memcmp(dest_px(0, 23), source_px(0, 83), 3), 0);
    EXPECT_EQ(std::memcmp(dest_px(10, 5), source_px(18, 73), 3), 0);
    const uint8_t black[3] = {0, 0, 0};
    EXPECT_EQ(std::memcmp(dest_px(0, 24), black, 3), 0) << "24 rows deep at most";
    EXPECT_EQ(std::memcmp(dest_px(83, 1), black, 3), 0) << "the last turned row is one pixel";
}

// The recorded margins of 20 above and 16 below complete the 204 rows to a screen of 240.
TEST_F(TitleImages, HdBackdropTriesWebpThenPng)
{
    const std::string folder = "/hd/pack";
    const struct {
        const char *name;
        std::vector<std::string> files;
        std::vector<std::string> calls;
    } cases[] = {
        {"png only",
         {"/title.png"},
         {folder + "/title.webp 320 204 20 16", folder + "/title.png 320 204 20 16"}},
        {"webp", {"/title.webp", "/title.png"}, {folder + "/title.webp 320 204 20 16"}},
        {"neither",
         {},
         {folder + "/title.webp 320 204 20 16", folder + "/title.png 320 204 20 16"}},
    };
    setenv("VQ_HD_BACKGROUNDS", folder.c_str(), 1);
    for (const auto &c : cases) {
        title_test::Reset();
        // Has to follow the reset, which empties the list of files.
        S().hd_files = c.files;
        MenuCard_FlipScreenPages();
        EXPECT_EQ(S().backdrop_calls, c.calls) << c.name;
        // Cleared so that the refresh is seen to repeat the whole search by itself.
        S().backdrop_calls.clear();
        MenuCard_RefreshHdBackground();
        EXPECT_EQ(S().backdrop_calls, c.calls) << c.name << ": refreshed";
    }
    // No folder, or a path that would not fit: no call.
    for (const std::string &value : {std::string(), std::string(4090, 'a')}) {
        title_test::Reset();
        // The long value has 4090 characters, and "/title.webp" adds 11 to make 4101.
        setenv("VQ_HD_BACKGROUNDS", value.c_str(), 1);
        MenuCard_RefreshHdBackground();
        EXPECT_TRUE(S().backdrop_calls.empty()) << value.size();
    }
    // The variable belongs to the whole process, so it is removed before other tests run.
    unsetenv("VQ_HD_BACKGROUNDS");
}

// Overwrites four bytes without growing the block, so the position must already lie inside it.
void Spoil32(std::vector<uint8_t> &block, size_t at, uint32_t value)
{
    std::memcpy(block.data() + at, &value, 4);
}

TEST_F(TitleImages, PicturesThatDoNotFitTheBlockGetNoNode)
{
    const uint32_t placements = TITLE_PLACEMENTS;
    // The wrapping offset matters because 17040 + 0xFFFFFFF0 comes to 17024 in 32 bits, which
    // looks like a valid place in the block. The art at x 200 would end at 392 on a screen 320
    // wide, and the cursor at y -40 would end at -24.
    const struct {
        const char *name;
        void (*spoil)(std::vector<uint8_t> &);
        uint32_t sectors;
        std::vector<int> missing;
    } cases[] = {
        {"all fit", [](std::vector<uint8_t> &) {}, 0, {}},
        {"offset past the bytes loaded",
         [](std::vector<uint8_t> &b) { Spoil32(b, TITLE_IMAGE_DIRECTORY + 4 * 3, 0x7FFFFFF0); },
         0,
         {3}},
        {"offset wrapping around",
         [](std::vector<uint8_t> &b) { Spoil32(b, TITLE_IMAGE_DIRECTORY + 4 * 4, 0xFFFFFFF0); },
         0,
         {4}},
        {"TIM taller than its bytes",
         [](std::vector<uint8_t> &b) {
             // Bytes 18 and 19 of the TIM hold the height, which becomes 240 rows while the length
             // still covers 16.
             const uint32_t at = title_test::TimOffset(b, 2) + 18;
             b[at] = 0xF0, b[at + 1] = 0x00;
         },
         0,
         {2}},
        {"art off the right edge",
         [](std::vector<uint8_t> &b) { Spoil32(b, TITLE_PLACEMENTS + 12 * 1, 200); },
         0,
         {1}},
        {"cursor above the screen",
         [](std::vector<uint8_t> &b) { Spoil32(b, TITLE_PLACEMENTS + 12 * 7 + 4, uint32_t(-40)); },
         0,
         {7}},
        {"roll-in row of another size",
         [](std::vector<uint8_t> &b) {
             // Bytes 16 and 17 hold the width in 16-bit units, and 120 of them are 80 pixels
             // instead of 84.
             const uint32_t at = title_test::TimOffset(b, 6) + 16;
             b[at] = 120, b[at + 1] = 0; // 80 pixels
         },
         0,
         {6}},
        {"block cut before the placements",
         [](std::vector<uint8_t> &) {},
         placements / 2048,
         {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> block = title_test::BuildBlock(title_test::DefaultPictures());
        c.spoil(block);
        // Loading comes after spoiling, because it may cut the block. In the last case 131 sectors
        // end at byte 268288, before the placement table at 269676, so no image from 1 to 7 can be
        // placed.
        title_test::LoadBlock(block, c.sectors);
        for (int k = 1; k <= 7; ++k) {
            // Emptied for each image, so a node from the previous turn cannot affect this one.
            MenuCard_ResetImageNodes();
            const bool expect_missing =
                std::find(c.missing.begin(), c.missing.end(), k) != c.missing.end();
            EXPECT_EQ(MenuCard_CreateImageNode(k) == nullptr, expect_missing)
                << c.name << ": image " << k;
        }
        // The menu group leaves out what does not fit and makes the rest.
        MenuCard_ResetImageNodes();
        MenuCard_CreateImageGroup(nullptr);
        MenuCard_RetireImageNodes();
        // These five make up the menu group. Images 1 and 2 are not part of this check, so the
        // cases that spoil them expect a complete group.
        for (int k : {7, 3, 4, 5, 6}) {
            const bool expect_missing =
                std::find(c.missing.begin(), c.missing.end(), k) != c.missing.end();
            EXPECT_EQ(MenuCard_FindActiveNode(k) == nullptr, expect_missing)
                << c.name << ": group image " << k;
        }
        MenuCard_RedrawImageNodes(); // composes whatever is there
    }
    // A backdrop of another size is not used: the area is restored black.
    std::vector<uint8_t> block = title_test::BuildBlock(title_test::DefaultPictures());
    // The low byte of the height, 204 before, so the backdrop now claims 200 rows.
    block[title_test::TimOffset(block, 0) + 18] = 200;
    title_test::LoadBlock(block);
    EXPECT_EQ(TitleImages_Image(0).pixels, nullptr);
    MenuCard_ResetImageNodes();
    g_MemcardCurrentScreen->previous = Rect{0, 100, 8, 1};
    // Filled with 0xFF so that the zeros below must have been written by the redraw.
    std::memset(g_MemcardCurrentScreen->composition, 0xFF, 24);
    MenuCard_RedrawImageNodes();
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(g_MemcardCurrentScreen->composition)[i], 0);
}

TEST_F(TitleImages, LogoBlocksAreCheckedBeforeTheUpload)
{
    Rect palette_rect{}, image_rect{};
    const uint16_t *palette = nullptr, *image = nullptr;
    ASSERT_EQ(TitleImages_Logo(&palette_rect, &palette, &image_rect, &image), 0);
    EXPECT_EQ(palette_rect.y, 480);
    EXPECT_EQ(image_rect.x, 512);
    EXPECT_EQ(image_rect.w, 64);
    // The palette block starts 8 bytes in and is 12 + 32 = 44 bytes long, so the image block
    // begins at logo + 8 + 44.
    const uint32_t logo = title_test::TimOffset(block_, TITLE_LOGO_IMAGE);
    // A palette length of 12 leaves no bytes for its 16 colours. The last case writes x and y
    // together as one word, giving x 1000 and y 0, and 1000 + 64 passes the VRAM width of 1024.
    const struct {
        const char *name;
        uint32_t at, value;
    } cases[] = {
        {"palette length short of its rectangle", logo + 8, 12},
        {"image length past the block", logo + 8 + 44, 0x100000},
        {"image outside VRAM", logo + 8 + 44 + 4, 1000},
    };
    for (const auto &c : cases) {
        // Each case spoils its own copy, so the faults do not add up and the offsets taken from
        // block_ stay right.
        std::vector<uint8_t> block = block_;
        Spoil32(block, c.at, c.value);
        title_test::LoadBlock(block);
        EXPECT_EQ(TitleImages_Logo(&palette_rect, &palette, &image_rect, &image), -1) << c.name;
    }
}

} // namespace

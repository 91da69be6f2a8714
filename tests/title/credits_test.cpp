// The credits display on disc 2 of the "credits" fixture (tools/fixtures/credits_build.py):
// when the text ends, the stream's refusals and its watch, the pictures'
// checks, and image mode's picture with its viewer.
#include "game/runtime/loading/archive.h"
#include "game/runtime/boot.h"
#include "game/runtime/frame.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/title/credits.h"
#include "host/disc/disc_image.h"
#include "lumo/kernel.h"
#include "lumo/libcd.h"
#include "lumo/libgpu.h"
#include "platform/sdl3_common.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Mode bits the tests put in g_GameStateBlock; the line below has pad bits.
constexpr uint32_t kImageMode = 0x10000, kSlideShow = 0x20000;
constexpr uint32_t kL2 = 0x1000000, kR2 = 0x2000000, kSquare = 0x80000000u;
// Byte offset of the first picture in the credits block. Its first halfword is the size that the
// picture checks overwrite.
constexpr size_t kPicturesAt = 56172;

// Switches the bound disc image at a chosen vblank, from its own VSync slot.
DiscImage *s_switch_to;
int s_switch_at = -1;
// Runs as a vblank callback because BootDisplay_RunDisplay does not return to the test until the
// run is over. A negative s_switch_at means disarmed, and the swap disarms itself, so it happens
// once.
void SwitchImage()
{
    if (s_switch_at >= 0 && VSync(-1) >= s_switch_at) {
        g_CdImage = s_switch_to;
        s_switch_at = -1;
    }
}

class Credits : public ::testing::Test
{
  protected:
    // Runs once for the suite, as building a disc is slow work for each test. The second command
    // writes the bare credits block to a file, so tests can alter a copy of it without building
    // another disc.
    static void SetUpTestSuite()
    {
        static const std::string dir = vqtest::NewTempDir("credits");
        const std::string tools = VQ_SOURCE_DIR "/tools";
        const std::string build = "python3 '" + tools + "/disc_build.py' '" + dir +
                                  "/d2' --disc 2 --format cue --fixture credits > /dev/null";
        ASSERT_EQ(std::system(build.c_str()), 0);
        const std::string block = "cd '" + tools +
                                  "/fixtures' && python3 -c \"import credits_build; open('" + dir +
                                  "/block.bin', 'wb').write(credits_build.credits_block())\"";
        ASSERT_EQ(std::system(block.c_str()), 0);
        std::ifstream in(dir + "/block.bin", std::ios::binary);
        block_.assign(std::istreambuf_iterator<char>(in), {});
        cue_ = dir + "/d2.cue";
    }
    void SetUp() override
    {
        ResetGraph(0);
        Platform_ForgetStart();
        ASSERT_EQ(InitPlatform(), 1);
        ASSERT_EQ(vq_disc_open(&image_, cue_.c_str()), 1) << image_.error;
        // Opened from the same cue sheet, so the two images differ in identity and not in content.
        ASSERT_EQ(vq_disc_open(&other_, cue_.c_str()), 1) << other_.error;
        g_CdImage = &image_;
        area_.assign(WORK_ROOM_BACKGROUND, 0);
        saved_area_ = g_GameState.work_areas.room_background;
        // The test's own buffer stands in for the work area; TearDown puts the old pointer back.
        g_GameState.work_areas.room_background = area_.data();
        std::memcpy(saved_table_, g_VqImageSectorTable, sizeof saved_table_);
        Load(block_);
        g_GameStateBlock = 0;
        g_FieldPadBits = g_FieldPadPressed = 0;
    }
    void TearDown() override
    {
        // The reader and the vblank callbacks go first, so nothing can still read from an image
        // once it is closed below.
        BootDisplay_WaitForCdAndRestoreCallbacks();
        VSyncCallback(nullptr);
        VSyncCallbacks(5, nullptr);
        s_switch_at = -1;
        g_GameStateBlock = 0;
        g_CdImage = nullptr;
        g_GameState.work_areas.room_background = saved_area_;
        std::memcpy(g_VqImageSectorTable, saved_table_, sizeof saved_table_);
        vq_disc_close(&image_);
        vq_disc_close(&other_);
    }
    // Puts a block in the load area as the loader would and publishes its tables.
    void Load(const std::vector<uint8_t> &block)
    {
        // Rounds up to whole sectors: 2049 bytes take 2 sectors and are published as 4096 bytes.
        const uint16_t sectors = uint16_t((block.size() + 2047) / 2048);
        g_VqImageSectorTable[71] = 0;
        g_VqImageSectorTable[72] = sectors;
        std::memcpy(area_.data(), block.data(), block.size());
        ASSERT_EQ(Boot_PublishCreditsBlock(area_.data(), uint32_t(sectors) * 2048), 0);
    }
    // Only the first `n` lines, then the 0xFF line.
    static void KeepLines(int n)
    {
        // Static because g_CreditsLines keeps the pointer after this returns.
        static const uint8_t kEnd[] = {0xFF};
        g_CreditsLines[n] = kEnd;
    }
    // Reads one 16-bit cell of video memory, which in 24-bit mode is only two bytes of a pixel's
    // three.
    static uint16_t Pixel(int x, int y)
    {
        Rect r = {int16_t(x), int16_t(y), 1, 1};
        uint16_t p = 0;
        StoreImage(&r, &p);
        return p;
    }
    static std::vector<uint8_t> block_;
    static std::string cue_;
    DiscImage image_{}, other_{};
    std::vector<uint8_t> area_;
    uint8_t *saved_area_ = nullptr;
    uint16_t saved_table_[ARCHIVE_ENTRIES + 1] = {};
};
std::vector<uint8_t> Credits::block_;
std::string Credits::cue_;

TEST_F(Credits, TextEndsOnceTheLastLinePassesMinusSevenAndTheStreamEnded)
{
    // The last line's y against -7, drawn through the sprite operations.
    KeepLines(3);
    BootDisplay_InitDisplayResources();
    ASSERT_EQ(g_BootDisplayDone, 0);
    BootDisplay_SelectFrameBuffers();
    const struct {
        int first_y;
        int nothing_visible;
    } cases[] = {{225, 1}, {224, 0}, {-7 - 36, 0}, {-8 - 36, 1}};
    // Lines are 18 apart, so the third is 36 below the first. A first line at 225 is still under
    // the visible range and one at 224 is in it. At -43 the last line stands at -7 and still
    // counts; at -44 it stands at -8 and nothing is left.
    for (const auto &c : cases) {
        // The scroll is held in 1/256 pixel: y 224 is 57344, and each draw takes 256 off.
        g_BootDisplayTextScrollX = c.first_y << 8;
        EXPECT_EQ(BootDisplay_DrawTextBlock(), c.nothing_visible) << c.first_y;
        EXPECT_EQ(g_BootDisplayTextScrollX, (c.first_y << 8) - 256) << "one pixel up";
    }
    EXPECT_EQ(g_BootDisplayState, 0) << "the packets fitted";

    // The whole run: the first line starts at 224, so the text is gone after
    // 224 + 2 x 18 + 8 frames; the stream must have ended too.
    KeepLines(3);
    ASSERT_EQ(BootDisplay_RunDisplay(0), 0);
    // The last line starts at 224 + 36 = 260 and needs 268 steps to reach -8, which puts the whole
    // bound at 688.
    EXPECT_GE(g_BootDisplayFrameCounter, 420 + 224 + 36 + 8);
    EXPECT_EQ(g_BootDisplayPlaybackEnded, 1);
    EXPECT_EQ(g_BootDisplayPlaybackActive, 0) << "the reader is detached";
}

TEST_F(Credits, MissingStreamGivesMinusTwoBeforeAnythingScrolls)
{
    // TearDown does not restore this global, so the test does. The checks are EXPECT and not
    // ASSERT, so a failure still reaches the line that puts it back.
    const char *name = g_CreditsName;
    g_CreditsName = "\\FMV2\\NONE.STR";
    EXPECT_EQ(BootDisplay_RunDisplay(0), -2);
    // Still the starting position, so no line had been drawn when the run was refused.
    EXPECT_EQ(g_BootDisplayTextScrollX, 224 << 8);
    g_CreditsName = name;
    // A stream that is a folder is refused too.
    g_CreditsName = "\\FMV2";
    EXPECT_EQ(BootDisplay_RunDisplay(0), -2);
    g_CreditsName = name;
}

TEST_F(Credits, ImageSwitchEndsTheRunAtTheNextThirtyTwoFrameCheck)
{
    // Far more lines than frames before the switch.
    s_switch_to = &other_;
    const int switch_at = VSync(-1) + 100;
    s_switch_at = switch_at;
    // Registered last, so its first call already finds both the target and the frame set.
    VSyncCallbacks(5, SwitchImage);
    EXPECT_EQ(BootDisplay_RunDisplay(0), -3);
    EXPECT_EQ(g_BootDisplayDone, -1);
    const int ended = VSync(-1);
    EXPECT_GE(ended, switch_at);
    // The image is compared every 32 frames, so a switch just after one check waits almost 32
    // more; the other 2 are slack.
    EXPECT_LE(ended, switch_at + 32 + 2) << "stopped at the next check";
    EXPECT_EQ(g_BootDisplayPlaybackActive, 0);
}

TEST_F(Credits, ReadCallbackRefusals)
{
    // The callback serves requests only while a stream is attached, so both calls must succeed
    // first.
    ASSERT_EQ(BootDisplay_InitPlaybackFile(), 0);
    ASSERT_EQ(BootDisplay_StartPlayback(), 0);
    DiscFile file{};
    ASSERT_TRUE(vq_disc_find(&image_, g_CreditsName, &file));
    std::vector<uint8_t> raw(2352);
    // The first sector after the file. The size counts 2048 bytes a sector although a raw read
    // gives 2352: a file of 20480 bytes at sector 1000 is served from 1000 to 1009 and refused at
    // 1010.
    const uint32_t stop = file.sector + file.size / 2048;
    CdReadRequest good = {file.sector, 2352, raw.data()};
    EXPECT_EQ(BootDisplay_StepPlaybackTransfer(&good), 2352);
    CdReadRequest past = {stop, 2352, raw.data()};
    EXPECT_EQ(BootDisplay_StepPlaybackTransfer(&past), -1);
    CdReadRequest before = {file.sector - 1, 2352, raw.data()};
    EXPECT_EQ(BootDisplay_StepPlaybackTransfer(&before), -1);
    EXPECT_EQ(BootDisplay_StepPlaybackTransfer(nullptr), -1);
    EXPECT_EQ(BootDisplay_WaitForCdAndRestoreCallbacks(), 0);
    // The same request was accepted above, so only the detaching can explain the refusal.
    EXPECT_EQ(BootDisplay_StepPlaybackTransfer(&good), -1) << "detached";
    // 256 is the first value that does not fit in a byte.
    EXPECT_EQ(BootDisplay_SetCdFilter(256), -1);
}

TEST_F(Credits, PicturesAreCheckedWhenTheirTurnComes)
{
    // A usable picture decodes into the receiving page: buffer 1 receives at (512, 0).
    g_GameStateBlock = kSlideShow;
    BootDisplay_InitDisplayResources();
    ASSERT_EQ(g_BootDisplayDone, 0);
    // The limit of 20 frames makes a picture that never appears fail the assertion below instead
    // of hanging the test.
    for (int frame = 0; frame < 20 && g_BootDisplayState != CREDITS_PICTURE_SHOWN; ++frame) {
        BootDisplay_SelectFrameBuffers();
        BootDisplay_StepImageSprite();
    }
    ASSERT_EQ(g_BootDisplayState, CREDITS_PICTURE_SHOWN);
    // Picture 0's colour (40, 200, 80) in 15 bits.
    const uint16_t p = Pixel(512 + 80, 64);
    // The expected parts are 5, 25 and 10 of 31; one step either way allows for lossy decoding.
    EXPECT_NEAR(p & 31, 40 >> 3, 1);
    EXPECT_NEAR((p >> 5) & 31, 200 >> 3, 1);
    EXPECT_NEAR((p >> 10) & 31, 80 >> 3, 1);

    struct Case {
        const char *name;
        // As 0 means no change, 0xFFFF stands for writing a size of 0.
        uint16_t size_word; // 0: leave it
        bool missing;
        bool cut_at_block_end;
    } cases[] = {
        {"size 0", 0xFFFF, false, false},
        {"size 10752", 10752, false, false},
        {"no picture", 0, true, false},
        {"bitstream cut at the end of the block", 0, false, true},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> block = block_;
        size_t at = kPicturesAt;
        if (c.cut_at_block_end) {
            // The first picture moved to the very end of the block, less its last word.
            uint32_t second = 0;
            std::memcpy(&second, block_.data() + 20132 + 4, 4);
            // Addresses in the block count from 0x80120D00. The second picture's offset less the
            // first's is the first one's length, and 4 more drops its last word: a second picture
            // at offset 60000 would give 60000 - 56172 - 4 = 3824 bytes.
            const size_t bytes = size_t(second - 0x80120D00u) - kPicturesAt - 4;
            const size_t sectors = (block.size() + 2047) / 2048;
            // Load publishes whole sectors, so the block is padded first. Otherwise the cut
            // picture would end before the published end and not exactly on it.
            block.resize(sectors * 2048, 0);
            at = block.size() - bytes;
            std::memcpy(block.data() + at, block_.data() + kPicturesAt, bytes);
            const uint32_t address = 0x80120D00u + uint32_t(at);
            // All 31 addresses lead to the cut picture, so it does not matter which one is taken
            // first.
            for (int k = 0; k < 31; ++k)
                std::memcpy(block.data() + 20132 + 4 * k, &address, 4);
        } else if (c.size_word) {
            const uint16_t size = c.size_word == 0xFFFF ? 0 : c.size_word;
            std::memcpy(block.data() + at, &size, 2);
        }
        Load(block);
        // Has to follow Load, which publishes the picture table.
        if (c.missing) g_CreditsImages[0] = nullptr;
        KeepLines(3);
        EXPECT_EQ(BootDisplay_RunDisplay(0), -3) << c.name;
        // A switched disc image also ends the run with -3, so the state is checked as well.
        EXPECT_EQ(g_BootDisplayState, -1) << c.name;
    }
}

TEST_F(Credits, ImageModePictureAndViewerLimits)
{
    g_GameStateBlock = kImageMode;
    // TearDown does not cover the display and drawing environments, so they are kept here and
    // copied back at the end.
    DispEnv disp[2];
    DrawEnv draw[2];
    std::memcpy(disp, g_RenderDispEnvArray, sizeof disp);
    std::memcpy(draw, g_RenderDrawEnvArray, sizeof draw);
    BootDisplay_InitDisplayBuffers();
    ASSERT_EQ(g_BootDisplayDone, 0);
    // Picture 0 decodes in 24-bit colour into the middle of the receiving
    // page (buffer 0 receives at (512, 256)): columns from x 632, rows from 308.
    for (int frame = 0; frame < 40 && g_BootDisplayState != CREDITS_PICTURE_SHOWN; ++frame)
        BootDisplay_StepImageDisplay();
    ASSERT_EQ(g_BootDisplayState, CREDITS_PICTURE_SHOWN);
    // A 24-bit pixel spans one and a half cells: the first holds red in its low byte and green in
    // its high byte, and blue is the low byte of the next.
    const uint16_t rg = Pixel(632, 318), b = Pixel(633, 318);
    EXPECT_NEAR(rg & 0xFF, 40, 2);
    EXPECT_NEAR(rg >> 8, 200, 2);
    EXPECT_NEAR(b & 0xFF, 80, 2);
    EXPECT_EQ(Pixel(631, 318), 0) << "nothing left of the picture";
    // Pictures are numbered 0 to 30. R2 steps forward and L2 back, but only with Square held. At
    // either limit the number stays and the shown picture is not decoded again.
    struct Case {
        const char *name;
        int counter;
        uint32_t held, pressed;
        int expected;
        bool restarted;
    } cases[] = {
        {"R2 at 30", 30, kSquare, kR2, 30, false},  {"L2 at 0", 0, kSquare, kL2, 0, false},
        {"R2 at 5", 5, kSquare, kR2, 6, true},      {"L2 at 5", 5, kSquare, kL2, 4, true},
        {"R2 without Square", 5, 0, kR2, 5, false},
    };
    for (const Case &c : cases) {
        g_BootDisplayStateTimer = c.counter;
        // An accepted press leaves this state, so each case has to set it again.
        g_BootDisplayState = CREDITS_PICTURE_SHOWN;
        g_BootDisplayFrameCounter = 451;
        // A button newly pressed is also down, so it belongs in both words.
        g_FieldPadBits = c.held | c.pressed;
        g_FieldPadPressed = c.pressed;
        BootDisplay_StepImageDisplay();
        EXPECT_EQ(g_BootDisplayStateTimer, c.expected) << c.name;
        EXPECT_EQ(g_BootDisplayState != CREDITS_PICTURE_SHOWN, c.restarted) << c.name;
        // A refused picture would leave the state negative.
        EXPECT_GE(g_BootDisplayState, 0) << c.name;
    }
    g_FieldPadBits = g_FieldPadPressed = 0;
    std::memcpy(g_RenderDispEnvArray, disp, sizeof disp);
    std::memcpy(g_RenderDrawEnvArray, draw, sizeof draw);
}

} // namespace

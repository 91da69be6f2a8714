// The in-game movie player on a disc of synthetic movies (tools/fixtures/movie_build.py,
// fixture "movie-cases"): buffer layouts, how movies end, silent movies, the
// clear on a frame size change and the audio read callback's refusals.
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/title/movie_player.h"
#include "host/disc/disc_image.h"
#include "lumo/libgpu.h"
#include "lumo/mdec.h"
#include "platform/sdl3_common.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Runs the movie player step by step on a disc that a Python script builds once for the whole
// suite. Each test opens its own handle on that disc, hands the player buffers inside a block
// filled with 0x5A, opens a movie by number and steps it until a step returns 0. Progress shows in
// g_GameState.video_state: 1 once buffers are laid out, 2 once a movie is open, then back through
// 1 to 0. New buffers are refused while a layout is still bound, so a test that starts several
// movies resets between them.
enum { kShort = 0, kRestart = 2, kSilentResize = 3, kBroken = 4 };
// Bytes checked past a buffer's end; an overrun shows as a value other than 0x5A.
constexpr size_t kGuard = 64;

class MoviePlayer : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        static const std::string dir = vqtest::NewTempDir("movies");
        const std::string cmd = "python3 '" VQ_SOURCE_DIR "/tools/disc_build.py' '" + dir +
                                "/d' --format cue --fixture movie-cases > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        cue_ = dir + "/d.cue";
    }
    void SetUp() override
    {
        ResetGraph(0);
        Platform_ForgetStart();
        ASSERT_EQ(InitPlatform(), 1);
        ASSERT_EQ(vq_disc_open(&image_, cue_.c_str()), 1) << image_.error;
        g_CdImage = &image_;
        g_GameState.video_state = 0;
        g_GameState.flags = 0;
        // The 16 spare bytes cover the up to 15 that Area() skips for alignment, so the guard
        // still lies inside the block.
        block_.assign(MOVIE_LAYOUT1_BYTES + kGuard + 16, 0x5A);
    }
    void TearDown() override
    {
        // Stop and reset come first, while g_CdImage still points at an open image; the pointer is
        // cleared before the image is closed.
        MenuCardFirst_StopVideo();
        MenuCardFirst_ResetDisplayState();
        g_CdImage = nullptr;
        vq_disc_close(&image_);
    }
    // The load area, 16-byte aligned, with guard bytes after its end.
    uint8_t *Area()
    {
        // Rounds up to a multiple of 16: an address ending in 0x08 becomes 0x17 after the addition
        // and 0x10 after the mask.
        const uintptr_t at = (reinterpret_cast<uintptr_t>(block_.data()) + 15) & ~uintptr_t(15);
        return reinterpret_cast<uint8_t *>(at);
    }
    int Start(int movie)
    {
        void *regions[1] = {Area()};
        // -1 keeps refused buffers apart from a movie that does not open, which gives 0.
        if (!MenuCardFirst_InitVideoBuffers(1, regions)) return -1;
        return MenuCardFirst_OpenVideo(movie);
    }
    // Steps until the movie ends (at most `limit`); the steps that returned 1.
    static int StepsToEnd(int limit = 20)
    {
        int shown = 0;
        // The limit keeps a movie that never ends from hanging the test. The step that returns 0
        // is not counted.
        while (shown < limit && MenuCardFirst_StepVideo())
            ++shown;
        return shown;
    }
    static uint16_t Pixel(int x, int y)
    {
        Rect r = {int16_t(x), int16_t(y), 1, 1};
        uint16_t p = 0;
        StoreImage(&r, &p);
        return p;
    }
    static std::string cue_;
    DiscImage image_{};
    std::vector<uint8_t> block_;
};
std::string MoviePlayer::cue_;

TEST_F(MoviePlayer, BufferLayouts)
{
    GameState &g = g_GameState;
    uint8_t *area = Area();
    void *none[2] = {nullptr, nullptr};
    void *one[2] = {area, nullptr};
    struct Case {
        const char *name;
        int layout;
        void **regions;
        int result;
    };
    // The accepted case stands last because it leaves the state at 1, which the refusal after the
    // loop depends on.
    const Case cases[] = {
        {"no regions", 1, nullptr, 0},
        {"region missing", 1, none, 0},
        {"layout 2 without its second region", 2, one, 0},
        {"layout 3", 3, one, 0},
        {"layout 1", 1, one, 1},
    };
    for (const Case &c : cases) {
        // A marker value: a refused call must leave it at 7, an accepted one sets 152.
        g.video_entry = 7;
        EXPECT_EQ(MenuCardFirst_InitVideoBuffers(c.layout, c.regions), c.result) << c.name;
        EXPECT_EQ(g.video_state, c.result) << c.name;
        EXPECT_EQ(g.video_entry, c.result ? 152 : 7) << c.name;
    }
    g.video_entry = 9;
    EXPECT_EQ(MenuCardFirst_InitVideoBuffers(1, one), 0) << "a movie is bound";
    EXPECT_EQ(g.video_entry, 9);
    MenuCardFirst_ResetDisplayState();
    EXPECT_EQ(g.video_state, 0);

    // Each layout's last buffer ends where the layout says: a whole movie
    // leaves the bytes just past it alone.
    for (int layout : {1, 2}) {
        // Refilling to the same size keeps the storage in place, so `area` stays valid while the
        // previous layout's picture data is wiped.
        block_.assign(block_.size(), 0x5A);
        std::vector<uint8_t> second(MOVIE_LAYOUT2_SECOND_BYTES + kGuard + 16, 0x5A);
        uint8_t *second_at = reinterpret_cast<uint8_t *>(
            (reinterpret_cast<uintptr_t>(second.data()) + 15) & ~uintptr_t(15));
        void *regions[2] = {area, second_at};
        ASSERT_EQ(MenuCardFirst_InitVideoBuffers(layout, regions), 1);
        // Full 320 x 240 frames in 24-bit colour fill the slices to their ends.
        ASSERT_EQ(MenuCardFirst_OpenVideo(kRestart), 1) << layout;
        MenuCardFirst_RequestVideoDepthFlip(1);
        EXPECT_GT(StepsToEnd(), 0);
        MenuCardFirst_ResetDisplayState();
        const uint8_t *end =
            layout == 1 ? area + MOVIE_LAYOUT1_BYTES : second_at + MOVIE_LAYOUT2_SECOND_BYTES;
        // Without this the guard check below could pass on a buffer that never reached its end.
        // One changed byte among the last 64 is enough.
        EXPECT_NE(std::memcmp(end - 64, std::string(64, 0x5A).data(), 64), 0)
            << "layout " << layout << ": slice 1 fills up to the end";
        if (layout == 2) {
            EXPECT_EQ(area[MOVIE_LAYOUT2_FIRST_BYTES], 0x5A) << "the first region ends at 259072";
        }
        for (size_t i = 0; i < kGuard; ++i)
            ASSERT_EQ(end[i], 0x5A) << "layout " << layout << " byte " << i;
    }
}

TEST_F(MoviePlayer, HowMoviesEnd)
{
    struct Case {
        const char *name;
        int movie;
        int shown; // steps that returned 1
    };
    const Case cases[] = {
        {"data ends before the length", kShort, 2},
        {"frame numbers start over", kRestart, 2},
        {"a frame that does not decode", kBroken, 0},
        {"silent, its size changing", kSilentResize, 2},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Start(c.movie), 1) << c.name;
        // Opening already leaves the player on frame 1, so the first step has a frame to show.
        EXPECT_EQ(g_GameState.video_state, 2) << c.name;
        EXPECT_EQ(g_GameState.movie_frame, 1) << c.name;
        EXPECT_EQ(StepsToEnd(), c.shown) << c.name;
        EXPECT_EQ(g_GameState.video_state, 1) << c.name << ": the end steps the state down";
        EXPECT_EQ(MenuCardFirst_StepVideo(), 0) << c.name << ": nothing below state 2";
        // The ended movie still holds its buffers at state 1; the next Start would return -1
        // without this reset.
        MenuCardFirst_ResetDisplayState();
        EXPECT_EQ(g_GameState.video_state, 0) << c.name;
    }
    MenuCardFirst_StopVideo();
    EXPECT_EQ(g_GameState.video_state, 0) << "a stop at state 0 stays at 0";
    // The result is 0 and not -1, so the buffers were accepted and it was the open that failed.
    EXPECT_EQ(Start(47), 0) << "no row 47";
    MenuCardFirst_ResetDisplayState();
}

TEST_F(MoviePlayer, SizeChangeClearsBothPages)
{
    for (int want24 : {0, 1}) {
        ASSERT_EQ(Start(kSilentResize), 1);
        // White over an area wider than either clear, so the first column beyond the cleared part
        // can be told from black.
        Rect all = {0, 0, 512, 480};
        ClearImage(&all, 255, 255, 255);
        DrawSync(0);
        MenuCardFirst_RequestVideoDepthFlip(want24);
        // The step shows 320 x 240 frame 1, then reads 160 x 112 frame 2.
        ASSERT_EQ(MenuCardFirst_StepVideo(), 1);
        // VRAM is addressed in 16-bit pixels: 320 pixels of 24-bit colour take 320 * 3 / 2 = 480
        // of them. Row 479 is the last of two 240-line pages.
        const int cleared = want24 ? 480 : 320;
        EXPECT_EQ(Pixel(cleared - 1, 479), 0) << want24;
        EXPECT_NE(Pixel(cleared, 479), 0) << want24;
        EXPECT_EQ(g_GameState.video_depth_flip, want24);
        MenuCardFirst_StopVideo();
        MenuCardFirst_ResetDisplayState();
    }
}

TEST_F(MoviePlayer, ReadCallbackStaysInsideTheMovieFile)
{
    DiscFile file;
    ASSERT_EQ(vq_disc_find(&image_, "\\FMV1\\FMV002.STR", &file), 1);
    // Rounds up so that a partly filled last sector counts: 2049 bytes give 2 sectors.
    const uint32_t sectors = (file.size + 2047) / 2048;
    uint8_t raw[2352];
    // The request itself is valid, so the refusal comes from there being no movie yet.
    CdReadRequest none = {file.sector, 2352, raw};
    EXPECT_EQ(MenuCardFirst_ReadMovieAudio(&none), -1) << "no movie audio yet";

    ASSERT_EQ(Start(kRestart), 1);
    struct Case {
        const char *name;
        uint32_t sector;
        int32_t size;
        bool buffer;
        int result;
    };
    const Case cases[] = {
        {"first sector", file.sector, 2352, true, 2352},
        {"last sector", file.sector + sectors - 1, 2352, true, 2352},
        {"before the file", file.sector - 1, 2352, true, -1},
        {"after the file", file.sector + sectors, 2352, true, -1},
        {"not a raw sector", file.sector, 2048, true, -1},
        {"no buffer", file.sector, 2352, false, -1},
    };
    for (const Case &c : cases) {
        CdReadRequest r = {c.sector, c.size, c.buffer ? raw : nullptr};
        EXPECT_EQ(MenuCardFirst_ReadMovieAudio(&r), c.result) << c.name;
    }
    EXPECT_EQ(MenuCardFirst_ReadMovieAudio(nullptr), -1);
    EXPECT_EQ(MenuCard_ReadMovieAudio(&none), -1) << "the title copy has no movie";

    // A second handle on the same disc: the sector and size still fit, and only the image differs
    // from the one the movie was opened on.
    DiscImage other{};
    ASSERT_EQ(vq_disc_open(&other, cue_.c_str()), 1);
    g_CdImage = &other;
    CdReadRequest r = {file.sector, 2352, raw};
    EXPECT_EQ(MenuCardFirst_ReadMovieAudio(&r), -1) << "after an image switch";
    // Restored before `other` is closed, so g_CdImage never points at a closed image. The read
    // then works again, so the refusal did not end the audio.
    g_CdImage = &image_;
    vq_disc_close(&other);
    EXPECT_EQ(MenuCardFirst_ReadMovieAudio(&r), 2352);
    MenuCardFirst_StopVideo();
    MenuCardFirst_ResetDisplayState();
    EXPECT_EQ(MenuCardFirst_ReadMovieAudio(&r), -1) << "the reset stops the audio";
}

} // namespace

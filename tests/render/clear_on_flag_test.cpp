// The display clear after a movie: only under GameFlags 0x8000000 it fills
// the two 320 x 224 frame buffers, prepares the frame and then clears the
// flag and the movie flag; a refused preparation keeps the flag for the
// next frame.
#include "support/bg_fixture.h"

#include "game/render/field_background.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "lumo/libgpu.h"
#include "platform/sdl3_common.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using bgtest::Entry;
using bgtest::Scene;

constexpr uint32_t kClearFlag = 0x8000000u;

// Fills the first 330 x 450 pixels of VRAM with white.
void PaintWhite()
{
    const std::vector<uint16_t> white(330 * 450, 0x7FFF);
    const Rect r = {0, 0, 330, 450};
    LoadImage(&r, white.data());
    DrawSync(0);
}

uint16_t Pixel(int x, int y)
{
    uint16_t word = 0xDEAD;
    const Rect r = {int16_t(x), int16_t(y), 1, 1};
    StoreImage(&r, &word);
    DrawSync(0);
    return word;
}

TEST(ClearOnFlag, ClearsTheFrameBuffersOnlyUnderItsFlag)
{
    ResetGraph(0);
    Platform_ForgetStart();
    ASSERT_EQ(InitPlatform(), 1);
    struct Case {
        const char *name;
        uint32_t flags;
        bool over_budget;
        int result;
        uint16_t inside; // at (0, 0) and (319, 447)
        uint32_t flags_after;
        uint8_t story_after;
    };
    // The fill colour (0, 0, 1) keeps none of its blue in five bits.
    const Case cases[] = {
        {"flag clear: nothing", GAME_FLAG_MOVIE_MODE, false, 0, 0x7FFF, GAME_FLAG_MOVIE_MODE, 0},
        {"flag set", kClearFlag | GAME_FLAG_MOVIE_MODE | 1, false, 0, 0x0000, 1, 2},
        {"preparation refused keeps the flag", kClearFlag | GAME_FLAG_MOVIE_MODE, true, -2, 0x0000,
         kClearFlag | GAME_FLAG_MOVIE_MODE, 0},
    };
    for (const Case &c : cases) {
        Entry e;
        e.sprites.resize(1);
        std::vector<uint8_t> block = bgtest::Build({e});
        if (c.over_budget) {
            // 58255 sprites need more than the 8 MiB packet area.
            block[64 + ENTRY_SPRITES] = uint8_t(58255 & 0xFF);
            block[64 + ENTRY_SPRITES + 1] = uint8_t(58255 >> 8);
        }
        Scene scene(block);
        PaintWhite();
        g_GameState.flags = c.flags;
        g_GameState.story_day_flags = 0;
        EXPECT_EQ(Draw_ClearOnFlag(), c.result) << c.name;
        EXPECT_EQ(Pixel(0, 0), c.inside) << c.name;
        EXPECT_EQ(Pixel(319, 447), c.inside) << c.name;
        EXPECT_EQ(Pixel(320, 0), 0x7FFF) << c.name << ": right of the frame buffers";
        EXPECT_EQ(Pixel(0, 448), 0x7FFF) << c.name << ": below the frame buffers";
        EXPECT_EQ(g_GameState.flags, c.flags_after) << c.name;
        EXPECT_EQ(g_GameState.story_day_flags, c.story_after) << c.name;
    }
    g_GameState.flags = 0;
}

} // namespace

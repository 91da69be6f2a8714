// The full-screen fade tile: its colour frame by frame, how it ends, and the
// fade setters that arm it.
#include "game/render/field_frame.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Installs two 4096-entry ordering tables for the duration of a test and starts with slot 0
// active. The globals hold raw pointers into the vectors, so the destructor nulls them before that
// storage is freed.
struct Tables {
    std::vector<PrimTag> ot[2];
    Tables()
    {
        for (int s = 0; s < 2; ++s) {
            ot[s].assign(4096, PrimTag{});
            g_GameState.work_areas.ordering_tables[s] = ot[s].data();
        }
        g_ActiveDrawSlot = 0;
    }
    ~Tables()
    {
        g_GameState.work_areas.ordering_tables[0] = g_GameState.work_areas.ordering_tables[1] =
            nullptr;
    }
};

// Steps the fade `frames` times, alternating slots; the red channel shown
// each frame (-1 when no tile was linked).
std::vector<int> Shown(Tables &t, int frames)
{
    std::vector<int> shown;
    for (int f = 0; f < frames; ++f) {
        const int slot = g_ActiveDrawSlot;
        // Entry 3 is zeroed before the step, so a frame that links nothing leaves a zero link and
        // is recorded as -1 instead of showing an old tile.
        t.ot[slot][3] = PrimTag{};
        Render_SetCDDCSlot();
        const auto *page = reinterpret_cast<const PrimTag *>(t.ot[slot][3].next);
        if (!page) {
            shown.push_back(-1);
        } else {
            // The chain runs from the table entry to the draw-mode packet and from there to the
            // tile, so the blend is set before the tile is drawn.
            const auto *tile = reinterpret_cast<const Tile *>(page->next);
            EXPECT_EQ(reinterpret_cast<const DrawTPage *>(page)->code[0] & 0xFF000000u,
                      0xE1000000u);
            EXPECT_EQ(tile->code, 0x62);
            shown.push_back(tile->r0);
        }
        g_ActiveDrawSlot ^= 1;
    }
    return shown;
}

TEST(ScreenFade, BlendsAndEnds)
{
    // The ramp has duration - 1 steps: duration 3 gives 0, 255 / 2 = 127, then 255. With duration
    // 1 the divisor stays 1. Mode 2 ends in mode 1 and keeps the tile; mode 6 ends in mode 0 and
    // links none.
    struct Case {
        const char *name;
        int duration;
        uint8_t mode;
        std::vector<int> shown; // red channel per frame, -1 none
        int final_mode;
    } cases[] = {
        {"duration 2 shows 0 then 255", 2, 2, {0, 255, 255}, 1},
        {"duration 1 still divides by 1", 1, 2, {0, 255}, 1},
        {"mode 6 ends off", 2, 6, {0, 255, -1}, 0},
        {"mode 2 holds", 3, 2, {0, 127, 255, 255, 255}, 1},
    };
    for (const Case &c : cases) {
        Tables t;
        CdRom_InitScreenState();
        GeomScrollState &v = g_GeomScroll;
        for (int i = 0; i < 3; ++i) {
            v.fade_start[i] = 0;
            v.fade_target[i] = 255;
        }
        v.fade_mode = c.mode;
        v.fade_frames = uint16_t(c.duration);
        v.fade_counter = 0;
        EXPECT_EQ(Shown(t, int(c.shown.size())), c.shown) << c.name;
        EXPECT_EQ(v.fade_mode, c.final_mode) << c.name;
    }
}

TEST(ScreenFade, InitialStateHoldsBlackBySubtraction)
{
    Tables t;
    CdRom_InitScreenState();
    EXPECT_EQ(Shown(t, 1), std::vector<int>{255});
    // One frame was stepped from slot 0, so its packets are still linked there. Bits 5-6 of 0x440
    // hold 2, which subtracts the 255 tile from the picture and leaves black.
    const auto *page = reinterpret_cast<const DrawTPage *>(t.ot[0][3].next);
    EXPECT_EQ(uint32_t(page->code[0]), 0xE1000440u) << "blend 2: subtractive";
}

TEST(ScreenFade, FadeColourAfterFadeToBlackClearsIn15Frames)
{
    Tables t;
    CdRom_InitScreenState();
    Render_SetFadeColour(0); // start from clear
    Shown(t, 1);
    CdRom_SetSeekPos(2);
    EXPECT_EQ(Shown(t, 3), (std::vector<int>{0, 255, 255})) << "to black, then held";
    Render_SetFadeColour(15);
    std::vector<int> want;
    // Fifteen frames make 14 steps, with the division truncated before the subtraction: k = 1
    // gives 255 - 18 = 237 and k = 14 gives 0. The sixteenth frame has no tile.
    for (int k = 0; k < 15; ++k)
        want.push_back(255 - 255 * k / 14);
    want.push_back(-1);
    EXPECT_EQ(Shown(t, 16), want);
    EXPECT_EQ(g_GeomScroll.fade_mode, 0);
}

TEST(ScreenFade, ScreenPosTakesItsBlendBelowFour)
{
    // Blends 0 and 3 pass through unchanged, while 4 and 7 both become 1.
    struct Case {
        int m, blend;
    } cases[] = {{0, 0}, {3, 3}, {4, 1}, {7, 1}};
    for (const Case &c : cases) {
        CdRom_InitScreenState();
        CdRom_SetScreenPos(10, 1, 2, 3, c.m);
        EXPECT_EQ(g_GeomScroll.fade_blend, c.blend) << c.m;
        EXPECT_EQ(g_GeomScroll.fade_start[0], 255) << "the old target starts";
        EXPECT_EQ(g_GeomScroll.fade_target[2], 3);
        EXPECT_EQ(g_GeomScroll.fade_mode, 2);
    }
}

} // namespace

// The background palette fade: its curve, the recolouring of one step, and
// whole fades in and back driven frame by frame against video memory.
#include "game/gameplay/palette_fade.h"
#include "game/render/view_state.h"
#include "game/runtime/frame.h"
#include "lumo/libgpu.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr int kDefaultLut[] = {0, 144, 207, 234, 246, 251, 253, 254, 255};

// Row 480 of the strip: transparent 0, full red, the flag bit alone, full
// blue, white; row 481 must never change with a one-row strip.
constexpr uint16_t kRow[] = {0x0000, 0x001F, 0x8000, 0x7C00, 0x7FFF};
constexpr int kRowPixels = sizeof(kRow) / sizeof(kRow[0]);
constexpr uint16_t kBelow = 0x1234;

void PutStrip()
{
    std::vector<uint16_t> rows(2 * 256, kBelow);
    for (int i = 0; i < kRowPixels; ++i)
        rows[i] = kRow[i];
    const Rect r = {0, 480, 256, 2};
    LoadImage(&r, rows.data());
    DrawSync(0);
}

uint16_t Vram(int x, int y)
{
    uint16_t word = 0xDEAD;
    const Rect r = {int16_t(x), int16_t(y), 1, 1};
    StoreImage(&r, &word);
    DrawSync(0);
    return word;
}

// One displayed frame as the game runs it: the menu frame's fade step, then
// the frame renderer's upload.
void Frame()
{
    Menu_SaveBgAdvanceFade();
    Menu_DrawSaveBg();
}

class PaletteFade : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetGraph(0);
        Menu_SaveBgInitFade();
        g_GeomScroll.clut_mark = 1;
        for (DrawEnv &env : g_RenderDrawEnvArray)
            env.r0 = env.g0 = env.b0 = 200;
        PutStrip();
    }
    // A fade left running would keep the menu frame from running for the
    // tests after these in the same program.
    void TearDown() override { Menu_SaveBgInitFade(); }
    static int Grey()
    {
        const DrawEnv &a = g_RenderDrawEnvArray[0], &b = g_RenderDrawEnvArray[1];
        EXPECT_TRUE(a.r0 == a.g0 && a.g0 == a.b0 && b.r0 == a.r0 && b.g0 == a.r0 && b.b0 == a.r0);
        return a.r0;
    }
    struct Shown {
        uint16_t red;  // the full-red entry's red channel in video memory
        uint16_t zero; // the flag-only entry's red channel
        int grey;
    };
    // Two frames per step: the step is shown (state 6) with these colours,
    // then the next is due (state 5); entry 0 and the row below never change.
    static void RunShownSteps(const char *name, std::initializer_list<Shown> steps)
    {
        int n = 0;
        for (const Shown &s : steps) {
            ++n;
            Frame();
            EXPECT_EQ(g_MenuSaveBgFadeState, FADE_STEP_SHOWN) << name << " " << n;
            EXPECT_EQ(Vram(1, 480) & 31, s.red) << name << " " << n;
            EXPECT_EQ(Vram(2, 480), 0x8000 | s.zero * 0x421) << name << " " << n;
            EXPECT_EQ(Grey(), s.grey) << name << " " << n;
            EXPECT_EQ(Vram(0, 480), 0) << name << " " << n;
            EXPECT_EQ(Vram(0, 481), kBelow) << name << " " << n;
            Frame();
            EXPECT_EQ(g_MenuSaveBgFadeState, FADE_STEP_DUE) << name << " " << n;
        }
    }
};

TEST_F(PaletteFade, DefaultsAndTheCurveBuilder)
{
    EXPECT_EQ(g_MenuSaveBgFadeState, FADE_IDLE);
    EXPECT_EQ(g_MenuSaveBgFadeStep, 0);
    EXPECT_EQ(g_MenuSaveBgFadeHeight, 32);
    EXPECT_EQ(g_MenuSaveBgFadeTint, 72);
    struct Case {
        const char *name;
        int32_t a, limit;
        std::vector<int> curve;
    };
    const Case cases[] = {
        {"(144, 255) gives the default curve", 144, 255,
         std::vector<int>(std::begin(kDefaultLut), std::end(kDefaultLut))},
        {"limit 0 leaves one entry", 144, 0, {0}},
        {"negative limit leaves one entry", 144, -1, {0}},
        {"first entry already at the limit", 255, 1, {0, 255}},
        {"halfway steps", 128, 200, {0, 128, 192, 224}},
        {"a curve that never rises stops at 16",
         1,
         255,
         {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"limit above 255 stops at 16",
         144,
         1000,
         {0, 144, 207, 234, 246, 251, 253, 254, 255, 255, 255, 255, 255, 255, 255, 255}},
        {"a's low byte", 0x190, 1, {0, 0x90}},
    };
    for (const Case &c : cases) {
        Menu_ComputeGammaLut(c.a, c.limit);
        ASSERT_EQ(g_MenuSaveBgFadeLutLen, int(c.curve.size())) << c.name;
        for (size_t i = 0; i < c.curve.size(); ++i)
            EXPECT_EQ(g_MenuSaveBgFadeLut[i], c.curve[i]) << c.name << ", entry " << i;
    }
}

TEST_F(PaletteFade, OneStepRecoloursEachChannelAndKeepsTheFlagBit)
{
    struct Case {
        const char *name;
        uint16_t pixel;
        uint8_t strength;
        uint16_t expected;
        int grey;
    };
    // c' = (72 s 32 + (65536 - s 328) c) / 65536 per 5-bit channel.
    const Case cases[] = {
        {"0 stays 0 at full strength", 0x0000, 255, 0x0000, 71},
        {"strength 0 changes nothing", 0x7FFF, 0, 0x7FFF, 0},
        {"strength 0 keeps the flag", 0x801F, 0, 0x801F, 0},
        {"full red at 144", 0x001F, 144, 0x14AD, 40}, // 13, 5, 5
        {"flag alone at 144: channels 0 become 5", 0x8000, 144, 0x94A5, 40},
        {"white at 255 is black", 0x7FFF, 255, 0x0000, 71},
        {"1, 0, 31 at 255", 0x7C01, 255, 0x0108, 71},   // 8, 8, 0
        {"16, 16, 16 at 207", 0x4210, 207, 0x18C6, 58}, // 6 each
    };
    for (const Case &c : cases) {
        g_MenuSaveBgFadeHeight = 1;
        g_MenuSaveBgCapturedStrip[0] = c.pixel;
        g_MenuSaveBgFadeLut[0] = 0;
        g_MenuSaveBgFadeLut[1] = c.strength;
        g_MenuSaveBgFadeLutLen = 3;
        g_MenuSaveBgFadeIndex = 0;
        g_MenuSaveBgFadeStep = 1;
        Menu_SaveBgApplyFadeStep();
        EXPECT_EQ(g_MenuSaveBgFadedStrip[0], c.expected) << c.name;
        EXPECT_EQ(Grey(), c.grey) << c.name;
    }
}

// A whole fade in with the default curve, then the way back: four frames to
// capture, then one step every second frame, shown in video memory.
TEST_F(PaletteFade, FadeInAndBackFrameByFrame)
{
    MemCard_InitSlotState(0);
    EXPECT_EQ(Menu_SaveBgIsFadeActive(), 1);
    EXPECT_EQ(g_MenuSaveBgFadeHeight, 1);
    // Frames 1 to 4: started, waiting, capture, captured; nothing shown.
    for (int state : {FADE_WAITING, FADE_CAPTURE, FADE_CAPTURED, FADE_STEP_DUE}) {
        Frame();
        EXPECT_EQ(g_MenuSaveBgFadeState, state);
        EXPECT_EQ(Vram(1, 480), 0x001F);
        EXPECT_EQ(Grey(), 200);
    }
    RunShownSteps("in", {{13, 5, 40},
                         {6, 7, 58},
                         {2, 8, 65},
                         {1, 8, 69},
                         {0, 8, 70},
                         {0, 8, 71},
                         {0, 8, 71},
                         {0, 8, 71}});
    Frame();
    EXPECT_EQ(g_MenuSaveBgFadeState, FADE_HELD);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(g_MenuSaveBgFadeState, FADE_HELD) << "held until the way back";
    EXPECT_EQ(g_MenuSaveBgFadeIndex, 8);

    Menu_SaveBgStartFadeOut();
    RunShownSteps("back", {{0, 8, 71},
                           {0, 8, 71},
                           {0, 8, 70},
                           {1, 8, 69},
                           {2, 8, 65},
                           {6, 7, 58},
                           {13, 5, 40},
                           {31, 0, 0}});
    PutStrip(); // anything uploaded from now on would overwrite this
    const Rect r = {1, 480, 1, 1};
    const uint16_t marker = 0x0123;
    LoadImage(&r, &marker);
    Frame();
    EXPECT_EQ(g_MenuSaveBgFadeState, FADE_IDLE) << "the step below 0 ends the fade";
    EXPECT_EQ(Menu_SaveBgIsFadeActive(), 0);
    EXPECT_EQ(g_MenuSaveBgFadeStep, 0);
    EXPECT_EQ(Vram(1, 480), marker) << "no upload at the end";
    for (uint16_t x = 0; x < kRowPixels; ++x) {
        if (x != 1) {
            EXPECT_EQ(Vram(x, 480), kRow[x]) << "entry " << x;
        }
    }
}

TEST_F(PaletteFade, EdgeRunsEndInTheRightStateWithoutUploads)
{
    struct Case {
        const char *name;
        uint8_t clut_mark;
        int curve_limit;    // for Menu_ComputeGammaLut(144, limit)
        int back_at;        // frame after which the way back starts, or -1
        int frames;         // frames run in all
        int state;          // at the end
        int height;         // rows handled
        int grey;           // background grey at the end (200: never set)
        bool strip_changed; // row 480 differs from the original
    };
    const Case cases[] = {
        {"strip height 0: states run, grey still changes", 0, 255, -1, 21, FADE_HELD, 0, 71, false},
        {"one-entry curve: held after the first step, no change", 1, 0, -1, 5, FADE_HELD, 1, 0,
         false},
        {"way back while started", 1, 255, 0, 1, FADE_IDLE, 1, 0, false},
        {"way back while waiting", 1, 255, 1, 2, FADE_IDLE, 1, 0, false},
        {"way back at the capture", 1, 255, 2, 3, FADE_IDLE, 1, 0, false},
        {"the mark is clamped to 32 rows", 40, 255, -1, 5, FADE_STEP_SHOWN, 32, 40, true},
        {"full fade in", 1, 255, -1, 21, FADE_HELD, 1, 71, true},
    };
    for (const Case &c : cases) {
        SetUp();
        g_GeomScroll.clut_mark = c.clut_mark;
        Menu_ComputeGammaLut(144, c.curve_limit);
        MemCard_InitSlotState(1);
        for (int f = 0; f < c.frames; ++f) {
            if (f == c.back_at) Menu_SaveBgStartFadeOut();
            Frame();
        }
        EXPECT_EQ(g_MenuSaveBgFadeState, c.state) << c.name;
        EXPECT_EQ(g_MenuSaveBgFadeHeight, c.height) << c.name;
        EXPECT_EQ(Grey(), c.grey) << c.name;
        EXPECT_EQ(Vram(1, 480) != kRow[1], c.strip_changed) << c.name;
        EXPECT_EQ(Vram(0, 480), 0) << c.name;
    }
}

} // namespace

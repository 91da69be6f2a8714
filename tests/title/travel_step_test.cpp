// The travel map's per-frame step: preview, confirmation, views, auto play,
// destination changes and the intro flight's pages and colours.
#include "game/runtime/pad.h"
#include "game/title/travel_map_camera.h"
#include "game/title/travel_map_frame.h"
#include "game/title/travel_map_locations.h"
#include "game/title/travel_map_nodes.h"
#include "game/title/travel_map_scene.h"
#include "game/title/travel_map_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Text-box calls seen by the step.
std::vector<std::string> s_calls;
// It keeps the last value until the next colour call, so a step that sets no colour still reads as
// the shade before it. No Scene resets it.
int s_shade = -1;
} // namespace

// The linker's --wrap option sends the step's calls here. The name is the mangled C++ name, so a
// changed signature in the game needs a new name here too.
extern "C" void __wrap__Z22Render_SetupColorTableiiPKs(int page, int style, const int16_t *)
{
    s_calls.push_back("open " + std::to_string(page) + " style " + std::to_string(style));
}
extern "C" void __wrap__Z21Draw_CloseTextboxPagei(int page)
{
    s_calls.push_back("close " + std::to_string(page));
}
extern "C" void __wrap__Z22Menu_SetHighlightColoriiii(int, int r, int, int)
{
    s_shade = r;
}

namespace
{
enum : uint32_t {
    SELECT = TRAVEL_BUTTON_SELECT,
    DOWN = TRAVEL_BUTTON_DOWN,
    LEFT = TRAVEL_BUTTON_LEFT,
    RIGHT = TRAVEL_BUTTON_RIGHT,
    CIRCLE = TRAVEL_BUTTON_CIRCLE,
    CROSS = TRAVEL_BUTTON_CROSS,
};

// Sets up a map at rest with a known destination, on globals that outlive the test. The global
// buffer pointer refers to the member frame, so a Scene must stay in place while steps run and
// must not be copied.
struct Scene {
    TravelMapFrame frame{};

    // The default 0xFFC000 sets the ten bits 14 to 23, which makes all ten destinations available.
    explicit Scene(uint32_t variable3 = 0xFFC000, int destination = 7)
    {
        g_FxCommonActiveBuffer = &frame;
        g_FxCommonPathTable = {nullptr, 0}; // samples fail: the camera keeps its values
        FxCommon_ResetCamera();
        FxCommon_ResetStepState();
        FxCommon_InitNodePools();
        FxCommon_FillLocations(variable3);
        FxCommon_ApplyStoryPresets(0);
        // These fields are written after the resets and the presets, so the values given here
        // stand whatever those calls stored.
        g_FxCommonRoomVariant = int16_t(destination);
        g_FxCommonViewMode = 0;
        g_FxCommonPlaying = 0;
        g_FxCommonMarkerFade = 1;
        g_FxCommonDrawTintedCopies = 1;
        // Drops calls recorded by an earlier test or by the setup above, leaving what the steps
        // themselves cause.
        s_calls.clear();
    }
    // One step with `held` down and `pressed` newly pressed.
    void Step(uint32_t pressed, uint32_t held = 0)
    {
        g_FieldPadPressed = pressed;
        // A new press also counts as held, because the step reads no input while the held bits are
        // zero.
        g_FieldPadBits = held | pressed;
        FxCommon_StepEffects();
        // Both words are cleared so that a press lasts exactly one step.
        g_FieldPadPressed = g_FieldPadBits = 0;
    }
};
} // namespace

TEST(TravelStep, CircleStartsThePreviewAndConfirmsDuringItsAdvance)
{
    Scene s;
    s.Step(CIRCLE);
    EXPECT_EQ(g_FxCommonPlaying, 1);
    EXPECT_EQ(g_FxCommonPlayAdvance, 1);
    EXPECT_EQ(g_FxCommonMarkerFade, -1);
    EXPECT_EQ(g_FxCommonExitCountdown, 0);
    s.Step(0);
    s.Step(CIRCLE);
    EXPECT_EQ(g_FxCommonExitCountdown, 16);
    EXPECT_EQ(g_FxCommonExitVariant, 7);
    EXPECT_EQ(g_FxCommonScreenFade, 1);
    // The camera keeps advancing; the exit is asked for 16 frames later.
    int frames = 0;
    // The limit of 40 ends the loop with a failed count if the exit is never requested.
    while (!g_FxCommonExitRequested && frames < 40) {
        int before = g_FxCommonPlayFrame;
        s.Step(0);
        ++frames;
        EXPECT_GT(g_FxCommonPlayFrame, before) << frames;
    }
    // The confirming step is the first of the 16 frames, so 15 more steps bring the request.
    EXPECT_EQ(frames, 15);
    EXPECT_EQ(s.frame.error, 0);
}

TEST(TravelStep, AutoPlayIgnoresSelectCrossLeftAndRight)
{
    struct Case {
        const char *name;
        uint32_t pressed;
    };
    const Case cases[] = {{"select", SELECT}, {"cross", CROSS}, {"left", LEFT}, {"right", RIGHT}};
    for (const Case &c : cases) {
        Scene s;
        // The presets run after the Scene constructor and replace its plain map state, so the play
        // fields have to be set again below them.
        FxCommon_ApplyStoryPresets(216); // auto play of destination 7
        g_FxCommonPlaying = 1;
        // With the advance off, the preview is waiting rather than already confirmed or moving on
        // its own.
        g_FxCommonPlayAdvance = 0;
        g_FxCommonPlayTicks = 1;
        s.Step(c.pressed);
        EXPECT_EQ(g_FxCommonViewMode, 0) << c.name;
        EXPECT_EQ(g_FxCommonRoomVariant, 7) << c.name;
        EXPECT_EQ(g_FxCommonPlaying, 1) << c.name;
        EXPECT_EQ(g_FxCommonExitCountdown, 0) << c.name;
    }
    Scene s;
    FxCommon_ApplyStoryPresets(216);
    g_FxCommonPlaying = 1;
    s.Step(CIRCLE);
    EXPECT_EQ(g_FxCommonExitCountdown, 16); // Circle still confirms
}

TEST(TravelStep, SelectGoesToTheFlyerViewOrWithDownToTheTailView)
{
    struct Case {
        const char *name;
        std::vector<std::pair<uint32_t, uint32_t>> presses; // pressed, held
        uint16_t view;
        int16_t marker_fade;
    };
    // The Scene starts with a marker fade of 1. The first row shows that one Select turns it to
    // -1, so the 1 in the last two rows was written by the second press. Going from one view
    // straight to another ends at 0.
    const Case cases[] = {
        {"select", {{SELECT, 0}}, 2, -1},
        {"select with down", {{SELECT, DOWN}}, 1, -1},
        {"down-select then select", {{SELECT, DOWN}, {SELECT, 0}}, 2, 0},
        {"select twice: back to the map", {{SELECT, 0}, {SELECT, 0}}, 0, 1},
        {"select then right: back to the map", {{SELECT, 0}, {RIGHT, 0}}, 0, 1},
    };
    for (const Case &c : cases) {
        Scene s;
        for (const auto &[pressed, held] : c.presses)
            s.Step(pressed, held);
        EXPECT_EQ(g_FxCommonViewMode, c.view) << c.name;
        EXPECT_EQ(g_FxCommonMarkerFade, c.marker_fade) << c.name;
        EXPECT_EQ(g_FxCommonRoomVariant, 7) << c.name;
    }
}

TEST(TravelStep, DestinationChangesFollowTheRingToAvailableOnes)
{
    struct Case {
        const char *name;
        uint32_t variable3;
        int start;
        uint32_t pressed;
        int expected;
    };
    // Bit 23 alone stands for destination 5. With it as the sole choice, a press left from 5
    // travels the whole ring and ends where it began, and right from 7 passes the others until it
    // reaches 5.
    const Case cases[] = {
        {"right of 7 is 8", 0xFFC000, 7, RIGHT, 8},
        {"left of 7 is 5", 0xFFC000, 7, LEFT, 5},
        {"only 5 available: left from 5 comes round to 5", 1u << 23, 5, LEFT, 5},
        {"only 5 available: right from 7", 1u << 23, 7, RIGHT, 5},
        // Ten unavailable destinations keep the current one.
        {"none available: left keeps 7", 0, 7, LEFT, 7},
        {"none available: right keeps 7", 0, 7, RIGHT, 7},
    };
    for (const Case &c : cases) {
        Scene s(c.variable3, c.start);
        s.Step(c.pressed);
        EXPECT_EQ(g_FxCommonRoomVariant, c.expected) << c.name;
        EXPECT_EQ(s.frame.error, 0) << c.name;
    }
    Scene s;
    // Set after construction, past the range the ten destinations use. The step has no button
    // down, so the -3 comes from the check of the destination and not from a move.
    g_FxCommonRoomVariant = 10;
    s.Step(0);
    EXPECT_EQ(s.frame.error, -3);
}

TEST(TravelStep, NoButtonHeldRunsNoInputStep)
{
    Scene s;
    // Pressed bits without any held bit are not read.
    g_FieldPadPressed = CIRCLE;
    // The globals are written directly here because Scene::Step would add the pressed bits to the
    // held ones.
    g_FieldPadBits = 0;
    FxCommon_StepEffects();
    EXPECT_EQ(g_FxCommonPlaying, 0);
    s.Step(CIRCLE);
    EXPECT_EQ(g_FxCommonPlaying, 1);
}

TEST(TravelStep, IntroFlightPagesColoursAndExit)
{
    Scene s;
    g_FxCommonViewMode = 10;
    g_FxCommonPageChanged = 0;
    std::vector<std::pair<int, std::string>> seen;
    std::vector<int> shades;
    int exit_frame = -1, countdown_frame = -1;
    // Frames count from 1 while the flight's ticks count from 0, so tick 1200 falls on frame 1201.
    for (int frame = 1; frame <= 1300 && exit_frame < 0; ++frame) {
        // Cleared before each step so that a recorded call can be stamped with the frame that made
        // it.
        s_calls.clear();
        s.Step(0);
        for (const std::string &call : s_calls)
            seen.push_back({frame, call});
        // Entry i belongs to frame i + 1, so shades[74] is frame 75, when page 11 opens.
        shades.push_back(s_shade);
        if (g_FxCommonExitCountdown == 16 && countdown_frame < 0) countdown_frame = frame;
        if (g_FxCommonExitRequested) exit_frame = frame;
    }
    // Opening a page first closes the one opened before (no effect once closed).
    const std::vector<std::pair<int, std::string>> expected = {
        {75, "open 11 style 3"},  {285, "close 11"},  {315, "close 11"},
        {315, "open 12 style 3"}, {525, "close 12"},  {555, "close 12"},
        {555, "open 13 style 3"}, {765, "close 13"},  {795, "close 13"},
        {795, "open 14 style 3"}, {1005, "close 14"}, {1035, "close 14"}};
    // Pages open 240 frames apart and close 210 frames after opening: 75 + 210 = 285, then 75 +
    // 240 = 315. The last page has no successor, yet its second close still comes at 1005 + 30 =
    // 1035.
    EXPECT_EQ(seen, expected);
    // Page 11 opens on frame 75: colour 0 + 5 per frame reaches 120 on its 24th frame.
    EXPECT_EQ(shades[74], 5);
    // The first frame already shows 5, so 23 more give 5 + 23 * 5 = 120, where the colour stays.
    EXPECT_EQ(shades[74 + 23], 120);
    EXPECT_EQ(shades[74 + 100], 120);
    // From its 186th frame it falls by 5 down to 10.
    EXPECT_EQ(shades[74 + 186], 115);
    // Index 186 is the first step down, so index 207 is the 22nd: 120 - 22 * 5 = 10. Index 209
    // shows that it stops there.
    EXPECT_EQ(shades[74 + 207], 10);
    EXPECT_EQ(shades[74 + 209], 10);
    // Tick 1200 is the 1201st step; the exit follows 16 frames later.
    EXPECT_EQ(countdown_frame, 1201);
    EXPECT_EQ(exit_frame, 1201 + 15);
    EXPECT_EQ(g_FxCommonDemoExiting, 1);
}

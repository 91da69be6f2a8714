// The settings overlay's rows, actions and input, driven by synthetic events
// through Host_ProcessSettingsEvent.
#include "binding_guard.h"
#include "host/host_options.h"
#include "host/overlay_presenter.h"
#include "host/settings_overlay.h"
#include "overlay_events.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace overlaytest;

// Checks how single key, pad, pointer and text events change two globals, g_SettingsOverlay and
// host_options. Each test builds a table of named cases and hands it to RunCases, which resets
// both globals, applies the case's own setup, feeds its events straight to the handler without the
// SDL queue, and then runs its check. Because the state is global, the reset between cases is what
// keeps them independent. The tests set pages, rows and modes directly by number, so a change in
// the overlay's row order must be followed here.
enum {
    kW = 26,
    kReturn = 40,
    kEscape = 41,
    kBackspace = 42,
    kTab = 43,
    kPageUp = 75,
    kDelete = 76,
    kRight = 79,
    kLeft = 80,
    kDown = 81,
    kUp = 82,
};
// SDL gamepad button numbers, as the events carry them. The bindings reached through Pad use the
// same numbers, so 0 there is the South button and not an empty binding.
enum { kSouth = 0, kEast = 1, kWest = 2, kStart = 6, kDpadUp = 11, kDpadDown = 12 };

// Returns the live keyboard binding by reference, so a case can both set and check it; 0 means
// unbound. This Key hides the event builder that the using directive brings in, which is why the
// event lists spell out overlaytest::Key.
int &Key(int button)
{
    return host_options.controls[HOST_CONTROL_KEYS + button];
}
// The controller counterpart of Key. Here -1 means unbound, and 26 and 27 stand for the left and
// right triggers, which SDL reports as axes rather than buttons.
int &Pad(int button)
{
    return host_options.controls[HOST_CONTROL_PADS + button];
}

class SettingsInput : public ::testing::Test
{
  public:
    vqtest::BindingGuard bindings; // first: SetUp reads the platform's bindings
    // Public, unlike the usual fixture hook, because RunCases calls it again before each case. It
    // must therefore stay repeatable and restore everything a case may change in the options and
    // the overlay state.
    void SetUp() override
    {
        Host_InitOptions(0);
        g_SettingsOverlay = {};
        g_SettingsOverlay.open = 1;
        // Scale 1 at the window's corner: window positions are overlay units.
        g_OverlayLayout = {1.0f, 0, 0, 600, 794};
    }
    void Send(const std::vector<SDL_Event> &events)
    {
        for (const SDL_Event &e : events)
            Host_ProcessSettingsEvent(&e, nullptr, nullptr);
    }
    SettingsOverlayState &S() { return g_SettingsOverlay; }
};

// The events are built while the table is filled, before any setup has run, so they cannot depend
// on what setup does. A null setup means the plain state from SetUp; check is called without a
// test for null, so each case needs one.
struct Case {
    const char *name;
    std::function<void()> setup;
    std::vector<SDL_Event> events;
    std::function<void()> check;
};

void RunCases(SettingsInput *t, const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes before the case's own setup, which it would otherwise wipe out. Without
        // it a page, row or binding left by one case would carry into the next.
        t->SetUp();
        if (c.setup) c.setup();
        for (const SDL_Event &e : c.events)
            Host_ProcessSettingsEvent(&e, nullptr, nullptr);
        c.check();
    }
}

TEST_F(SettingsInput, PanelNavigationAndValues)
{
    // SetUp assigns to the global in place, so this reference, and the lambdas that capture it,
    // see the fresh state of each case.
    auto &s = g_SettingsOverlay;
    // Picture detail steps through 1, 2, 4 and 8, and a stored value in between counts as the next
    // step up: 7 acts as 8, so Right wraps to 1, and 3 acts as 4, so Left gives 2. In the stick
    // case 20000 steps 1 to 2, then 25000, 12000 and 20000 do nothing because the latch holds;
    // 3000 releases it and the last 20000 steps to 4.
    const std::vector<Case> cases = {
        {"Up on the first row selects Quit game",
         nullptr,
         {overlaytest::Key(kUp)},
         [&] { EXPECT_EQ(s.row, 11); }},
        {"Down on Quit game wraps to the first row",
         [&] { s.row = 11; },
         {overlaytest::Key(kDown)},
         [&] { EXPECT_EQ(s.row, 0); }},
        {"Picture detail shows 8x for 7 and Right wraps to 1x",
         [&] { host_options.internal_resolution = 7; },
         {overlaytest::Key(kRight)},
         [&] { EXPECT_EQ(host_options.internal_resolution, 1); }},
        {"Picture detail 3 counts as 4x; Left stores 2",
         [&] { host_options.internal_resolution = 3; },
         {overlaytest::Key(kLeft)},
         [&] { EXPECT_EQ(host_options.internal_resolution, 2); }},
        {"Left on Fullscreen Off wraps to On",
         [&] {
             s.row = 1;
             host_options.fullscreen = 0;
         },
         {overlaytest::Key(kLeft)},
         [&] { EXPECT_EQ(host_options.fullscreen, 1); }},
        {"Right repeats are ignored",
         [&] { host_options.internal_resolution = 1; },
         {overlaytest::Key(kRight, true, true)},
         [&] { EXPECT_EQ(host_options.internal_resolution, 1); }},
        {"Enter on Dithering steps like Right",
         [&] { s.row = 3; },
         {overlaytest::Key(kReturn)},
         [&] { EXPECT_EQ(host_options.disable_dithering, 1); }},
        {"Volume 52 shows 50% and Right stores 55",
         [&] {
             // 52 is first brought to the 5% grid as 50 and then stepped, giving 55 and not 57.
             s.page = 2;
             host_options.volume = 52;
         },
         {overlaytest::Key(kRight)},
         [&] { EXPECT_EQ(host_options.volume, 55); }},
        {"Volume stops at Off and 100%",
         [&] {
             // Volume is held at its ends, unlike Fullscreen and Picture detail, which wrap
             // around.
             s.page = 2;
             host_options.volume = 0;
         },
         {overlaytest::Key(kLeft)},
         [&] { EXPECT_EQ(host_options.volume, 0); }},
        {"Volume stops at 100%",
         [&] {
             s.page = 2;
             host_options.volume = 100;
         },
         {overlaytest::Key(kRight)},
         [&] { EXPECT_EQ(host_options.volume, 100); }},
        {"Tab pages forward and resets the page's state",
         [&] {
             // Row and message start away from their reset values, so the check can tell a real
             // reset from a page change that left them alone.
             s.row = 5;
             s.message = "x";
         },
         {overlaytest::Key(kTab)},
         [&] {
             EXPECT_EQ(s.page, 1);
             EXPECT_EQ(s.row, 0);
             EXPECT_EQ(s.message, nullptr);
         }},
        {"PageUp from Graphics goes to Mods",
         nullptr,
         {overlaytest::Key(kPageUp)},
         [&] { EXPECT_EQ(s.page, 4); }},
        {"Controls: Down from row 9 at scroll 0 scrolls to 1",
         [&] {
             // Row 9 is the last one in view at scroll 0, so the step to row 10 has to move the
             // view by one.
             s.page = 1;
             s.row = 9;
         },
         {overlaytest::Key(kDown)},
         [&] {
             EXPECT_EQ(s.row, 10);
             EXPECT_EQ(s.scroll, 1);
         }},
        {"Controls: Up from row 1 at scroll 5 scrolls to 0",
         [&] {
             // The selection goes from row 2 to row 1, which lies above the view at scroll 5. The
             // view jumps straight to 0 to show it, not one row per key press.
             s.page = 1;
             s.row = 2;
             s.scroll = 5;
         },
         {overlaytest::Key(kUp)},
         [&] {
             EXPECT_EQ(s.row, 1);
             EXPECT_EQ(s.scroll, 0);
         }},
        {"The wheel scrolls without moving the selection",
         [&] {
             // A wheel value of -1 moves towards the end of the list: scroll goes 0, 1, 2 and back
             // to 1, while row 3 stays selected.
             s.page = 1;
             s.row = 3;
         },
         {Wheel(-1), Wheel(-1), Wheel(1)},
         [&] {
             EXPECT_EQ(s.scroll, 1);
             EXPECT_EQ(s.row, 3);
         }},
        {"The wheel stops at 14",
         [&] {
             s.page = 1;
             s.scroll = 14;
         },
         {Wheel(-1)},
         [&] { EXPECT_EQ(s.scroll, 14); }},
        {"Speed factor moves between 2 and 4 and stops",
         [&] {
             // The first Right takes 3 to 4; the second finds the upper limit and must not wrap.
             s.page = 1;
             s.row = 17;
             host_options.speed = 3;
         },
         {overlaytest::Key(kRight), overlaytest::Key(kRight)},
         [&] { EXPECT_EQ(host_options.speed, 4); }},
        {"Enter on the Speed row starts capturing",
         [&] {
             // This row holds both a factor and a binding: Left and Right change the factor, so
             // Enter is free to start a capture instead of stepping as it does on Dithering.
             s.page = 1;
             s.row = 17;
         },
         {overlaytest::Key(kReturn)},
         [&] { EXPECT_EQ(s.capturing, 1); }},
        {"Run threshold moves by 5 and stops at 100",
         [&] {
             // 97 + 5 would be 102 and is held at 100; in the next case 3 - 5 would be -2 and is
             // held at 0.
             s.page = 1;
             s.row = 22;
             host_options.controls[HOST_CONTROL_RUN_THRESHOLD] = 97;
         },
         {overlaytest::Key(kRight)},
         [&] { EXPECT_EQ(host_options.controls[HOST_CONTROL_RUN_THRESHOLD], 100); }},
        {"Run threshold stops at 0",
         [&] {
             s.page = 1;
             s.row = 22;
             host_options.controls[HOST_CONTROL_RUN_THRESHOLD] = 3;
         },
         {overlaytest::Key(kLeft)},
         [&] { EXPECT_EQ(host_options.controls[HOST_CONTROL_RUN_THRESHOLD], 0); }},
        {"Backspace on a console button does nothing",
         [&] {
             // On this page a button's row is its index plus one, so row 6 is button 5. Console
             // buttons keep their key on Backspace, while extra actions such as Screenshot can be
             // cleared.
             s.page = 1;
             s.row = 6;
             Key(5) = 7;
         },
         {overlaytest::Key(kBackspace)},
         [&] { EXPECT_EQ(Key(5), 7); }},
        {"Backspace on Screenshot unbinds it",
         [&] {
             s.page = 1;
             s.row = 18;
             Key(HOST_BUTTON_SCREENSHOT) = 70;
         },
         {overlaytest::Key(kBackspace)},
         [&] { EXPECT_EQ(Key(HOST_BUTTON_SCREENSHOT), 0); }},
        {"West on the controller's Mods row unbinds to -1",
         [&] {
             // Device 1 shows the controller bindings, so West clears the Pad entry. The cleared
             // value is -1 because 0 is a real button.
             s.page = 1;
             s.row = 21;
             s.device = 1;
             Pad(HOST_BUTTON_MODS) = 4;
         },
         {Button(kWest)},
         [&] { EXPECT_EQ(Pad(HOST_BUTTON_MODS), -1); }},
        {"Left or Right on a fixed row does nothing",
         [&] { s.row = 11; },
         {overlaytest::Key(kRight)},
         [&] {
             EXPECT_EQ(s.open, 1);
             EXPECT_EQ(s.quit, 0);
         }},
        {"Enter on Quit game closes and asks to quit",
         [&] { s.row = 11; },
         {overlaytest::Key(kReturn)},
         [&] {
             // Closing alone means resume; the quit flag is what tells the two ways out apart.
             EXPECT_EQ(s.open, 0);
             EXPECT_EQ(s.quit, 1);
         }},
        {"East resumes",
         nullptr,
         {Button(kEast)},
         [&] {
             EXPECT_EQ(s.open, 0);
             EXPECT_EQ(s.quit, 0);
         }},
        {"Escape repeat does not resume",
         nullptr,
         {overlaytest::Key(kEscape, true, true)},
         [&] { EXPECT_EQ(s.open, 1); }},
        {"Stick right steps once; 12000 keeps the latch; under 8000 releases",
         [&] { host_options.internal_resolution = 1; },
         {Axis(0, 20000), Axis(0, 25000), Axis(0, 12000), Axis(0, 20000), Axis(0, 3000),
          Axis(0, 20000)},
         [&] { EXPECT_EQ(host_options.internal_resolution, 4); }},
        {"Stick down moves", nullptr, {Axis(1, 30000)}, [&] { EXPECT_EQ(s.row, 1); }},
        {"Hovering a row selects it",
         nullptr,
         {Pointer(false, 100, 128 + 46 * 2 + 10)},
         [&] { EXPECT_EQ(s.row, 2); }},
        {"Hovering a row scrolled out selects nothing",
         [&] {
             // The point is at 128 + 460 + 5 = 593. Counting 46 units a row from 128, ten rows end
             // at 588, so it falls just below them, and a hit test that ignored the view's edge
             // would move the selection off row 0.
             s.page = 1;
             s.row = 0;
             s.scroll = 5;
         },
         {Pointer(false, 100, 128 + 46 * 10 + 5)},
         [&] { EXPECT_EQ(s.row, 0); }},
        {"A click outside the panel resumes",
         nullptr,
         {Pointer(true, 700, 10)},
         [&] { EXPECT_EQ(s.open, 0); }},
        {"A click on the value's right half steps forward",
         [&] { host_options.internal_resolution = 1; },
         {Pointer(true, 500, 150)},
         [&] { EXPECT_EQ(host_options.internal_resolution, 2); }},
        {"A click on the Controls tab switches page",
         nullptr,
         {Pointer(true, 150, 70)},
         [&] { EXPECT_EQ(s.page, 1); }},
        {"A window close request asks to quit",
         nullptr,
         {[] {
             // The lambda is called on the spot to build the event inside the table. Only the type
             // is set; the window ID stays 0.
             SDL_Event e = {};
             e.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
             return e;
         }()},
         [&] {
             EXPECT_EQ(s.open, 0);
             EXPECT_EQ(s.quit, 1);
         }},
    };
    RunCases(this, cases);
}

// The captured input may already belong to another action. If the row being bound has an input of
// its own, the two swap; if it has none, there is nothing to give back and the capture is refused
// with a message naming the holder. Settings sharing Start's key is the exception.
TEST_F(SettingsInput, BindingCapture)
{
    auto &s = g_SettingsOverlay;
    // These are button indexes for Key and Pad, not rows; capture is given the index plus one.
    const int kCross = 6, kCircle = 5, kStartButton = 11;
    // Puts the overlay directly into capture mode, as Enter on that row would. Device 0 captures a
    // key and device 1 a controller input.
    auto capture = [&](int row, int device) {
        s.page = 1;
        s.row = row;
        s.device = device;
        s.capturing = 1;
    };
    const std::vector<Case> cases = {
        {"Cross takes Circle's key and Circle gets Cross's",
         [&] {
             // Cross holds 27 and Circle 29. Pressing 29 gives it to Cross, and Circle receives
             // 27, so neither is left without a key and no key is held twice.
             capture(kCross + 1, 0);
             Key(kCross) = 27;
             Key(kCircle) = 29;
         },
         {overlaytest::Key(29)},
         [&] {
             EXPECT_EQ(Key(kCross), 29);
             EXPECT_EQ(Key(kCircle), 27);
             EXPECT_EQ(s.capturing, 0);
         }},
        {"An unbound Screenshot cannot take Speed's key",
         [&] {
             // A swap would hand Screenshot's 0 to Speed and leave Speed unbound, so both bindings
             // must stay as they were.
             capture(HOST_BUTTON_SCREENSHOT + 1, 0);
             Key(HOST_BUTTON_SCREENSHOT) = 0;
             Key(HOST_BUTTON_SPEED) = 53;
         },
         {overlaytest::Key(53)},
         [&] {
             EXPECT_STREQ(s.message, "Already used by Speed.");
             EXPECT_EQ(Key(HOST_BUTTON_SCREENSHOT), 0);
             EXPECT_EQ(Key(HOST_BUTTON_SPEED), 53);
         }},
        {"Settings may share Start's key",
         [&] {
             // Settings is unbound, yet it is not refused, and Start keeps its key. Key 40 is also
             // Return, which during a capture is taken as the new binding and not as an
             // activation.
             capture(HOST_BUTTON_SETTINGS + 1, 0);
             Key(kStartButton) = 40;
             Key(HOST_BUTTON_SETTINGS) = 0;
         },
         {overlaytest::Key(40)},
         [&] {
             EXPECT_EQ(Key(HOST_BUTTON_SETTINGS), 40);
             EXPECT_EQ(Key(kStartButton), 40);
         }},
        {"A bound Settings swaps with Screenshot",
         [&] {
             // Settings has key 60 to give in exchange, so outside the Start exception it swaps
             // like the other rows.
             capture(HOST_BUTTON_SETTINGS + 1, 0);
             Key(HOST_BUTTON_SETTINGS) = 60;
             Key(HOST_BUTTON_SCREENSHOT) = 70;
         },
         {overlaytest::Key(70)},
         [&] {
             EXPECT_EQ(Key(HOST_BUTTON_SETTINGS), 70);
             EXPECT_EQ(Key(HOST_BUTTON_SCREENSHOT), 60);
         }},
        {"A trigger already bound to L2 is refused",
         [&] {
             // Axis 4 is the left trigger, which is stored as 26, the value L2 (button 0) already
             // holds. Speed is unbound, so no swap is possible.
             capture(HOST_BUTTON_SPEED + 1, 1);
             Pad(HOST_BUTTON_SPEED) = -1;
             Pad(0) = 26;
         },
         {Axis(4, 20000)},
         [&] {
             EXPECT_STREQ(s.message, "Already used by L2.");
             EXPECT_EQ(Pad(HOST_BUTTON_SPEED), -1);
         }},
        {"An unbound Settings is refused naming Screenshot",
         [&] {
             capture(HOST_BUTTON_SETTINGS + 1, 0);
             Key(HOST_BUTTON_SETTINGS) = 0;
             Key(HOST_BUTTON_SCREENSHOT) = 70;
         },
         {overlaytest::Key(70)},
         [&] {
             EXPECT_STREQ(s.message, "Already used by Screenshot.");
             EXPECT_EQ(Key(HOST_BUTTON_SETTINGS), 0);
         }},
        {"Controller view ignores keys and binds the left trigger as 26",
         [&] {
             capture(HOST_BUTTON_SPEED + 1, 1);
             Pad(HOST_BUTTON_SPEED) = -1;
             // An unbound Speed would be refused if L2 or R2 still held the trigger. Of the three
             // events, the key is ignored, 10000 is too short a pull to bind, and 20000 binds 26.
             Pad(0) = Pad(1) = 15; // L2 and R2 off the triggers
         },
         {overlaytest::Key(30), Axis(4, 10000), Axis(4, 20000)},
         [&] {
             EXPECT_EQ(Pad(HOST_BUTTON_SPEED), 26);
             EXPECT_EQ(s.capturing, 0);
         }},
        {"The right trigger binds 27",
         [&] {
             capture(HOST_BUTTON_SCREENSHOT + 1, 1);
             Pad(HOST_BUTTON_SCREENSHOT) = -1;
             Pad(0) = Pad(1) = 15;
         },
         {Axis(5, 30000)},
         [&] { EXPECT_EQ(Pad(HOST_BUTTON_SCREENSHOT), 27); }},
        {"Escape cancels the capture",
         [&] {
             capture(kCross + 1, 0);
             Key(kCross) = 27;
         },
         {overlaytest::Key(kEscape)},
         [&] {
             // Escape ends only the capture: the panel stays open, and Cross keeps 27 instead of
             // taking Escape as its key.
             EXPECT_EQ(s.capturing, 0);
             EXPECT_EQ(Key(kCross), 27);
             EXPECT_EQ(s.open, 1);
         }},
    };
    RunCases(this, cases);
}

TEST_F(SettingsInput, PromptAndScreenshotDialog)
{
    auto &s = g_SettingsOverlay;
    // Row 1 is No, so a bare Enter keeps watching, and one step up with W reaches Yes.
    auto prompt = [&] {
        s.prompt_active = 1;
        s.row = 1;
    };
    // Row 1 is the Note row, where typed text goes. Cases that need another row set it after this
    // call, which would overwrite it.
    auto dialog = [&] {
        s.dialog_active = 1;
        s.row = 1;
    };
    // Longer than the 127 characters the note keeps, so the cut is exercised. An SDL text event
    // carries only a pointer to its text, so this string must outlive the table.
    const std::string many(200, 'x');
    const std::vector<Case> cases = {
        {"Enter on No keeps watching",
         prompt,
         {overlaytest::Key(kReturn)},
         [&] {
             // Either answer closes the overlay; prompt_result then tells them apart, 0 for keep
             // watching and 1 for skip.
             EXPECT_EQ(s.open, 0);
             EXPECT_EQ(s.prompt_result, 0);
         }},
        {"W then Enter skips",
         prompt,
         {overlaytest::Key(kW), overlaytest::Key(kReturn)},
         [&] { EXPECT_EQ(s.prompt_result, 1); }},
        {"A click outside the prompt keeps watching",
         prompt,
         {Pointer(true, 470, 10)},
         [&] {
             EXPECT_EQ(s.open, 0);
             EXPECT_EQ(s.prompt_result, 0);
         }},
        {"A click on Yes skips",
         prompt,
         {Pointer(true, 100, 120)},
         [&] { EXPECT_EQ(s.prompt_result, 1); }},
        {"The note keeps 127 characters",
         dialog,
         {Text(many.c_str())},
         [&] { EXPECT_EQ(std::strlen(s.note), 127u); }},
        {"Right on Auto-upload without an address explains",
         [&] {
             dialog();
             s.row = 2;
             host_options.upload_url[0] = 0;
             // Starts at 1, so a toggle that went through despite the empty address would show up
             // as 0.
             host_options.controls[HOST_CONTROL_AUTO_UPLOAD] = 1;
         },
         {overlaytest::Key(kRight)},
         [&] {
             EXPECT_STREQ(s.message, "Set [screenshots] upload_url in vantor-qel.toml or "
                                     "VQ_SCREENSHOT_UPLOAD_URL.");
             EXPECT_EQ(host_options.controls[HOST_CONTROL_AUTO_UPLOAD], 1) << "unchanged";
         }},
        {"Start closes the keyboard and selects Save; a second Start saves",
         [&] {
             dialog();
             s.keyboard_open = 1;
         },
         {Button(kStart)},
         [&] {
             EXPECT_EQ(s.keyboard_open, 0);
             EXPECT_EQ(s.row, 3);
             EXPECT_EQ(s.open, 1);
             // Sent from inside the check so that the state after the first Start can be seen;
             // with both events in the list only the final save would be visible.
             const SDL_Event again = Button(kStart);
             Host_ProcessSettingsEvent(&again, nullptr, nullptr);
             EXPECT_EQ(s.open, 0);
             EXPECT_EQ(s.dialog_result, 1);
         }},
        {"The on-screen keyboard types, deletes and clears",
         [&] {
             dialog();
             s.keyboard_open = 1;
         },
         {Button(kSouth), Button(kDpadDown), Button(kSouth), Button(kWest)},
         [&] {
             // The first South types "a", Down moves to another key, the second South types that
             // one, and West deletes it again, leaving "a".
             EXPECT_STREQ(s.note, "a");
             // Places the highlight directly on Clear and activates it, without walking there by
             // d-pad.
             s.key_row = 3;
             s.key_column = 8; // Clear
             Host_ScreenshotOskActivate();
             EXPECT_STREQ(s.note, "");
         }},
        {"Issue tag wraps from None back to the last",
         [&] {
             // Tag 0 is None, and one step left gives 6, the last of seven tags.
             dialog();
             s.row = 0;
         },
         {overlaytest::Key(kLeft)},
         [&] { EXPECT_EQ(s.issue_tag, 6); }},
        {"Up in the dialog wraps rows",
         [&] {
             // The dialog has rows 0 to 4, so Up from the first lands on 4.
             dialog();
             s.row = 0;
         },
         {Button(kDpadUp)},
         [&] { EXPECT_EQ(s.row, 4); }},
    };
    RunCases(this, cases);
}

} // namespace

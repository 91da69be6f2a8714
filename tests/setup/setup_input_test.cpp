// The setup window's input as event scripts, the disc rows answered by the
// scripted file dialog with discs from tools/disc_build.py, and the layout.
#include "child_process.h"
#include "setup_support.h"
#include "support/fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace setuptest;

// Drives the setup window's logic without painting it and checks the state it leaves in the global
// g_Welcome. Table tests open the setup under a given VQ_CONFIG_HOME, feed it events or window
// sizes, and compare the result. The disc tests queue a file dialog answer, accept a row and look
// at the status, message and next selection. Because the state and the environment are shared by
// the whole process, each test sets what it depends on first. The last test runs the real window
// entry point with a video driver that does not exist.
struct Expect {
    int page, selected, done, quit, portable_chosen;
    const char *message; // null: no message
};

struct Case {
    const char *name;
    bool fixed; // VQ_CONFIG_HOME names a custom folder
    std::vector<SDL_Event> events;
    Expect expect;
};

// Compares the state after the last event of a script; the states in between are not seen.
void Check(const char *name, const Expect &e)
{
    SCOPED_TRACE(name);
    const WelcomeState &w = g_Welcome;
    EXPECT_EQ(w.page, e.page);
    EXPECT_EQ(w.selected, e.selected);
    EXPECT_EQ(w.done, e.done);
    EXPECT_EQ(w.quit, e.quit);
    EXPECT_EQ(w.portable_chosen, e.portable_chosen);
    // EXPECT_STREQ needs a string to print, so a missing message is shown as "(none)" when one was
    // expected.
    if (e.message)
        EXPECT_STREQ(w.message ? w.message : "(none)", e.message);
    else
        EXPECT_EQ(w.message, nullptr) << w.message;
}

TEST(SetupInput, EventScripts)
{
    // Disc-page events need no dialog: Continue and Back only.
    const SDL_Event down = Key(kDown), up = Key(kUp), enter = Key(kReturn), esc = Key(kEscape);
    // Expected values are page, selected, done, quit, portable_chosen. For "Standard opens the
    // disc page", Down selects row 1 and Space accepts it, giving page 1, row 0 and
    // portable_chosen 0. The storage page wraps over rows 0 to 2, the disc page over 0 to 3. In
    // "stick up", -17000 wraps from row 0 to 2, -8000 is just too far out to re-arm, and so -32768
    // does not move again.
    const Case cases[] = {
        {"first start opens on Portable", false, {}, {0, 0, 0, 0, 1, nullptr}},
        {"Escape on the storage page quits", false, {esc}, {0, 0, 0, 1, 1, nullptr}},
        {"Backspace goes back too", false, {Key(kBackspace)}, {0, 0, 0, 1, 1, nullptr}},
        {"Up wraps to Quit", false, {up}, {0, 2, 0, 0, 1, nullptr}},
        {"Down wraps to Portable", false, {down, down, down}, {0, 0, 0, 0, 1, nullptr}},
        {"a repeated Return is ignored",
         false,
         {Key(kReturn, true, true)},
         {0, 0, 0, 0, 1, nullptr}},
        {"a repeated arrow moves", false, {Key(kDown, true, true)}, {0, 1, 0, 0, 1, nullptr}},
        {"Quit row quits", false, {up, enter}, {0, 2, 0, 1, 1, nullptr}},
        {"Standard opens the disc page", false, {down, Key(kSpace)}, {1, 0, 0, 0, 0, nullptr}},
        {"Back selects the chosen storage", false, {down, enter, esc}, {0, 1, 0, 0, 0, nullptr}},
        {"the Back row", false, {enter, up, enter}, {0, 0, 0, 0, 1, nullptr}},
        {"Continue wants Disc 1",
         false,
         {enter, down, down, enter},
         {1, 2, 0, 0, 1, "Choose the Disc 1 image first."}},
        {"a move clears the message",
         false,
         {enter, down, down, enter, down},
         {1, 3, 0, 0, 1, nullptr}},
        {"pad: South accepts, East goes back",
         false,
         {Button(SDL_GAMEPAD_BUTTON_DPAD_DOWN), Button(SDL_GAMEPAD_BUTTON_SOUTH),
          Button(SDL_GAMEPAD_BUTTON_EAST)},
         {0, 1, 0, 0, 0, nullptr}},
        {"pad: Start accepts, D-pad up wraps",
         false,
         {Button(SDL_GAMEPAD_BUTTON_START), Button(SDL_GAMEPAD_BUTTON_DPAD_UP)},
         {1, 3, 0, 0, 1, nullptr}},
        // Beyond 16000 moves once; 12000 keeps the state; inside 7999 re-arms.
        {"stick moves once per push",
         false,
         {StickY(20000), StickY(12000), StickY(20000), StickY(5000), StickY(20000)},
         {0, 2, 0, 0, 1, nullptr}},
        {"stick up",
         false,
         {StickY(-17000), StickY(-8000), StickY(-32768)},
         {0, 2, 0, 0, 1, nullptr}},
        // The pointer before any paint maps at scale 1 from the window's corner.
        {"pointer over a row selects it",
         false,
         {Pointer(100, 150 + 46 + 10)},
         {0, 1, 0, 0, 1, nullptr}},
        {"pointer outside the rows",
         false,
         {Pointer(10, 200), Pointer(300, 140)},
         {0, 0, 0, 0, 1, nullptr}},
        {"left click accepts its row",
         false,
         {Pointer(300, 150 + 46 + 20, 1)},
         {1, 0, 0, 0, 0, nullptr}},
        {"right click goes back",
         false,
         {Pointer(300, 160, 1), Pointer(0, 0, 3)},
         {0, 0, 0, 0, 1, nullptr}},
        {"window close quits",
         false,
         {[] {
             SDL_Event e = {};
             e.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
             return e;
         }()},
         {0, 0, 0, 1, 1, nullptr}},
        {"custom home opens the disc page", true, {}, {1, 0, 0, 0, 1, nullptr}},
        {"custom home: Escape quits", true, {esc}, {1, 0, 0, 1, 1, nullptr}},
        {"custom home: the last row quits", true, {up, enter}, {1, 3, 0, 1, 1, nullptr}},
    };
    vqtest::TempDir dir;
    for (const Case &c : cases) {
        // The variable must be in place before Welcome_Open, which decides from it whether the
        // storage is fixed and which page comes first.
        if (c.fixed)
            setenv("VQ_CONFIG_HOME", dir.path().c_str(), 1);
        else
            unsetenv("VQ_CONFIG_HOME");
        // Opening again for each case discards the page, row and message left by the previous
        // script.
        Welcome_Open(1, "/opt/vantor/");
        EXPECT_EQ(g_Welcome.storage_fixed, c.fixed ? 1 : 0) << c.name;
        for (const SDL_Event &e : c.events)
            Welcome_HandleEvent(&e, nullptr);
        Check(c.name, c.expect);
    }
    // The last cases set the variable, so it is cleared for the tests that follow in this process.
    unsetenv("VQ_CONFIG_HOME");
}

TEST(SetupInput, StorageStartsFromTheCurrentKind)
{
    // A home that is the program folder plus "userdata" counts as portable, compared without case.
    // Another folder, such as /srv/saves, fixes the storage and starts on page 1. With per-user
    // storage, a first start proposes Portable on row 0, while a later one keeps per-user on row
    // 1.
    struct {
        const char *name;
        const char *home; // null: unset
        int first_start;
        int portable_now, storage_fixed, page, portable_chosen, selected;
    } const cases[] = {
        {"first start, per-user", nullptr, 1, 0, 0, 0, 1, 0},
        {"again, per-user", nullptr, 0, 0, 0, 0, 0, 1},
        {"portable (case ignored)", "/OPT/Vantor/userdata", 1, 1, 0, 0, 1, 0},
        {"custom folder", "/srv/saves", 1, 0, 1, 1, 1, 0},
        {"empty variable", "", 1, 0, 0, 0, 1, 0},
    };
    vqtest::TempDir dir;
    // Per-user storage is found under XDG_DATA_HOME, so this keeps the test out of the real user's
    // folder.
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.home)
            setenv("VQ_CONFIG_HOME", c.home, 1);
        else
            unsetenv("VQ_CONFIG_HOME");
        Welcome_Open(c.first_start, "/opt/vantor/");
        EXPECT_EQ(g_Welcome.portable_now, c.portable_now);
        EXPECT_EQ(g_Welcome.storage_fixed, c.storage_fixed);
        EXPECT_EQ(g_Welcome.page, c.page);
        EXPECT_EQ(g_Welcome.portable_chosen, c.portable_chosen);
        EXPECT_EQ(g_Welcome.selected, c.selected);
    }
    unsetenv("VQ_CONFIG_HOME");
}

TEST(SetupInput, LayoutScale)
{
    // The layout is centred: for 760 x 600 at scale 1.0, x is (760 - 640) / 2 = 60 and y is (600 -
    // 388) / 2 = 106. At the 0.5 floor the 320 wide page exceeds a 300 wide window, so x becomes
    // -10. An unknown size is laid out like the default window, and 2.5 is the upper limit of the
    // scale.
    struct {
        const char *name;
        int page, w, h;
        OverlayLayout expect;
    } const cases[] = {
        // min(760 x 0.94 / 640, 600 x 0.94 / 388) = 1.116, down to 1.0.
        {"default window", 0, 760, 600, {1.0f, 60, 106, 640, 388}},
        {"unknown size", 0, 0, 0, {1.0f, 60, 106, 640, 388}},
        // 300 x 0.94 / 640 = 0.44: the floor 0.5 holds.
        {"narrow window", 0, 300, 600, {0.5f, -10, 203, 320, 194}},
        // min(2.82, 1080 x 0.94 / 434 = 2.339) down to 2.25; 434 x 2.25 = 976.5.
        {"disc page, 1080p", 1, 1920, 1080, {2.25f, 240, 51, 1440, 977}},
        {"very large", 0, 8000, 8000, {2.5f, 3200, 3515, 1600, 970}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The page selects the canvas height, 388 for storage and 434 for discs, so it is set
        // before the layout is asked for.
        g_Welcome.page = c.page;
        OverlayLayout l = {};
        Welcome_Layout(c.w, c.h, &l);
        // Exact comparison works because 0.5, 1.0, 2.25 and 2.5 have exact float values.
        EXPECT_EQ(l.scale, c.expect.scale);
        EXPECT_EQ(l.x, c.expect.x);
        EXPECT_EQ(l.y, c.expect.y);
        EXPECT_EQ(l.width, c.expect.width);
        EXPECT_EQ(l.height, c.expect.height);
    }
}

// The disc rows with real images: each row's choice goes through the
// scripted dialog and the game's own validation.
class SetupDiscs : public ::testing::Test
{
  protected:
    // Runs once for the suite; the images are built here and shared by its tests through the
    // static paths.
    static void SetUpTestSuite()
    {
        s_dir = vqtest::NewTempDir("setup-discs");
        s_disc1 = vqtest::BuildDisc(s_dir + "/one", "--disc 1 --format iso");
        s_disc2 = vqtest::BuildDisc(s_dir + "/two", "--disc 2 --format cue");
        s_both = vqtest::BuildDisc(s_dir + "/both", "--disc both --format iso");
        // The name ends in .cue but the content is plain text, so a refusal has to come from what
        // is in the file.
        s_junk = s_dir + "/notes.cue";
        vqtest::WriteFile(s_junk, "not a disc\n");
    }
    void SetUp() override
    {
        // A path left empty stops the test here, before its body runs without an image.
        ASSERT_FALSE(s_disc1.empty());
        ASSERT_FALSE(s_disc2.empty());
        ASSERT_FALSE(s_both.empty());
        OpenFirstStart();
        const SDL_Event enter = Key(kReturn);
        Welcome_HandleEvent(&enter, nullptr); // Portable: to the disc page
        ASSERT_EQ(g_Welcome.page, 1);
    }
    // Queues one answer, then accepts the row that opens the dialog. The answer has to be written
    // first, and each call must use up its own line, or later calls would get the wrong answer.
    // The script path stays the same because the layer keeps its place in it.
    void Choose(int row, const std::string &answer)
    {
        Answer(s_dir + "/dialogs.txt", answer);
        g_Welcome.selected = row;
        Welcome_Accept();
    }
    static std::string s_dir, s_disc1, s_disc2, s_both, s_junk;
};
std::string SetupDiscs::s_dir, SetupDiscs::s_disc1, SetupDiscs::s_disc2, SetupDiscs::s_both,
    SetupDiscs::s_junk;

TEST_F(SetupDiscs, Disc2OnTheDisc1RowGoesToItsOwnSlot)
{
    // The slot follows the disc found in the image, not the row it was chosen from: row 0 stays at
    // status 0 and slot 1 becomes valid.
    Choose(0, s_disc2);
    EXPECT_EQ(g_Welcome.disc_status[0], 0);
    EXPECT_EQ(g_Welcome.disc_status[1], 1);
    EXPECT_EQ(std::string(g_Welcome.disc_path[1]), s_disc2);
    EXPECT_STREQ(g_Welcome.message, "That image is Disc 2, so it went in the Disc 2 slot.");
    EXPECT_EQ(g_Welcome.selected, 0) << "stays on Disc 1 until it is valid";

    Choose(0, s_disc1);
    EXPECT_EQ(g_Welcome.disc_status[0], 1);
    EXPECT_EQ(g_Welcome.message, nullptr);
    EXPECT_EQ(g_Welcome.selected, 2) << "both valid: on to Continue";
    // The selection is already on Continue, so accepting finishes the setup.
    Welcome_Accept();
    EXPECT_EQ(g_Welcome.done, 1);
}

TEST_F(SetupDiscs, NotTheGameIsMarkedAndContinueRefused)
{
    struct {
        const char *name;
        int row;
        std::string path;
    } const cases[] = {
        {"not a disc", 0, s_junk},
        {"both disc markers", 0, s_both},
        {"both markers on the Disc 2 row", 1, s_both},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Marks outlast a case, so both are cleared; otherwise the check that the other slot is
        // still 0 would see an old -1.
        g_Welcome.disc_status[0] = g_Welcome.disc_status[1] = 0;
        Choose(c.row, c.path);
        EXPECT_EQ(g_Welcome.disc_status[c.row], -1);
        EXPECT_EQ(g_Welcome.disc_status[1 - c.row], 0);
        EXPECT_EQ(g_Welcome.message, nullptr);
        EXPECT_EQ(g_Welcome.selected, c.row);
    }
    // The last case left -1 on Disc 2; clearing it leaves the refused Disc 1 as the one bad slot
    // when Continue is tried.
    g_Welcome.disc_status[1] = 0;
    Choose(0, s_junk);
    g_Welcome.selected = 2;
    Welcome_Accept();
    EXPECT_EQ(g_Welcome.done, 0);
    EXPECT_STREQ(g_Welcome.message, "Choose the Disc 1 image first.");
}

TEST_F(SetupDiscs, ContinueWithOnlyDisc1AndACancelKeepsTheRow)
{
    Choose(1, ""); // cancelled
    EXPECT_EQ(g_Welcome.disc_status[1], 0);
    EXPECT_EQ(g_Welcome.selected, 1);
    Choose(0, s_disc1);
    EXPECT_EQ(g_Welcome.disc_status[0], 1);
    EXPECT_EQ(g_Welcome.selected, 1) << "on to Disc 2";
    // Down goes from the Disc 2 row to Continue and Return accepts it; Disc 1 is enough, with Disc
    // 2 still at status 0.
    const SDL_Event down = Key(kDown), enter = Key(kReturn);
    Welcome_HandleEvent(&down, nullptr);
    Welcome_HandleEvent(&enter, nullptr);
    EXPECT_EQ(g_Welcome.done, 1);
}

// A setup window that cannot be opened says so and is not taken for a
// finished setup: start-up goes on without answers to keep.
VQ_PROCESS_TEST(SetupWindow, AWindowThatCannotOpenIsSaidAndAnswersNothing)
{
    // SDL reads SDL_VIDEODRIVER when video starts, so a subsystem already running would hide the
    // bad driver name.
    SDL_Quit(); // whatever this process had started before the fork
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    const int ran = Host_RunSetupWindow(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, -1);
    // Finding the text at position 0 makes this a prefix check, leaving the reason after it free
    // to vary.
    EXPECT_EQ(err.rfind("Cannot open the setup window: ", 0), 0u) << err;
}

} // namespace

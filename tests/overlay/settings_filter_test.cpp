// The settings overlay's event filter: Escape, fast-forward, focus loss, and
// the modal loop in its own window when there is no GPU presenter.
#include "binding_guard.h"
#include "host/host_options.h"
#include "host/settings_overlay.h"
#include "overlay_events.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_video.h"
#include "temp_dir.h"
#include "virtual_pad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{

using namespace overlaytest;

class SettingsFilter : public ::testing::Test
{
  protected:
    vqtest::BindingGuard bindings; // first: SetUp reads the platform's bindings
    void SetUp() override
    {
        // No game window in these runs; the overlay's own window needs video.
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
        Host_InitOptions(0);
        host_options.loaded = 1; // as an interactive run: closing writes the file
        g_SettingsOverlay = {};
        Host_ResetInputLatches();
        host_speed = 1;
        Lumo_VideoSetSpeed(1);
        std::snprintf(host_options.preferences_path, sizeof host_options.preferences_path, "%s",
                      dir.file("vantor-qel.toml").c_str());
    }
    void TearDown() override { DrainEvents(); }
    // Whether the overlay opened and closed (it saves the preferences on closing).
    bool Opened()
    {
        const bool saved = std::filesystem::exists(dir.file("vantor-qel.toml"));
        std::filesystem::remove(dir.file("vantor-qel.toml"));
        return saved;
    }
    vqtest::TempDir dir;
};

TEST_F(SettingsFilter, FastForwardHoldAndToggle)
{
    const int kSpeedKey = 53;
    host_options.controls[HOST_CONTROL_KEYS + HOST_BUTTON_SPEED] = kSpeedKey;
    host_options.speed = 3;
    struct Step {
        SDL_Event event;
        int speed;
    };
    struct Case {
        const char *name;
        int toggle;
        std::vector<Step> steps;
    } cases[] = {
        {"hold",
         0,
         {{Key(kSpeedKey), 3}, {Key(kSpeedKey, true, true), 3}, {Key(kSpeedKey, false), 1}}},
        {"toggle",
         1,
         {{Key(kSpeedKey), 3},
          {Key(kSpeedKey, false), 3},
          {Key(kSpeedKey), 1},
          {Key(kSpeedKey, false), 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Host_ResetInputLatches();
        host_options.speed_toggle = c.toggle;
        for (const Step &step : c.steps) {
            EXPECT_TRUE(Host_SettingsEvent(&step.event)) << "the Speed key is consumed";
            EXPECT_EQ(Lumo_VideoGetSpeed(), step.speed);
        }
    }
    // A speed change by someone else forgets the held inputs.
    host_options.speed_toggle = 0;
    const SDL_Event down = Key(kSpeedKey);
    Host_SettingsEvent(&down);
    Lumo_VideoSetSpeed(2);
    const SDL_Event other = Key(4);
    EXPECT_FALSE(Host_SettingsEvent(&other));
    EXPECT_EQ(Lumo_VideoGetSpeed(), 1);
}

TEST_F(SettingsFilter, EscapeOpensOnceInItsOwnWindowAndRepeatsDoNothing)
{
    // Without a game window the overlay opens in a 640 x 600 window of its own;
    // the queued Escape closes it again.
    SDL_Event close = Key(41);
    ASSERT_TRUE(SDL_PushEvent(&close));
    const SDL_Event escape = Key(41);
    EXPECT_TRUE(Host_SettingsEvent(&escape));
    EXPECT_TRUE(Opened());
    EXPECT_EQ(g_SettingsOverlay.open, 0);
    const SDL_Event repeat = Key(41, true, true);
    EXPECT_TRUE(Host_SettingsEvent(&repeat));
    EXPECT_FALSE(Opened()) << "a repeat is consumed and opens nothing";
}

TEST_F(SettingsFilter, RunAgainStartsTheProgramWithSetup)
{
    // A stand-in program that records its arguments.
    const std::string script = dir.file("program.sh"), out = dir.file("args.txt");
    FILE *f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "#!/bin/sh\necho \"$@\" > '%s.tmp' && mv '%s.tmp' '%s'\n", out.c_str(),
                 out.c_str(), out.c_str());
    std::fclose(f);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::snprintf(host_executable, sizeof host_executable, "%s", script.c_str());

    // Discs page, "Run again" (row 2): Enter.
    std::vector<SDL_Event> keys = {Key(75), Key(75), Key(81), Key(81), Key(40)};
    for (SDL_Event &e : keys)
        ASSERT_TRUE(SDL_PushEvent(&e));
    Host_Settings(nullptr);
    EXPECT_TRUE(host_rerun_setup);
    EXPECT_TRUE(Opened());
    for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
        SDL_Delay(10);
    FILE *args = std::fopen(out.c_str(), "r");
    ASSERT_NE(args, nullptr) << "the program was started";
    char line[64] = {0};
    ASSERT_NE(std::fgets(line, sizeof line, args), nullptr);
    std::fclose(args);
    EXPECT_STREQ(line, "--setup\n");
    // The run itself ends: a quit event is queued.
    SDL_PumpEvents();
    EXPECT_TRUE(SDL_HasEvent(SDL_EVENT_QUIT));
    SDL_FlushEvent(SDL_EVENT_QUIT);
    host_rerun_setup = 0;
    host_executable[0] = 0;
}

TEST_F(SettingsFilter, ControllerChordOpensOnlyOnThePadHoldingBoth)
{
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD));
    host_options.controls[HOST_CONTROL_PADS + HOST_BUTTON_SETTINGS] = SDL_GAMEPAD_BUTTON_START;
    host_options.controls[HOST_CONTROL_PADS + HOST_BUTTON_SETTINGS2] = SDL_GAMEPAD_BUTTON_BACK;
    const SDL_JoystickID a = vqtest::AttachVirtualPad("Pad A");
    const SDL_JoystickID b = vqtest::AttachVirtualPad("Pad B");
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    SDL_Joystick *sticks[2] = {SDL_OpenJoystick(a), SDL_OpenJoystick(b)};
    SDL_Gamepad *pads[2] = {SDL_OpenGamepad(a), SDL_OpenGamepad(b)};
    ASSERT_TRUE(pads[0] && pads[1]);

    // Back held on pad A, Start pressed on pad B: no chord.
    SDL_SetJoystickVirtualButton(sticks[0], SDL_GAMEPAD_BUTTON_BACK, true);
    SDL_SetJoystickVirtualButton(sticks[1], SDL_GAMEPAD_BUTTON_START, true);
    SDL_UpdateJoysticks();
    const SDL_Event start_b = Button(SDL_GAMEPAD_BUTTON_START, true, b);
    Host_SettingsEvent(&start_b);
    EXPECT_FALSE(Opened());

    // Start on pad A too: both held there, the overlay opens (Escape closes it).
    SDL_SetJoystickVirtualButton(sticks[0], SDL_GAMEPAD_BUTTON_START, true);
    SDL_UpdateJoysticks();
    SDL_Event close = Key(41);
    ASSERT_TRUE(SDL_PushEvent(&close));
    const SDL_Event start_a = Button(SDL_GAMEPAD_BUTTON_START, true, a);
    EXPECT_TRUE(Host_SettingsEvent(&start_a));
    EXPECT_TRUE(Opened());
    // Still held: a repeated event opens nothing until the chord is let go.
    EXPECT_FALSE(Host_SettingsEvent(&start_a));
    EXPECT_FALSE(Opened());

    for (int i = 0; i < 2; ++i) {
        SDL_CloseGamepad(pads[i]);
        SDL_CloseJoystick(sticks[i]);
    }
    SDL_DetachVirtualJoystick(a);
    SDL_DetachVirtualJoystick(b);
}

int s_panel_opens;
int FakeModsPanel(void)
{
    return ++s_panel_opens < 3 ? 1 : 0;
}

TEST_F(SettingsFilter, ModsMenuOpensThePanelAfterClosing)
{
    // "Mods menu" closes the settings, then opens the panel once.
    int (*previous)(void) = host_mod_panel_open;
    host_mod_panel_open = FakeModsPanel;
    s_panel_opens = 0;
    std::vector<SDL_Event> keys = {Key(75), Key(81), Key(81), Key(81), Key(40)};
    for (SDL_Event &e : keys)
        ASSERT_TRUE(SDL_PushEvent(&e));
    Host_Settings(nullptr);
    EXPECT_EQ(s_panel_opens, 1);
    EXPECT_EQ(host_open_mods_panel, 0);
    host_mod_panel_open = previous;
}

} // namespace

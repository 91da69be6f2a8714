// The Screenshot binding end to end without a game window: the dialog opens
// in a window of its own, queued events drive it, and the files (or their
// absence) tell what happened. Also the focus-loss pause with a pad plugged
// in meanwhile.
#include "binding_guard.h"
#include "host/host_options.h"
#include "host/screenshot.h"
#include "host/settings_overlay.h"
#include "overlay_events.h"
#include "platform/lumo_pads.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_events.h"
#include "scoped_env.h"
#include "support/platform_support.h"
#include "temp_dir.h"
#include "virtual_pad.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace
{

using namespace overlaytest;

enum { kReturn = 40, kEscape = 41, kDown = 81, kF12 = 69 };

std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ScreenshotBinding : public ::testing::Test
{
  protected:
    vqtest::BindingGuard bindings; // first: SetUp reads the platform's bindings
    void SetUp() override
    {
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
        DrainEvents();
        Host_InitOptions(0);
        host_options.loaded = 1; // as an interactive run: the save writes the file
        std::snprintf(host_options.preferences_path, sizeof host_options.preferences_path, "%s",
                      dir.file("vantor-qel.toml").c_str());
        env.Unset("VQ_SCREENSHOT_UPLOAD_URL");
        g_SettingsOverlay = {};
        Host_ResetInputLatches();
        host_speed = 1;
        Lumo_VideoSetSpeed(1);
    }
    void TearDown() override
    {
        g_SettingsOverlay = {};
        DrainEvents();
    }
    static void Queue(std::vector<SDL_Event> events)
    {
        for (SDL_Event &e : events)
            ASSERT_TRUE(SDL_PushEvent(&e));
    }
    // Down, Down, Return: "Save screenshot" from the Note row.
    static void QueueSave() { Queue({Key(kDown), Key(kDown), Key(kReturn)}); }
    std::vector<std::string> Pictures() const
    {
        std::vector<std::string> found;
        const std::string folder = dir.file("screenshots");
        if (!std::filesystem::exists(folder)) return found;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".png") found.push_back(entry.path().string());
        return found;
    }
    bool PreferencesSaved() const { return std::filesystem::exists(dir.file("vantor-qel.toml")); }
    vqtest::TempDir dir;
    vqtest::EnvGuard env;
};

TEST_F(ScreenshotBinding, TypedNoteIsSavedWithAPictureAndPreferences)
{
    // Nothing drawn: the picture is the blank display area, 256 x 240.
    const int audio_was_paused = Lumo_AudioIsPaused();
    Queue({Text("seam"), Key(kDown), Key(kDown), Key(kReturn)});
    Host_TakeScreenshot(nullptr);
    EXPECT_EQ(g_SettingsOverlay.open, 0);
    EXPECT_EQ(g_SettingsOverlay.dialog_active, 0) << "the overlay state is cleared";
    EXPECT_EQ(Lumo_AudioIsPaused(), audio_was_paused) << "audio is as it was";
    const std::vector<std::string> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    const std::string png = Slurp(pictures[0]);
    int w = 0, h = 0, n = 0;
    unsigned char *pixels = stbi_load_from_memory(
        reinterpret_cast<const unsigned char *>(png.data()), int(png.size()), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + 256 * 240 * 3),
              std::vector<unsigned char>(256 * 240 * 3, 0));
    stbi_image_free(pixels);
    cJSON *meta = cJSON_Parse(Slurp(Host_LastScreenshotJson()).c_str());
    ASSERT_NE(meta, nullptr);
    EXPECT_STREQ(cJSON_GetObjectItem(meta, "note")->valuestring, "seam");
    EXPECT_STREQ(cJSON_GetObjectItem(meta, "issue_tag")->valuestring, "None");
    cJSON_Delete(meta);
    EXPECT_TRUE(PreferencesSaved());
}

TEST_F(ScreenshotBinding, TwoSavesInARowKeepBoth)
{
    // Two dialogs saved back to back, most often within one second: the
    // second never replaces the first (it gets "-2" when the names meet).
    Queue({Text("first"), Key(kDown), Key(kDown), Key(kReturn)});
    Host_TakeScreenshot(nullptr);
    Queue({Text("second"), Key(kDown), Key(kDown), Key(kReturn)});
    Host_TakeScreenshot(nullptr);
    std::vector<std::string> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 2u);
    std::sort(pictures.begin(), pictures.end());
    std::vector<std::string> notes;
    for (const std::string &png : pictures) {
        const std::string stem = png.substr(0, png.size() - 4);
        cJSON *meta = cJSON_Parse(Slurp(stem + ".json").c_str());
        ASSERT_NE(meta, nullptr) << stem;
        notes.push_back(cJSON_GetObjectItem(meta, "note")->valuestring);
        cJSON_Delete(meta);
    }
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (std::vector<std::string>{"first", "second"}));
    const std::string a = pictures[0].substr(0, pictures[0].size() - 4);
    if (pictures[1].rfind(a, 0) == 0) {
        EXPECT_EQ(pictures[1], a + "-2.png");
    }
}

TEST_F(ScreenshotBinding, CancelAndQuitWriteNothing)
{
    Queue({Text("x"), Key(kEscape)});
    Host_TakeScreenshot(nullptr);
    EXPECT_TRUE(Pictures().empty());
    EXPECT_FALSE(PreferencesSaved()) << "a cancel saves no preferences";

    // A quit while the dialog is open closes it without saving and is passed on.
    SDL_Event quit = {};
    quit.type = SDL_EVENT_QUIT;
    Queue({quit});
    Host_TakeScreenshot(nullptr);
    EXPECT_TRUE(Pictures().empty());
    SDL_PumpEvents();
    EXPECT_TRUE(SDL_HasEvent(SDL_EVENT_QUIT));
    DrainEvents(); // the passed-on quit is the next test's to miss
}

TEST_F(ScreenshotBinding, DoesNothingWhileTheOverlayIsOpen)
{
    // The settings panel is open on the Audio page: the binding neither opens
    // the dialog nor touches the panel's state.
    g_SettingsOverlay.open = 1;
    g_SettingsOverlay.page = 2;
    g_SettingsOverlay.row = 1;
    QueueSave();
    Host_TakeScreenshot(nullptr);
    EXPECT_EQ(g_SettingsOverlay.open, 1);
    EXPECT_EQ(g_SettingsOverlay.page, 2);
    EXPECT_EQ(g_SettingsOverlay.dialog_active, 0);
    EXPECT_TRUE(Pictures().empty());
    EXPECT_FALSE(PreferencesSaved());
    DrainEvents();

    // Through the filter: the bound key goes to the open overlay instead.
    host_options.controls[HOST_CONTROL_KEYS + HOST_BUTTON_SCREENSHOT] = kF12;
    QueueSave();
    const SDL_Event f12 = Key(kF12);
    EXPECT_TRUE(Host_SettingsEvent(&f12));
    EXPECT_TRUE(Pictures().empty());
    EXPECT_EQ(g_SettingsOverlay.dialog_active, 0);
}

TEST_F(ScreenshotBinding, TriggerTakesOneScreenshotPerPull)
{
    host_options.controls[HOST_CONTROL_PADS + HOST_BUTTON_SCREENSHOT] = 27; // right trigger
    const int kRightTrigger = SDL_GAMEPAD_AXIS_RIGHT_TRIGGER;
    const struct {
        int value;
        bool shot;
    } steps[] = {
        {20000, true},  // pulled past 16000
        {12000, false}, // still held: a release needs 8000 or less
        {8000, false},  // released
        {16000, false}, // not past 16000
        {16001, true},  // pulled again
        {30000, false}, {0, false}, {20000, true},
    };
    size_t expected = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.value);
        if (step.shot) QueueSave();
        const SDL_Event axis = Axis(kRightTrigger, step.value);
        EXPECT_FALSE(Host_SettingsEvent(&axis)) << "trigger motion is not consumed";
        expected += step.shot ? 1 : 0;
        EXPECT_EQ(Pictures().size(), expected);
    }
    SDL_PumpEvents();
    EXPECT_FALSE(SDL_HasEvent(SDL_EVENT_KEY_DOWN)) << "every queued save was used";
}

class FocusPause : public ::testing::Test
{
  protected:
    vqtest::BindingGuard bindings; // first: SetUp reads the platform's bindings
    void SetUp() override
    {
        env.Set("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1").Set("LUMO_HEADLESS", "gpu");
        ASSERT_EQ(vqtest::StartPlatform("gpu"), 1);
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD));
        MyPadInit();
        window = Lumo_GetWindow_SDL3();
        ASSERT_NE(window, nullptr);
        Host_InitOptions(0);
        g_SettingsOverlay = {};
    }
    // The game window goes with the test: later tests open the overlay in a
    // window of its own.
    void TearDown() override { Platform_ForgetStart(); }
    vqtest::EnvGuard env;
    SDL_Window *window = nullptr;
};

TEST_F(FocusPause, FreezesTheVblankCounterAndKeepsAPadPluggedMeanwhile)
{
    for (int i = 0; i < 3; ++i)
        Lumo_VideoVSync(0);
    // The pad exists, but the platform has not been told yet: its plug event
    // comes while the game waits for focus.
    const SDL_JoystickID pad = vqtest::AttachVirtualPad("Late pad");
    ASSERT_NE(pad, 0u);
    SDL_Event drained;
    SDL_PumpEvents();
    while (SDL_PollEvent(&drained)) {
    }
    const SDL_WindowID id = SDL_GetWindowID(window);
    std::thread other([&] {
        SDL_Delay(50);
        SDL_Event plugged = {};
        plugged.type = SDL_EVENT_GAMEPAD_ADDED;
        plugged.gdevice.which = pad;
        SDL_PushEvent(&plugged);
        SDL_Delay(250);
        SDL_Event gained = {};
        gained.type = SDL_EVENT_WINDOW_FOCUS_GAINED;
        gained.window.windowID = id;
        SDL_PushEvent(&gained);
    });
    SDL_Event lost = {};
    lost.type = SDL_EVENT_WINDOW_FOCUS_LOST;
    lost.window.windowID = id;
    const int before = Lumo_VideoVSync(-1);
    EXPECT_TRUE(Host_SettingsEvent(&lost));
    const int after = Lumo_VideoVSync(-1);
    other.join();
    // 300 ms unfocused would be 18 vblanks at 60 Hz; the counter stood still.
    EXPECT_LE(after - before, 1);

    // The plug waited on the queue for the platform's next poll.
    SDL_PumpEvents();
    EXPECT_TRUE(SDL_HasEvent(SDL_EVENT_GAMEPAD_ADDED)) << "the plug is back on the queue";
    PollEvents();
    SDL_DetachVirtualJoystick(pad);
    PollEvents();
}

} // namespace

// The crash report's settings and bindings text, and the movie-skip question
// when neither the overlay nor a display can ask it.
#include "host/host_callbacks.h"
#include "host/host_options.h"
#include "lumo/kernel.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_audio.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

std::string Describe()
{
    static char buffer[65536];
    Host_DescribeCrash(buffer, sizeof buffer);
    return buffer;
}

// The text from the speed-up line on (the game section before it reads live game state).
std::string SettingsPart()
{
    const std::string text = Describe();
    const size_t at = text.find("Speed-up: ");
    return at == std::string::npos ? text : text.substr(at);
}

void SetKnownOptions()
{
    Host_InitOptions(0);
    HostOptions &o = host_options;
    o.loaded = 1;
    std::strcpy(o.preferences_path, "/home/player/.config/vantor-qel.toml");
    o.internal_resolution = 4;
    o.fullscreen = 1;
    o.square_pixels = 1;
    o.disable_dithering = 1;
    o.geometry_correction = 0;
    o.antialiasing = 1;
    o.model_filtering = 1;
    o.dynamic_lighting = 0;
    o.effect_geometry_correction = 1;
    o.volume = 70;
    o.speed = 3;
    o.speed_toggle = 1;
    o.controls[HOST_CONTROL_RUN_THRESHOLD] = 60;
    std::strcpy(o.disc1, "C:\\games\\Disc 1.chd");
    o.disc2[0] = '\0';

    // Pad buttons are read from the platform; the record's copies must not leak in.
    const int keys[16] = {26, 8, 20, 21, 22, 7, 27, 29, 42, 30, 300, 40, 82, 79, 81, 80};
    const int pads[16] = {26, 27, 9, 10, 3, 1, 0, 2, 4, 7, 8, 6, 11, 14, 12, 13};
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(Lumo_SetKeyboardBinding_SDL3(i, keys[i]), 0);
        ASSERT_EQ(Lumo_SetGamepadBinding_SDL3(i, pads[i]), 0);
        o.controls[HOST_CONTROL_KEYS + i] = 4;
        o.controls[HOST_CONTROL_PADS + i] = 5;
    }
    const int host_keys[5] = {225, 0, 58, 224, 44};
    const int host_pads[5] = {-1, 5, 15, 20, 25};
    for (int i = 0; i < 5; ++i) {
        o.controls[HOST_CONTROL_KEYS + HOST_BUTTON_SPEED + i] = host_keys[i];
        o.controls[HOST_CONTROL_PADS + HOST_BUTTON_SPEED + i] = host_pads[i];
    }
}

TEST(HostCallbacks, CrashReportListsSettingsAndBindings)
{
    SetKnownOptions();
    ASSERT_EQ(Lumo_VideoGetSpeed(), 1);
    const std::string renderer = std::to_string(Lumo_VideoGetInternalResolution());
    const std::string expected =
        "Speed-up: off at the crash (normal speed)\r\n"
        "\r\n== Settings ==\r\n"
        "Settings file: vantor-qel.toml\r\n"
        "Graphics: render resolution 4x (renderer " +
        renderer +
        "x), fullscreen On, aspect ratio Square pixels, "
        "dithering Off, geometry correction Off, antialiasing 4x SSAA, model textures Bilinear, "
        "dynamic lighting Off, "
        "effect geometry On\r\n"
        "Audio: master volume 70%\r\n"
        "Controls: speed-up 3x while toggled on, field run threshold 60\r\n"
        "Discs: disc 1 Disc 1.chd, disc 2 (not set)\r\n"
        "Keyboard: L2 = W, R2 = E, L1 = Q, R1 = R, Triangle = S, Circle = D, Cross = X, Square = "
        "Z, "
        "Select = Backspace, L3 = 1, R3 = none, Start = Return, Up = Up, Right = Right, Down = "
        "Down, Left = Left, "
        "Speed = Left Shift, Screenshot = none, Settings = F1, Settings2 = Left Ctrl, Mods = "
        "Space\r\n"
        "Controller: L2 = Left trigger, R2 = Right trigger, L1 = leftshoulder, R1 = rightshoulder, "
        "Triangle = y, "
        "Circle = b, Cross = a, Square = x, Select = back, L3 = leftstick, R3 = rightstick, Start "
        "= start, "
        "Up = dpup, Right = dpright, Down = dpdown, Left = dpleft, Speed = none, Screenshot = "
        "guide, "
        "Settings = misc1, Settings2 = touchpad, Mods = misc6\r\n";
    EXPECT_EQ(SettingsPart(), expected);

    // The other face of every two-valued setting.
    HostOptions &o = host_options;
    o.fullscreen = o.square_pixels = o.disable_dithering = o.antialiasing = o.model_filtering = 0;
    o.geometry_correction = o.dynamic_lighting = 1;
    o.effect_geometry_correction = o.speed_toggle = 0;
    const std::string text = SettingsPart();
    EXPECT_NE(
        text.find(
            "fullscreen Off, aspect ratio Classic 4:3, dithering Original, geometry correction On, "
            "antialiasing Off, model textures Original, dynamic lighting On, effect geometry "
            "Off\r\n"),
        std::string::npos);
    EXPECT_NE(text.find("Controls: speed-up 3x while held,"), std::string::npos);
}

TEST(HostCallbacks, CrashReportSettingsFileName)
{
    struct Case {
        const char *name;
        int loaded;
        const char *path;
        const char *expected;
    };
    const Case cases[] = {
        {"unix path", 1, "/a/b/vantor-qel.toml", "vantor-qel.toml"},
        {"windows path", 1, "C:\\Users\\p\\prefs.toml", "prefs.toml"},
        {"bare name", 1, "prefs.toml", "prefs.toml"},
        {"folder only", 1, "/a/b/", "(not set)"},
        {"not in use", 0, "/a/b/vantor-qel.toml", "none (defaults, not saved)"},
        {"empty path", 1, "", "none (defaults, not saved)"},
    };
    for (const Case &c : cases) {
        Host_InitOptions(0);
        host_options.loaded = c.loaded;
        std::strcpy(host_options.preferences_path, c.path);
        const std::string line = std::string("\r\nSettings file: ") + c.expected + "\r\n";
        EXPECT_NE(Describe().find(line), std::string::npos) << c.name;
    }
}

TEST(HostCallbacks, CrashReportStaysInsideASmallBuffer)
{
    SetKnownOptions();
    char buffer[300];
    std::memset(buffer, 'x', sizeof buffer);
    Host_DescribeCrash(buffer, 200);
    EXPECT_EQ(std::strlen(buffer), 199u);
    EXPECT_EQ(buffer[200], 'x');
}

void NoDisplay()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

TEST(HostCallbacks, MovieSkipWithoutADisplayKeepsPlayingAndTheClockRunning)
{
    NoDisplay();
    unsetenv("LUMO_AUDIO_CLOCK");
    ASSERT_EQ(Lumo_KernelAudioClockMode(), 0);
    EXPECT_EQ(Host_ConfirmMovieSkip(), 0);
    const uint64_t before = Lumo_KernelNowUs();
    usleep(30000);
    EXPECT_GE(Lumo_KernelNowUs() - before, 20000u) << "host clock resumed";
}

TEST(HostCallbacks, MovieSkipLeavesAudioAsItFoundIt)
{
    NoDisplay();
    setenv("LUMO_AUDIO_CLOCK", "video", 1); // audio output without a device
    ASSERT_EQ(Lumo_AudioInit(), 0);
    ASSERT_EQ(Lumo_AudioIsPaused(), 0);
    EXPECT_EQ(Host_ConfirmMovieSkip(), 0);
    EXPECT_EQ(Lumo_AudioIsPaused(), 0) << "running audio resumes";
    Lumo_AudioPause();
    EXPECT_EQ(Host_ConfirmMovieSkip(), 0);
    EXPECT_EQ(Lumo_AudioIsPaused(), 1) << "paused audio stays paused";
    Lumo_AudioDestroy();
}

} // namespace

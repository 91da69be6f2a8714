// Events and pads with SDL's virtual gamepads and pushed events: gamepad
// slots, the 34-byte port replies, bindings, the hotkeys and the overlay's
// event filter.
#include "lumo/kernel.h"
#include "platform/lumo_overlay.h"
#include "platform/lumo_pads.h"
#include "platform/lumo_platform.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_events.h"
#include "scoped_env.h"
#include "support/platform_support.h"

#include "virtual_pad.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace
{

using Frame = std::array<uint8_t, LUMO_PAD_FRAME_SIZE>;

Frame AllFF(void)
{
    Frame f;
    f.fill(0xFF);
    return f;
}

Frame Port(int port)
{
    Frame f;
    Lumo_PadsPoll();
    Lumo_PadsGet(port, f.data(), LUMO_PAD_FRAME_SIZE);
    return f;
}

class Pads : public vqtest::PlatformTest
{
  protected:
    void SetUp() override
    {
        // Pads are read only while a window has the focus, as for a player;
        // the hidden test window never gets it.
        m_env.Set("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
        ASSERT_EQ(vqtest::StartPlatform("gpu"), 1);
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD));
    }
    void TearDown() override
    {
        for (SDL_Joystick *j : sticks)
            SDL_CloseJoystick(j);
        Lumo_PadsSetKind(0, 0, 0x41);
        Lumo_PadsSetKind(1, 0, 0x41);
    }
    // Attaches n pads and opens each for input.
    std::vector<SDL_JoystickID> Attach(int n)
    {
        std::vector<SDL_JoystickID> ids;
        for (int i = 0; i < n; ++i) {
            ids.push_back(vqtest::AttachVirtualPad("Virtual pad"));
            sticks.push_back(SDL_OpenJoystick(ids.back()));
        }
        return ids;
    }
    std::vector<SDL_Joystick *> sticks;
    vqtest::EnvGuard m_env;
};

TEST_F(Pads, SeventeenthPadIsRefused)
{
    Attach(17);
    vqtest::LogCapture log;
    MyPadInit();
    EXPECT_EQ(log.Count("connected Virtual pad"), 16);
    EXPECT_EQ(log.Count("too many gamepads connected"), 1);
}

TEST_F(Pads, UnpluggingTheFirstMovesTheSecondToPortZero)
{
    const std::vector<SDL_JoystickID> ids = Attach(2);
    MyPadInit();
    SDL_SetJoystickVirtualButton(sticks[1], SDL_GAMEPAD_BUTTON_START, true);
    SDL_UpdateJoysticks();
    EXPECT_EQ(Port(0)[2], 0xFF) << "the first pad holds nothing";
    EXPECT_EQ(Port(1)[2], 0xF7) << "Start is bit 3 of byte 2, active low";
    SDL_CloseJoystick(sticks[0]);
    sticks.erase(sticks.begin());
    ASSERT_TRUE(SDL_DetachVirtualJoystick(ids[0]));
    const Frame port0 = Port(0); // the poll hears of the removal first
    EXPECT_EQ(port0[2], 0xF7);
    EXPECT_EQ(Port(1), AllFF()) << "no second pad: all 0xFF";
}

TEST_F(Pads, TriggerPressesAbove8000)
{
    Attach(1);
    MyPadInit();
    const struct {
        Sint16 raw; // reads (raw + 32768) x 32767 / 65535
        uint8_t byte3;
    } cases[] = {{-16767, 0xFF}, {-16765, 0xFE}};
    for (const auto &c : cases) {
        SDL_SetJoystickVirtualAxis(sticks[0], SDL_GAMEPAD_AXIS_LEFT_TRIGGER, c.raw);
        SDL_UpdateJoysticks();
        EXPECT_EQ(Port(0)[3], c.byte3) << c.raw << ": L2 is bit 0 of byte 3";
    }
}

TEST_F(Pads, StickBytesAndDigitalPads)
{
    Attach(1);
    MyPadInit();
    SDL_SetJoystickVirtualAxis(sticks[0], SDL_GAMEPAD_AXIS_RIGHTX, -32768);
    SDL_SetJoystickVirtualAxis(sticks[0], SDL_GAMEPAD_AXIS_RIGHTY, 32767);
    SDL_SetJoystickVirtualAxis(sticks[0], SDL_GAMEPAD_AXIS_LEFTX, 0);
    SDL_SetJoystickVirtualAxis(sticks[0], SDL_GAMEPAD_AXIS_LEFTY, 12345);
    SDL_SetJoystickVirtualButton(sticks[0], SDL_GAMEPAD_BUTTON_SOUTH, true);
    SDL_UpdateJoysticks();
    const struct {
        int kind;
        std::array<uint8_t, 8> head; // bytes 0 to 7
    } cases[] = {
        // Cross is binding 6: bit 6 of byte 3. A stick byte is the high byte
        // XOR 0x80: 0x80 ^ 0x80, 0x7F ^ 0x80, 0x00 ^ 0x80, 0x30 ^ 0x80.
        {0x73, {0x00, 0x73, 0xFF, 0xBF, 0x00, 0xFF, 0x80, 0xB0}},
        {0x41, {0x00, 0x41, 0xFF, 0xBF, 0x00, 0x00, 0x00, 0x00}},
        {0x12, {0x00, 0x12, 0xFF, 0xFC, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto &c : cases) {
        Lumo_PadsSetKind(0, 0, c.kind);
        const Frame f = Port(0);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(f[i], c.head[i]) << "kind 0x" << std::hex << c.kind << " byte " << i;
        for (int i = 8; i < LUMO_PAD_FRAME_SIZE; ++i)
            EXPECT_EQ(f[i], 0) << "byte " << i;
    }
    Lumo_PadsSetKind(0, 0, 0xFF);
    EXPECT_EQ(Port(0), AllFF()) << "no controller";
}

// A key pressed and released between two reads of the pads (a frame slower
// than the tap) still reaches the game, held for the next read only. A
// pushed key-down never shows in SDL's keyboard state: it stands for such a
// tap.
TEST_F(Pads, AKeyTappedBetweenTwoReadsIsHeldForTheNextRead)
{
    MyPadInit();
    Lumo_PadsSetKind(0, 0, 0x41);
    Port(0);
    SDL_Event e = {};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = SDL_SCANCODE_X; // Cross, binding 6: bit 6 of byte 3, active low
    e.key.down = true;
    e.key.windowID = SDL_GetWindowID(g_Platform.window);
    ASSERT_TRUE(SDL_PushEvent(&e));
    EXPECT_EQ(Port(0)[3], 0xBF) << "the tap is held";
    EXPECT_EQ(Port(0)[3], 0xFF) << "and only once";
}

class Bindings : public vqtest::PlatformTest
{
};

TEST_F(Bindings, RefusalsKeepTheOldBinding)
{
    const struct {
        int index, value, want;
    } keys[] = {{0, 41, -1}, {0, 512, -1}, {16, 4, -1}, {-1, 4, -1}, {0, 0, -1}, {0, 511, 0}};
    for (const auto &c : keys)
        EXPECT_EQ(Lumo_SetKeyboardBinding_SDL3(c.index, c.value), c.want)
            << c.index << "," << c.value;
    EXPECT_EQ(Lumo_GetKeyboardBinding_SDL3(0), 511);
    EXPECT_EQ(Lumo_GetKeyboardBinding_SDL3(16), -1);
    EXPECT_EQ(Lumo_SetGamepadBinding_SDL3(0, 28), -1);
    EXPECT_EQ(Lumo_SetGamepadBinding_SDL3(16, 1), -1);
    EXPECT_EQ(Lumo_SetGamepadBinding_SDL3(3, 27), 0);
    EXPECT_EQ(Lumo_GetGamepadBinding_SDL3(3), 27);
    EXPECT_EQ(Lumo_GetGamepadBinding_SDL3(16), -1);
}

void PushKey(SDL_Scancode scancode, bool repeat)
{
    SDL_Event e = {};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = scancode;
    e.key.down = true;
    e.key.repeat = repeat;
    ASSERT_TRUE(SDL_PushEvent(&e));
}

bool ConsumeEscape(const SDL_Event *event)
{
    return event->type == SDL_EVENT_KEY_DOWN && event->key.scancode == SDL_SCANCODE_ESCAPE;
}

class Events : public vqtest::PlatformTest
{
};

TEST_F(Events, HotkeysAndTheOverlayFilter)
{
    ASSERT_EQ(vqtest::StartPlatform(nullptr), 1);
    // F4 held: the first press toggles, the repeats do not.
    PushKey(SDL_SCANCODE_F4, false);
    PushKey(SDL_SCANCODE_F4, true);
    PushKey(SDL_SCANCODE_F4, true);
    PollEvents();
    EXPECT_TRUE(g_Platform.fullscreen);
    EXPECT_TRUE(SDL_GetWindowFlags(g_Platform.window) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(Lumo_SetFullscreen_SDL3(0), 1);
    EXPECT_FALSE(SDL_GetWindowFlags(g_Platform.window) & SDL_WINDOW_FULLSCREEN);
    // F6 toggles the VRAM view on repeats too.
    PushKey(SDL_SCANCODE_F6, false);
    PushKey(SDL_SCANCODE_F6, true);
    PushKey(SDL_SCANCODE_F6, true);
    PollEvents();
    EXPECT_TRUE(g_Platform.vram_view);
    // Escape consumed by the overlay keeps the program running.
    EXPECT_EQ(Lumo_SetOverlayEventFilter_SDL3(ConsumeEscape), nullptr);
    PushKey(SDL_SCANCODE_ESCAPE, false);
    PollEvents();
    EXPECT_EQ(Lumo_QuitRequested(), 0);
    EXPECT_EQ(Lumo_SetOverlayEventFilter_SDL3(nullptr), ConsumeEscape);
}

TEST_F(Events, WindowCallsWithoutAWindow)
{
    Platform_ForgetStart();
    EXPECT_EQ(Lumo_GetWindow_SDL3(), nullptr);
    EXPECT_EQ(Lumo_SetFullscreen_SDL3(0), 1);
    EXPECT_EQ(Lumo_SetFullscreen_SDL3(1), 0);
}

TEST_F(Events, UnconsumedEscapeQuitsAtTheEndOfThePoll)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (vqtest::StartPlatform(nullptr) != 1) std::exit(3);
            PushKey(SDL_SCANCODE_ESCAPE, false);
            PollEvents();
            std::exit(4);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

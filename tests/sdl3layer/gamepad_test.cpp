// Gamepads through the layer, stood in for by SDL's virtual joysticks: ids,
// opening, buttons, sticks and triggers, and the added and removed events.
#include <SDL3/SDL.h>

#include "virtual_pad.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Each test gets its own SDL start and shutdown, so pads and queued events left by one test don't
// reach the next. GoogleTest skips the test body when the assertion in SetUp fails, but still runs
// TearDown.
class Sdl3LayerGamepad : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD | SDL_INIT_EVENTS)) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

// Copies the array that a getter such as SDL_GetGamepads returns into a vector and frees it, so
// callers compare by value and own nothing. The getter must return an array, not null. With two
// pads count is 2, and ids[2] has to be the closing 0.
std::vector<SDL_JoystickID> List(SDL_JoystickID *(*get)(int *))
{
    int count = -1;
    SDL_JoystickID *ids = get(&count);
    std::vector<SDL_JoystickID> out(ids, ids + count);
    EXPECT_EQ(ids[count], 0u) << "0-terminated";
    SDL_free(ids);
    return out;
}

TEST_F(Sdl3LayerGamepad, VirtualPadIsAGamepadWithItsOwnId)
{
    const SDL_JoystickID first = vqtest::AttachVirtualPad("Pad A");
    const SDL_JoystickID second = vqtest::AttachVirtualPad("Pad B");
    ASSERT_NE(first, 0u) << SDL_GetError();
    ASSERT_NE(second, 0u) << SDL_GetError();
    EXPECT_NE(first, second);
    EXPECT_TRUE(SDL_IsGamepad(first));
    EXPECT_TRUE(SDL_IsJoystickVirtual(first));
    EXPECT_FALSE(SDL_IsGamepad(0));
    EXPECT_EQ(List(SDL_GetGamepads), (std::vector<SDL_JoystickID>{first, second}));
    EXPECT_EQ(List(SDL_GetJoysticks), (std::vector<SDL_JoystickID>{first, second}));

    // Opens the second pad, not the first, so that detaching the first one below shows that an id
    // is no position in the list.
    SDL_Gamepad *pad = SDL_OpenGamepad(second);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    EXPECT_EQ(SDL_GetGamepadID(pad), second);
    EXPECT_STREQ(SDL_GetGamepadName(pad), "Pad B");
    EXPECT_TRUE(SDL_GamepadConnected(pad));
    // No pad has this id, so opening it must give null.
    EXPECT_EQ(SDL_OpenGamepad(9999), nullptr);

    ASSERT_TRUE(SDL_DetachVirtualJoystick(first));
    EXPECT_EQ(List(SDL_GetGamepads), (std::vector<SDL_JoystickID>{second}));
    EXPECT_EQ(SDL_GetGamepadID(pad), second) << "ids stay when another pad leaves";
    // The id is already gone, so a second detach reports failure.
    EXPECT_FALSE(SDL_DetachVirtualJoystick(first));
    ASSERT_TRUE(SDL_DetachVirtualJoystick(second));
    // The handle outlives the device: it can still be asked after the detach, and stays ours until
    // it is closed.
    EXPECT_FALSE(SDL_GamepadConnected(pad));
    SDL_CloseGamepad(pad);
}

TEST_F(Sdl3LayerGamepad, ButtonsSticksAndTriggers)
{
    const SDL_JoystickID id = vqtest::AttachVirtualPad("Pad");
    ASSERT_NE(id, 0u) << SDL_GetError();
    // Two handles on one device: the joystick handle sets the virtual state, and the gamepad
    // handle reads it back through the gamepad mapping.
    SDL_Joystick *stick = SDL_OpenJoystick(id);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    EXPECT_EQ(SDL_GetJoystickID(stick), id);
    SDL_Gamepad *pad = SDL_OpenGamepad(id);
    ASSERT_NE(pad, nullptr) << SDL_GetError();

    // A virtual gamepad's buttons and axes follow the gamepad order.
    ASSERT_TRUE(SDL_SetJoystickVirtualButton(stick, SDL_GAMEPAD_BUTTON_START, true));
    ASSERT_TRUE(SDL_SetJoystickVirtualButton(stick, SDL_GAMEPAD_BUTTON_DPAD_LEFT, true));
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(stick, SDL_GAMEPAD_AXIS_LEFTX, -32768));
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(stick, SDL_GAMEPAD_AXIS_RIGHTY, 12345));
    // The values set above reach the readable state only with an update, so this has to come
    // before the checks.
    SDL_UpdateJoysticks();
    EXPECT_TRUE(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_START));
    EXPECT_TRUE(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_LEFT));
    EXPECT_FALSE(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_SOUTH));
    EXPECT_FALSE(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_MISC6)) << "past SDL2's buttons";
    EXPECT_EQ(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX), -32768);
    EXPECT_EQ(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHTY), 12345);
    EXPECT_EQ(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_INVALID), 0);

    // A trigger rests at the axis minimum and reads 0..32767 over the full
    // range: raw r gives (r + 32768) x 32767 / 65535, rounded down.
    const struct {
        Sint16 raw;
        Sint16 trigger;
    } triggers[] = {{-32768, 0}, {-16768, 7999}, {-16767, 8000}, {-16765, 8001}, {32767, 32767}};
    // The middle rows pin the rounding. Raw -16768 gives 16000 x 32767 / 65535 = 7999.88, so 7999;
    // -16767 gives 8000.38, so 8000; -16765 gives 8001.38, so 8001.
    for (const auto &t : triggers) {
        ASSERT_TRUE(SDL_SetJoystickVirtualAxis(stick, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, t.raw));
        SDL_UpdateJoysticks();
        EXPECT_EQ(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER), t.trigger) << t.raw;
    }
    EXPECT_FALSE(SDL_SetJoystickVirtualAxis(nullptr, 0, 0));
    SDL_CloseGamepad(pad);
    SDL_CloseJoystick(stick);
    SDL_DetachVirtualJoystick(id);
}

TEST_F(Sdl3LayerGamepad, AddedAndRemovedEventsCarryTheId)
{
    // Empties the queue first, so that the events counted below come from this test's own pad.
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    const SDL_JoystickID id = vqtest::AttachVirtualPad("Pad");
    ASSERT_NE(id, 0u) << SDL_GetError();
    ASSERT_TRUE(SDL_DetachVirtualJoystick(id));
    std::vector<Uint32> types;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_EVENT_GAMEPAD_ADDED || e.type == SDL_EVENT_GAMEPAD_REMOVED) {
            types.push_back(e.type);
            EXPECT_EQ(e.gdevice.which, id);
        }
    }
    // The pad left before the poll: SDL reports its arrival only while it is there.
    EXPECT_EQ(types, (std::vector<Uint32>{SDL_EVENT_GAMEPAD_REMOVED}));

    const SDL_JoystickID again = vqtest::AttachVirtualPad("Pad");
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, id) << "ids are not reused";
    types.clear();
    // This pad is still attached while the queue is polled, so its arrival is reported. Only added
    // events are collected here.
    while (SDL_PollEvent(&e))
        if (e.type == SDL_EVENT_GAMEPAD_ADDED) {
            types.push_back(e.type);
            EXPECT_EQ(e.gdevice.which, again);
        }
    EXPECT_EQ(types, (std::vector<Uint32>{SDL_EVENT_GAMEPAD_ADDED}));
    SDL_DetachVirtualJoystick(again);
}

} // namespace

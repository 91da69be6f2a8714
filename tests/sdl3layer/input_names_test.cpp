// Key and gamepad button names as SDL3 gives them; none needs a display.
#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <string>

TEST(Sdl3LayerInputNames, ScancodeNames)
{
    // Every row expects a string and never null. 300 and 511 are inside SDL's scancode range but
    // have no name; 512 and -1 lie just outside it on either side.
    const struct {
        int scancode;
        const char *name;
    } cases[] = {{4, "A"},   {40, "Return"}, {42, "Backspace"},  {44, "Space"},
                 {58, "F1"}, {82, "Up"},     {224, "Left Ctrl"}, {225, "Left Shift"},
                 {0, ""},    {300, ""},      {511, ""},          {512, ""},
                 {-1, ""}};
    for (const auto &c : cases) {
        const char *name = SDL_GetScancodeName(c.scancode);
        // Stops at a null before the text comparison, and names the scancode that gave it.
        ASSERT_NE(name, nullptr) << c.scancode;
        EXPECT_STREQ(name, c.name) << c.scancode;
    }
}

TEST(Sdl3LayerInputNames, GamepadButtonNames)
{
    // The names are those of SDL's mapping strings, not of the constants: the south button is "a",
    // and the second left paddle is "paddle4".
    const struct {
        SDL_GamepadButton button;
        const char *name;
    } cases[] = {{SDL_GAMEPAD_BUTTON_SOUTH, "a"},
                 {SDL_GAMEPAD_BUTTON_NORTH, "y"},
                 {SDL_GAMEPAD_BUTTON_BACK, "back"},
                 {SDL_GAMEPAD_BUTTON_LEFT_STICK, "leftstick"},
                 {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, "rightshoulder"},
                 {SDL_GAMEPAD_BUTTON_DPAD_UP, "dpup"},
                 {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, "dpright"},
                 {SDL_GAMEPAD_BUTTON_MISC1, "misc1"},
                 {SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1, "paddle1"},
                 {SDL_GAMEPAD_BUTTON_LEFT_PADDLE2, "paddle4"},
                 {SDL_GAMEPAD_BUTTON_TOUCHPAD, "touchpad"},
                 {SDL_GAMEPAD_BUTTON_MISC6, "misc6"}};
    for (const auto &c : cases)
        EXPECT_STREQ(SDL_GetGamepadStringForButton(c.button), c.name) << int(c.button);
    // Buttons run from 0 to 25, so COUNT is the first value past the end. Like INVALID, it must
    // give null, not an empty name.
    EXPECT_EQ(SDL_GAMEPAD_BUTTON_COUNT, 26);
    EXPECT_EQ(SDL_GetGamepadStringForButton(SDL_GAMEPAD_BUTTON_INVALID), nullptr);
    EXPECT_EQ(SDL_GetGamepadStringForButton(SDL_GAMEPAD_BUTTON_COUNT), nullptr);
}

// Message boxes: without any display the call must fail with an error text
// rather than block or pretend the user saw the message.
#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(Sdl3LayerMessageBox, FailsWithAnErrorWithoutADisplay)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    SDL_ClearError();
    EXPECT_FALSE(SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Vantor Qel", "text", nullptr));
    EXPECT_NE(std::string(SDL_GetError()), "");
}

TEST(Sdl3LayerMessageBox, ButtonBoxFailsWithoutADisplayAndLeavesTheAnswer)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const SDL_MessageBoxButtonData buttons[2] = {
        {0, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
         "No"},
    };
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_INFORMATION, nullptr, "Vantor Qel", "text", 2, buttons, nullptr};
    int answer = 7;
    SDL_ClearError();
    EXPECT_FALSE(SDL_ShowMessageBox(&box, &answer));
    EXPECT_NE(std::string(SDL_GetError()), "");
    EXPECT_EQ(answer, 7);
    EXPECT_FALSE(SDL_ShowMessageBox(nullptr, &answer));
}

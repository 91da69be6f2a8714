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

// Window events in SDL3's form, from a real window of the offscreen driver.
#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Checks the events that a resize queues and the text input switch, each on a hidden window. Both
// tests start and quit SDL themselves, as there is no fixture. The resize test moves event types
// from SDL's queue into a list and compares it once the queue is empty.
TEST(Sdl3LayerWindowEvents, SizeChangeIsResizedThenPixelSize)
{
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) << SDL_GetError();

    SDL_Window *window = SDL_CreateWindow("Layer", 200, 100, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Event drained;
    // Creating the window may queue events of its own; they are dropped so that the list holds the
    // resize alone.
    while (SDL_PollEvent(&drained)) {
    }
    ASSERT_TRUE(SDL_SetWindowSize(window, 300, 150));
    SDL_PumpEvents();
    std::vector<Uint32> types;
    SDL_Event got;
    while (SDL_PollEvent(&got))
        if (got.window.windowID == SDL_GetWindowID(window)) {
            types.push_back(got.type);
            EXPECT_EQ(got.window.data1, 300);
            EXPECT_EQ(got.window.data2, 150);
        }
    // Comparing whole lists checks the order and also fails on a repeated or extra event for this
    // window.
    EXPECT_EQ(types,
              (std::vector<Uint32>{SDL_EVENT_WINDOW_RESIZED, SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED}));
    SDL_DestroyWindow(window);
    SDL_Quit();
}

TEST(Sdl3LayerWindowEvents, TextInputIsSwitchedPerWindow)
{
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) << SDL_GetError();
    EXPECT_FALSE(SDL_StartTextInput(nullptr)) << "no window, no text input";
    EXPECT_FALSE(SDL_TextInputActive(nullptr));
    SDL_Window *window = SDL_CreateWindow("text", 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_StartTextInput(window));
    EXPECT_TRUE(SDL_TextInputActive(window));
    ASSERT_TRUE(SDL_StopTextInput(window));
    EXPECT_FALSE(SDL_TextInputActive(window));
    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace

// Windows and display modes through the layer, on SDL's offscreen driver.
#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

// Checks displays, window state and desktop fullscreen through SDL's public calls. The fixture
// starts the video subsystem before each test and quits SDL after it, so the tests share no window
// or id. A failed start is a fatal failure in SetUp, so the test body does not run.
class Sdl3LayerVideo : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }
};

TEST_F(Sdl3LayerVideo, DisplaysAreNumberedFromOne)
{
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    const SDL_DisplayID primary = SDL_GetPrimaryDisplay();
    ASSERT_EQ(primary, 1u);
    const SDL_DisplayMode *mode = SDL_GetCurrentDisplayMode(primary);
    ASSERT_NE(mode, nullptr) << SDL_GetError();
    EXPECT_EQ(mode->displayID, primary);
    EXPECT_GT(mode->w, 0);
    EXPECT_GT(mode->h, 0);
    // SDL reports 0 for an unspecified refresh rate, so zero passes here.
    EXPECT_GE(mode->refresh_rate, 0.0f);
    EXPECT_EQ(mode->pixel_density, 1.0f);
    // An id that names no display gives a null mode; 0 is SDL's invalid id.
    EXPECT_EQ(SDL_GetCurrentDisplayMode(0), nullptr);
    EXPECT_EQ(SDL_GetCurrentDisplayMode(99), nullptr);
}

TEST_F(Sdl3LayerVideo, WindowLifecycle)
{
    SDL_Window *window =
        SDL_CreateWindow("Layer", 320, 240,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // The id is kept because the last check looks it up when the window pointer is no longer
    // valid.
    const SDL_WindowID id = SDL_GetWindowID(window);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(SDL_GetWindowFromID(id), window);
    EXPECT_EQ(SDL_GetDisplayForWindow(window), SDL_GetPrimaryDisplay());

    SDL_WindowFlags flags = SDL_GetWindowFlags(window);
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL) << "asked for so a GPU device can present";
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);

    EXPECT_TRUE(SDL_ShowWindow(window));
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(SDL_HideWindow(window));
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(SDL_RaiseWindow(window));
    EXPECT_TRUE(SDL_SetWindowTitle(window, "Renamed"));

    EXPECT_TRUE(SDL_SetWindowSize(window, 640, 480));
    // A size change may be asynchronous, so the sync waits for it before the size is read back.
    EXPECT_TRUE(SDL_SyncWindow(window));
    int w = 0, h = 0;
    EXPECT_TRUE(SDL_GetWindowSize(window, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // At density 1.0 the pixel size equals the window size, 640 x 480, although high pixel density
    // was asked for.
    EXPECT_TRUE(SDL_GetWindowSizeInPixels(window, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(SDL_GetWindowPixelDensity(window), 1.0f);
    EXPECT_FALSE(SDL_SetWindowSize(window, 0, 480)) << "sizes must be positive";
    EXPECT_FALSE(SDL_GetWindowSize(nullptr, &w, &h));
    EXPECT_EQ(SDL_GetWindowPixelDensity(nullptr), 0.0f);
    SDL_DestroyWindow(window);
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
}

TEST_F(Sdl3LayerVideo, DesktopFullscreenAndBack)
{
    SDL_Window *window = SDL_CreateWindow("Layer", 320, 240, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // A null mode selects borderless desktop fullscreen instead of a switch to another display
    // mode.
    EXPECT_TRUE(SDL_SetWindowFullscreenMode(window, nullptr));
    EXPECT_TRUE(SDL_SetWindowFullscreen(window, true)) << SDL_GetError();
    // Fullscreen changes are requests too; without the wait the flags could still show the old
    // state.
    EXPECT_TRUE(SDL_SyncWindow(window));
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    EXPECT_TRUE(SDL_SetWindowFullscreen(window, false)) << SDL_GetError();
    EXPECT_TRUE(SDL_SyncWindow(window));
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    EXPECT_FALSE(SDL_SetWindowFullscreen(nullptr, true));
    SDL_DestroyWindow(window);
}

} // namespace

// The overlay with the platform's game window and GPU device (SDL's offscreen
// driver): the presenter's refresh and hooks, and the focus-loss pause.
#include "host/host_options.h"
#include "host/overlay_presenter.h"
#include "host/settings_overlay.h"
#include "overlay_events.h"
#include "platform/lumo_overlay.h"
#include "platform/lumo_platform.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace overlaytest;

int s_previous_renders;
void PreviousRender(SDL_GPUCommandBuffer *, SDL_GPURenderPass *)
{
    ++s_previous_renders;
}

class OverlayWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(vqtest::StartPlatform(nullptr), 1);
        window = Lumo_GetWindow_SDL3();
        ASSERT_NE(window, nullptr);
        Host_InitOptions(0);
        g_SettingsOverlay = {};
        g_SettingsOverlay.open = 1;
        g_SettingsOverlay.repaint = 1;
    }
    SDL_Window *window = nullptr;
};

TEST_F(OverlayWindow, RefreshUploadsOnlyWhenSomethingChanged)
{
    Lumo_OverlayRender_SDL3GPU(PreviousRender);
    Host_InstallSettingsOverlay(); // the init hook runs at once: the device is known
    Host_OverlayEnsureRenderHook();
    SDL_GPUDevice *device = Host_OverlayDevice();
    ASSERT_NE(device, nullptr);

    const int before = Host_OverlayTexturesMade();
    Host_OverlayRefreshGPU(device, window);
    EXPECT_EQ(Host_OverlayTexturesMade(), before + 1);
    EXPECT_EQ(g_SettingsOverlay.repaint, 0) << "a successful upload clears the flag";
    EXPECT_EQ(g_OverlaySurface.width, 675) << "1280 x 960 window: scale 1.125";
    EXPECT_EQ(g_OverlaySurface.height, 895);

    // Same size, repaint asked: repainted and uploaded into the same texture.
    g_SettingsOverlay.repaint = 1;
    Host_OverlayRefreshGPU(device, window);
    EXPECT_EQ(Host_OverlayTexturesMade(), before + 1);
    EXPECT_EQ(g_SettingsOverlay.repaint, 0);

    // A resize repaints once, with a new texture for the new panel size.
    ASSERT_TRUE(SDL_SetWindowSize(window, 640, 480));
    SDL_SyncWindow(window);
    Host_OverlayRefreshGPU(device, window);
    EXPECT_EQ(Host_OverlayTexturesMade(), before + 2);
    EXPECT_EQ(g_OverlaySurface.width, 300);

    // The render hook chains to the previous one, also while closed.
    s_previous_renders = 0;
    g_SettingsOverlay.open = 0;
    Host_OverlayRenderGPU(nullptr, nullptr);
    EXPECT_EQ(s_previous_renders, 1);
}

TEST_F(OverlayWindow, FocusLossKeepsPadAndWindowEventsForLater)
{
    SDL_Event flushed;
    SDL_PumpEvents();
    while (SDL_PollEvent(&flushed)) {
    }
    g_SettingsOverlay.open = 0;
    const SDL_WindowID id = SDL_GetWindowID(window);
    auto windowEvent = [&](Uint32 type, int w, int h) {
        SDL_Event e = {};
        e.type = type;
        e.window.windowID = id;
        e.window.data1 = w;
        e.window.data2 = h;
        return e;
    };
    // While unfocused: a key (dropped), a resize (kept), then focus comes back.
    std::vector<SDL_Event> queued = {Key(4), windowEvent(SDL_EVENT_WINDOW_RESIZED, 800, 600),
                                     windowEvent(SDL_EVENT_WINDOW_FOCUS_GAINED, 0, 0)};
    for (SDL_Event &e : queued)
        ASSERT_TRUE(SDL_PushEvent(&e));
    const SDL_Event lost = windowEvent(SDL_EVENT_WINDOW_FOCUS_LOST, 0, 0);
    EXPECT_TRUE(Host_SettingsEvent(&lost));

    bool resized = false, key = false;
    SDL_Event e;
    while (SDL_WaitEventTimeout(&e, 100)) {
        resized = resized || e.type == SDL_EVENT_WINDOW_RESIZED;
        key = key || e.type == SDL_EVENT_KEY_DOWN;
    }
    EXPECT_TRUE(resized) << "the resize is handled after focus returns";
    EXPECT_FALSE(key) << "input while unfocused is dropped";
}

} // namespace

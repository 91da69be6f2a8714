// The overlay with the platform's game window and GPU device (SDL's offscreen
// driver): the presenter's refresh and hooks, and the focus-loss pause.
#include "binding_guard.h"
#include "host/host_options.h"
#include "host/overlay_presenter.h"
#include "host/settings_overlay.h"
#include "overlay_events.h"
#include "platform/lumo_overlay.h"
#include "platform/lumo_platform.h"
#include "platform/sdl3_common.h"
#include "scoped_env.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>
#ifdef VQ_SDL3_LAYER
#include <sdl3layer_statistics.h>
#endif

#include <array>
#include <cstring>
#include <vector>

namespace
{

using namespace overlaytest;

int s_previous_renders;
void PreviousRender(SDL_GPUCommandBuffer *, SDL_GPURenderPass *)
{
    ++s_previous_renders;
}

// The program installs the overlay once, over whatever hook the platform had:
// here PreviousRender, so the chain to it can be seen whichever test runs
// first. Installing again is a no-op, so a later test must not replace the
// platform's hook.
void InstallOverlayOnce()
{
    static const bool s_installed = [] {
        Lumo_OverlayRender_SDL3GPU(PreviousRender);
        Host_InstallSettingsOverlay();
        return true;
    }();
    (void)s_installed;
}

class OverlayWindow : public ::testing::Test
{
  protected:
    vqtest::BindingGuard bindings; // first: SetUp reads the platform's bindings
    void SetUp() override
    {
        headless.Unset("LUMO_HEADLESS"); // a windowed start
        ASSERT_EQ(vqtest::StartPlatform(nullptr), 1);
        window = Lumo_GetWindow_SDL3();
        ASSERT_NE(window, nullptr);
        InstallOverlayOnce(); // the init hook runs at once: the device is known
        Host_InitOptions(0);
        g_SettingsOverlay = {};
        g_SettingsOverlay.open = 1;
        g_SettingsOverlay.repaint = 1;
    }
    // The game window goes with the test: later tests open the overlay in a
    // window of its own.
    void TearDown() override
    {
        Platform_ForgetStart();
        g_SettingsOverlay = {};
    }
    vqtest::EnvGuard headless;
    SDL_Window *window = nullptr;
};

TEST_F(OverlayWindow, RefreshUploadsOnlyWhenSomethingChanged)
{
    SDL_GPUDevice *device = Host_OverlayDevice();
    ASSERT_NE(device, nullptr);

    const int before = Host_OverlayTexturesMade();
    Host_OverlayRefreshGPU(device, window);
    EXPECT_EQ(Host_OverlayTexturesMade(), before + 1);
    EXPECT_EQ(g_SettingsOverlay.repaint, 0) << "a successful upload clears the flag";
    EXPECT_EQ(g_OverlaySurface.width, 675) << "1280 x 960 window: scale 1.125";
    EXPECT_EQ(g_OverlaySurface.height, 895);

    // Same size, repaint asked: repainted and uploaded into the same texture.
#ifdef VQ_SDL3_LAYER
    Sdl3LayerStatistics layer_before = {}, layer_after = {};
    SDL3L_GetLayerStatistics(&layer_before);
#endif
    g_SettingsOverlay.repaint = 1;
    Host_OverlayRefreshGPU(device, window);
    EXPECT_EQ(Host_OverlayTexturesMade(), before + 1);
    EXPECT_EQ(g_SettingsOverlay.repaint, 0);
#ifdef VQ_SDL3_LAYER
    SDL3L_GetLayerStatistics(&layer_after);
    EXPECT_EQ(layer_after.textures_created, layer_before.textures_created)
        << "no texture of any kind is made for a same-size repaint";
#endif

    // A resize repaints once, with a new texture for the new panel size.
    ASSERT_TRUE(SDL_SetWindowSize(window, 640, 480));
    SDL_SyncWindow(window);
    Host_OverlayRefreshGPU(device, window);
    EXPECT_EQ(Host_OverlayTexturesMade(), before + 2);
    EXPECT_EQ(g_OverlaySurface.width, 300);
    // Once: a second refresh with nothing changed leaves the surface alone.
    g_OverlaySurface.pixels[0] = 0x01020304;
    Host_OverlayRefreshGPU(device, window);
    EXPECT_EQ(g_OverlaySurface.pixels[0], 0x01020304u);
    EXPECT_EQ(Host_OverlayTexturesMade(), before + 2);

    // The render hook chains to the previous one, also while closed.
    s_previous_renders = 0;
    g_SettingsOverlay.open = 0;
    Host_OverlayRenderGPU(nullptr, nullptr);
    EXPECT_EQ(s_previous_renders, 1);
}

// The backdrop pixel's alpha decides the dimming of the game picture: a
// transparent one leaves it as it is, the painters' opaque black one leaves
// 38 %. Drawn into a 1280 x 960 target filled with (200, 100, 50).
TEST_F(OverlayWindow, BackdropPixelDimsTheGamePicture)
{
    SDL_GPUDevice *device = Host_OverlayDevice();
    ASSERT_NE(device, nullptr);
    Host_OverlayRefreshGPU(device, window);
    SDL_GPUTexture *panel = Host_OverlayTexture();
    ASSERT_NE(panel, nullptr);
    const Uint32 backdrop_row = Uint32(g_OverlaySurface.height - 1);

    SDL_GPUTextureCreateInfo info = {};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    info.usage = SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER;
    info.width = 1280;
    info.height = 960;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    SDL_GPUTexture *target = SDL_CreateGPUTexture(device, &info);
    ASSERT_NE(target, nullptr) << SDL_GetError();
    info.width = info.height = 1;
    SDL_GPUTexture *game_pixel = SDL_CreateGPUTexture(device, &info);
    ASSERT_NE(game_pixel, nullptr) << SDL_GetError();

    struct Case {
        const char *name;
        std::array<uint8_t, 4> backdrop;
        std::array<uint8_t, 4> expected; // at (8, 8), outside the panel
    };
    // 200 x 0.38 = 76, 100 x 0.38 = 38, 50 x 0.38 = 19.
    const Case cases[] = {
        {"transparent", {0, 0, 0, 0}, {200, 100, 50, 255}},
        {"opaque black", {0, 0, 0, 255}, {76, 38, 19, 255}},
    };
    for (const Case &c : cases) {
        SDL_GPUTransferBufferCreateInfo tinfo = {SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, 8, 0};
        SDL_GPUTransferBuffer *transfer = SDL_CreateGPUTransferBuffer(device, &tinfo);
        ASSERT_NE(transfer, nullptr);
        auto *bytes = static_cast<uint8_t *>(SDL_MapGPUTransferBuffer(device, transfer, false));
        ASSERT_NE(bytes, nullptr);
        const uint8_t game[4] = {200, 100, 50, 255};
        std::memcpy(bytes, c.backdrop.data(), 4);
        std::memcpy(bytes + 4, game, 4);
        SDL_UnmapGPUTransferBuffer(device, transfer);

        // The backdrop pixel of the panel's texture, and the game picture:
        // one pixel stretched over the target by a blit.
        SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
        SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
        const SDL_GPUTextureTransferInfo from_backdrop = {transfer, 0, 1, 1};
        const SDL_GPUTextureRegion to_backdrop = {panel, 0, 0, 0, backdrop_row, 0, 1, 1, 1};
        SDL_UploadToGPUTexture(copy, &from_backdrop, &to_backdrop, false);
        const SDL_GPUTextureTransferInfo from_game = {transfer, 4, 1, 1};
        const SDL_GPUTextureRegion to_game = {game_pixel, 0, 0, 0, 0, 0, 1, 1, 1};
        SDL_UploadToGPUTexture(copy, &from_game, &to_game, false);
        SDL_EndGPUCopyPass(copy);
        SDL_GPUBlitInfo blit = {};
        blit.source = {game_pixel, 0, 0, 0, 0, 1, 1};
        blit.destination = {target, 0, 0, 0, 0, 1280, 960};
        blit.load_op = SDL_GPU_LOADOP_LOAD;
        blit.filter = SDL_GPU_FILTER_NEAREST;
        SDL_BlitGPUTexture(cmd, &blit);
        SDL_GPUColorTargetInfo color = {};
        color.texture = target;
        color.load_op = SDL_GPU_LOADOP_LOAD;
        color.store_op = SDL_GPU_STOREOP_STORE;
        SDL_GPURenderPass *pass = SDL_BeginGPURenderPass(cmd, &color, 1, nullptr);
        ASSERT_NE(pass, nullptr) << SDL_GetError();
        Host_OverlayRenderGPU(cmd, pass);
        SDL_EndGPURenderPass(pass);
        ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(cmd));
        SDL_ReleaseGPUTransferBuffer(device, transfer);

        const std::vector<uint8_t> seen = vqtest::ReadTexture(target, 8, 8, 1, 1);
        ASSERT_EQ(seen.size(), 4u) << c.name;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(seen[k], c.expected[k], 1) << c.name << " channel " << k;
    }
    SDL_ReleaseGPUTexture(device, game_pixel);
    SDL_ReleaseGPUTexture(device, target);
}

// A device change releases every object; the next refresh makes them again
// on the new device. The platform restarting is such a change.
TEST_F(OverlayWindow, DeviceChangeRecreatesTheObjects)
{
    SDL_GPUDevice *first = Host_OverlayDevice();
    ASSERT_NE(first, nullptr);
    Host_OverlayRefreshGPU(first, window);
    ASSERT_EQ(Host_OverlayGpuReady(), 1);
    const int before = Host_OverlayTexturesMade();

    ASSERT_EQ(vqtest::StartPlatform(nullptr), 1);
    window = Lumo_GetWindow_SDL3();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Host_OverlayGpuReady(), 0) << "released with the old device";
    SDL_GPUDevice *second = Host_OverlayDevice();
    ASSERT_NE(second, nullptr) << "the init hook named the new device";
    g_SettingsOverlay.repaint = 0;
    Host_OverlayRefreshGPU(second, window);
    EXPECT_EQ(Host_OverlayGpuReady(), 1);
    EXPECT_EQ(Host_OverlayTexturesMade(), before + 1);
    EXPECT_EQ(g_SettingsOverlay.repaint, 0);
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

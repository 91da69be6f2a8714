// Toasts and the GPU overlay in the platform's window (offscreen driver).
#include <SDL3/SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/overlay/vq_ui.h"
#include "platform/lumo_overlay.h"
#include "platform/lumo_platform.h"
#include "platform/sdl3_common.h"
#include "support/platform_support.h"

namespace
{

struct ScaleCase {
    const char *name;
    int window_height;
    float scale;
};

// A height of 820 is scale 1. The quotient is cut down to whole eighths and kept at 0.5 or more,
// but unlike the panel's scale it has no upper limit: 4100 / 820 = 5.
TEST(Toast, ScaleFollowsTheWindowHeightInEighths)
{
    const ScaleCase cases[] = {
        {"1640 pixels", 1640, 2.0f},   // 16 eighths
        {"1000 pixels", 1000, 1.125f}, // floor(9.76) = 9 eighths
        {"300 pixels", 300, 0.5f},     // 2 eighths, raised to the floor
        {"820 pixels", 820, 1.0f},     {"tall window", 4100, 5.0f}, // no upper bound
    };
    for (const ScaleCase &c : cases)
        EXPECT_FLOAT_EQ(vq_toast_scale(c.window_height), c.scale) << c.name;
}

// Starts the platform with a window and installs the GPU overlay for each test. The order at the
// end matters: TearDown forgets the toast while the platform is still up, and only then does the
// guard member's destructor run.
class OverlayWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(vqtest::StartPlatform(nullptr), 1);
        window = Lumo_GetWindow_SDL3();
        ASSERT_NE(window, nullptr);
        vq_ui_gpu_install(); // the platform is up: the init hook runs at once
        ASSERT_TRUE(vq_ui_gpu_ready());
    }
    // The toast and the window go as they came: later tests run headless.
    void TearDown() override { vq_toast_forget(); }
    void Resize(int w, int h)
    {
        ASSERT_TRUE(SDL_SetWindowSize(window, w, h));
        // Window systems may apply a new size later; this waits for it, so the toast is laid out
        // for the new size.
        SDL_SyncWindow(window);
    }
    // Borrowed from the platform, so the tests must not destroy it.
    SDL_Window *window = nullptr;

  private:
    vqtest::PlatformStateGuard platform_;
};

TEST_F(OverlayWindow, TheWindowSizeIsInPixels)
{
    int w = 0, h = 0;
    ASSERT_EQ(vq_ui_gpu_window_size(&w, &h), 1);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
}

TEST_F(OverlayWindow, ASurfaceOfTheSameSizeReusesTheTexture)
{
    VqUiSurface a = {nullptr, 0, 0};
    ASSERT_EQ(vq_ui_surface_begin(&a, 40, 20), 1);
    vq_ui_surface_finish(&a);
    // The counter may already include textures made earlier, so the checks compare against this
    // starting value.
    const int before = vq_ui_gpu_textures_made();
    ASSERT_EQ(vq_ui_gpu_show(&a, 10, 10, 0.5f), 1);
    ASSERT_EQ(vq_ui_gpu_show(&a, 30, 12, 0.0f), 1);
    EXPECT_EQ(vq_ui_gpu_textures_made(), before + 1);
    // One pixel wider is enough to need a new texture, while the two shows above differ only in
    // position and dimming and share one.
    ASSERT_EQ(vq_ui_surface_begin(&a, 41, 20), 1);
    ASSERT_EQ(vq_ui_gpu_show(&a, 10, 10, 0.5f), 1);
    EXPECT_EQ(vq_ui_gpu_textures_made(), before + 2) << "another size: a new texture";
    VqUiSurface empty = {nullptr, 0, 0};
    EXPECT_EQ(vq_ui_gpu_show(&empty, 0, 0, 0), 0);
    vq_ui_surface_free(&a);
}

TEST_F(OverlayWindow, ASecondToastReplacesTheFirstForFourSecondsFromItsCall)
{
    vqtest::LogCapture log;
    vq_toast("first");
    // The two clock readings enclose the second call, so its deadline must lie between before +
    // 4000 and after + 4000, however slowly the test runs.
    const uint64_t before = SDL_GetTicks();
    vq_toast("second");
    const uint64_t after = SDL_GetTicks();
    EXPECT_STREQ(vq_toast_text(), "second");
    EXPECT_GE(vq_toast_deadline(), before + 4000);
    EXPECT_LE(vq_toast_deadline(), after + 4000);
    vq_toast_tick();
    EXPECT_EQ(vq_toast_shown(), 1);
}

TEST_F(OverlayWindow, AToastWiderThanTheWindowIsCutToIt)
{
    // 400 / 820 is 3 whole eighths, which is raised to the lowest scale, 0.5.
    Resize(300, 400);
    vq_toast("A message far too long to fit in a window that is only three hundred pixels wide, "
             "even at the smallest toast scale");
    vq_toast_tick();
    int w = 0, h = 0;
    ASSERT_EQ(vq_ui_gpu_window_size(&w, &h), 1);
    // Below 5/8 of 820, which is 512 pixels, the scale is 0.5. The height is read back because the
    // window system may not grant the size asked for.
    ASSERT_LT(h, 820 * 5 / 8) << "scale 0.5";
    const VqUiSurface *s = vq_toast_surface();
    EXPECT_EQ(s->width, w);
    // At scale 0.5 the padding of 60 becomes 30 and the text size of 17 becomes 8.5.
    EXPECT_GT(30 + vq_ui_text_width(vq_toast_text(), 8.5f), float(w)) << "it would be wider";
    EXPECT_EQ(s->height, 22 + 1) << "ceil(44 x 0.5) and the backdrop row";
    EXPECT_EQ(vq_toast_shown(), 1);

    // A short one keeps its own width: ceil(60 s + text width).
    Resize(1280, 1000);
    vq_toast("Saved");
    vq_toast_tick();
    // 1000 / 820 is 9 whole eighths.
    const float s2 = 1.125f;
    EXPECT_EQ(vq_toast_surface()->width,
              int(std::ceil(60 * s2 + vq_ui_text_width("Saved", 17 * s2))));
}

TEST_F(OverlayWindow, ABlockedToastWaitsAndReturnsAfterwards)
{
    // Blocking holds back the display, not the message: the toast is still accepted, and its time
    // runs from the call.
    vq_toast_block(1);
    vq_toast("while the panel is open");
    vq_toast_tick();
    EXPECT_EQ(vq_toast_shown(), 0) << "the panel owns the overlay";
    vq_toast_block(0);
    vq_toast_tick();
    EXPECT_EQ(vq_toast_shown(), 1) << "still within its four seconds";
}

// Uses no fixture, so no window is started here, and it relies on the earlier tests having taken
// theirs down.
TEST(ToastHeadless, WithoutAnOverlayToastsAreOnlyLogged)
{
    vqtest::LogCapture log;
    ::testing::internal::CaptureStderr();
    vq_toast("Quick save done");
    vq_toast_tick();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[mods] host: toast: Quick save done\n"), std::string::npos);
    EXPECT_EQ(vq_toast_shown(), 0);
}

// The overlay drawn by its render hook into a texture cleared to a known
// colour, then read back: dim 0 leaves the picture as it was.
std::vector<uint8_t> DrawOver(SDL_Window *window, const VqUiSurface *surface, float dim, bool hook)
{
    SDL_GPUDevice *device = g_Platform.device;
    // Each failure returns an empty vector, which the callers' size checks turn into a test
    // failure.
    if (hook && vq_ui_gpu_show(surface, 0, 0, dim) != 1) return {};
    SDL_GPUTextureCreateInfo info = {};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    // A GPU pipeline must match the format of its colour target, so the texture takes the window's
    // format for the overlay to be able to draw into it.
    info.format = SDL_GetGPUSwapchainTextureFormat(device, window);
    info.usage = SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER;
    info.width = info.height = 16;
    info.layer_count_or_depth = info.num_levels = 1;
    SDL_GPUTexture *target = SDL_CreateGPUTexture(device, &info);
    if (!target) return {};
    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(device);
    SDL_GPUColorTargetInfo colour = {};
    colour.texture = target;
    colour.clear_color = {0.2f, 0.4f, 0.6f, 1.0f};
    colour.load_op = SDL_GPU_LOADOP_CLEAR;
    colour.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass *pass = SDL_BeginGPURenderPass(cmd, &colour, 1, nullptr);
    // Without the hook the result is the bare clear colour, which serves as the reference picture.
    if (hook) {
        // The installed render hook is the overlay's: take it and put it back.
        LumoOverlayRender render = Lumo_OverlayRender_SDL3GPU(nullptr);
        Lumo_OverlayRender_SDL3GPU(render);
        render(cmd, pass);
    }
    SDL_EndGPURenderPass(pass);
    SDL_SubmitGPUCommandBuffer(cmd);
    // The drawing must be submitted before it can be read back, and the texture released only
    // after that.
    std::vector<uint8_t> out = vqtest::ReadTexture(target, 0, 0, 16, 16);
    SDL_ReleaseGPUTexture(device, target);
    return out;
}

TEST_F(OverlayWindow, DimZeroLeavesThePictureUnchanged)
{
    VqUiSurface clear = {nullptr, 0, 0};
    ASSERT_EQ(vq_ui_surface_begin(&clear, 8, 8), 1); // transparent
    vq_ui_surface_finish(&clear);
    const std::vector<uint8_t> picture = DrawOver(window, &clear, 0, false);
    ASSERT_EQ(picture.size(), 16u * 16u * 4u);
    EXPECT_EQ(DrawOver(window, &clear, 0.0f, true), picture);
    // The byte compared below belongs to pixel 200, at column 8 of row 12. That is outside the 8 x
    // 8 surface, so only the dimming can have changed it: with 8-bit channels 0.4 is 102, which
    // should drop to about 51.
    const std::vector<uint8_t> dimmed = DrawOver(window, &clear, 0.5f, true);
    ASSERT_EQ(dimmed.size(), picture.size());
    // Half dimmed: each colour byte about half of the picture's.
    EXPECT_NEAR(dimmed[4 * 200 + 1], picture[4 * 200 + 1] / 2, 2);
    vq_ui_surface_free(&clear);
}

} // namespace

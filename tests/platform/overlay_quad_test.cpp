// The overlays' textured quad: the objects it needs before a picture, the
// picture's bytes in its texture, a texture remade only when the size
// changes, and releasing that keeps the count.
#include "platform/lumo_overlay.h"
#include "platform/lumo_overlay_quad.h"
#include "support/platform_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Takes an overlay quad through creation, upload and release on a running platform, and checks its
// fields and texture bytes after each step. SetUp registers Remember as the overlay init callback,
// which stores the window and device that the quad calls then use; they sit at file scope because
// the callback takes no context argument. Objects have to be created before an upload succeeds.
// TearDown releases the quad, then puts the earlier callback back.
SDL_Window *s_window;
SDL_GPUDevice *s_device;

void Remember(SDL_Window *window, SDL_GPUDevice *device)
{
    s_window = window;
    s_device = device;
}

class OverlayQuad : public vqtest::PlatformTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(vqtest::StartPlatform(nullptr), 1);
        // Cleared first, so pointers left by an earlier test cannot satisfy the check on s_device
        // below.
        s_window = nullptr;
        s_device = nullptr;
        previous_ = Lumo_OverlayInit_SDL3GPU(Remember); // runs at once: the platform is up
        ASSERT_NE(s_device, nullptr);
        // The quad's objects are created for the format of the window's swapchain, so it is asked
        // of the device and window that Remember received.
        format_ = SDL_GetGPUSwapchainTextureFormat(s_device, s_window);
        ASSERT_NE(format_, SDL_GPU_TEXTUREFORMAT_INVALID);
    }
    void TearDown() override
    {
        Lumo_OverlayQuadRelease(&quad_, s_device);
        Lumo_OverlayInit_SDL3GPU(previous_);
    }
    LumoOverlayQuad quad_{};
    SDL_GPUTextureFormat format_ = SDL_GPU_TEXTUREFORMAT_INVALID;
    LumoOverlayInit previous_ = nullptr;
};

TEST_F(OverlayQuad, NothingIsUploadedWithoutTheObjectsOrAPicture)
{
    const uint8_t pixels[2 * 2 * 4] = {};
    EXPECT_EQ(Lumo_OverlayQuadUpload(&quad_, s_device, pixels, 2, 2, 0, 0, 64, 64, 0.5f), 0)
        << "before the objects exist";
    ASSERT_EQ(Lumo_OverlayQuadCreate(&quad_, s_device, format_), 1) << SDL_GetError();
    struct Case {
        const char *name;
        const void *pixels;
        int w, h, window_w, window_h;
    };
    // Each row spoils one argument and keeps the others valid, so a refusal can only come from
    // that one; -1 covers a negative size besides the zeros.
    const Case cases[] = {
        {"no pixels", nullptr, 2, 2, 64, 64},       {"no width", pixels, 0, 2, 64, 64},
        {"no height", pixels, 2, 0, 64, 64},        {"no window width", pixels, 2, 2, 0, 64},
        {"no window height", pixels, 2, 2, 64, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Lumo_OverlayQuadUpload(&quad_, s_device, c.pixels, c.w, c.h, 0, 0, c.window_w,
                                         c.window_h, 0.5f),
                  0)
            << c.name;
    EXPECT_EQ(quad_.texture, nullptr);
    EXPECT_EQ(quad_.textures_made, 0);
}

TEST_F(OverlayQuad, TextureFollowsThePictureSizeAndReleaseKeepsTheCount)
{
    ASSERT_EQ(Lumo_OverlayQuadCreate(&quad_, s_device, format_), 1) << SDL_GetError();
    SDL_GPUGraphicsPipeline *pipeline = quad_.pipeline;
    EXPECT_EQ(Lumo_OverlayQuadCreate(&quad_, s_device, format_), 1);
    EXPECT_EQ(quad_.pipeline, pipeline) << "existing objects are kept";

    // 3 x 2: one picture row and the spare row.
    std::vector<uint8_t> picture(3 * 2 * 4);
    // The 24 bytes run from 10 to 33 without a repeat, so swapped channels, rows or columns would
    // show in the comparison.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(10 + i);
    ASSERT_EQ(Lumo_OverlayQuadUpload(&quad_, s_device, picture.data(), 3, 2, 5, 7, 64, 48, 0.62f),
              1);
    EXPECT_EQ(quad_.textures_made, 1);
    EXPECT_EQ(quad_.texture_width, 3);
    EXPECT_EQ(quad_.texture_height, 2);
    EXPECT_EQ(vqtest::ReadTexture(quad_.texture, 0, 0, 3, 2), picture);

    // Changed bytes at an unchanged size: the kept texture must still receive the new picture.
    picture[0] = 200;
    SDL_GPUTexture *texture = quad_.texture;
    ASSERT_EQ(Lumo_OverlayQuadUpload(&quad_, s_device, picture.data(), 3, 2, 5, 7, 64, 48, 0.62f),
              1);
    EXPECT_EQ(quad_.texture, texture) << "same size: the texture is reused";
    EXPECT_EQ(quad_.textures_made, 1);
    EXPECT_EQ(vqtest::ReadTexture(quad_.texture, 0, 0, 3, 2), picture);

    // 2 x 3 takes the same 24 bytes as 3 x 2, so comparing byte counts would miss this change.
    ASSERT_EQ(Lumo_OverlayQuadUpload(&quad_, s_device, picture.data(), 2, 3, 5, 7, 64, 48, 0.62f),
              1);
    EXPECT_EQ(quad_.textures_made, 2);
    EXPECT_EQ(quad_.texture_width, 2);
    EXPECT_EQ(quad_.texture_height, 3);

    Lumo_OverlayQuadRelease(&quad_, s_device);
    EXPECT_EQ(quad_.pipeline, nullptr);
    EXPECT_EQ(quad_.sampler, nullptr);
    EXPECT_EQ(quad_.vertices, nullptr);
    EXPECT_EQ(quad_.texture, nullptr);
    EXPECT_EQ(quad_.texture_width, 0);
    EXPECT_EQ(quad_.textures_made, 2);
    EXPECT_EQ(Lumo_OverlayQuadUpload(&quad_, s_device, picture.data(), 3, 2, 5, 7, 64, 48, 0.62f),
              0)
        << "released: nothing to upload into";
    // A released quad can be created again; TearDown then releases it.
    EXPECT_EQ(Lumo_OverlayQuadCreate(&quad_, s_device, format_), 1);
}

} // namespace

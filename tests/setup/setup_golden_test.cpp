// Both setup pages at scale 1.0 against golden pictures kept beside this
// test. A missing golden is written from the painted picture (look at it once
// before committing it); every painted picture is also kept under the build
// folder.
#include "host/overlay_presenter.h"
#include "setup_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace
{

struct Case {
    const char *name;
    std::function<void(WelcomeState &)> setup;
    int height; // the page's canvas height
};

void CheckGolden(const Case &c)
{
    SCOPED_TRACE(c.name);
    setuptest::OpenFirstStart();
    c.setup(g_Welcome);
    const int w = 640, h = c.height;
    ASSERT_TRUE(Host_OverlaySizeSurface(w, h + 1));
    Welcome_Paint(1.0f);
    const uint8_t *painted = reinterpret_cast<const uint8_t *>(g_OverlaySurface.pixels);

    const std::string file = std::string(c.name) + ".png";
    const std::filesystem::path kept = std::filesystem::path(VQ_BINARY_DIR) / "tests/setup/screens";
    std::filesystem::create_directories(kept);
    stbi_write_png((kept / file).c_str(), w, h, 4, painted, w * 4);

    const std::filesystem::path golden = std::filesystem::path(VQ_SETUP_GOLDEN_DIR) / file;
    if (!std::filesystem::exists(golden)) {
        stbi_write_png(golden.c_str(), w, h, 4, painted, w * 4);
        FAIL() << "golden written: " << golden << "; look at it and run again";
    }
    int gw = 0, gh = 0, channels = 0;
    stbi_uc *expected = stbi_load(golden.c_str(), &gw, &gh, &channels, 4);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(gw, w);
    EXPECT_EQ(gh, h);
    if (gw == w && gh == h) {
        EXPECT_EQ(0, std::memcmp(expected, painted, size_t(w) * size_t(h) * 4))
            << "differs from " << golden << "; the new picture is " << kept / file;
    }
    stbi_image_free(expected);
    // The spare row stays empty: the picture is shown without it.
    const uint32_t *spare = g_OverlaySurface.pixels + size_t(w) * size_t(h);
    for (int x = 0; x < w; ++x)
        ASSERT_EQ(spare[x], 0u) << x;
}

TEST(SetupGolden, BothPagesAtScaleOne)
{
    ASSERT_EQ(OverlayFontReady(), 1);
    const Case cases[] = {
        {"storage", [](WelcomeState &) {}, 388},
        // Disc 1 refused (warning colour), a long Disc 2 name shortened, and
        // Continue's notice.
        {"discs",
         [](WelcomeState &w) {
             w.page = 1;
             w.selected = 2;
             w.disc_status[0] = -1;
             w.disc_status[1] = 1;
             std::strcpy(w.disc_path[1], "/media/discs/Vantor Qel (USA) (Disc 2) (Rev 1).cue");
             w.message = "Choose the Disc 1 image first.";
         },
         434},
        {"discs_fixed",
         [](WelcomeState &w) {
             w.page = 1;
             w.storage_fixed = 1;
             w.selected = 3;
         },
         434},
    };
    for (const Case &c : cases)
        CheckGolden(c);
}

} // namespace

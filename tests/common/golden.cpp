/*
 * Writes each painted picture out for inspection, then either stores it as the golden or loads the
 * golden and compares the two. The stb image reader and writer are compiled into this unit as
 * static functions, so they cannot clash with another copy in the program.
 */
#include "golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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

namespace vqtest
{

void ExpectGolden(const std::string &name, const uint8_t *pixels, int w, int h, int channels,
                  const std::string &golden_dir, const std::string &kept_dir, int tolerance)
{
    SCOPED_TRACE(name);
    const std::string file = name + ".png";
    const std::filesystem::path kept = std::filesystem::path(kept_dir) / file;
    std::filesystem::create_directories(kept_dir);
    // Comes before any check, so the picture is there to look at when the comparison fails.
    stbi_write_png(kept.c_str(), w, h, channels, pixels, w * channels);

    const std::filesystem::path golden = std::filesystem::path(golden_dir) / file;
    if (std::getenv("VQ_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(golden_dir);
        ASSERT_TRUE(stbi_write_png(golden.c_str(), w, h, channels, pixels, w * channels));
        return;
    }
    if (!std::filesystem::exists(golden)) {
        std::filesystem::create_directories(golden_dir);
        stbi_write_png(golden.c_str(), w, h, channels, pixels, w * channels);
        FAIL() << "golden written: " << golden << "; look at it and run again";
    }
    int gw = 0, gh = 0, found = 0;
    // Asking for `channels` makes stb convert the file, so both buffers have the same layout
    // whatever the PNG holds.
    stbi_uc *expected = stbi_load(golden.c_str(), &gw, &gh, &found, channels);
    ASSERT_NE(expected, nullptr) << "unreadable golden " << golden;
    // These checks let the function go on, so it still reaches the free at the end. With unequal
    // sizes neither comparison runs, as `bytes` could reach past the loaded picture.
    EXPECT_EQ(gw, w);
    EXPECT_EQ(gh, h);
    const size_t bytes = size_t(w) * size_t(h) * size_t(channels);
    if (gw == w && gh == h && tolerance == 0) {
        EXPECT_EQ(0, std::memcmp(expected, pixels, bytes))
            << "differs from " << golden << "; the new picture is " << kept;
    } else if (gw == w && gh == h) {
        // The largest single difference decides: 200 against 197 gives 3, which passes at
        // tolerance 3 and fails at 2.
        int worst = 0;
        for (size_t i = 0; i < bytes; ++i)
            worst = std::max(worst, std::abs(int(expected[i]) - int(pixels[i])));
        EXPECT_LE(worst, tolerance) << "differs from " << golden << "; the new picture is " << kept;
    }
    stbi_image_free(expected);
}

} // namespace vqtest

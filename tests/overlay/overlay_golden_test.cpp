// The three painted screens at scale 1.0 against golden pictures kept beside
// this test. A missing golden is written from the painted picture (look at it
// once before committing it); every painted picture is also kept under the
// build folder.
#include "host/hd_pack_internal.h"
#include "host/host_options.h"
#include "host/overlay_presenter.h"
#include "host/settings_overlay.h"
#include "host/settings_paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
    std::function<void(SettingsOverlayState &)> setup;
};

void CheckGolden(const Case &c)
{
    SCOPED_TRACE(c.name);
    Host_InitOptions(0);
    g_SettingsOverlay = {};
    g_SettingsOverlay.open = 1;
    c.setup(g_SettingsOverlay);
    OverlayLayout layout;
    OverlayComputeStateLayout(100000, 100000, &layout); // only the size is used
    const float s = 1.0f;
    const int w = int(std::ceil(layout.width / layout.scale));
    const int h = int(std::ceil(layout.height / layout.scale));
    ASSERT_TRUE(Host_OverlaySizeSurface(w, h + 1));
    Host_OverlayPaintCurrent(s);
    const uint8_t *painted = reinterpret_cast<const uint8_t *>(g_OverlaySurface.pixels);

    const std::string file = std::string(c.name) + ".png";
    const std::filesystem::path kept =
        std::filesystem::path(VQ_BINARY_DIR) / "tests/overlay/screens";
    std::filesystem::create_directories(kept);
    stbi_write_png((kept / file).c_str(), w, h, 4, painted, w * 4);

    const std::filesystem::path golden = std::filesystem::path(VQ_OVERLAY_GOLDEN_DIR) / file;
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
    // The spare row: only the backdrop pixel, opaque black.
    const uint8_t *spare = painted + size_t(w) * size_t(h) * 4;
    EXPECT_EQ(spare[0] | spare[1] | spare[2], 0);
    EXPECT_EQ(spare[3], 255);
}

TEST(OverlayGolden, PanelPromptAndDialogAtScaleOne)
{
    ASSERT_EQ(OverlayFontReady(), 1);
    const Case cases[] = {
        {"graphics", [](SettingsOverlayState &) {}},
        {"controls", [](SettingsOverlayState &s) { s.page = 1; }},
        {"audio", [](SettingsOverlayState &s) { s.page = 2; }},
        {"discs", [](SettingsOverlayState &s) { s.page = 3; }},
        {"mods", [](SettingsOverlayState &s) { s.page = 4; }},
        {"controls_scroll14",
         [](SettingsOverlayState &s) {
             s.page = 1;
             s.scroll = 14;
             s.row = 20;
         }},
        {"controls_capturing",
         [](SettingsOverlayState &s) {
             s.page = 1;
             s.row = 7;
             s.capturing = 1;
         }},
        {"discs_message",
         [](SettingsOverlayState &s) {
             s.page = 3;
             s.message = "Image added and remembered.";
         }},
        {"quit_selected", [](SettingsOverlayState &s) { s.row = 11; }},
        // A pack job under way: the progress line and bar, empty and full.
        {"mods_progress0",
         [](SettingsOverlayState &s) {
             s.page = 4;
             host_hd.running = 1;
             host_hd.progress = 0;
         }},
        {"mods_progress100",
         [](SettingsOverlayState &s) {
             s.page = 4;
             host_hd.running = 1;
             host_hd.progress = 100;
         }},
        {"prompt",
         [](SettingsOverlayState &s) {
             s.prompt_active = 1;
             s.row = 1;
         }},
        {"screenshot",
         [](SettingsOverlayState &s) {
             s.dialog_active = 1;
             s.row = 1;
             std::strcpy(s.note, "door seam");
         }},
        {"screenshot_keyboard",
         [](SettingsOverlayState &s) {
             s.dialog_active = 1;
             s.row = 1;
             s.keyboard_open = 1;
             s.key_row = 2;
             s.key_column = 4;
         }},
    };
    for (const Case &c : cases) {
        CheckGolden(c);
        host_hd.running = 0;
        host_hd.progress = 0;
    }
}

} // namespace

// The settings panel in its own window, as it opens when there is no GPU
// device: shown through an SDL renderer under Xvfb, read back from the screen
// and compared with the panel painted here at the same scale.
#include "host/host_options.h"
#include "host/overlay_presenter.h"
#include "host/settings_overlay.h"
#include "support/fixtures.h"
#include "temp_dir.h"
#include "support/window_support.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace windowtest;

constexpr int kScreenW = 1280, kScreenH = 960;
constexpr uint8_t kBack[3] = {12, 14, 18};

// The premultiplied panel pixel over the window's background colour.
uint8_t Over(uint8_t premultiplied, uint8_t alpha, uint8_t back)
{
    return uint8_t(std::min(255, premultiplied + (back * (255 - alpha) + 127) / 255));
}

TEST(SettingsWindow, PanelAtFiveEighthsOverTheBackground)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb();
    const std::string home = vqtest::NewTempDir("settings_window");
    setenv("VQ_CONFIG_HOME", home.c_str(), 1);
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    Host_InitOptions(0);
    host_options.loaded = 1; // as an interactive run: closing writes the preferences
    std::snprintf(host_options.preferences_path, sizeof host_options.preferences_path, "%s",
                  (home + "/vantor-qel.toml").c_str());

    // Once the window shows: read the screen, then Escape closes the panel.
    const std::string script = home + "/keys.sh";
    const char *title = "Vantor Qel - Settings";
    // The first picture may come late on a loaded machine: wait for it, then
    // for the panel painted over the background to hold still.
    vqtest::WriteFile(
        script, Xscreen("wait-picture '" + std::string(fbdir) + "' 120") + "\n" +
                    Xscreen("grab-when '" + std::string(fbdir) + "' '" + home + "/panel.rgb' 60") +
                    "\n" + KeyLine("Escape", title));
    ASSERT_EQ(std::system(("sh '" + script + "' >/dev/null 2>&1 &").c_str()), 0);
    Host_Settings(nullptr);
    EXPECT_EQ(g_SettingsOverlay.open, 0);
    EXPECT_TRUE(std::filesystem::exists(home + "/vantor-qel.toml")) << "saved on closing";

    const std::string bytes = vqtest::ReadFile(home + "/panel.rgb");
    ASSERT_EQ(bytes.size(), size_t(kScreenW * kScreenH * 3));
    const std::string png = "'" + Python() + "' '" VQ_SOURCE_DIR "/tools/frame_png.py' write '" +
                            home + "/panel.rgb' 1280 960 '" + Screens() + "/settings_window.png'";
    EXPECT_EQ(std::system(png.c_str()), 0) << png;
    auto at = [&](int x, int y) {
        return reinterpret_cast<const uint8_t *>(bytes.data()) + (size_t(y) * kScreenW + x) * 3;
    };
    // The window: the box of the background colour.
    int left = kScreenW, top = kScreenH, right = -1, bottom = -1;
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) {
            const uint8_t *p = at(x, y);
            if (p[0] != kBack[0] || p[1] != kBack[1] || p[2] != kBack[2]) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_EQ(right - left + 1, 640) << "the window's width";
    ASSERT_EQ(bottom - top + 1, 600) << "the window's height";

    // The panel as the window painted it: the state a fresh open starts in.
    OverlayLayout layout;
    OverlayComputeStateLayout(640, 600, &layout);
    EXPECT_FLOAT_EQ(layout.scale, 0.625f);
    g_SettingsOverlay = {};
    g_SettingsOverlay.open = 1;
    // Xvfb's pointer rests at the screen's centre, (640, 480): in the centred
    // window that is (320, 300), on the sixth Graphics row ("Antialiasing"),
    // which the window's first motion event selects.
    g_SettingsOverlay.row = 5;
    ASSERT_TRUE(Host_OverlaySizeSurface(layout.width, layout.height + 1));
    Host_OverlayPaintCurrent(layout.scale);
    const auto *panel = reinterpret_cast<const uint8_t *>(g_OverlaySurface.pixels);

    int differences = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 640; ++x) {
            const int px = x - layout.x, py = y - layout.y;
            const bool inside = px >= 0 && py >= 0 && px < layout.width && py < layout.height;
            uint8_t want[3] = {kBack[0], kBack[1], kBack[2]};
            if (inside) {
                const uint8_t *q = panel + (size_t(py) * layout.width + px) * 4;
                for (int k = 0; k < 3; ++k)
                    want[k] = Over(q[k], q[3], kBack[k]);
            }
            const uint8_t *p = at(left + x, top + y);
            // One step either way: the renderer's blending rounds its own way.
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(p[k]) - int(want[k])) > 1) {
                    if (differences++ < 5)
                        ADD_FAILURE() << "(" << x << "," << y << ") channel " << k << " is "
                                      << int(p[k]) << ", expected " << int(want[k]);
                    break;
                }
        }
    EXPECT_EQ(differences, 0);
    SDL_Quit();
}

} // namespace

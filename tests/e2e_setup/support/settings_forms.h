// How far a screen is from the settings panel in its start-up form (right
// after the setup) or in its in-game form.
#pragma once

#include "host/overlay_presenter.h"
#include "host/settings_overlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace setuptest
{

/// The summed channel differences between the raw RGB888 1280 x 960 `screen`
/// and the panel painted in the start-up form (`startup` 1) or the in-game
/// form, with `row` selected, over the pixels where the two forms differ.
/// The panel is nearly opaque, so the game picture behind it hardly counts.
inline long SettingsFormDistance(const uint8_t *screen, int startup, int row)
{
    std::vector<uint32_t> pictures[2];
    OverlayLayout layout = {};
    for (int form = 0; form < 2; ++form) {
        g_SettingsOverlay = {};
        g_SettingsOverlay.open = 1;
        g_SettingsOverlay.row = row;
        host_settings_startup = (unsigned char)form;
        OverlayComputeStateLayout(1280, 960, &layout);
        EXPECT_TRUE(Host_OverlaySizeSurface(layout.width, layout.height + 1));
        Host_OverlayPaintCurrent(layout.scale);
        pictures[form].assign(g_OverlaySurface.pixels,
                              g_OverlaySurface.pixels + size_t(layout.width) * layout.height);
    }
    host_settings_startup = 0;
    g_SettingsOverlay = {};
    long distance = 0;
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) {
            const size_t i = size_t(y) * layout.width + x;
            if (pictures[0][i] == pictures[1][i]) continue;
            const uint8_t *want = reinterpret_cast<const uint8_t *>(&pictures[startup][i]);
            const uint8_t *got = &screen[(size_t(layout.y + y) * 1280 + size_t(layout.x + x)) * 3];
            for (int c = 0; c < 3; ++c)
                distance += std::abs(int(got[c]) - int(want[c]));
        }
    return distance;
}

} // namespace setuptest

// The three painted screens at scale 1.0 against golden pictures kept beside
// this test (golden.h).
#include "golden.h"
#include "host/hd_pack_internal.h"
#include "host/host_options.h"
#include "host/overlay_presenter.h"
#include "host/settings_overlay.h"
#include "host/settings_paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The name also picks the golden picture, and setup changes a state that is already cleared and
// open.
struct Case {
    const char *name;
    std::function<void(SettingsOverlayState &)> setup;
};

void CheckGolden(const Case &c)
{
    SCOPED_TRACE(c.name);
    // Options and overlay state are globals, so both start over for each picture and cases do not
    // inherit pages, rows or flags from one another. Setup has to run before the layout, which
    // depends on the state: a prompt has another size than the panel.
    Host_InitOptions(0);
    g_SettingsOverlay = {};
    g_SettingsOverlay.open = 1;
    c.setup(g_SettingsOverlay);
    OverlayLayout layout;
    OverlayComputeStateLayout(100000, 100000, &layout); // only the size is used
    const float s = 1.0f;
    // Dividing by the layout's own scale gives the size at scale 1. A layout of 1500 x 1985 at
    // scale 2.5, for instance, becomes 600 x 794.
    const int w = int(std::ceil(layout.width / layout.scale));
    const int h = int(std::ceil(layout.height / layout.scale));
    // The extra row is the spare one below the picture. The golden comparison gets h without it,
    // and it is checked on its own afterwards.
    ASSERT_TRUE(Host_OverlaySizeSurface(w, h + 1));
    Host_OverlayPaintCurrent(s);
    const uint8_t *painted = reinterpret_cast<const uint8_t *>(g_OverlaySurface.pixels);

    vqtest::ExpectGolden(c.name, painted, w, h, 4, VQ_OVERLAY_GOLDEN_DIR,
                         VQ_BINARY_DIR "/tests/overlay/screens");
    // The spare row: only the backdrop pixel, opaque black.
    const uint8_t *spare = painted + size_t(w) * size_t(h) * 4;
    // The OR is zero only if red, green and blue are all zero.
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
             // The job's fields live in host_hd, outside the overlay state, so the clearing in
             // CheckGolden does not reach them.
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
             // The note is left empty here, as the state was cleared after the case before.
             s.dialog_active = 1;
             s.row = 1;
             s.keyboard_open = 1;
             s.key_row = 2;
             s.key_column = 4;
         }},
    };
    for (const Case &c : cases) {
        CheckGolden(c);
        // Without this the prompt and screenshot cases would be painted with a pack job still
        // running. A fatal check in CheckGolden returns from that function only, so these lines
        // run after a failed picture too.
        host_hd.running = 0;
        host_hd.progress = 0;
    }
}

} // namespace

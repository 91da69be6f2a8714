// Both setup pages at scale 1.0 against golden pictures kept beside this
// test (golden.h).
#include "golden.h"
#include "host/overlay_presenter.h"
#include "setup_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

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

    vqtest::ExpectGolden(c.name, painted, w, h, 4, VQ_SETUP_GOLDEN_DIR,
                         VQ_BINARY_DIR "/tests/setup/screens");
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

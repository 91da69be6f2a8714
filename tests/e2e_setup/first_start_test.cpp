// A first start of a copied program: the setup window appears, the storage
// and the boot disc are chosen with keys, the game opens its settings in
// their start-up form, and the preferences land in the portable folder.
#include "host/overlay_font.h"
#include "host/overlay_presenter.h"
#include "host/settings_overlay.h"
#include "host/setup.h"
#include "support/copied_program.h"
#include "support/settings_forms.h"
#include "support/fixtures.h"
#include "windowed_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

std::string Screens(void)
{
    const std::string dir = VQ_BINARY_DIR "/tests/e2e_setup/screens";
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<uint8_t> ReadRaw(const std::string &path)
{
    const std::string bytes = vqtest::ReadFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The storage page of a first start as the window shows it: the panel at
// scale 1 centred in 760 x 600 over (12, 14, 18). Window pixels that differ
// by more than `slack` in a channel are counted.
int CompareSetupWindow(const std::vector<uint8_t> &screen, int wx, int wy, int slack)
{
    unsetenv("VQ_CONFIG_HOME");
    Welcome_Open(1, "/nowhere/");
    OverlayLayout layout;
    Welcome_Layout(760, 600, &layout);
    EXPECT_EQ(layout.scale, 1.0f);
    EXPECT_TRUE(Host_OverlaySizeSurface(layout.width, layout.height + 1));
    Welcome_Paint(layout.scale);
    const uint8_t *panel = reinterpret_cast<const uint8_t *>(g_OverlaySurface.pixels);
    int differences = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 760; ++x) {
            int want[3] = {12, 14, 18};
            const int px = x - layout.x, py = y - layout.y;
            if (px >= 0 && py >= 0 && px < layout.width && py < layout.height) {
                const uint8_t *p = panel + (size_t(py) * layout.width + px) * 4;
                for (int c = 0; c < 3; ++c)
                    want[c] = p[c] + (want[c] * (255 - p[3]) + 127) / 255;
            }
            const uint8_t *s = &screen[(size_t(wy + y) * 1280 + size_t(wx + x)) * 3];
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(s[c]) - want[c]) > slack) {
                    if (differences++ < 5)
                        ADD_FAILURE() << "(" << x << "," << y << ") channel " << c << " is "
                                      << int(s[c]) << ", expected " << want[c];
                    break;
                }
        }
    return differences;
}

TEST(FirstStart, SetupWindowThenTheStartUpSettings)
{
    // The boot disc is the dialog's only answer.
    const setuptest::CopiedProgram copy = setuptest::CopyProgram("first_start");
    const std::string &d = copy.dir, &game = copy.game, &fb = copy.fb;
    ASSERT_FALSE(copy.disc.empty());

    OverlayLayout panel;
    g_SettingsOverlay = {};
    g_SettingsOverlay.open = 1;
    OverlayComputeStateLayout(1280, 960, &panel);
    const int corner_x = panel.x + 1, corner_y = panel.y + 1;
    auto xs = [](const std::string &command) { return vqtest::Xscreen(command) + "\n"; };
    // Each setup key waits until the screen has left the picture before it
    // (or a while), and leaves a picture of what it did, for a run that
    // stops.
    auto setup_key = [&](const char *name, int n) {
        const std::string shot = d + "/key" + std::to_string(n) + ".rgb";
        return xs("grab '" + fb + "' '" + shot + "'") +
               xs(std::string("key ") + name + " 'Vantor Qel - Setup'") +
               xs("grab-when '" + fb + "' '" + shot + ".after' 5 differs='" + shot + "'") +
               xs("capture '" + fb + "' '" + Screens() + "/setup_key" + std::to_string(n) +
                  ".png'");
    };
    auto key = [&](const char *name) { return xs(std::string("key ") + name + " 'Vantor Qel'"); };
    const std::string script =
        setuptest::StartCopy(copy, "--frame-limit 600", 300, vqtest::kQuitBySignal) +
        vqtest::Xscreen("wait-picture '" + fb + "' 60") + " || exit 3\n" +
        // The pointer waits in the screen's corner, outside both windows'
        // panels, so that no row is chosen by where it happens to rest. (Not
        // before the program is up: the server resets it when its last client
        // leaves.)
        // The picture is read once it holds still for a second.
        xs("pointer 0 0") + xs("grab-when '" + fb + "' '" + d + "/setup.rgb' 120 still=1") +
        xs("capture '" + fb + "' '" + Screens() + "/setup_storage.png'") + setup_key("Return", 1) +
        setup_key("Return", 2) + setup_key("Down", 3) + setup_key("Return", 4) +
        // The game window opens with the settings in their start-up form:
        // wait for the panel's top-left corner mark. It opens on the first
        // row; two rows up (past "Quit game") is "Start game".
        xs("grab-when '" + fb + "' '" + d + "/poll.rgb' 120 above=" + std::to_string(corner_x) +
           "," + std::to_string(corner_y) + ",150") +
        key("Up") + key("Up") +
        xs("grab-when '" + fb + "' '" + d + "/settings.rgb' 120 differs='" + d +
           "/poll.rgb' still=1") +
        xs("capture '" + fb + "' '" + Screens() + "/startup_settings.png'") + key("Escape") +
        "kill $game\nwait $game\n";
    std::string out, err;
    const int rc = setuptest::RunUnderXvfb(copy, script, &out, &err);
    ASSERT_EQ(rc, 0) << setuptest::RunOutput(copy, err);
    // The expected pictures are painted here, with the program's own font.
    ASSERT_EQ(OverlayFontReady(), 1);

    // The setup window, found by its backdrop's top-left corner.
    const std::vector<uint8_t> setup = ReadRaw(d + "/setup.rgb");
    ASSERT_EQ(setup.size(), size_t(1280 * 960 * 3));
    int wx = -1, wy = -1;
    for (size_t i = 0; i + 2 < setup.size() && wx < 0; i += 3)
        if (setup[i] == 12 && setup[i + 1] == 14 && setup[i + 2] == 18) {
            wx = int(i / 3 % 1280);
            wy = int(i / 3 / 1280);
        }
    ASSERT_GE(wx, 0) << "no setup window on the screen";
    ASSERT_LE(wx + 760, 1280);
    ASSERT_LE(wy + 600, 960);
    EXPECT_EQ(CompareSetupWindow(setup, wx, wy, 2), 0);

    // The settings overlay is up over the game with "Start game" selected,
    // and its help is the start-up one.
    const std::vector<uint8_t> settings = ReadRaw(d + "/settings.rgb");
    ASSERT_EQ(settings.size(), size_t(1280 * 960 * 3));
    const int row = Host_SettingsContentRows(0);
    const long startup = setuptest::SettingsFormDistance(settings.data(), 1, row),
               later = setuptest::SettingsFormDistance(settings.data(), 0, row);
    EXPECT_GT(later, 0);
    EXPECT_LT(startup * 4, later) << "start-up help " << startup << ", in-game help " << later;

    const std::string toml = vqtest::ReadFile(game + "/userdata/vantor-qel.toml");
    EXPECT_NE(toml.find("disc1 = \"boot.iso\""), std::string::npos) << toml;
    EXPECT_FALSE(std::filesystem::exists(d + "/xdg/Vantor Qel/vantor-qel.toml"));
}

} // namespace

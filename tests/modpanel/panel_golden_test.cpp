// The panel's pages and the question painted at scale 1.0, compared with the
// pictures in golden/ (VQ_UPDATE_GOLDEN=1 rewrites them). Each picture is
// also kept under the build's screens folder.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golden.h"
#include "mods/host/panel/vq_panel_internal.h"
#include "support/panel_support.h"

namespace
{

using namespace paneltest;

// The surface without its backdrop row, composited over the dark window
// colour so the picture reads as on screen.
std::vector<uint8_t> Picture(int *w, int *h)
{
    // The backdrop row is the last one, so leaving it out only takes one off the height and the
    // pixel offsets still start at 0.
    const VqUiSurface *s = vq_panel_surface();
    *w = s->width;
    *h = s->height - 1;
    std::vector<uint8_t> rgb(size_t(*w) * size_t(*h) * 3);
    const uint8_t ground[3] = {12, 14, 18};
    for (size_t i = 0; i < size_t(*w) * size_t(*h); i++) {
        const uint8_t *p = s->pixels + i * 4;
        // The surface's colours are already multiplied by their alpha, so only the ground is
        // weighted. At alpha 255 the ground adds nothing; at alpha 0 its red adds the full 12, and
        // at alpha 128 it adds 12 * 127 / 255 = 5.
        for (int c = 0; c < 3; c++)
            rgb[i * 3 + c] = uint8_t(p[c] + ground[c] * (255 - p[3]) / 255);
    }
    return rgb;
}

void Compare(const char *name)
{
    int w = 0, h = 0;
    const std::vector<uint8_t> got = Picture(&w, &h);
    vqtest::ExpectGolden(name, got.data(), w, h, 3, VQ_PANEL_GOLDEN_DIR, VQ_PANEL_SCREEN_DIR);
}

void PaintPage(const char *page, int cursor)
{
    // Forgetting comes first, since it resets the page and the cursor. The entries are built from
    // the page name, so that must be set before vq_build_entries.
    vq_panel_forget();
    snprintf(g_vq_panel.page, sizeof g_vq_panel.page, "%s", page);
    vq_build_entries();
    g_vq_panel.cursor = cursor;
    // Puts a cursor beyond the twelfth row on the last visible line: cursor 13 gives scroll 2,
    // showing rows 2 to 13.
    g_vq_panel.scroll = cursor > 11 ? cursor - 11 : 0;
    // The height allows for 1 to 12 rows. An empty page still gets one, and the 14 rows of
    // Movement count as 12, which makes 200 + 42 * 12 = 704.
    const int visible = g_vq_panel.count < 1 ? 1 : (g_vq_panel.count > 12 ? 12 : g_vq_panel.count);
    ASSERT_EQ(vq_panel_paint_scaled(1.0f, 200 + 42 * visible, vq_paint), 1);
}

TEST_F(PanelWindow, GoldenRoot)
{
    PaintPage("", 1);
    EXPECT_EQ(vq_panel_surface()->width, 700);
    // Three root entries, plus the backdrop row that Picture leaves out.
    EXPECT_EQ(vq_panel_surface()->height, 200 + 42 * 3 + 1);
    Compare("panel_root");
}

TEST_F(PanelWindow, GoldenSubPageWithCrumbAndScrollBar)
{
    PaintPage("VI Zevovudadiri/Movement", 13);
    EXPECT_EQ(g_vq_panel.scroll, 2);
    Compare("panel_movement");
}

TEST_F(PanelWindow, GoldenModOffPage)
{
    PaintPage("VI Zevovudadiri/Off page", 0);
    EXPECT_EQ(vq_page_active(g_vq_panel.page), 0);
    Compare("panel_mod_off");
}

TEST_F(PanelWindow, GoldenQuestionOfTwentyOptions)
{
    static std::vector<std::string> names;
    static std::vector<const char *> options;
    for (int i = 1; i <= 20; i++)
        names.push_back("Option " + std::to_string(i));
    // A second loop, because growing names can move its strings and leave earlier c_str() pointers
    // dangling. Both vectors are static, so the pointers left in g_vq_question stay valid after
    // the test.
    for (const std::string &n : names)
        options.push_back(n.c_str());
    vq_panel_forget();
    g_vq_question.options = options.data();
    g_vq_question.count = 20;
    g_vq_question.title = "Pick a language";
    g_vq_question.help = "The texts of the mods and the panel follow the language you pick.";
    // With scroll 4 the rows 4 to 15 are visible, so the cursor sits on the last line and there
    // are options hidden both above and below.
    g_vq_question.cursor = 15;
    g_vq_question.scroll = 4;
    ASSERT_EQ(vq_panel_paint_scaled(1.0f, 200 + 42 * 12, vq_paint_choose), 1);
    Compare("question_twenty");
}

} // namespace

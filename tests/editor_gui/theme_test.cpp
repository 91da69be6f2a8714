// The theme as drawn: the fills the toolkit puts into the frame's draw lists,
// read back at a point without a display.
#include <gtest/gtest.h>

#include <sstream>

#include "support/gui_driver.h"
#include "support/tab_fixture.h"

namespace
{

using gui::ui::Rgb;

// The colour of the last solid fill (untextured, one colour on all three
// corners) that covers `p` in the frame drawn last; 0 when none does.
ImU32 FillAt(ImVec2 p)
{
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    const auto side = [](ImVec2 a, ImVec2 b, ImVec2 c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    ImU32 fill = 0;
    const ImDrawData *data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList *list = data->CmdLists[l];
        for (const ImDrawCmd &cmd : list->CmdBuffer) {
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                const ImDrawVert *v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = &list->VtxBuffer[static_cast<int>(
                        cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i) + k])];
                if (v[0]->col != v[1]->col || v[0]->col != v[2]->col) continue; // an edge fringe
                if (v[0]->uv.x != white.x || v[0]->uv.y != white.y) continue;   // text
                const float d0 = side(v[0]->pos, v[1]->pos, p);
                const float d1 = side(v[1]->pos, v[2]->pos, p);
                const float d2 = side(v[2]->pos, v[0]->pos, p);
                const bool negative = d0 < 0 || d1 < 0 || d2 < 0;
                const bool positive = d0 > 0 || d1 > 0 || d2 > 0;
                if (!(negative && positive)) fill = v[0]->col;
            }
        }
    }
    return fill;
}

std::string Hex(ImU32 colour)
{
    std::ostringstream out;
    out << std::hex << colour;
    return out.str();
}

// The first label drawn last frame that starts with `prefix`.
std::string LabelStartingWith(const guitest::GuiDriver &gui, const std::string &prefix)
{
    std::istringstream labels(gui.Labels());
    for (std::string line; std::getline(labels, line);)
        if (line.rfind(prefix, 0) == 0) return line;
    return {};
}

TEST(GuiTheme, UncheckedBoxesAndSliderTracksStandOutFromTheirPanel)
{
    struct Case {
        const char *name;
        gui::EditorTab tab;
        const char *label; // or the start of one
        bool checkbox;
    } cases[] = {
        {"story checkbox (central area)", gui::EditorTab::Story, "Show Hex Inspector", true},
        {"story slider (central area)", gui::EditorTab::Story, "##header_day", false},
        {"bag checkbox (central area)", gui::EditorTab::Inventory, "Show Locked (..50)", true},
        {"record checkbox (side panel)", gui::EditorTab::AllEquipment,
         "★ Engraved with Diraz's Name (Carries over into EX Game)", true},
        {"record slider (side panel)", gui::EditorTab::AllEquipment, "##tail_count_", false},
    };
    for (const Case &c : cases) {
        guitest::TabFixture f(c.tab);
        f.slot().equipment[0] = editor::EquipmentRecord::from_item_template(0, 148);
        f.slot().equipment[0].flags = 0; // not engraved: its box is empty
        f.gui.Frames(2);
        const std::string label = LabelStartingWith(f.gui, c.label);
        const gui::ui::TracedItem *item = f.gui.Find(label);
        ASSERT_TRUE(item) << c.name << "\n" << f.gui.Labels();
        // Inside an unchecked box, or on the track's top edge above the grab.
        const float h = item->rect.GetHeight();
        const ImVec2 inside = c.checkbox
                                  ? ImVec2(item->rect.Min.x + h / 2, item->rect.Min.y + h / 2)
                                  : ImVec2(item->rect.GetCenter().x, item->rect.Min.y + 1);
        // The gap left of the widget shows the panel behind it.
        const ImVec2 panel(item->rect.Min.x - 3, item->rect.GetCenter().y);
        EXPECT_EQ(Hex(FillAt(inside)), Hex(Rgb(26, 38, 32))) << c.name;
        EXPECT_NE(Hex(FillAt(panel)), Hex(FillAt(inside))) << c.name;
    }
}

TEST(GuiTheme, TextFieldsKeepTheDarkestFill)
{
    guitest::TabFixture f(gui::EditorTab::Character);
    const gui::ui::TracedItem *name = f.gui.Find("##ezu_name");
    ASSERT_TRUE(name) << f.gui.Labels();
    EXPECT_EQ(Hex(FillAt(name->rect.GetCenter())), Hex(Rgb(11, 16, 14)));
}

} // namespace

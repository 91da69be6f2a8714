// The editor's colours: the toolkit's dark theme in greens.
#include "editor/front/gui/app.h"
#include "editor/front/gui/ui.h"

namespace gui
{

using ui::Rgb;

// Builds the whole style in a local object and installs it at the end, so it needs a current ImGui
// context. Sizes not set here return to ImGui's defaults, and changes made to the style earlier
// are lost.
void configure_rozi_theme()
{
    ImGuiStyle style;
    // Has to run before the colours below, because it fills the whole colour table and would
    // overwrite them. Entries not named below keep their dark theme value.
    ImGui::StyleColorsDark(&style);
    style.ItemSpacing = ImVec2(8, 6);
    style.FramePadding = ImVec2(10, 5);
    style.FrameRounding = 6.0f;
    style.PopupRounding = 6.0f;
    style.FrameBorderSize = 0.0f;
    style.WindowBorderSize = 1.0f;
    ImVec4 *c = style.Colors;
    c[ImGuiCol_WindowBg] = ui::ToVec4(Rgb(16, 23, 20));
    c[ImGuiCol_ChildBg] = ui::ToVec4(Rgb(16, 23, 20));
    c[ImGuiCol_PopupBg] = ui::ToVec4(Rgb(16, 23, 20));
    c[ImGuiCol_TableRowBgAlt] = ui::ToVec4(Rgb(22, 32, 27));
    // Checkboxes, sliders and drag values; text fields keep the bars' darker
    // fill (ui::TextField).
    c[ImGuiCol_FrameBg] = ui::ToVec4(Rgb(26, 38, 32));
    c[ImGuiCol_Border] = ui::ToVec4(Rgb(42, 62, 52));
    c[ImGuiCol_Separator] = ui::ToVec4(Rgb(42, 62, 52));
    c[ImGuiCol_FrameBgHovered] = ui::ToVec4(Rgb(38, 58, 48));
    c[ImGuiCol_FrameBgActive] = ui::ToVec4(Rgb(28, 64, 45));
    c[ImGuiCol_SeparatorHovered] = ui::ToVec4(Rgb(105, 240, 160));
    c[ImGuiCol_Header] = ui::ToVec4(Rgb(28, 64, 45));
    c[ImGuiCol_HeaderHovered] = ui::ToVec4(Rgb(38, 58, 48));
    c[ImGuiCol_HeaderActive] = ui::ToVec4(Rgb(28, 64, 45));
    c[ImGuiCol_TextSelectedBg] = ui::ToVec4(Rgb(28, 64, 45));
    c[ImGuiCol_NavHighlight] = ui::ToVec4(Rgb(95, 230, 150));
    // Until this assignment the pointer c refers to the local style, and the interface on screen
    // is unaffected.
    ImGui::GetStyle() = style;
}

} // namespace gui

// The card of one bag or storage position, shared by the Inventory &
// Loadout and Diraz's Storage tabs.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/core/save_slot.h"
#include "editor/front/gui/tabs.h"
#include "editor/front/gui/ui.h"
#include "editor/front/gui/widgets.h"

namespace gui
{

namespace
{

// Scales all four channels, alpha included, and rounds each: at factor 0.5 a channel of 200
// becomes 100 and one of 255 becomes 128. A factor of 1 or more returns the colour unchanged.
ImU32 Faded(ImU32 colour, float factor)
{
    if (factor >= 1.0f) return colour;
    ImU32 out = 0;
    for (int shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT, IM_COL32_A_SHIFT}) {
        const float c = static_cast<float>((colour >> shift) & 0xFF) * factor;
        out |= std::min(255u, static_cast<unsigned>(std::lround(c))) << shift;
    }
    return out;
}

} // namespace

// Opens a bordered box as tall as its contents were last frame, or 120 points the first time. The
// height is kept in the parent window's state storage. EndSection must follow with the same id at
// the same level of the ID stack, or the measured height is stored under another key.
void BeginSection(const char *id)
{
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ui::kBarFill);
    ImGui::PushStyleColor(ImGuiCol_Border, ui::kOutline);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14, 12));
    const ImGuiID frameId = ImGui::GetID(id);
    const float height = ImGui::GetStateStorage()->GetFloat(frameId, 120.0f);
    ImGui::BeginChild(frameId, ImVec2(0, height), true,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
}

void EndSection(const char *id)
{
    // The cursor stands one item spacing below the last item, so that is taken off and the bottom
    // padding of 12 added. Contents 100 high with a spacing of 4 leave the cursor at 12 + 100 + 4
    // = 116, giving 124.
    const float used = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 12.0f;
    ImGui::EndChild();
    // Comes after EndChild so that the id and the storage are those of the parent window, as in
    // BeginSection.
    ImGui::GetStateStorage()->SetFloat(ImGui::GetID(id), used);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
}

// Positions count from 0 but are shown from 1: prefix "B" and position 0 give "B01".
std::string PositionNumber(const char *prefix, size_t position)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%02zu", prefix, position + 1);
    return buffer;
}

int ListColumns(float available)
{
    return available >= 460.0f ? 2 : 1;
}

// Draws each row as a table of its own. With 5 cells in 2 columns the rows start at 0, 2 and 4,
// and the last column of the last row stays empty. The column count must be at least 1, because
// the loop advances by it.
void CardGrid(const char *id, size_t count, int columns, const std::function<void(size_t)> &cell)
{
    for (size_t first = 0; first < count; first += columns) {
        // Rows share the table's id string, so the row's first index keeps their ids apart.
        ImGui::PushID(static_cast<int>(first));
        if (ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingStretchSame)) {
            for (size_t p = first; p < first + columns; ++p) {
                ImGui::TableNextColumn();
                if (p < count) cell(p);
            }
            ImGui::EndTable();
        }
        ImGui::PopID();
        ImGui::Dummy(ImVec2(0, 2));
    }
}

// Draws the card and reports whether it was clicked this frame; changing the selection is left to
// the caller.
bool ListCard(const editor::VqSaveSlot &slot, std::string_view key, size_t position, int16_t value,
              const ListCardLook &look, bool selected, std::optional<ImU32> highlight)
{
    const widgets::ValueView view = widgets::SlotValueIconAndTitle(slot, value);
    const auto content = [&] {
        const float limit = widgets::CardTextLimit();
        ui::Text(look.number, ui::kSmallText, look.number_colour);
        if (look.badge) {
            ImGui::SameLine();
            widgets::Badge(look.badge, look.badge_fill, look.badge_text);
        }
        ImGui::SameLine();
        ui::Text(view.icon, 13.5f, view.tint);
        ImGui::SameLine();
        // The limit is a screen x coordinate, so the width left for the text is the limit minus
        // the cursor's position after the number, badge and icon.
        ui::TextEllipsis(view.title, limit - ImGui::GetCursorScreenPos().x, 13.0f,
                         value > 0 ? ui::Rgb(255, 255, 255) : ui::kMuted);
        if (look.subtitle)
            ui::TextEllipsis(view.subtitle, limit - ImGui::GetCursorScreenPos().x, ui::kSmallText,
                             Faded(view.tint, look.subtitle_fade));
    };
    return widgets::InteractiveCard(key, static_cast<int>(position), selected, highlight, content)
        .clicked;
}

} // namespace gui

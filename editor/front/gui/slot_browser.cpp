// The column of the 15 save slots on the left of the window.
#include <cstdio>

#include "editor/core/tables.h"
#include "editor/front/gui/app.h"
#include "editor/front/gui/ui.h"
#include "editor/front/gui/widgets.h"

namespace gui
{

using ui::Rgb;

// Formats as hours, minutes and seconds, so 3725 gives "01:02:05". Negative times show as zero,
// and hours past 99 simply take more digits.
std::string PlayTimeText(int32_t seconds)
{
    const long long s = seconds < 0 ? 0 : seconds;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
    return buffer;
}

// The stored level counts from 0 and the badge from 1, capped at 99: 0 shows "Lv 1", while 98 and
// everything above it show "Lv 99". The sum is done in int, so 255 does not wrap to 0.
std::string LevelBadgeText(uint8_t level)
{
    const int shown = level + 1 >= 99 ? 99 : level + 1;
    return "Lv " + std::to_string(shown);
}

namespace
{

void SlotCardContent(const editor::VqSaveSlot &slot, size_t i, ImTextureID icon)
{
    char title[32];
    // The letter follows the index, so index 2 gives "Slot 03 (C)".
    std::snprintf(title, sizeof title, "Slot %02zu (%c)", i + 1, static_cast<char>('A' + i));
    if (icon) {
        ImGui::Image(icon, ImVec2(34, 34));
        ImGui::SameLine();
    }
    // The group makes each new line start to the right of the icon instead of returning to the
    // card's left edge.
    ImGui::BeginGroup();
    ui::Strong(title, 13.0f);
    ImGui::SameLine();
    if (slot.is_clear_data)
        widgets::Badge("CLEAR", Rgb(75, 55, 18), ui::kAmber);
    else
        widgets::Badge("DAY " + std::to_string(slot.play_time_class), Rgb(24, 52, 38), ui::kAccent);
    ImGui::SameLine();
    widgets::Badge(LevelBadgeText(slot.level), Rgb(28, 42, 56), Rgb(110, 210, 245));
    // Clear data gets a fixed label, and its map number is not looked up.
    const std::string place = slot.is_clear_data
                                  ? std::string("Clear Data (EX Game)")
                                  : std::string(editor::location_label(slot.current_map_number));
    const float limit = widgets::CardTextLimit();
    // The limit is a screen x coordinate; subtracting the cursor's gives the width left before the
    // text is shortened.
    ui::TextEllipsis(place, limit - ImGui::GetCursorScreenPos().x, 11.5f, Rgb(210, 225, 215));
    ui::TextEllipsis("HP " + std::to_string(slot.current_hp) + "/" + std::to_string(slot.max_hp) +
                         "  •  " + PlayTimeText(slot.play_time_seconds),
                     limit - ImGui::GetCursorScreenPos().x, ui::kSmallText, ui::kMuted);
    ImGui::EndGroup();
}

} // namespace

// Draws the heading, the count of used slots and one card per slot, and is the place where a click
// becomes the new selected_slot. Without a container it stops after a short notice, so the code
// below may rely on having one.
void SaveEditorApp::show_slot_browser()
{
    ui::Text("MEMORY CARD SLOTS", 0.0f, ui::kMuted);
    if (container) {
        ImGui::SameLine();
        widgets::Badge(std::to_string(container->active_slot_indices().size()) + "/15",
                       Rgb(22, 32, 27), ui::kAccent);
    }
    ImGui::Dummy(ImVec2(0, 4));
    if (!container) {
        ui::Text("No memory card loaded.", 0.0f, ui::kMuted);
        return;
    }

    // Held back until the loop is done, so that every card in this frame is compared with the same
    // selected_slot.
    std::optional<size_t> clicked;
    ImGui::BeginChild("##slot_cards", ImVec2(0, 0), false);
    for (size_t i = 0; i < container->slots.size(); ++i) {
        const std::optional<editor::VqSaveSlot> &slot = container->slots[i];
        widgets::CardResult result;
        // Empty slots are drawn as cards too and can be selected like filled ones, so a selected
        // slot does not imply that it holds a save.
        if (!slot) {
            char text[48];
            std::snprintf(text, sizeof text, "Slot %02zu (%c) — Empty", i + 1,
                          static_cast<char>('A' + i));
            result =
                widgets::InteractiveCard("empty-slot", static_cast<int>(i), i == selected_slot,
                                         std::nullopt, [&] { ui::Text(text, 12.5f, ui::kMuted); });
        } else {
            // Only clear data gets a highlight colour; other saves pass none.
            const std::optional<ImU32> highlight =
                slot->is_clear_data ? std::optional(ui::kAmber) : std::nullopt;
            // The textures are looked up by slot index, so icon_textures needs an entry for each
            // slot; a null one just leaves the image out.
            result = widgets::InteractiveCard("slot-card", static_cast<int>(i), i == selected_slot,
                                              highlight,
                                              [&] { SlotCardContent(*slot, i, icon_textures[i]); });
        }
        if (result.clicked) clicked = i;
        ImGui::Dummy(ImVec2(0, 3));
    }
    ImGui::EndChild();
    if (clicked) selected_slot = *clicked;
}

} // namespace gui

// The Story & Teleport tab: the save's day, chapter and room, one-click
// teleport presets, and the script-variable bank with the save's CRC.
#include <algorithm>
#include <cstdio>
#include <string>

#include "editor/core/save_slot.h"
#include "editor/core/tables.h"
#include "editor/front/gui/app.h"
#include "editor/front/gui/tabs.h"
#include "editor/front/gui/ui.h"
#include "editor/front/gui/value_widgets.h"
#include "editor/front/gui/widgets.h"

namespace gui
{

using editor::VqSaveSlot;
using ui::Rgb;

namespace
{

// A click copies map and day into the slot; the label is display text, so the day and map number
// written in it must be kept in step by hand.
struct Preset {
    int16_t map;
    int16_t day;
    const char *label;
};

// Map numbers must stay unique, because they identify the cards and decide which one is
// highlighted. Days must fit the signed byte that holds the story chapter.
const Preset kPresets[] = {
    {5, 1, "Day 1 - Harcourt Hall (Theater Save Room, m005)"},
    {27, 1, "Day 1 - Theater Sewer (m027)"},
    {45, 2, "Day 2 - MCPD 17th Precinct (m045)"},
    {59, 2, "Day 2 - Eastern Park Entrance (m059)"},
    {90, 3, "Day 3 - Oaks Gun Shop (m090)"},
    {100, 3, "Day 3 - MCPD Attack Revisit (m100)"},
    {126, 4, "Day 4 - St. Aurelia Hospital (m126)"},
    {162, 5, "Day 5 - Lowertown (m162)"},
    {167, 5, "Day 5 - Lowertown Sewer (m167)"},
    {186, 5, "Day 5 - Subway (m186)"},
    {197, 5, "Day 5 - Museum of Natural History (m197)"},
    {242, 5, "Day 5 - Museum T-Rex / Vosch Area (m242)"},
    {263, 5, "Day 5 - Pier No. 4 Warehouse (m263)"},
    {272, 6, "Day 6 - Statue of Concord (m272)"},
    {275, 6, "Day 6 - Cruiser (m275)"},
    {291, 2, "EX Game - Halbrook Building Lobby (m291)"},
};

// The script-variable bank: 2048 bytes of the save block.
constexpr size_t kBankStart = 0x13E4;
// The bank ends at 0x13E4 + 0x800 = 0x1BE4, ahead of the checksum shown for 0x1C8C.
constexpr size_t kBankSize = 0x800;
// The highest offset the inspector can start from. It lies 16 bytes before the end of the bank, so
// that view still holds two rows, 0x7F0 and 0x7F8.
constexpr size_t kBankLastRow = 0x7F0;

constexpr ImU32 kMapBadgeText = Rgb(110, 210, 245);

// The format must take exactly one unsigned argument. Results longer than 31 characters are cut.
std::string Format(const char *format, unsigned value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// A slider filling its grid cell.
template <typename T> void CellSlider(const char *id, T &field, int low, int high)
{
    // Applies to the next widget alone, so it has to come directly before the slider; -1 stretches
    // it to the right edge of the cell.
    ImGui::SetNextItemWidth(-1);
    FieldSlider(id, field, low, high);
}

// The three sliders set separate fields and none follows another: moving the day leaves chapter
// and room alone, unlike a preset card, which sets all three.
void StoryPosition(VqSaveSlot &slot)
{
    ui::Text("CURRENT STORY DAY & MAP NUMBER", 0.0f, ui::kMuted);
    ImGui::Separator();
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(7, 5));
    if (ImGui::BeginTable("##story_grid", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("editor", ImGuiTableColumnFlags_WidthStretch);
        // Starts a row, writes the caption and moves on to the second column, so whatever is drawn
        // next becomes that row's editor.
        const auto label = [](const char *text) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ui::Text(text);
            ImGui::TableNextColumn();
        };
        label("Save Header Day (1..6):");
        CellSlider("##header_day", slot.play_time_class, 1, 6);
        label("Engine Story Chapter (1..8):");
        CellSlider("##story_chapter", slot.current_story_day, 1, 8);
        label("Room / Map ID (1..437):");
        CellSlider("##map_id", slot.current_map_number, 1, 437);
        label("Location Name:");
        // Looked up after the room slider has run, so the name follows a change within the same
        // frame.
        ui::Text(editor::location_label(slot.current_map_number), 0.0f, ui::kAccent);
        ui::Trace("##location_name");
        ImGui::EndTable();
    }
    // Outside the table's block, because the push happened whether or not the table was drawn.
    ImGui::PopStyleVar();
}

} // namespace

/// The first bank offset the inspector shows for an offset setting: the
/// setting is cut to the last row's start and rounded down to a row.
size_t InspectorBase(size_t offset)
{
    // Clearing the low three bits rounds down to a multiple of 8: 0x123 gives 0x120, and 0x7FF is
    // first cut to 0x7F0.
    return std::min(offset, kBankLastRow) & ~size_t(7);
}

namespace
{

// Draws the checksum line at all times and the byte grid on request. The setting in offset belongs
// to the caller and survives between frames, while the grid edits the slot's raw bytes directly.
void ScriptBank(VqSaveSlot &slot, bool &show_hex, size_t &offset)
{
    {
        ui::WrapRow row;
        const char *caption = "ADVANCED: SCRIPT VARIABLE BANK & CRC-16";
        row.Next(ImGui::CalcTextSize(caption).x);
        ui::Text(caption, 0.0f, ui::kMuted);
        // The frame height allows for the tick box beside the caption, so the row breaks before
        // the checkbox would pass the right edge.
        row.Next(ui::ButtonWidth("Show Hex Inspector") + ImGui::GetFrameHeight());
        ui::Checkbox("Show Hex Inspector", &show_hex);
    }
    ImGui::Separator();
    ui::Text("CRC-16 Checksum at 0x1C8C: Stored 0x" + Format("%04X", slot.stored_crc) +
                 " | Calculated 0x" + Format("%04X", slot.calculated_crc),
             0.0f, ui::kAccent);
    ui::Trace("##crc_line");
    if (!show_hex) return;

    ImGui::Dummy(ImVec2(0, 6));
    ui::Text("Script Bank Offset (0x000..0x7F0):");
    ImGui::SameLine();
    {
        // The slider works on a clamped copy. An offset beyond the last start is shown as 0x7F0
        // and is replaced only when the slider moves.
        int value = static_cast<int>(std::min(offset, kBankLastRow));
        ImGui::SetNextItemWidth(-1);
        if (ImGui::SliderInt("##bank_offset", &value, 0, static_cast<int>(kBankLastRow), "%03X",
                             ImGuiSliderFlags_AlwaysClamp))
            offset = static_cast<size_t>(value);
        ui::Trace("##bank_offset");
    }
    // The grid indexes raw_bytes without further tests, so a block shorter than 0x1BE4 bytes gets
    // no grid.
    if (slot.raw_bytes.size() < kBankStart + kBankSize) return;

    const size_t base = InspectorBase(offset);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(3, 2));
    // Nine columns hold the address and eight bytes. When the table is not drawn, EndTable must
    // not be called, but the padding still has to be popped.
    if (!ImGui::BeginTable("##bank_grid", 9,
                           ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::PopStyleVar();
        return;
    }
    // Shows up to eight rows of eight bytes and stops at the end of the bank, so a start of 0x7D0
    // gives six rows. Since base is a multiple of 8, a + k never exceeds 0x7FF.
    for (size_t a = base; a < base + 64 && a < kBankSize; a += 8) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        const std::string address = "0x" + Format("%03X", static_cast<unsigned>(a));
        ui::Text(address, 0.0f, ui::kMuted);
        ui::Trace("bank row " + address);
        for (size_t k = 0; k < 8; ++k) {
            ImGui::TableNextColumn();
            // A reference into the save block, so the assignment below edits it in place. DragInt
            // needs an int, hence the copy, and clamping typed input to 0..255 keeps the cast back
            // free of loss.
            uint8_t &byte = slot.raw_bytes[kBankStart + a + k];
            int value = byte;
            // Built from the offset within the bank, not the grid position, so each byte keeps its
            // own widget identity when the start offset moves.
            const std::string id = "##bank_" + std::to_string(a + k);
            ImGui::SetNextItemWidth(28);
            if (ImGui::DragInt(id.c_str(), &value, 0.25f, 0, 255, "%02x",
                               ImGuiSliderFlags_AlwaysClamp))
                byte = static_cast<uint8_t>(value);
            ui::Trace("bank byte " + Format("0x%03X", static_cast<unsigned>(a + k)));
        }
    }
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

} // namespace

void SaveEditorApp::show_tab_story_and_teleport()
{
    VqSaveSlot &slot = *container->slots[selected_slot];

    // The preset panel is drawn before the central area, so a clicked card already shows in the
    // sliders of the same frame.
    layout.BeginSide("##tab_side", layout::Side::Right, TabSideStyle(), {470, 360, 640});
    ui::Text("CLICK ANY LOCATION CARD TO TELEPORT EZU", 0.0f, ui::kMuted);
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::BeginChild("##teleport_presets", ImVec2(0, 0), false);
    for (const Preset &preset : kPresets) {
        const bool selected = preset.map == slot.current_map_number;
        const auto content = [&] {
            widgets::Badge("DAY " + std::to_string(preset.day), ui::kBarFill, ui::kAccent);
            ImGui::SameLine();
            widgets::Badge("Map " + Format("%03u", static_cast<unsigned>(preset.map)), ui::kBarFill,
                           kMapBadgeText);
            ImGui::SameLine();
            // CardTextLimit is used as a screen position; subtracting the cursor's x leaves the
            // width that remains after the two badges.
            ui::TextEllipsis(preset.label, widgets::CardTextLimit() - ImGui::GetCursorScreenPos().x,
                             0.0f, Rgb(255, 255, 255));
        };
        const std::optional<ImU32> highlight =
            selected ? std::optional<ImU32>(ui::kAccent) : std::nullopt;
        if (widgets::InteractiveCard("preset", preset.map, selected, highlight, content).clicked) {
            // A card sets room, header day and chapter together: the card for map 162 stores room
            // 162, day 5 and chapter 5.
            slot.current_map_number = preset.map;
            slot.play_time_class = preset.day;
            slot.current_story_day = static_cast<int8_t>(preset.day);
        }
        ImGui::Dummy(ImVec2(0, 3));
    }
    ImGui::EndChild();
    layout.End();

    layout.BeginCentral("##tab_central", TabCentralStyle());
    ImGui::BeginChild("##story_scroll", ImVec2(0, 0), false);
    BeginSection("##story_position");
    StoryPosition(slot);
    EndSection("##story_position");
    ImGui::Dummy(ImVec2(0, 8));
    BeginSection("##script_bank");
    ScriptBank(slot, show_hex_inspector, script_bank_offset);
    EndSection("##script_bank");
    ImGui::EndChild();
    layout.End();
}

} // namespace gui

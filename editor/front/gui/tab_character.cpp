// The Character & Stats tab: name, level, HP, experience, points, bag size,
// play time, EX round, the menu window tint and the seven stat growths.
#include <algorithm>
#include <string>

#include "editor/core/save_slot.h"
#include "editor/front/gui/app.h"
#include "editor/front/gui/tabs.h"
#include "editor/front/gui/ui.h"
#include "editor/front/gui/value_widgets.h"

namespace gui
{

namespace character
{

namespace
{

// Indexed together with slot.stats_levels in StatGrowth, so the order here must follow the order
// of that array.
const char *const kStatRows[7] = {
    "0: HP Growth",       "1: Offense (Attack)",  "2: Defense",       "3: V.Energy Power",
    "4: Status Recovery", "5: Active Time (ATB)", "6: Item Capacity",
};

void Heading(const char *text)
{
    ui::Text(text, 0.0f, ui::kMuted);
    ImGui::Dummy(ImVec2(0, 3));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 3));
}

// Opens a row, writes the label and moves to the second column. The caller must draw its control
// next, because the full width set here applies to one item only.
void Label(const char *text)
{
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ui::Text(text);
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-1);
}

void Identity(editor::VqSaveSlot &slot)
{
    Heading("CHARACTER IDENTITY & VITAL ATTRIBUTES");
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8, 5));
    if (!ImGui::BeginTable("##identity", 2, ImGuiTableFlags_SizingFixedFit)) {
        // The padding was pushed before the table, so it has to be popped on this path too, while
        // EndTable may be called only after BeginTable returned true.
        ImGui::PopStyleVar();
        return;
    }
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
    Label("Character Name:");
    ui::TextField("##ezu_name", slot.ezu_name);
    Label("Level (1..99):");
    // The save stores the level counted from zero, so the slider works on a shifted copy. Writing
    // it back only on a change leaves a stored value above 98 as it is until the user moves the
    // slider; choosing 99 stores 98.
    int level = DisplayLevel(slot.level);
    if (FieldSlider("##level", level, 1, 99)) slot.level = static_cast<uint8_t>(level - 1);
    Label("Current HP:");
    FieldSlider("##current_hp", slot.current_hp, 1, 999);
    Label("Maximum HP:");
    FieldSlider("##max_hp", slot.max_hp, 1, 999);
    ui::Tooltip("The game recomputes max HP from the HP stat at every battle, so saving raises or "
                "lowers that stat to match (exactly with a game disc loaded). The top is 869, or "
                "999 while the equipped armor has HP Max Up.");
    Label("Total Experience (EXP):");
    FieldDrag("##total_exp", slot.total_exp, 0, 99999999, 250.0f);
    Label("Bonus Points (BP):");
    FieldDrag("##bonus_points", slot.bonus_points, 0, 99999, 50.0f);
    Label("Base Bag Capacity (armor can add up to 4):");
    FieldSlider("##bag_capacity", slot.inventory_slot_count, 10, 46, "%d slots");
    ui::Tooltip("The game sets the bag size from the Item Capacity stat (up to 46), so saving "
                "raises or lowers that stat to match. Armor with Item Capacity mods adds up to 50 "
                "in game.");
    Label("VQ Energy Bonus Pool:");
    FieldSlider("##vq_pool", slot.vq_bonus_pool, 0, 999);
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

void PlayTimeAndTheme(editor::VqSaveSlot &slot)
{
    Heading("PLAY TIME, EX ROUND & UI WINDOW THEME");
    // Edited as a copy and joined again only after a change, so merely showing the tab does not
    // rewrite a negative stored time as zero.
    PlayTime time = SplitPlayTime(slot.play_time_seconds);
    ui::Text("Play Time:");
    bool changed = false;
    // Each tuple points into the local time, so the three fields edit its members directly.
    for (auto [id, value, high, format] : {std::tuple{"##hours", &time.hours, 999, "%d h"},
                                           std::tuple{"##minutes", &time.minutes, 59, "%d m"},
                                           std::tuple{"##seconds", &time.seconds, 59, "%d s"}}) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(70);
        // The compound assignment calls FieldDrag on every pass. A short-circuiting || would skip
        // drawing the later fields once an earlier one had changed.
        changed |= FieldDrag(id, *value, 0, high, 0.25f, format);
    }
    if (changed) slot.play_time_seconds = JoinPlayTime(time);
    ui::Text("EX Playthrough Round (0 = 1st Game):");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(160);
    FieldSlider("##ex_round", slot.new_game_count, 0, 98);
    ui::Checkbox("Mark as Clear Data / EX Game Save (Starts New EX Round on Load)",
                 &slot.is_clear_data);
    ui::Text("In-Game Menu Window Tint:");
    ImGui::SameLine();
    // Red is in the lowest byte, then green, then blue. A stored 0x000080FF gives red 1.0, green
    // about 0.502 and blue 0. TintWord packs in the same order.
    float rgb[3] = {float(slot.draw_blend_color & 0xFF) / 255.0f,
                    float(slot.draw_blend_color >> 8 & 0xFF) / 255.0f,
                    float(slot.draw_blend_color >> 16 & 0xFF) / 255.0f};
    // Assigned only on an edit, so an untouched tint keeps its stored word, including the top byte
    // that the colour control does not show.
    if (ImGui::ColorEdit3("##tint", rgb,
                          ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha))
        slot.draw_blend_color = TintWord(rgb);
    ui::Trace("##tint");
}

void StatGrowth(editor::VqSaveSlot &slot)
{
    ui::Text("STAT GROWTH ALLOCATIONS (0..1000)", 0.0f, ui::kMuted);
    ImGui::SameLine();
    const bool max = ImGui::SmallButton("Max All to 1000");
    ui::Trace("Max All to 1000");
    // Done before the sliders are drawn, so they show 1000 in the same frame.
    if (max) slot.stats_levels.fill(1000);
    ImGui::Dummy(ImVec2(0, 3));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 3));
    ImGui::PushTextWrapPos(0.0f);
    ui::Text("Combat stats (Offense, Defense, VQ, ATB Speed, Recovery) are computed from these 7 "
             "growth levels (base = Level × 10, max = 1000).",
             0.0f, ui::kMuted);
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(7, 4));
    if (ImGui::BeginTable("##growth", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
        for (int i = 0; i < 7; ++i) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ui::Strong(kStatRows[i]);
            ImGui::TableNextColumn();
            ImGui::SetNextItemWidth(-1);
            // The index makes each id unique within the table; ImGui does not display the part of
            // a label after ##.
            FieldSlider("##growth_" + std::to_string(i), slot.stats_levels[i], 0, 1000);
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

} // namespace

// Stored 0 shows as 1 and 97 as 98; from 98 upwards the result stays 99, which keeps it inside the
// slider's range.
int DisplayLevel(uint8_t stored)
{
    return stored >= 98 ? 99 : stored + 1;
}

// Negative input counts as zero. For example, 3725 seconds become 1 hour, 2 minutes and 5 seconds.
// Hours have no upper limit here.
PlayTime SplitPlayTime(int32_t seconds)
{
    const int32_t t = std::max(seconds, 0);
    return {t / 3600, t % 3600 / 60, t % 60};
}

// Out-of-range minutes and seconds are clamped, not carried: 75 minutes count as 59. Hours are
// only kept from going negative. The largest time the tab's field limits describe, 999:59:59, is
// 3599999 seconds and fits easily in int32_t.
int32_t JoinPlayTime(const PlayTime &time)
{
    return std::max(time.hours, 0) * 3600 + std::clamp(time.minutes, 0, 59) * 60 +
           std::clamp(time.seconds, 0, 59);
}

// Clamps each channel and adds 0.5 so that the cast rounds to the nearest step. The input {1.0,
// 0.5, 0.0} gives bytes 255, 128 and 0, packed as 0x000080FF. The top byte of the result is zero.
uint32_t TintWord(const float rgb[3])
{
    uint32_t word = 0;
    for (int i = 0; i < 3; ++i)
        word |= static_cast<uint32_t>(std::clamp(rgb[i], 0.0f, 1.0f) * 255.0f + 0.5f) << (8 * i);
    return word;
}

// The left column stacks identity and play time, the right one holds the growths. Each
// BeginSection is closed with the same id before the next opens, and the early return skips
// EndTable because no table was begun.
void render_tab_character_and_stats(editor::VqSaveSlot &slot)
{
    if (!ImGui::BeginTable("##character_columns", 2, ImGuiTableFlags_SizingStretchSame)) return;
    ImGui::TableNextColumn();
    BeginSection("##identity_frame");
    Identity(slot);
    EndSection("##identity_frame");
    ImGui::Dummy(ImVec2(0, 8));
    BeginSection("##time_frame");
    PlayTimeAndTheme(slot);
    EndSection("##time_frame");
    ImGui::TableNextColumn();
    BeginSection("##growth_frame");
    StatGrowth(slot);
    EndSection("##growth_frame");
    ImGui::EndTable();
}

} // namespace character

void SaveEditorApp::show_tab_character()
{
    layout.BeginCentral("##tab_central", TabCentralStyle());
    character::render_tab_character_and_stats(*container->slots[selected_slot]);
    layout.End();
}

} // namespace gui

// The Vantor Energy tab: one card per spell of the built-in table, clicked
// to learn or forget it, and the unlock-all and clear actions.
#include <string>
#include <vector>

#include "editor/core/edits.h"
#include "editor/core/save_slot.h"
#include "editor/core/tables.h"
#include "editor/front/gui/tabs.h"
#include "editor/front/gui/ui.h"
#include "editor/front/gui/widgets.h"

namespace gui::vantor_energy
{

using editor::SpellMetadata;
using ui::Rgb;

namespace
{

constexpr ImU32 kWeaponBadgeFill = Rgb(24, 65, 42);

// Goes by the group text, not the spell's name, and the match is case-sensitive.
bool IsCut(const SpellMetadata &row)
{
    return row.group.find("Dummy") != std::string_view::npos;
}

// The range test must come first, as shifting a 32-bit value by 32 or more is undefined. With
// flags 0x5, bit 2 gives 5 >> 2 = 1 and counts as learned, while bit 1 gives 2, whose low bit is
// 0.
bool Learned(uint32_t flags, uint8_t bit)
{
    return bit < 32 && (flags >> bit & 1u);
}

// Measures the text at the size it will be drawn in, before drawing, because WrapRow has to decide
// on the line break first. The inner scope ends the measuring font before Text sets its own.
void RowText(ui::WrapRow &row, std::string_view text, float size, ImU32 colour)
{
    {
        ui::FontSize scaled(size);
        row.Next(ImGui::CalcTextSize(ui::Drawable(text).c_str()).x);
    }
    ui::Text(text, size, colour);
}

void SpellCard(const SpellMetadata &spell, uint32_t &flags)
{
    // Read before the click is handled, so a card shows its new state one frame after the click.
    const bool learned = Learned(flags, spell.bit);
    const auto content = [&] {
        const float limit = widgets::CardTextLimit();
        ui::Text(learned ? "🧬" : "🔒", 15.0f);
        ImGui::SameLine();
        if (learned)
            widgets::Badge("UNLOCKED", kWeaponBadgeFill, ui::kAccent);
        else
            widgets::Badge("LOCKED", ui::kBarFill, ui::kMuted);
        ImGui::SameLine();
        ui::TextEllipsis(spell.name, limit - ImGui::GetCursorScreenPos().x, 14.0f,
                         learned ? Rgb(255, 255, 255) : ui::kMuted);
        const std::string line =
            std::string(spell.group) + "  •  " + std::string(spell.description);
        ui::TextEllipsis(line, limit - ImGui::GetCursorScreenPos().x, ui::kSmallText, ui::kMuted);
    };
    const std::optional<ImU32> highlight =
        learned ? std::optional<ImU32>(ui::kAccent) : std::nullopt;
    // The exclusive or flips this spell's bit and leaves the others alone. A spell whose bit is 32
    // or higher shows as locked and ignores clicks.
    if (widgets::InteractiveCard("spell", spell.bit, learned, highlight, content).clicked &&
        spell.bit < 32)
        flags ^= 1u << spell.bit;
}

} // namespace

// Must never return 0, since the card loop advances by this number.
int SpellColumns(float available)
{
    return available >= 760.0f ? 3 : 2;
}

void render_tab_vantor_energy_cards(editor::VqSaveSlot &slot, bool &show_dummy_spells)
{
    {
        ui::WrapRow row;
        RowText(row, "CLICK ANY SPELL CARD TO UNLOCK OR LOCK IT", ui::kSmallText, ui::kMuted);
        row.Next(1.0f);
        ui::VerticalSeparator();
        const char *unlock = "✨ Unlock All Playable Spells";
        row.Next(ui::ButtonWidth(unlock));
        // Both actions change the flags before the cards are drawn, so the cards show the result
        // in the same frame.
        if (ui::Button(unlock)) editor::edits::unlock_all_spells(slot);
        row.Next(ui::ButtonWidth("Clear All"));
        if (ui::Button("Clear All")) slot.vantor_spell_flags = 0;
        const char *dummy = "Show Cut / Dummy Slots (Rozi14..Rozi18)";
        row.Next(ui::ButtonWidth(dummy) + ImGui::GetFrameHeight());
        ui::Checkbox(dummy, &show_dummy_spells);
    }
    ImGui::Dummy(ImVec2(0, 6));

    // Holds pointers into the spell table, not copies, so the table has to stay in place until the
    // cards are drawn.
    std::vector<const SpellMetadata *> listed;
    for (const SpellMetadata &row : editor::tables::spells())
        if (show_dummy_spells || !IsCut(row)) listed.push_back(&row);

    ImGui::BeginChild("##spell_cards", ImVec2(0, 0), false);
    const int columns = SpellColumns(ImGui::GetContentRegionAvail().x);
    // Each row is a table of its own. With 7 spells and 3 columns the rows start at 0, 3 and 6,
    // and the last holds one card. The pushed index keeps apart the rows, which share one table
    // name.
    for (size_t first = 0; first < listed.size(); first += columns) {
        ImGui::PushID(static_cast<int>(first));
        if (ImGui::BeginTable("##spell_row", columns, ImGuiTableFlags_SizingStretchSame)) {
            for (size_t n = first; n < first + columns && n < listed.size(); ++n) {
                ImGui::TableNextColumn();
                SpellCard(*listed[n], slot.vantor_spell_flags);
            }
            ImGui::EndTable();
        }
        ImGui::PopID();
        ImGui::Dummy(ImVec2(0, 4));
    }
    ImGui::EndChild();
}

} // namespace gui::vantor_energy

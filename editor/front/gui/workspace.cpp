// The workspace over the selected save: the header card with its vitals and
// equipment buttons, the tab row with the cheats menu, and the active tab.
#include <cstdio>

#include "editor/core/edits.h"
#include "editor/core/save_slot.h"
#include "editor/core/tables.h"
#include "editor/front/gui/app.h"
#include "editor/front/gui/tabs.h"
#include "editor/front/gui/ui.h"
#include "editor/front/gui/widgets.h"

namespace gui
{

using editor::VqSaveSlot;
using ui::Rgb;

namespace
{

constexpr ImU32 kBadgeFill = Rgb(22, 32, 27);

// One menu entry. `apply` is a plain function pointer, so a member function of the slot needs a
// free wrapper such as UltimateLoadout. `message` is what show_workspace_header returns after the
// entry is clicked.
struct Cheat {
    const char *caption;
    void (*apply)(VqSaveSlot &slot);
    const char *message;
    const char *hover; // or null
};

void RepairTypes(VqSaveSlot &slot)
{
    editor::edits::repair_equipment_types(slot);
}

void UltimateLoadout(VqSaveSlot &slot)
{
    slot.apply_cheat_give_ultimate_loadout();
}

// The quick cheats in menu order; a separator follows the fifth.
const Cheat kCheats[] = {
    {"Repair Equipment Icons & Models", RepairTypes,
     "Repaired equipment types; upgrades preserved.", nullptr},
    {"✨ Max Ezu (Lv 99 • Max HP • 99,999 BP • 46 Slots)", editor::edits::max_ezu,
     "Applied Max Ezu stats.",
     "The game recomputes max HP from the HP stat at every battle, so saving raises or lowers that "
     "stat to "
     "match (exactly with a game disc loaded). The top is 869, or 999 while the equipped armor has "
     "HP Max Up."},
    {"🧬 Unlock All Playable Vantor Energy Spells", editor::edits::unlock_all_spells,
     "Unlocked all playable VQ spells.", nullptr},
    {"弹 Max All Ammo Reserves (999) & Refill Guns", editor::edits::max_ammo,
     "Maxed all ammo pools to 999.", nullptr},
    {"🔫 Upgrade All Owned Weapons & Armor (+999 / 10 Slots)", editor::edits::max_gear,
     "Upgraded all owned weapons & armor to +999.", nullptr},
    {"🏆 Equip Ultimate Loadout (P90 + Cm Suit 2 + Super Tool Kit)", UltimateLoadout,
     "Equipped Ultimate P90 & Cm Suit 2; added Super Tool Kit.",
     "Adds an ultimate P90 and Cm Suit 2 and puts them on (the old gun and armor stay in the bag), "
     "plus tool "
     "kits and medicine. The suit's HP Max Up lets Max Ezu reach 999 HP."},
};

// Pads to four digits, so 0x3F prints as "003F".
std::string Hex4(unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", value);
    return buffer;
}

// The title of the bag entry an equipment position points at.
std::string EquippedTitle(const VqSaveSlot &slot, int8_t stored)
{
    // Going through uint8_t turns a negative position into a large one: -1 becomes 255, fails the
    // p <= 49 test and leaves value 0, which is titled "Empty Slot". A direct cast to size_t is
    // avoided in the click handler below too.
    const size_t p = static_cast<uint8_t>(stored);
    const int16_t value = p <= 49 && p < slot.inventory_items.size() ? slot.inventory_items[p] : 0;
    return widgets::SlotValueIconAndTitle(slot, value).title;
}

// Counts filled positions within the bag's current size; entries beyond inventory_slot_count are
// left out, and the smaller bound keeps the loop inside the vector. Zero and negative values count
// as empty.
size_t BagUsed(const VqSaveSlot &slot)
{
    const size_t shown = std::min<size_t>(slot.inventory_slot_count, slot.inventory_items.size());
    size_t used = 0;
    for (size_t i = 0; i < shown; ++i)
        if (slot.inventory_items[i] > 0) ++used;
    return used;
}

void RowText(ui::WrapRow &row, const std::string &text, float size, ImU32 colour)
{
    {
        // The width is measured on the drawable form at the size the text will have, or the row
        // would wrap at the wrong place. The block ends this scale before ui::Text, which is given
        // the size itself.
        ui::FontSize scaled(size);
        row.Next(ImGui::CalcTextSize(ui::Drawable(text).c_str()).x);
    }
    ui::Text(text, size, colour);
}

void RowBadge(ui::WrapRow &row, const std::string &text, ImU32 fill, ImU32 colour)
{
    // Next may start a new line, so it has to run before the badge is drawn. BadgeWidth sets the
    // small text size on its own.
    row.Next(widgets::BadgeWidth(text));
    widgets::Badge(text, fill, colour);
}

void RowSeparator(ui::WrapRow &row)
{
    row.Next(1.0f);
    ui::VerticalSeparator();
}

} // namespace

// Draws the header card, the tab row and the cheats menu for the selected slot, and returns the
// message of a cheat applied in this frame, otherwise nothing. Heal changes the slot too but
// returns no message. A container must be loaded and hold a slot at selected_slot, since both are
// dereferenced at once.
std::optional<std::string> SaveEditorApp::show_workspace_header()
{
    VqSaveSlot &slot = *container->slots[selected_slot];
    std::optional<std::string> message;
    bool changed = false;

    // The header card.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ui::kBarFill);
    ImGui::PushStyleColor(ImGuiCol_Border, ui::kOutline);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 8));
    const ImGuiID cardId = ImGui::GetID("##header_card");
    // The child needs its height before its rows have wrapped, so it takes the height measured in
    // the previous frame, or 90 the first time. A change in wrapping therefore shows one frame
    // late.
    const float cardHeight = ImGui::GetStateStorage()->GetFloat(cardId, 90.0f);
    ImGui::BeginChild(cardId, ImVec2(0, cardHeight), true,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
    {
        ui::WrapRow row;
        // A zero texture id means there is no icon, and the row then starts with the name.
        if (ImTextureID icon = icon_textures[selected_slot]) {
            row.Next(36);
            ImGui::Image(icon, ImVec2(36, 36));
        }
        RowText(row, slot.ezu_name, 17.5f, Rgb(255, 255, 255));
        RowBadge(row, LevelBadgeText(slot.level), Rgb(28, 52, 70), ui::kBlue);
        // Clear data shows a round in place of the day; a new_game_count of 0 is round 1.
        if (slot.is_clear_data)
            RowBadge(row, "EX ROUND " + std::to_string(slot.new_game_count + 1), Rgb(75, 55, 18),
                     ui::kAmber);
        else
            RowBadge(row, "DAY " + std::to_string(slot.play_time_class), Rgb(24, 52, 38),
                     ui::kAccent);
        RowSeparator(row);
        const std::string place =
            slot.is_clear_data ? std::string("Clear Data (EX Game)")
                               : std::string(editor::location_label(slot.current_map_number));
        RowText(row, "📍 " + place + " (Map " + std::to_string(slot.current_map_number) + ")", 0.0f,
                Rgb(210, 230, 215));
        RowSeparator(row);
        RowText(row, "⏱ " + PlayTimeText(slot.play_time_seconds), 0.0f, ui::kMuted);
        RowSeparator(row);
        RowText(row, "CRC 0x" + Hex4(slot.stored_crc), ui::kSmallText, ui::kMuted);
    }
    ImGui::Dummy(ImVec2(0, 4));
    {
        ui::WrapRow row;
        RowText(row, "HP", ui::kSmallText, ui::kMuted);
        row.Next(130);
        // A maximum of 0 would divide by zero, so the bar is empty then. HP above the maximum
        // fills the bar and no more, while the text over it keeps the real numbers.
        const float fraction =
            slot.max_hp == 0 ? 0.0f : std::min(1.0f, float(slot.current_hp) / slot.max_hp);
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram, Rgb(45, 165, 95));
        const std::string hp =
            std::to_string(slot.current_hp) + " / " + std::to_string(slot.max_hp);
        ImGui::ProgressBar(fraction, ImVec2(130, 0), hp.c_str());
        ImGui::PopStyleColor();
        // The button is there while HP is below the maximum, so it is gone in the frame after a
        // click.
        if (slot.current_hp < slot.max_hp) {
            row.Next(ui::ButtonWidth("Heal"));
            if (ui::Button("Heal")) {
                slot.current_hp = slot.max_hp;
                changed = true;
            }
        }
        RowBadge(row, "BP: " + std::to_string(slot.bonus_points), kBadgeFill, ui::kAmber);
        RowBadge(row, "EXP: " + std::to_string(slot.total_exp), kBadgeFill, Rgb(255, 255, 255));
        RowBadge(row,
                 "Bag: " + std::to_string(BagUsed(slot)) + "/" +
                     std::to_string(slot.inventory_slot_count),
                 kBadgeFill, ui::kAccent);
        RowSeparator(row);
        // Captions are rebuilt each frame from the slot, so a change of equipment shows without
        // any cache to refresh. The stored position travels along for the click handler.
        const struct {
            std::string caption;
            ImU32 colour;
            const char *hover;
            int8_t position;
        } gear[] = {
            {"🔫 Weapon: " + EquippedTitle(slot, slot.equipped_weapon_slot), ui::kAccent,
             "Click to inspect & edit equipped weapon", slot.equipped_weapon_slot},
            {"🛡 Armor: " + EquippedTitle(slot, slot.equipped_armor_slot), ui::kBlue,
             "Click to inspect & edit equipped armor", slot.equipped_armor_slot},
        };
        for (const auto &g : gear) {
            row.Next(ui::ButtonWidth(g.caption));
            ImGui::PushStyleColor(ImGuiCol_Text, g.colour);
            const bool clicked = ui::Button(g.caption);
            // Popped before the tooltip so that the button's colour does not spill into the hover
            // text.
            ImGui::PopStyleColor();
            ui::Tooltip(g.hover);
            // With nothing equipped the button is still drawn, but a position such as -1 becomes
            // 255 and the click does nothing. Otherwise the click selects that bag entry, closes
            // the picker and switches to the inventory tab.
            const size_t p = static_cast<uint8_t>(g.position);
            if (clicked && p <= 49) {
                selected_bag_index = p;
                bag_picker_open = false;
                active_tab = EditorTab::Inventory;
            }
        }
    }
    // The cursor already stands one item spacing below the last row; that is taken off and 8
    // points of bottom padding are added. A cursor at 86 with a spacing of 4 gives 90. This must
    // be read before EndChild, while the child is still the current window.
    const float used = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 8.0f;
    ImGui::EndChild();
    // Stored after EndChild because the state storage belongs to the current window, and the
    // height is read from the parent's storage before BeginChild.
    ImGui::GetStateStorage()->SetFloat(cardId, used);
    // These counts match the three style variables and two colours pushed before the child; a push
    // added there needs a higher count here.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);

    ImGui::Dummy(ImVec2(0, 6));

    // The tab row and the cheats menu.
    ui::WrapRow row;
    for (int t = 0; t < kEditorTabCount; ++t) {
        // Taken once, before the button, so a click restyles the row in the next frame and all the
        // pushes of one tab agree.
        const bool active = static_cast<int>(active_tab) == t;
        // Must be set before ButtonWidth so the measured and the drawn caption share one scale; it
        // ends with each pass of the loop.
        ui::FontSize size(13.0f);
        row.Next(ui::ButtonWidth(kTabCaptions[t]));
        ImGui::PushStyleColor(ImGuiCol_Text, active ? ui::kAccent : Rgb(200, 215, 205));
        ImGui::PushStyleColor(ImGuiCol_Button, active ? Rgb(28, 64, 45) : ui::kBarFill);
        ImGui::PushStyleColor(ImGuiCol_Border, active ? Rgb(95, 230, 150) : ui::kOutline);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, active ? 1.5f : 1.0f);
        if (ui::Button(kTabCaptions[t])) active_tab = static_cast<EditorTab>(t);
        ImGui::PopStyleVar(2);
        ImGui::PopStyleColor(3);
    }
    RowSeparator(row);
    const char *menu = "⚡ Quick Cheats & Presets";
    row.Next(ui::ButtonWidth(menu));
    ImGui::PushStyleColor(ImGuiCol_Text, ui::kAmber);
    if (ui::Button(menu)) ImGui::OpenPopup("##quick_cheats");
    ImGui::PopStyleColor();
    // Reads the rectangle of the menu button, so no item may be drawn between the two. The popup
    // opens with its top left corner at the button's bottom left, and the condition applies this
    // when it appears, not on each frame.
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y),
                            ImGuiCond_Appearing);
    // At least 270 wide, with no upper limit, so long captions widen the menu.
    ImGui::SetNextWindowSizeConstraints(ImVec2(270, 0), ImVec2(FLT_MAX, FLT_MAX));
    if (ImGui::BeginPopup("##quick_cheats")) {
        for (size_t n = 0; n < std::size(kCheats); ++n) {
            if (n == 5) ImGui::Separator();
            const bool clicked = ui::Button(kCheats[n].caption);
            if (kCheats[n].hover) ui::Tooltip(kCheats[n].hover);
            // Skips just this entry, so the ones after a clicked entry are still drawn in the same
            // frame.
            if (!clicked) continue;
            kCheats[n].apply(slot);
            // Leads to the to_bytes call after the popup, so the cheat has finished its edits by
            // then.
            changed = true;
            message = kCheats[n].message;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    // Every change is brought in line with the game's rules at once; the
    // bytes themselves are written only when the container is saved.
    if (changed) slot.to_bytes();
    return message;
}

// [SECTION] Tabs

layout::PanelStyle TabSideStyle()
{
    return {ui::kBarFill, 1.0f, ui::kOutline, {14, 14, 12, 12}, true};
}

layout::PanelStyle TabCentralStyle()
{
    return {ui::kCentralFill, 0.0f, 0, {14, 14, 10, 10}, true};
}

void SaveEditorApp::show_active_tab()
{
    // The remainder keeps the value inside the tab range: one equal to kEditorTabCount selects tab
    // 0. There is no default case, which lets a compiler warn when a new tab is not handled here.
    switch (static_cast<EditorTab>(static_cast<int>(active_tab) % kEditorTabCount)) {
    case EditorTab::Inventory:
        return show_tab_inventory();
    case EditorTab::Character:
        return show_tab_character();
    case EditorTab::VantorEnergy:
        // This tab is drawn by a free function that takes the slot, so the central panel is opened
        // and closed around it here. BeginCentral and End must stay paired.
        layout.BeginCentral("##tab_central", TabCentralStyle());
        vantor_energy::render_tab_vantor_energy_cards(*container->slots[selected_slot],
                                                      show_dummy_spells);
        layout.End();
        return;
    case EditorTab::AllEquipment:
        return show_tab_armory();
    case EditorTab::Diraz:
        return show_tab_diraz();
    case EditorTab::Story:
        return show_tab_story_and_teleport();
    case EditorTab::ModData:
        return show_tab_mod_data();
    }
}

} // namespace gui

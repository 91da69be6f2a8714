// The Inventory & Loadout tab: Ezu's bag as a grid of cards, the ammunition
// reserves and bag size, and the inspector of one bag position.
#include <algorithm>
#include <cstdio>
#include <string>

#include "editor/core/edits.h"
#include "editor/core/save_slot.h"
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

constexpr ImU32 kLockedNumber = Rgb(100, 90, 90);
constexpr ImU32 kWeaponBadgeFill = Rgb(24, 65, 42);
constexpr ImU32 kArmorBadgeFill = Rgb(24, 52, 68);

// Measures at the size the text will be drawn in, since a width taken in another font size would
// make the row wrap at the wrong place. The inner scope ends the scaled font before ui::Text,
// which receives the size itself.
void RowText(ui::WrapRow &row, std::string_view text, float size, ImU32 colour)
{
    {
        ui::FontSize scaled(size);
        row.Next(ImGui::CalcTextSize(ui::Drawable(text).c_str()).x);
    }
    ui::Text(text, size, colour);
}

void RowSeparator(ui::WrapRow &row)
{
    row.Next(1.0f);
    ui::VerticalSeparator();
}

// Reserves the same 80 pixels that the field then takes, so the wrap decision and the drawn width
// must be changed together.
template <typename T> void RowDrag(ui::WrapRow &row, const char *id, T &field, int low, int high)
{
    row.Next(80);
    ImGui::SetNextItemWidth(80);
    FieldDrag(id, field, low, high);
}

// The row can wrap onto several lines, but a child window needs its height before its contents are
// laid out. The frame therefore uses the height measured in the previous frame, starting from 40
// pixels, and follows a change of width one frame later.
void HeaderFrame(VqSaveSlot &slot, bool &show_locked)
{
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ui::kBarFill);
    ImGui::PushStyleColor(ImGuiCol_Border, ui::kOutline);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 7.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 7));
    // State storage belongs to the current window. The height is read before BeginChild and
    // written after EndChild, so both calls use the parent's storage under the same id.
    const ImGuiID frameId = ImGui::GetID("##bag_header");
    const float height = ImGui::GetStateStorage()->GetFloat(frameId, 40.0f);
    ImGui::BeginChild(frameId, ImVec2(0, height), true,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
    ui::WrapRow row;
    RowText(row, "AMMO RESERVES:", ui::kSmallText, ui::kMuted);
    RowText(row, "弹 9mm:", 0.0f, 0);
    RowDrag(row, "##ammo_9mm", slot.category_counts[0], 0, 9999);
    RowSeparator(row);
    RowText(row, "🚀 Rockets:", 0.0f, 0);
    RowDrag(row, "##ammo_rockets", slot.category_counts[1], 0, 9999);
    RowSeparator(row);
    RowText(row, "🧬 DNA:", 0.0f, 0);
    RowDrag(row, "##ammo_dna", slot.category_counts[2], 0, 9999);
    row.Next(ui::ButtonWidth("Max 999"));
    const bool max = ImGui::SmallButton("Max 999");
    ui::Trace("Max 999");
    // The three fields are already drawn at this point, so they show the new amounts from the next
    // frame on.
    if (max) editor::edits::max_ammo(slot);
    RowSeparator(row);
    RowText(row, "Base Bag Slots:", 0.0f, 0);
    RowDrag(row, "##bag_slots", slot.inventory_slot_count, 10, 46);
    ui::Tooltip("The game sets the bag size from the Item Capacity stat (up to 46), so saving "
                "raises or lowers that stat to match. Armor with Item Capacity mods adds up to 50 "
                "in game.");
    const char *locked = "Show Locked (..50)";
    row.Next(ui::ButtonWidth(locked) + ImGui::GetFrameHeight());
    ui::Checkbox(locked, &show_locked);
    RowSeparator(row);
    const char *sort = "⇅ Sort Bag";
    row.Next(ui::ButtonWidth(sort));
    if (ui::Button(sort)) slot.sort_ezu_bag();
    ui::Tooltip("Weapons, armor, ammo, medicine, other items, then key items; empty slots last. "
                "Copies of one weapon or armor go best first. The equipped gun and armor stay "
                "equipped. Takes effect when you save.");
    // Must be read while the child is still current. The cursor stands one item spacing below the
    // last line; that gap is taken off and the 7 pixels of bottom padding are added. A cursor at
    // 45 with a spacing of 4 gives a height of 48.
    const float used = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 7.0f;
    ImGui::EndChild();
    ImGui::GetStateStorage()->SetFloat(frameId, used);
    // The counts must match the three style variables and two colours pushed at the top.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
}

} // namespace

// Without locked positions the count follows the base bag size, held between 10 and 50: 5 gives
// 10, 32 gives 32 and 60 gives 50. The result may exceed the bag vector, so the caller limits it
// to bag.size().
size_t BagPositionsShown(const VqSaveSlot &slot, bool show_locked)
{
    return show_locked ? 50 : std::clamp<size_t>(slot.inventory_slot_count, 10, 50);
}

void SaveEditorApp::show_tab_inventory()
{
    VqSaveSlot &slot = *container->slots[selected_slot];
    // A reference, not a copy, so later reads of bag[s] see what the buttons have changed.
    const auto &bag = slot.inventory_items;

    layout.BeginSide("##tab_side", layout::Side::Right, TabSideStyle(), {470, 370, 640});
    if (!bag.empty()) {
        // Limited to the 50 bag positions and to the vector's last element; the check above rules
        // out an empty bag, where size() - 1 would wrap.
        const size_t s = std::min<size_t>({selected_bag_index, 49, bag.size() - 1});
        const int16_t v = bag[s];
        const widgets::ValueView view = widgets::SlotValueIconAndTitle(slot, v);
        {
            ui::WrapRow row;
            RowText(row, view.icon, 20.0f, view.tint);
            RowText(row, PositionNumber("Slot #", s) + " — " + view.title, 15.5f,
                    Rgb(255, 255, 255));
            if (slot.equipped_weapon_slot == static_cast<int>(s)) {
                row.Next(widgets::BadgeWidth("EQUIPPED WEAPON"));
                widgets::Badge("EQUIPPED WEAPON", kWeaponBadgeFill, ui::kAccent);
            }
            if (slot.equipped_armor_slot == static_cast<int>(s)) {
                row.Next(widgets::BadgeWidth("EQUIPPED ARMOR"));
                widgets::Badge("EQUIPPED ARMOR", kArmorBadgeFill, ui::kBlue);
            }
        }
        widgets::RenderStackControls(slot, 0, s);
        ui::Text(view.subtitle, 12.0f, view.tint);
        ImGui::Dummy(ImVec2(0, 4));
        std::optional<std::string> failure;
        {
            ui::WrapRow row;
            if (IsEquipmentValue(v) && size_t(v - 256) < slot.equipment.size()) {
                const bool armor = slot.equipment[v - 256].is_armor();
                // Bound to the armor or weapon slot according to the record, so one button serves
                // both. It stores the bag position, not the record number, and s is at most 49,
                // which fits int8_t.
                int8_t &equipped = armor ? slot.equipped_armor_slot : slot.equipped_weapon_slot;
                const char *equip = armor ? "🛡 Equip Armor" : "🔫 Equip Weapon";
                row.Next(ui::ButtonWidth(equip));
                if (ui::Button(equip, equipped != static_cast<int>(s)))
                    equipped = static_cast<int8_t>(s);
                // The caption names the view the click leads to: the replacement picker while the
                // record editor is open, and the editor while the picker is.
                const char *toggle =
                    bag_picker_open ? "🔧 Edit Gear Stats & Mods" : "⇄ Replace Item in Slot";
                row.Next(ui::ButtonWidth(toggle));
                if (ui::Button(toggle)) bag_picker_open = !bag_picker_open;
                const char *move = "🏛 Move to Diraz";
                row.Next(ui::ButtonWidth(move));
                // Moves from list 0, the bag, to list 2, the vault.
                if (ui::Button(move))
                    if (editor::Status moved = slot.move_inventory_slot(0, s, 2); !moved)
                        failure = moved.error().message();
            }
            if (v != 0) {
                const char *empty = "🗑 Empty Slot";
                row.Next(ui::ButtonWidth(empty));
                if (ui::Button(empty)) {
                    if (editor::Status cleared = slot.replace_inventory_slot(0, s, 0); !cleared)
                        failure = cleared.error().message();
                    // Reset whether or not the core accepted the change. An emptied position shows
                    // the picker anyway, because its value is no longer equipment.
                    bag_picker_open = false;
                }
            }
            if (failure) {
                RowText(row, *failure, 0.0f, ui::kFailureText);
                report(*failure, true);
            }
        }
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, 3));
        // Read again after the buttons, so a record just moved or cleared away is not opened in
        // the editor below.
        const int16_t now = bag[s];
        // The picker serves empty positions, ordinary items, gear the user chose to replace and
        // values past the record table. The last test also guards the index used in the else
        // branch.
        if (!IsEquipmentValue(now) || bag_picker_open ||
            size_t(now - 256) >= slot.equipment.size()) {
            if (auto refused = equipment::render_catalog_picker_for_slot(
                    slot, s, 0, catalog_filter, catalog_search, bag_picker_open))
                report(*refused, true);
        } else {
            ImGui::BeginChild("##bag_record_editor", ImVec2(0, 0), false);
            equipment::render_equipment_record_editor(slot.equipment[now - 256],
                                                      static_cast<int>(s));
            ImGui::EndChild();
        }
    }
    layout.End();

    layout.BeginCentral("##tab_central", TabCentralStyle());
    // Drawn before the grid is counted, so a new bag size or a sort applied here already shows in
    // this frame's cards.
    HeaderFrame(slot, show_locked_bag_slots);
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::BeginChild("##bag_grid", ImVec2(0, 0), false);
    const size_t shown = std::min(BagPositionsShown(slot, show_locked_bag_slots), bag.size());
    const int columns = ListColumns(ImGui::GetContentRegionAvail().x);
    CardGrid("##bag_row", shown, columns, [&](size_t p) {
        // An equipped slot of -1 becomes 255 through the cast and so matches no card, as p stays
        // below 50.
        const bool weapon = static_cast<uint8_t>(slot.equipped_weapon_slot) == p;
        const bool armor = static_cast<uint8_t>(slot.equipped_armor_slot) == p;
        ListCardLook look;
        look.number = PositionNumber("#", p);
        // Positions from the base bag size upwards get the locked colour: with a size of 32, that
        // starts at #32 counted from zero.
        look.number_colour = p >= slot.inventory_slot_count ? kLockedNumber : ui::kMuted;
        // The commas join three assignments into one statement, so each branch works without
        // braces. If both equipped slots named the same position, the weapon badge would win, and
        // the highlight below follows the same order.
        if (weapon)
            look.badge = "EQUIPPED WPN", look.badge_fill = kWeaponBadgeFill,
            look.badge_text = ui::kAccent;
        else if (armor)
            look.badge = "EQUIPPED ARM", look.badge_fill = kArmorBadgeFill,
            look.badge_text = ui::kBlue;
        look.subtitle = true;
        look.subtitle_fade = 0.85f;
        const std::optional<ImU32> highlight = weapon  ? std::optional<ImU32>(ui::kAccent)
                                               : armor ? std::optional<ImU32>(ui::kBlue)
                                                       : std::nullopt;
        // Closing the picker makes a newly chosen piece of gear open in its editor. The side panel
        // is already drawn, so it follows in the next frame.
        if (ListCard(slot, "bag", p, bag[p], look, p == selected_bag_index, highlight)) {
            selected_bag_index = p;
            bag_picker_open = false;
        }
    });
    ImGui::EndChild();
    layout.End();
}

} // namespace gui

// Diraz's Storage tab: the equipment vault and the regular item storage as
// card lists, and the inspector of the selected position of the list shown.
#include <algorithm>
#include <cstdio>
#include <string>

#include "editor/core/save_slot.h"
#include "editor/core/tables.h"
#include "editor/front/gui/app.h"
#include "editor/front/gui/tabs.h"
#include "editor/front/gui/ui.h"
#include "editor/front/gui/widgets.h"

namespace gui
{

using editor::EquipmentRecord;
using editor::VqSaveSlot;
using ui::Rgb;

namespace
{

// List numbers understood by the slot's move and replace calls. The bag is list 0, which is why 0
// is the move target below.
constexpr uint8_t kStorage = 1, kVault = 2;

// The move and clear buttons of a non-empty position; returns the core's
// message when it refused one.
std::optional<std::string> PositionActions(VqSaveSlot &slot, uint8_t list, size_t s,
                                           const std::string &heading)
{
    // The index is not checked here, so the caller must clamp s to the list first. The value is
    // read once: the Clear button is still drawn in the frame in which a move has just emptied the
    // position.
    const int16_t v = (list == kVault ? slot.special_storage : slot.storage)[s];
    ui::WrapRow row;
    row.Next(ImGui::CalcTextSize(ui::Drawable(heading).c_str()).x);
    ui::Strong(heading, 15.0f);
    // An empty position gets its heading and no buttons.
    if (v == 0) return std::nullopt;
    std::optional<std::string> failure;
    const char *move = "🎒 Move to Ezu's Bag";
    row.Next(ui::ButtonWidth(move));
    // A refusal is kept as text, drawn beside the buttons and returned, so that show_tab_diraz can
    // also report it. Success leaves failure empty.
    if (ui::Button(move))
        if (editor::Status moved = slot.move_inventory_slot(list, s, 0); !moved)
            failure = moved.error().message();
    if (failure) {
        row.Next(ImGui::CalcTextSize(failure->c_str()).x);
        ui::Text(*failure, 0.0f, ui::kFailureText);
    }
    row.Next(ui::ButtonWidth("🗑 Clear"));
    // Clearing means writing the value 0 into the position.
    if (ui::Button("🗑 Clear"))
        if (editor::Status cleared = slot.replace_inventory_slot(list, s, 0); !cleared) {
            failure = cleared.error().message();
            ui::Text(*failure, 0.0f, ui::kFailureText);
        }
    return failure;
}

// Weapons and armor to store as a new record in vault position s.
std::optional<std::string> NewEquipmentPicker(VqSaveSlot &slot, size_t s)
{
    std::optional<std::string> failure;
    for (const editor::ItemMetadata *item : editor::tables::item_metadata_range(0, 255)) {
        const int c = static_cast<int>(item->category);
        // Categories 6 to 13 are the ones offered as equipment; items of category 5 or 14, for
        // instance, are skipped.
        if (c < 6 || c > 13) continue;
        const auto content = [&] {
            const float limit = widgets::CardTextLimit();
            // Leaves 120 pixels on the line for the category badge that follows the name.
            ui::TextEllipsis(item->name, limit - ImGui::GetCursorScreenPos().x - 120, 0.0f,
                             Rgb(255, 255, 255));
            ImGui::SameLine();
            widgets::Badge(equipment::CategoryLabel(item->category), ui::kBarFill, ui::kAccent);
            ui::TextEllipsis(item->description, limit - ImGui::GetCursorScreenPos().x,
                             ui::kSmallText, ui::kMuted);
        };
        // The item id tells the cards apart. None is drawn as selected, because a click acts at
        // once instead of choosing.
        if (widgets::InteractiveCard("new_equipment", item->id, false, std::nullopt, content)
                .clicked) {
            // Looks for a record with either id zero, the reverse of Active in tab_armory.cpp. A
            // record that no list refers to any more still counts as used while both ids are set.
            // With no free record the click changes nothing.
            const auto free = std::find_if(
                slot.equipment.begin(), slot.equipment.end(),
                [](const EquipmentRecord &r) { return r.icon_id == 0 || r.item_id == 0; });
            if (free != slot.equipment.end()) {
                // The record is filled before a position refers to it, and the old contents are
                // kept so that a refused placement can be undone.
                const EquipmentRecord before = *free;
                *free = EquipmentRecord::from_item_template(free->index, item->id);
                // Record 5 is placed as 261. This relies on the record's index being its place in
                // slot.equipment, since readers turn the value back with v - 256.
                if (editor::Status placed = slot.replace_inventory_slot(
                        kVault, s, static_cast<int16_t>(256 + free->index));
                    !placed) {
                    // A refused placement changes nothing: the new record goes too.
                    *free = before;
                    failure = placed.error().message();
                    ui::Text(*failure, 0.0f, ui::kFailureText);
                }
            }
        }
        ImGui::Dummy(ImVec2(0, 2));
    }
    return failure;
}

} // namespace

// Draws the inspector first and the lists after it, so a card or sub-tab clicked in the centre
// reaches the inspector in the next frame. The flag vault is read once, which keeps both panels on
// the same list throughout a frame.
void SaveEditorApp::show_tab_diraz()
{
    VqSaveSlot &slot = *container->slots[selected_slot];
    const bool vault = diraz_sub_tab == DirazSubTab::EquipmentVault;

    layout.BeginSide("##tab_side", layout::Side::Right, TabSideStyle(), {470, 370, 640});
    std::optional<std::string> failure;
    if (vault && !slot.special_storage.empty()) {
        // The emptiness check above keeps size() - 1 from wrapping. A selection of 90 in an
        // 82-slot vault is shown as position 81.
        const size_t s =
            std::min<size_t>({selected_vault_slot, 81, slot.special_storage.size() - 1});
        const int16_t v = slot.special_storage[s];
        widgets::RenderStackControls(slot, kVault, s);
        failure = PositionActions(slot, kVault, s,
                                  PositionNumber("Diraz Vault #", s) + " — " +
                                      widgets::SlotValueIconAndTitle(slot, v).title);
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, 3));
        // Read again because the stack controls and buttons above may have changed the position.
        // After a successful move or clear, the old value in v would still open the editor of the
        // record that has left.
        const int16_t now = slot.special_storage[s];
        // A value of 261 means record 5; the size check keeps a value past the record table from
        // being used as an index, and the picker is shown instead.
        if (IsEquipmentValue(now) && size_t(now - 256) < slot.equipment.size()) {
            ImGui::BeginChild("##vault_record_editor", ImVec2(0, 0), false);
            equipment::render_equipment_record_editor(slot.equipment[now - 256],
                                                      static_cast<int>(s) + 2000);
            ImGui::EndChild();
        } else {
            ui::Text("Click any weapon or armor below to store it in this Diraz Vault slot:", 0.0f,
                     ui::kMuted);
            ImGui::BeginChild("##new_equipment", ImVec2(0, 0), false);
            // A refusal from the picker replaces one from the buttons, so at most one message is
            // reported per frame.
            if (auto refused = NewEquipmentPicker(slot, s)) failure = refused;
            ImGui::EndChild();
        }
    } else if (!vault && !slot.storage.empty()) {
        const size_t s = std::min<size_t>({selected_storage_slot, 99, slot.storage.size() - 1});
        const int16_t v = slot.storage[s];
        widgets::RenderStackControls(slot, kStorage, s);
        failure = PositionActions(slot, kStorage, s,
                                  PositionNumber("Diraz Item #", s) + " — " +
                                      widgets::SlotValueIconAndTitle(slot, v).title);
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, 3));
        // A local flag is passed so that the bag tab's bag_picker_open is not involved. The
        // category filter and search text, however, are the same members the bag tab passes.
        bool open = false; // the picker is always shown here
        if (auto refused = equipment::render_catalog_picker_for_slot(
                slot, s, kStorage, catalog_filter, catalog_search, open))
            failure = refused;
    }
    if (failure) report(*failure, true);
    layout.End();

    layout.BeginCentral("##tab_central", TabCentralStyle());
    {
        const char *vaultCaption = "🔫 Diraz's Equipment Vault (82 Slots)";
        const char *storageCaption = "💊 Diraz's Regular Item Storage (100 Slots)";
        // The explicit size matters: with a zero width a Selectable fills the rest of the line and
        // would leave no room for the second caption and the sort button.
        if (ImGui::Selectable(ui::Label(vaultCaption).c_str(), vault, 0,
                              ImGui::CalcTextSize(ui::Drawable(vaultCaption).c_str())))
            diraz_sub_tab = DirazSubTab::EquipmentVault;
        ui::Trace(vaultCaption);
        ImGui::SameLine();
        if (ImGui::Selectable(ui::Label(storageCaption).c_str(), !vault, 0,
                              ImGui::CalcTextSize(ui::Drawable(storageCaption).c_str())))
            diraz_sub_tab = DirazSubTab::RegularStorage;
        ui::Trace(storageCaption);
        ImGui::SameLine();
        ui::VerticalSeparator();
        ImGui::SameLine();
        const char *sort = "⇅ Sort Diraz's Storage";
        if (ui::Button(sort)) slot.sort_diraz_storage();
        ui::Tooltip("Weapons, armor, ammo, medicine, other items, then key items; empty slots "
                    "last. Copies of one weapon or armor go best first. The equipped gun and armor "
                    "stay equipped. Takes effect when you save.");
    }
    ImGui::Dummy(ImVec2(0, 4));
    if (vault) {
        ImGui::BeginChild("##vault_list", ImVec2(0, 0), false);
        // Bounded by the real size as well as by 82, so a shorter vault is never read past its
        // end.
        for (size_t p = 0; p < slot.special_storage.size() && p < 82; ++p) {
            ListCardLook look;
            look.number = PositionNumber("Vault #", p);
            look.number_colour = ui::kMuted;
            // Positions holding zero or less get no subtitle.
            look.subtitle = slot.special_storage[p] > 0;
            if (ListCard(slot, "vault", p, slot.special_storage[p], look, p == selected_vault_slot,
                         std::nullopt))
                selected_vault_slot = p;
            ImGui::Dummy(ImVec2(0, 2));
        }
        ImGui::EndChild();
    } else {
        ImGui::BeginChild("##storage_grid", ImVec2(0, 0), false);
        const size_t count = std::min<size_t>(slot.storage.size(), 100);
        // Measured after BeginChild, so the column count follows the width inside the scrolling
        // list and not that of the whole panel.
        const int columns = ListColumns(ImGui::GetContentRegionAvail().x);
        CardGrid("##storage_row", count, columns, [&](size_t p) {
            ListCardLook look;
            look.number = PositionNumber("#", p);
            look.number_colour = ui::kMuted;
            if (ListCard(slot, "storage", p, slot.storage[p], look, p == selected_storage_slot,
                         std::nullopt))
                selected_storage_slot = p;
        });
        ImGui::EndChild();
    }
    layout.End();
}

} // namespace gui

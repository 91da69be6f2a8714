// The All Equipment tab: the 128 equipment records as a list of cards with
// their location tags, and the record editor of the selected one.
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

constexpr ImU32 kWhite = Rgb(255, 255, 255);
constexpr ImU32 kDirazFill = Rgb(75, 55, 18);

// A record is occupied when both ids are non-zero; with either one zero it is listed as free. The
// vault picker in tab_diraz.cpp finds a free record with the opposite test, so the two must change
// together.
bool Active(const EquipmentRecord &r)
{
    return r.icon_id != 0 && r.item_id != 0;
}

// Two upper-case hex digits, so record 26 becomes "E#1A" and record 127 "E#7F".
std::string RecordName(size_t n)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "E#%02zX", n);
    return buffer;
}

// Keyed on the exact strings RecordLocationTag returns. RecordCard dereferences the result for a
// non-empty tag, so a new tag needs its branch here first. The empty tag of an unplaced record
// gives no colour.
std::optional<ImU32> TagColour(std::string_view tag)
{
    if (tag == "EQUIPPED") return ui::kAccent;
    if (tag == "EZU BAG") return ui::kBlue;
    if (tag == "DIRAZ VAULT") return ui::kAmber;
    return std::nullopt;
}

void RecordCard(const VqSaveSlot &slot, size_t n, size_t &selected)
{
    const EquipmentRecord &r = slot.equipment[n];
    const std::string_view tag = equipment::RecordLocationTag(slot, n);
    // Captures the locals by reference, so the callable must not outlive this call.
    const auto content = [&] {
        const float limit = widgets::CardTextLimit();
        ui::Text(RecordName(n), 0.0f, ui::kMuted);
        if (!tag.empty()) {
            ImGui::SameLine();
            widgets::Badge(tag, ui::kBarFill, *TagColour(tag));
        }
        ImGui::SameLine();
        // The return leaves just the lambda: a free record still gets a card that can be clicked
        // and selected.
        if (!Active(r)) {
            ui::Text("Free Record Slot", 0.0f, ui::kMuted);
            return;
        }
        ui::Text(r.is_armor() ? "🛡" : "🔫");
        ImGui::SameLine();
        const bool diraz = r.flags & 0x10;
        // The name gets what is left up to the card's text limit, less 80 pixels when the badge
        // has to follow on the same line.
        ui::TextEllipsis(editor::tables::item_metadata(r.item_id).name,
                         limit - ImGui::GetCursorScreenPos().x - (diraz ? 80 : 0), 0.0f, kWhite);
        if (diraz) {
            ImGui::SameLine();
            widgets::Badge("★ DIRAZ", kDirazFill, ui::kAmber);
        }
        std::string line = "Stats: ";
        for (int i = 0; i < 3; ++i)
            line += (i ? "/" : "") + std::to_string(equipment::StatTotal(r, i));
        line += "  •  Mods: " + slot.format_equipment_mods(r);
        ui::TextEllipsis(line, limit - ImGui::GetCursorScreenPos().x, 0.0f, ui::kMuted);
    };
    if (widgets::InteractiveCard("record", static_cast<int>(n), n == selected, TagColour(tag),
                                 content)
            .clicked)
        selected = n;
}

// Searches the whole vector, including positions past the current bag size.
bool InBag(const VqSaveSlot &slot, int16_t value)
{
    return std::find(slot.inventory_items.begin(), slot.inventory_items.end(), value) !=
           slot.inventory_items.end();
}

} // namespace

namespace equipment
{

// The bag is searched before the vault, so a record found in both is tagged by its bag position.
// An empty view means it lies in neither.
std::string_view RecordLocationTag(const VqSaveSlot &slot, size_t record)
{
    // Bag and vault store record n as 256 + n: record 0 is 0x100 and record 127 is 0x17F, which
    // fits int16_t.
    const int16_t value = static_cast<int16_t>(256 + record);
    const auto &bag = slot.inventory_items;
    const auto first = std::find(bag.begin(), bag.end(), value);
    if (first != bag.end()) {
        const size_t p = static_cast<size_t>(first - bag.begin());
        // The equipped slots are signed. The cast turns -1 into 255, which matches no position
        // among the 50 the bag tab shows.
        if (p == static_cast<uint8_t>(slot.equipped_weapon_slot) ||
            p == static_cast<uint8_t>(slot.equipped_armor_slot))
            return "EQUIPPED";
        return "EZU BAG";
    }
    const auto &vault = slot.special_storage;
    if (std::find(vault.begin(), vault.end(), value) != vault.end()) return "DIRAZ VAULT";
    return {};
}

} // namespace equipment

void SaveEditorApp::show_tab_armory()
{
    VqSaveSlot &slot = *container->slots[selected_slot];
    const size_t records = slot.equipment.size();

    layout.BeginSide("##tab_side", layout::Side::Right, TabSideStyle(), {470, 370, 640});
    if (records > 0) {
        // The check above keeps records - 1 from wrapping around. With 128 records, a selection of
        // 200 would be edited as record 127.
        const size_t r = std::min<size_t>({selected_record, 127, records - 1});
        EquipmentRecord &record = slot.equipment[r];
        ui::WrapRow row;
        const std::string heading =
            "Record " + RecordName(r) + " — " + editor::tables::item_metadata(record.item_id).name;
        row.Next(ImGui::CalcTextSize(ui::Drawable(heading).c_str()).x);
        ui::Strong(heading, 15.0f);
        ui::Trace("##record_heading");
        const int16_t value = static_cast<int16_t>(256 + r);
        const char *put = "🎒 Put in Ezu's Bag";
        // Offered only while no bag position refers to this record, so the button cannot add a
        // second reference to it.
        if (!InBag(slot, value)) {
            row.Next(ui::ButtonWidth(put));
            if (ui::Button(put)) {
                const auto &bag = slot.inventory_items;
                // Zero marks an empty position. The first one is used, and without one the click
                // changes nothing. List 0 in the call below is the bag.
                const auto hole = std::find(bag.begin(), bag.end(), int16_t{0});
                if (hole != bag.end())
                    if (editor::Status placed = slot.replace_inventory_slot(
                            0, static_cast<size_t>(hole - bag.begin()), value);
                        !placed)
                        report(placed.error().message(), true);
            }
        }
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::BeginChild("##record_editor_scroll", ImVec2(0, 0), false);
        // The number keeps this editor apart from the other tabs: 1000 to 1127 here, bag positions
        // 0 to 49 and vault positions from 2000 to 2081.
        equipment::render_equipment_record_editor(record, static_cast<int>(r) + 1000);
        ImGui::EndChild();
    }
    layout.End();

    layout.BeginCentral("##tab_central", TabCentralStyle());
    {
        const char *caption = "EQUIPMENT RECORDS (0x100..0x17F)";
        ui::Text(caption, 0.0f, ui::kMuted);
        ImGui::SameLine();
        ui::Checkbox("Show Only Active Records", &show_only_active_records);
    }
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::BeginChild("##record_list", ImVec2(0, 0), false);
    for (size_t n = 0; n < records && n < 128; ++n) {
        // The selected record stays listed even when it is free, so the inspector's record keeps
        // its card under the filter.
        if (show_only_active_records && !Active(slot.equipment[n]) && n != selected_record)
            continue;
        RecordCard(slot, n, selected_record);
        ImGui::Dummy(ImVec2(0, 2));
    }
    ImGui::EndChild();
    layout.End();
}

} // namespace gui

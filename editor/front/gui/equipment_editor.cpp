// The shared equipment widgets: the editor of one equipment record and the
// item catalogue that places an item into one bag or storage position.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "editor/core/edits.h"
#include "editor/core/equipment.h"
#include "editor/core/save_slot.h"
#include "editor/core/tables.h"
#include "editor/front/gui/tabs.h"
#include "editor/front/gui/ui.h"
#include "editor/front/gui/value_widgets.h"
#include "editor/front/gui/widgets.h"

namespace gui::equipment
{

using gui::FieldDrag;

using editor::EquipmentRecord;
using editor::ItemCategory;
using editor::ItemMetadata;
using editor::ModMetadata;
using ui::Rgb;

namespace
{

constexpr ImU32 kWhite = Rgb(255, 255, 255);
constexpr ImU32 kCardFill = Rgb(22, 32, 27);

// Indexed by the numeric value of ItemCategory, so the order is fixed: 0 is Empty, 7 is Handgun,
// 13 is Armor. A new category needs its label at the matching position, and the ranges in
// IsEquipmentCategory and CatalogShows must be adjusted along with it.
const char *const kCategoryLabels[editor::kItemCategoryCount] = {
    "Empty",
    "Ammo",
    "Medicine / Cure",
    "Stat Upgrade (+N)",
    "Tool / Permit",
    "Ammo Crate",
    "Club (Melee)",
    "Handgun",
    "Shotgun",
    "Machine Gun",
    "Rifle",
    "Grenade Launcher",
    "Rocket Launcher",
    "Armor",
    "Key Item / Charm",
    "Trading Card",
    "Vantor Energy Tech",
};

// The caption and the colour of the total for one row of the stats grid. An axis's place in its
// array is also its index into base_stats and bonus_stats.
struct Axis {
    const char *label;
    ImU32 colour;
};
// Index 2, the bullet capacity, is also what FillMagazineValue reads, so these rows can't be
// reordered on their own.
const Axis kWeaponAxes[3] = {
    {"💥 Attack", ui::kAccent}, {"🎯 Range", ui::kBlue}, {"弹 Bullets Cap", ui::kAmber}};
// Armor uses the same three stat positions as weapons under other names, so one grid serves both.
const Axis kArmorAxes[3] = {
    {"🛡 Defense", ui::kBlue}, {"🧬 V.Energy", ui::kAccent}, {"⚡ Crit Evade", ui::kAmber}};

// Covers the categories from Club (6) to Armor (13), both included. These are the items that need
// an equipment record of their own instead of a plain item number.
bool IsEquipmentCategory(ItemCategory category)
{
    const int c = static_cast<int>(category);
    return c >= 6 && c <= 13;
}

// Folds case byte by byte, so a multi-byte UTF-8 character isn't folded as one letter. The cast to
// unsigned char is required because std::tolower is undefined for negative values other than EOF.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Announces the width to the row before drawing, so that the row can decide whether the text still
// fits on the current line.
void RowText(ui::WrapRow &row, std::string_view text, ImU32 colour)
{
    row.Next(ImGui::CalcTextSize(ui::Drawable(text).c_str()).x);
    ui::Text(text, 0.0f, colour);
}

// Returns the text for the closed combo and sets the colour on each path. Code 0 is answered
// before the table lookup, since it stands for an empty slot and not for an effect.
std::string ModClosedText(uint8_t code, bool armor, ImU32 &colour)
{
    if (code == 0) {
        colour = ui::kMuted;
        return "— Empty Slot —";
    }
    const ModMetadata &row = editor::mod_metadata(code, armor);
    // A code without a table entry is shown by number instead of being hidden or reset. If 29 had
    // no entry, the text would read "Unknown Effect #29 (kept as it is)".
    if (row.const_name == "MOD_UNKNOWN") {
        colour = ui::kAmber;
        return "Unknown Effect #" + std::to_string(code) + " (kept as it is)";
    }
    colour = kWhite;
    return row.name + " (" + row.description + ")";
}

void ModelCombo(EquipmentRecord &record, int salt)
{
    const ItemMetadata &item = editor::tables::item_metadata(record.item_id);
    const std::string closed = item.name + " (" + CategoryLabel(item.category) + ")";
    ImGui::SetNextItemWidth(210);
    const std::string id = "##model_" + std::to_string(salt);
    const bool open = ImGui::BeginCombo(id.c_str(), ui::Drawable(closed).c_str());
    ui::Trace(id);
    if (!open) return;
    for (const ItemMetadata *row : editor::tables::item_metadata_range(0, 255)) {
        if (!IsEquipmentCategory(row->category)) continue;
        const std::string entry = row->name + " [" + CategoryLabel(row->category) + "]";
        // The item number goes into the id, so two entries with the same text would still be
        // separate widgets.
        ImGui::PushID(row->id);
        const bool chosen = ImGui::Selectable(ui::Label(entry).c_str(), row->id == record.item_id);
        if (row->id == record.item_id) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
        ui::Trace(entry);
        if (!chosen) continue;
        // Icon and kind are derived from the item and must change together with it, or the record
        // would describe two different items. Stats, mods and ammo are not touched here.
        record.item_id = row->id;
        std::tie(record.icon_id, record.kind) = EquipmentRecord::icon_and_kind_for(row->id);
    }
    ImGui::EndCombo();
}

void StatsFrame(EquipmentRecord &record, bool armor, int salt)
{
    ImGui::PushStyleColor(ImGuiCol_ChildBg, kCardFill);
    ImGui::PushStyleColor(ImGuiCol_Border, ui::kOutline);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 8));
    // The frame's height must be known before its content is laid out, so the height measured in
    // the last frame is kept under this id. The first frame starts from 150.
    const ImGuiID frameId = ImGui::GetID(("##stats_" + std::to_string(salt)).c_str());
    const float height = ImGui::GetStateStorage()->GetFloat(frameId, 150.0f);
    ImGui::BeginChild(frameId, ImVec2(0, height), true,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(9, 3));
    if (ImGui::BeginTable("##stats_grid", 4, ImGuiTableFlags_SizingStretchProp)) {
        for (const char *header : {"Parameter", "Base (0..255)", "Bonus (+N)", "Total"}) {
            ImGui::TableNextColumn();
            ui::Text(header, 0.0f, ui::kMuted);
        }
        // The choice of axes changes captions and colours only; the fields edited below are the
        // same for weapons and armor.
        const Axis *axes = armor ? kArmorAxes : kWeaponAxes;
        for (int i = 0; i < 3; ++i) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ui::Strong(axes[i].label);
            ImGui::TableNextColumn();
            ImGui::SetNextItemWidth(-1);
            FieldDrag("##base_" + std::to_string(salt) + "_" + std::to_string(i),
                      record.base_stats[i], 0, 255);
            ImGui::TableNextColumn();
            ImGui::SetNextItemWidth(-1);
            FieldDrag("##bonus_" + std::to_string(salt) + "_" + std::to_string(i),
                      record.bonus_stats[i], -999, 999, 0.25f, "+%d");
            ImGui::TableNextColumn();
            // Computed after both drags, so the total already includes a change made in this
            // frame. A base of 120 with a bonus of 30 shows 150.
            ui::Text(std::to_string(StatTotal(record, i)), 14.5f, axes[i].colour);
            ui::Trace("total " + std::to_string(i));
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    if (!armor) {
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, 3));
        ui::WrapRow row;
        RowText(row, "Loaded Ammo:", ui::kMuted);
        row.Next(120);
        ImGui::SetNextItemWidth(120);
        FieldDrag("##ammo_" + std::to_string(salt), record.ammo, 0, 999);
        // Follows the capacity row edited just above, so the button's caption and the value it
        // writes agree. The result lies between 1 and 999, which fits the 16-bit ammo field.
        const int magazine = FillMagazineValue(record);
        const std::string fill = "Fill Magazine (" + std::to_string(magazine) + ")";
        row.Next(ui::ButtonWidth(fill));
        const bool clicked = ImGui::SmallButton(ui::Label(fill).c_str());
        ui::Trace(fill);
        if (clicked) record.ammo = static_cast<uint16_t>(magazine);
    }
    // The cursor stands one item spacing below the last item. That spacing is taken off and 8 is
    // added for the bottom padding, matching the vertical WindowPadding above. With the cursor at
    // 140 and a spacing of 4, the stored height is 144.
    const float used = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 8.0f;
    ImGui::EndChild();
    // Stored after EndChild, so that the value lands in the parent window's storage, where the
    // next frame reads it. Inside the child it would go to another storage and the height would
    // stay at 150.
    ImGui::GetStateStorage()->SetFloat(frameId, used);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
}

void ModSlots(EquipmentRecord &record, bool armor, int salt)
{
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 2.5f));
    const std::string grid = "##mods_" + std::to_string(salt);
    if (!ImGui::BeginTable(grid.c_str(), 3,
                           ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        // The cell padding was pushed before BeginTable, so this early return has to pop it as
        // well.
        ImGui::PopStyleVar();
        return;
    }
    const auto choices = editor::custom_effects::choices(armor);
    for (size_t s = 0; s < 10; ++s) {
        // The effect code is the low five bits, 0 to 31; the upper three bits are masked off
        // before the lookup. A byte of 0x65 gives code 0x05.
        const uint8_t code = record.tail_data[s] & 0x1F;
        char number[16];
        std::snprintf(number, sizeof number, "Mod #%02zu", s + 1);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // Slots below tail_count are drawn in the accent colour and the rest muted. Slots past the
        // count can still be edited, and SetModSlot then raises the count.
        ui::Text(number, 0.0f, s < record.tail_count ? ui::kAccent : ui::kMuted);
        ImGui::TableNextColumn();
        ImU32 colour = 0;
        const std::string closed = ModClosedText(code, armor, colour);
        const std::string id = "##mod_" + std::to_string(salt) + "_" + std::to_string(s);
        ImGui::SetNextItemWidth(260);
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        const bool open = ImGui::BeginCombo(id.c_str(), ui::Drawable(closed).c_str());
        // Popped right after BeginCombo, so the colour affects the closed text and the list
        // entries keep the normal one.
        ImGui::PopStyleColor();
        ui::Trace(id);
        ui::Trace("mod " + std::to_string(s) + ": " + closed);
        if (open) {
            for (const ModMetadata *row : choices) {
                const std::string entry = row->name + " — " + row->description;
                ImGui::PushID(row->code);
                const bool chosen = ImGui::Selectable(ui::Label(entry).c_str(), row->code == code);
                if (row->code == code) ImGui::SetItemDefaultFocus();
                ImGui::PopID();
                ui::Trace(entry);
                // The code was read at the top of the row, so a new choice shows up in the closed
                // text from the next frame on.
                if (chosen) SetModSlot(record, s, row->code);
            }
            ImGui::EndCombo();
        }
        ImGui::TableNextColumn();
        if (code != 0) {
            // All ten buttons carry the same label, so the slot number is what keeps their ids
            // apart.
            ImGui::PushID(static_cast<int>(s));
            const bool removed = ImGui::SmallButton(ui::Label("✖").c_str());
            ImGui::PopID();
            ui::Tooltip("Remove mod");
            ui::Trace("✖ " + std::to_string(s));
            // Writes 0 without going through SetModSlot, which would not change the count for code
            // 0 either. Removing a mod from the middle leaves an empty slot there; the later mods
            // don't move up.
            if (removed) record.set_mod_at(s, 0);
        } else {
            ImGui::TextUnformatted("");
        }
    }
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

} // namespace

std::string CategoryLabel(ItemCategory category)
{
    const int c = static_cast<int>(category);
    // A value outside the table reads as "Empty", so a category number that is out of range can't
    // index past the labels.
    return c >= 0 && c < editor::kItemCategoryCount ? kCategoryLabels[c] : "Empty";
}

int32_t StatTotal(const EquipmentRecord &record, int axis)
{
    // The base is widened before the addition, so the sum is made in 32 bits. The axis is not
    // checked; callers pass 0 to 2.
    return static_cast<int32_t>(record.base_stats[axis]) + record.bonus_stats[axis];
}

int FillMagazineValue(const EquipmentRecord &record)
{
    // Takes the bullet capacity and keeps it in the range 1 to 999, whose top is also the limit of
    // the ammo field. A base of 30 with a bonus of 999 gives 1029 and is cut to 999, while a total
    // of 0 or less gives 1.
    return std::clamp<int32_t>(StatTotal(record, 2), 1, 999);
}

void SetModSlot(EquipmentRecord &record, size_t slot, uint8_t code)
{
    record.set_mod_at(slot, code);
    // Clearing a slot, or changing one that is already active, leaves the count alone.
    if (code == 0 || slot < record.tail_count) return;
    // The count is raised just far enough to include the slot. With a count of 2, setting slot 4
    // makes it 5, so slots 2 and 3 become active too with whatever they hold. The capacity follows
    // when it is smaller, which keeps it at or above the count.
    record.tail_count = static_cast<uint8_t>(slot + 1);
    record.tail_capacity = std::max<uint8_t>(record.tail_capacity, record.tail_count);
}

void render_equipment_record_editor(EquipmentRecord &record, int id_salt)
{
    // Read once before the model combo, so after a switch between weapon and armor the rest of
    // this frame still uses the old layout and the next one the new.
    const bool armor = record.is_armor();
    // Gives each record its own widget ids, also when several editors are on screen. An id_salt of
    // 2 and record 17 give 2017; the scheme stays unique as long as record indexes are below 1000.
    const int salt = id_salt * 1000 + static_cast<int>(record.index);
    ImGui::PushID(salt);
    {
        ui::WrapRow row;
        RowText(row, "Base Model:", ui::kMuted);
        row.Next(210);
        ModelCombo(record, salt);
        const char *max = "✨ Max +999 & 10 Slots";
        row.Next(ui::ButtonWidth(max));
        // Runs before the stats and mods are drawn, so they show the new values in the same frame.
        if (ui::Button(max)) editor::edits::max_record(record);
    }
    // Bit 0x10 of the flags holds the engraving. The write below changes this bit alone and keeps
    // the others.
    bool engraved = record.flags & 0x10;
    if (ui::Checkbox("★ Engraved with Diraz's Name (Carries over into EX Game)", &engraved))
        record.flags = static_cast<uint8_t>(engraved ? record.flags | 0x10 : record.flags & ~0x10);
    ImGui::Dummy(ImVec2(0, 4));
    StatsFrame(record, armor, salt);
    ImGui::Dummy(ImVec2(0, 6));
    {
        ui::WrapRow row;
        RowText(row, "MODIFICATIONS (UP TO 10 SLOTS)", ui::kMuted);
        row.Next(1);
        ui::VerticalSeparator();
        RowText(row, "Active Slots:", 0);
        row.Next(160);
        ImGui::SetNextItemWidth(160);
        // A stored count above 10 is shown as 10, but the record is written only when the slider
        // moves, so viewing a record doesn't change it.
        int count = std::min<int>(record.tail_count, 10);
        const std::string id = "##tail_count_" + std::to_string(salt);
        const bool moved =
            ImGui::SliderInt(id.c_str(), &count, 0, 10, "%d", ImGuiSliderFlags_AlwaysClamp);
        ui::Trace(id);
        if (moved) {
            record.tail_count = static_cast<uint8_t>(count);
            record.tail_capacity = std::max(record.tail_capacity, record.tail_count);
        }
    }
    ImGui::PushTextWrapPos(0.0f);
    ui::Text(armor ? "Bargain, Scavenger, Lucky Find and Salvager require the VI Zevovudadiri "
                     "economy mod. Installing an effect here does not unlock it in the Catalog."
                   : "VI Zevovudadiri weapon effects use the original effect IDs. Their "
                     "rebalanced behavior follows the game's Mod effects settings; this editor "
                     "changes installed effects, not those settings or weapon-specific attack "
                     "buffs.");
    ImGui::PopTextWrapPos();
    ModSlots(record, armor, salt);
    ImGui::PopID();
}

std::optional<std::string> render_catalog_picker_for_slot(editor::VqSaveSlot &slot, size_t position,
                                                          uint8_t list, uint8_t &category_filter,
                                                          std::string &search, bool &picker_open)
{
    ui::Text("CLICK ANY ITEM BELOW TO PLACE IN THIS SLOT", 0.0f, ui::kMuted);
    {
        ui::WrapRow row;
        for (uint8_t f = 0; f < kCatalogFilterCount; ++f) {
            const std::string_view caption = kCatalogFilterCaptions[f];
            row.Next(ImGui::CalcTextSize(ui::Drawable(caption).c_str()).x);
            // The stored filter is clamped for the comparison, so an out-of-range value highlights
            // the last caption, the same one CatalogShows applies.
            const bool clicked = ImGui::Selectable(
                ui::Label(caption).c_str(), CatalogFilterIndex(category_filter) == f, 0,
                ImGui::CalcTextSize(ui::Drawable(caption).c_str()));
            ui::Trace(caption);
            if (clicked) category_filter = f;
        }
    }
    {
        ui::WrapRow row;
        RowText(row, "🔍 Search:", 0);
        row.Next(200);
        ImGui::SetNextItemWidth(200);
        ui::TextField("##catalog_search", search);
        if (!search.empty()) {
            row.Next(ui::ButtonWidth("Clear"));
            const bool clear = ImGui::SmallButton("Clear");
            ui::Trace("Clear");
            if (clear) search.clear();
        }
    }
    ImGui::Dummy(ImVec2(0, 4));

    std::optional<std::string> failure;
    // Taken after the text field and the Clear button, so the list below already matches what was
    // typed or cleared in this frame.
    const std::string needle = Lower(search);
    // Bag and storage use different ids, so each list keeps its own scroll position.
    ImGui::BeginChild(list == 0 ? "##catalog_bag" : "##catalog_storage", ImVec2(0, 0), false);
    for (const ItemMetadata *item : editor::tables::item_metadata_range(0, 255)) {
        if (!CatalogShows(category_filter, item->category)) continue;
        const std::string label = CategoryLabel(item->category);
        // An item stays when name, description or category label contains the text, ignoring case.
        // Typing "hand" therefore lists every handgun through its label, even if the name doesn't
        // have the word.
        if (!needle.empty() && Lower(item->name).find(needle) == std::string::npos &&
            Lower(item->description).find(needle) == std::string::npos &&
            Lower(label).find(needle) == std::string::npos)
            continue;
        // Captures the loop's variables by reference, so the card must draw it within this
        // iteration.
        const auto content = [&] {
            const float limit = widgets::CardTextLimit();
            ui::TextEllipsis(item->name, limit - ImGui::GetCursorScreenPos().x - 120, 0.0f, kWhite);
            ImGui::SameLine();
            widgets::Badge(label, ui::kBarFill, ui::kAccent);
            ui::TextEllipsis(item->description, limit - ImGui::GetCursorScreenPos().x, 0.0f,
                             ui::kMuted);
        };
        const std::string key = "catalog" + std::to_string(list);
        if (widgets::InteractiveCard(key, item->id, false, std::nullopt, content).clicked) {
            // An ordinary item is stored in the bag or storage as its own number, which lies
            // between 0 and 255.
            int16_t value = item->id;
            EquipmentRecord *made = nullptr;
            EquipmentRecord before;
            if (IsEquipmentCategory(item->category)) {
                for (EquipmentRecord &r : slot.equipment) {
                    // A record counts as free when its icon or its item number is 0. The first
                    // free one is taken, and a copy is kept so that a refused placement can be
                    // undone.
                    if (r.icon_id != 0 && r.item_id != 0) continue;
                    made = &r;
                    before = r;
                    r = EquipmentRecord::from_item_template(r.index, item->id);
                    // Positions refer to equipment records with numbers from 256 up, which can't
                    // clash with item numbers. Record 12 is stored as 268.
                    value = static_cast<int16_t>(256 + r.index);
                    break;
                }
            }
            const std::vector<int16_t> &target = list == 0 ? slot.inventory_items : slot.storage;
            if (position < target.size())
                if (editor::Status placed = slot.replace_inventory_slot(list, position, value);
                    !placed) {
                    // A refused placement changes nothing: the new record goes too.
                    if (made) *made = before;
                    failure = placed.error().message();
                }
            if (failure) ui::Text(*failure, 0.0f, ui::kFailureText);
            // The picker closes after a refused placement too. The message is therefore also
            // returned, so that the caller can show it once the picker is gone.
            picker_open = false;
        }
        ImGui::Dummy(ImVec2(0, 2));
    }
    ImGui::EndChild();
    return failure;
}

uint8_t CatalogFilterIndex(uint8_t filter)
{
    // Turns any stored value into a valid index: everything past the end counts as the last
    // filter.
    return std::min<uint8_t>(filter, kCatalogFilterCount - 1);
}

bool CatalogShows(uint8_t filter, ItemCategory category)
{
    const int c = static_cast<int>(category);
    switch (CatalogFilterIndex(filter)) {
    case 0:
        // The first filter shows everything but the Empty category.
        return c != 0;
    case 1:
        return c == 2;
    case 2:
        return c == 1 || c == 5;
    case 3:
        return c == 3 || c == 4;
    case 4:
        // Weapons are 6 to 12, from Club to Rocket Launcher. Armor, 13, has a filter of its own,
        // although both are equipment.
        return c >= 6 && c <= 12;
    case 5:
        return c == 13;
    default:
        // The last filter takes everything from 14 up: key items, trading cards and energy techs.
        // A category added at the end of the table would appear here.
        return c >= 14;
    }
}

} // namespace gui::equipment

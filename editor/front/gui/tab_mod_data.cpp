// The Mod Save Data tab: the companion's sections, the mods' records with
// the tail's state, and the editors of the Junk balance, the pocketed keys
// and the remembered bag sort. Every value is read afresh from the save
// bytes each frame and every edit goes through the core's writers.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/core/junk_counter.h"
#include "editor/core/mod_save.h"
#include "editor/core/save_slot.h"
#include "editor/core/tables.h"
#include "editor/front/gui/app.h"
#include "editor/front/gui/tabs.h"
#include "editor/front/gui/ui.h"
#include "editor/front/gui/value_widgets.h"

namespace gui
{

namespace mod_data
{

using editor::mod_save::ModData;
using editor::mod_save::SortSettings;
using ui::Rgb;

namespace
{

constexpr ImU32 kYellow = Rgb(255, 255, 0);
constexpr ImU32 kRed = Rgb(255, 0, 0);

struct Choice {
    uint32_t value;
    const char *caption;
};
// Show uses the first preset's value as the default rank and its caption as the text for a rank
// outside this list, so reordering the entries changes that caption.
const Choice kRanks[] = {{0x800923F8, "Rank preset 1"},
                         {0x80092410, "Rank preset 2"},
                         {0x80092428, "Rank preset 3"},
                         {0x80092440, "Rank preset 4"}};
const Choice kCategories[] = {{0x80092458, "Category preset 1"}, {0x80092468, "Category preset 2"}};
const Choice kWeapons[] = {{0, "Attack"}, {1, "Range"}, {2, "Capacity"}};
const Choice kArmors[] = {{0, "Defense"}, {1, "VQ energy"}, {2, "Critical"}};

std::string Alternate(const editor::Error &error)
{
    return error.full();
}

// Two upper-case digits at least, so 200 gives "C8" and 5 gives "05". The buffer has room for
// seven digits, and snprintf cuts a longer result instead of overrunning it.
std::string Hex2(unsigned value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X", value);
    return buffer;
}

// A combo over a fixed list; `fallback` captions a value not in the list.
template <size_t N>
void ChoiceCombo(const char *id, uint32_t &value, const Choice (&choices)[N], const char *fallback)
{
    // A value outside the list shows the fallback caption while the combo is closed, but the value
    // itself stays untouched until an entry is picked.
    const char *closed = fallback;
    for (const Choice &c : choices)
        if (c.value == value) closed = c.caption;
    const bool open = ImGui::BeginCombo(id, closed);
    ui::Trace(id);
    // ImGui wants EndCombo only after a BeginCombo that returned true, so a closed combo leaves
    // before the list.
    if (!open) return;
    for (const Choice &c : choices) {
        if (ImGui::Selectable(c.caption, c.value == value)) value = c.value;
        ui::Trace(std::string(id) + ": " + c.caption);
    }
    ImGui::EndCombo();
}

void Separator()
{
    ImGui::Dummy(ImVec2(0, 3));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 3));
}

} // namespace

std::string CategoryCaption(uint32_t category)
{
    // Every value other than 0x80092458 reads as preset 2, in line with the category combo in
    // show, which falls back to the same caption.
    return category == 0x80092458 ? "Category preset 1" : "Category preset 2";
}

std::string RankCaption(uint32_t rank)
{
    for (const Choice &c : kRanks)
        if (c.value == rank) return c.caption;
    // An unknown rank takes the caption of preset 1, as the closed rank combo does.
    return kRanks[0].caption;
}

// Draws the page from top to bottom and writes an edit as soon as its section has been drawn. Each
// editor keeps the value it read beside a working copy and calls the core's writer only when the
// two differ, so an idle frame writes nothing. The return value is empty unless a writer refused
// an edit in this frame.
std::optional<std::string> show(editor::VqSaveSlot &slot)
{
    std::optional<std::string> refused;
    // Takes the outcome of each write below. A refusal is drawn in red at the current place with
    // its full text, while the shorter message is kept for the caller. If two writes were refused
    // in one frame, the later message would replace the earlier one.
    const auto result = [&](const editor::Status &outcome) {
        if (outcome) return;
        ui::Text(Alternate(outcome.error()), 0.0f, kRed);
        ui::Trace("##write_failure");
        refused = outcome.error().message();
    };

    ui::Strong("Mod Save Data", 16.0f);
    if (slot.companion) {
        ui::Text("Companion data is loaded and will travel with this save.");
        const auto sections = slot.companion->sections();
        if (!sections) {
            ui::Text(Alternate(sections.error()), 0.0f, kYellow);
        } else {
            for (const editor::CompanionSection &s : *sections) {
                const std::string line = s.name + " (version " + std::to_string(s.version) + ", " +
                                         std::to_string(s.length) + " bytes)";
                ui::Text(line);
                ui::Trace("section " + s.name);
            }
        }
    }
    ui::Text(
        "Unknown records are preserved. Normal save edits leave the entire mod tail unchanged.");
    ui::Text("Pocketed keys are separate from the bag. Changing them does not update story flags.");
    // Taken once, before the editors below run. The pocket and sort sections read from this copy,
    // so an edit to them appears when the next frame inspects the bytes again.
    const editor::Result<ModData> data = ModData::inspect(slot.raw_bytes);
    if (!data) {
        ui::Text(Alternate(data.error()));
        // Without readable mod data there is nothing to base the editors on, so the page ends here
        // and no write can happen.
        return refused;
    }
    ui::Text(data->summary);
    ui::Trace("summary: " + data->summary);
    for (const std::string &warning : data->warnings) {
        ui::Text(warning, 0.0f, kYellow);
        ui::Trace("warning: " + warning);
    }
    if (ImGui::BeginTable("##mod_records", 3,
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        // The captions are ordinary cells: the first TableNextColumn opens the first row by
        // itself, and each record then starts a row of its own.
        for (const char *header : {"Record", "Schema", "Bytes"}) {
            ImGui::TableNextColumn();
            ui::Strong(header);
        }
        for (const editor::mod_save::Record &r : data->records) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            const std::string name = editor::mod_save::Record::name(r);
            ui::Text(name);
            ui::Trace("record " + name);
            ImGui::TableNextColumn();
            ui::Text(std::to_string(r.version));
            ImGui::TableNextColumn();
            ui::Text(std::to_string(r.payload.size()));
        }
        ImGui::EndTable();
    }
    if (data->records.empty()) {
        ui::Text("No recognized records. Opaque tail bytes are retained.");
        ui::Trace("##no_records");
    }

    // Junk.
    Separator();
    ui::Strong("Junk counter");
    ui::Text("The saved economy balance, separate from Junk items in the bag. Changing this does "
             "not consume or create bag items.");
    if (const auto junk = editor::junk_counter::read(slot.raw_bytes); !junk) {
        ui::Text(Alternate(junk.error()), 0.0f, kYellow);
    } else {
        // Three cases are kept apart here: a failed read shows its error above, a successful read
        // without a counter shows this note, and a present counter goes straight to the editor.
        if (!*junk) {
            ui::Text("No saved economy counter yet. Changing the value initializes it with Normal "
                     "difficulty.");
            ui::Trace("##no_junk");
        }
        // A missing counter counts as 0. Leaving the field at 0 therefore creates nothing, while
        // changing it to 50 makes the values differ and writes 50.
        const uint32_t stored = junk->value_or(0);
        uint32_t value = stored;
        // Disabled widgets take no input, so the working copy stays equal to the stored value and
        // the comparison after the block writes nothing. The pocket and sort editors rely on the
        // same rule.
        ImGui::BeginDisabled(!data->editable);
        ui::Text("Junk");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(160);
        FieldDrag("##junk", value, 0, 99999);
        ImGui::EndDisabled();
        if (value != stored) result(editor::junk_counter::write(slot.raw_bytes, value));
    }

    // Pocketed keys.
    Separator();
    ui::Strong("Key item pocket");
    if (const auto keys = data->keys(); !keys) {
        ui::Text(Alternate(keys.error()), 0.0f, kYellow);
    } else {
        // No pocket record reads as an empty list. The untouched copy is kept so that the
        // comparison below can tell whether a box changed the list.
        const std::vector<uint16_t> read = keys->value_or(std::vector<uint16_t>{});
        std::vector<uint16_t> list = read;
        ImGui::BeginDisabled(!data->editable);
        // ImGui takes the identity from the part starting at "###", so the header stays open when
        // the count in its title changes, for example from 3/32 to 4/32.
        const std::string title =
            "Pocketed keys (" + std::to_string(read.size()) + "/32) — expand to edit###pocket";
        const bool open = ImGui::CollapsingHeader(title.c_str());
        ui::Trace("##pocket");
        if (open) {
            // Ids in the stored list that PocketableKeys does not offer get no box, but they stay
            // in the working list and are written back with it.
            for (uint16_t k : PocketableKeys()) {
                bool ticked = std::find(list.begin(), list.end(), k) != list.end();
                // The cast to eight bits loses nothing, because the highest id offered is 220. An
                // id above 255 would look up another item's name.
                const std::string caption =
                    editor::tables::item_metadata(static_cast<uint8_t>(k)).name + " (0x" + Hex2(k) +
                    ")";
                ImGui::PushID(k);
                if (ui::Checkbox(caption, &ticked)) ToggleKey(list, k, ticked);
                ImGui::PopID();
            }
        }
        ImGui::EndDisabled();
        // The whole list is written at once. A tick that ToggleKey turned down because the pocket
        // is full leaves the lists equal and causes no write.
        if (list != read) result(editor::mod_save::set_keys(slot.raw_bytes, list));
    }

    // Remembered sort.
    Separator();
    ui::Strong("Remembered bag sorting");
    if (const auto sort = data->sort(); !sort) {
        ui::Text(Alternate(sort.error()), 0.0f, kYellow);
    } else {
        // These defaults stand in for a missing sort record. They are shown but not stored until
        // one of the controls changes a field.
        const SortSettings read = sort->value_or(SortSettings{0, 0x800923F8, 0x80092458, 0, 0});
        SortSettings s = read;
        ImGui::BeginDisabled(!data->editable);
        // Any stored value other than 1 shows as unticked, and it is kept as it is until the box
        // is clicked.
        bool automatic = s.auto_ == 1;
        if (ui::Checkbox("Auto sort", &automatic)) s.auto_ = automatic ? 1 : 0;
        ImGui::SetNextItemWidth(200);
        ChoiceCombo("##sort_rank", s.rank, kRanks, kRanks[0].caption);
        ImGui::SetNextItemWidth(200);
        ChoiceCombo("##sort_category", s.category, kCategories, kCategories[1].caption);
        ImGui::SetNextItemWidth(200);
        ChoiceCombo("##sort_weapon", s.weapon, kWeapons, kWeapons[0].caption);
        ImGui::SetNextItemWidth(200);
        ChoiceCombo("##sort_armor", s.armor, kArmors, kArmors[0].caption);
        ImGui::EndDisabled();
        // The settings are compared field by field but written together, so a field added to
        // SortSettings with an editor here must join this test or its edits would be lost.
        if (s.auto_ != read.auto_ || s.rank != read.rank || s.category != read.category ||
            s.weapon != read.weapon || s.armor != read.armor)
            result(editor::mod_save::set_sort(slot.raw_bytes, s));
    }
    Separator();
    ImGui::PushTextWrapPos(0.0f);
    ui::Text("Changes take effect when you save the card. PKEY/SORT compatibility blocks are "
             "updated with their records. Other economy records and unknown payloads are read-only "
             "in this page.");
    ImGui::PopTextWrapPos();
    return refused;
}

const std::vector<uint16_t> &PocketableKeys()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. The
    // two ranges give 7 and 21 ids, 28 in all, which fits the pocket's 32 places. Ids must stay
    // below 256 for the name lookup in show.
    static const std::vector<uint16_t> keys = [] {
        std::vector<uint16_t> out;
        for (uint16_t k = 56; k <= 62; ++k)
            out.push_back(k);
        for (uint16_t k = 200; k <= 220; ++k)
            out.push_back(k);
        return out;
    }();
    return keys;
}

void ToggleKey(std::vector<uint16_t> &list, uint16_t key, bool ticked)
{
    if (!ticked) {
        std::erase(list, key);
        return;
    }
    // With 32 ids in the list the tick is ignored, and the box shows unticked again in the next
    // frame. The key is appended without a search for an existing copy; show asks for it only when
    // the box was unticked, which means the list held none.
    if (list.size() < 32) list.push_back(key);
}

} // namespace mod_data

// Needs selected_slot to index a loaded slot, since the pointer is dereferenced without a test. A
// refusal already drawn on the page is also passed to report.
void SaveEditorApp::show_tab_mod_data()
{
    layout.BeginCentral("##tab_central", TabCentralStyle());
    if (auto refused = mod_data::show(*container->slots[selected_slot])) report(*refused, true);
    layout.End();
}

} // namespace gui

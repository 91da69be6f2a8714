// The tab contents of the workspace that are not members of the
// application: each draws into the current region and edits one save slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "editor/front/gui/layout.h"

namespace editor
{
struct VqSaveSlot;
struct EquipmentRecord;
enum class ItemCategory : uint8_t;
} // namespace editor

namespace gui
{

/// The first bank offset the hex inspector shows for an offset setting.
size_t InspectorBase(size_t offset);

/// Bag positions the Inventory & Loadout grid shows.
size_t BagPositionsShown(const editor::VqSaveSlot &slot, bool show_locked);
/// A framed section sized to what it held last frame: panel fill, 1-point
/// outline, corner radius 8, margins 14 by 12. Ends with EndSection(id).
void BeginSection(const char *id);
void EndSection(const char *id);
/// "{prefix}{position + 1}" with at least two digits.
std::string PositionNumber(const char *prefix, size_t position);
/// Whether a list value refers to an equipment record.
inline bool IsEquipmentValue(int16_t value)
{
    return value >= 256 && value <= 383;
}

/// Grid columns of the bag and storage cards at an available width.
int ListColumns(float available);

/// Lays `count` cells out in rows of `columns` equal columns, 2 points
/// apart; `cell` draws position p.
void CardGrid(const char *id, size_t count, int columns, const std::function<void(size_t)> &cell);

/// One bag or storage position as a card: "{prefix}{p + 1}" and the value's
/// icon and title, an optional badge and subtitle. True when clicked.
struct ListCardLook {
    std::string number;
    ImU32 number_colour = 0;
    const char *badge = nullptr;
    ImU32 badge_fill = 0, badge_text = 0;
    bool subtitle = false;
    float subtitle_fade = 1.0f;
};
bool ListCard(const editor::VqSaveSlot &slot, std::string_view key, size_t position, int16_t value,
              const ListCardLook &look, bool selected, std::optional<ImU32> highlight);

/// The frames of a tab's side panel and central area.
layout::PanelStyle TabSideStyle();
layout::PanelStyle TabCentralStyle();

namespace vantor_energy
{
/// The spell cards with their unlock actions; clicks change the slot's
/// spell bits at once.
void render_tab_vantor_energy_cards(editor::VqSaveSlot &slot, bool &show_dummy_spells);
/// Grid columns of the spell cards at an available width.
int SpellColumns(float available);
} // namespace vantor_energy

namespace mod_data
{
/// The Mod Save Data page; returns the message of a write the core refused.
std::optional<std::string> show(editor::VqSaveSlot &slot);
/// The key ids the pocket may hold, in the page's order.
const std::vector<uint16_t> &PocketableKeys();
/// Ticks (appends, at most 32 ids) or clears (every copy) a key.
void ToggleKey(std::vector<uint16_t> &list, uint16_t key, bool ticked);
std::string RankCaption(uint32_t rank);
std::string CategoryCaption(uint32_t category);
} // namespace mod_data

namespace character
{
/// The character's fields and stat growths; edits the slot in place.
void render_tab_character_and_stats(editor::VqSaveSlot &slot);
/// The level the level slider shows for a stored level (1..99).
int DisplayLevel(uint8_t stored);
struct PlayTime {
    int hours = 0, minutes = 0, seconds = 0;
};
/// Hours, minutes and seconds of a play time (negative reads as 0).
PlayTime SplitPlayTime(int32_t seconds);
/// Seconds of edited hours, minutes and seconds.
int32_t JoinPlayTime(const PlayTime &time);
/// The tint word of a colour: red in bits 0..7, green 8..15, blue 16..23.
uint32_t TintWord(const float rgb[3]);
} // namespace character

namespace equipment
{
/// The editor of one equipment record; changes only that record. `id_salt`
/// keeps the identities of two editors on one screen apart.
void render_equipment_record_editor(editor::EquipmentRecord &record, int id_salt);

/// The item catalogue placing a pick into `position` of the bag (list 0) or
/// the regular storage (list 1). A pick clears `picker_open`; returns the
/// core's message when it refused the placement.
std::optional<std::string> render_catalog_picker_for_slot(editor::VqSaveSlot &slot, size_t position,
                                                          uint8_t list, uint8_t &category_filter,
                                                          std::string &search, bool &picker_open);

inline constexpr uint8_t kCatalogFilterCount = 7;
inline constexpr const char *kCatalogFilterCaptions[kCatalogFilterCount] = {
    "All", "💊 Meds", "弹 Ammo", "🔧 Tools / +N", "🔫 Weapons", "🛡 Armor", "🔑 Keys & Cards"};
/// The filter a stored value means (values past the last act as the last).
uint8_t CatalogFilterIndex(uint8_t filter);
/// Whether a catalogue filter shows items of a category.
bool CatalogShows(uint8_t filter, editor::ItemCategory category);
/// The catalogue's label of an item category.
std::string CategoryLabel(editor::ItemCategory category);
/// Base plus bonus of one stat axis.
int32_t StatTotal(const editor::EquipmentRecord &record, int axis);
/// What "Fill Magazine" loads: the Bullets Cap total within 1..999.
int FillMagazineValue(const editor::EquipmentRecord &record);
/// Puts an effect into a mod slot; an effect past the active slots makes
/// the slots up to it active.
void SetModSlot(editor::EquipmentRecord &record, size_t slot, uint8_t code);
/// The location tag of a record ("EQUIPPED", "EZU BAG", "DIRAZ VAULT"), or
/// empty.
std::string_view RecordLocationTag(const editor::VqSaveSlot &slot, size_t record);
} // namespace equipment

} // namespace gui

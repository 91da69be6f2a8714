// Built-in catalogue of the game's content: items, modification effects,
// spells, locations and equipment templates. Every lookup consults the
// installed definition pack first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor
{

enum class ItemCategory : uint8_t {
    Empty,
    Ammo,
    Consumable,
    StatUpgrade,
    Tool,
    Crate,
    MeleeWeapon,
    Handgun,
    Shotgun,
    MachineGun,
    Rifle,
    GrenadeLauncher,
    RocketLauncher,
    Armor,
    KeyItem,
    TradingCard,
    VantorEnergy,
};
inline constexpr int kItemCategoryCount = 17;

struct ItemMetadata {
    std::string const_name;
    std::string name;
    std::string description;
    uint8_t id = 0;
    ItemCategory category = ItemCategory::Empty;
    uint8_t icon_id = 0;
    uint8_t kind = 0;
    std::array<uint8_t, 3> base_stats{};
    uint8_t tail_count = 0;
    uint8_t tail_capacity = 0;
};

struct ModMetadata {
    std::string const_name;
    std::string name;
    std::string description;
    uint8_t code = 0;
    uint8_t group_bits = 0;
    bool armor = false;
};

struct SpellMetadata {
    std::string_view name;
    std::string_view group;
    std::string_view description;
    uint8_t bit = 0;
};

using EquipmentTemplate = std::array<uint8_t, 32>;

namespace category
{
/// Equipment categories are MeleeWeapon..Armor.
bool is_equipment(ItemCategory c);
bool is_armor(ItemCategory c);
/// "Medicine / Cure" and so on, as the listings print it.
std::string_view label(ItemCategory c);
/// The name a definition pack uses ("Consumable").
std::string_view json_name(ItemCategory c);
std::optional<ItemCategory> from_json_name(std::string_view name);
/// The fixed (icon class, kind) of an equipment category.
std::optional<std::pair<uint8_t, uint8_t>> equipment_icon_and_kind(ItemCategory c);
} // namespace category

namespace tables
{

inline constexpr uint8_t kFirstEquipmentId = 63;
inline constexpr uint8_t kLastEquipmentId = 199;
inline constexpr int kEquipmentTemplateCount = 137;
inline constexpr int kLocationCount = 14;

/// The row for an item id: the pack's item, else the mod replacements of 24
/// and 25, else the built-in row.
const ItemMetadata &item_metadata(uint8_t id);
/// Rows for ids first..last inclusive, in id order.
std::vector<const ItemMetadata *> item_metadata_range(uint8_t first, uint8_t last);
/// The built-in row as stored (no pack, no replacement of 24 and 25).
const ItemMetadata &builtin_item_row(uint8_t id);

/// The location index 1..14 of a map number, or 0.
uint8_t map_location_id(uint16_t map);
/// Full and short name of location 1..14; empty views otherwise.
std::string_view location_full_name(int index);
std::string_view location_short_name(int index);
/// The built-in equipment template of ids 63..199, else none.
std::optional<EquipmentTemplate> template_for(uint8_t id);

/// The 20 spells in bit order.
const std::array<SpellMetadata, 20> &spells();

} // namespace tables

/// Label of a save's map for display ("Oaks", "Clear Data (EX Round)"...).
std::string_view location_label(int16_t map);
/// The short form written into save titles; empty when there is none.
std::string_view location_title_name(int16_t map, bool clear);

/// The row naming an effect code for a weapon (armor false) or armor slot.
const ModMetadata &mod_metadata(uint8_t code, bool armor);

namespace custom_effects
{
/// The effects a weapon or armor slot may be given, in code order.
std::vector<const ModMetadata *> choices(bool armor);
} // namespace custom_effects

} // namespace editor

// One 32-byte equipment record of a card save, decoded without loss.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "editor/core/error.h"

namespace editor
{

struct EquipmentRecord {
    uint32_t index = 0;                   // position 0..127 in the save; not stored
    uint8_t icon_id = 0;                  // byte 0
    uint8_t tail_capacity = 0;            // byte 1
    std::array<uint8_t, 2> reserved02{};  // bytes 2..3
    uint8_t item_id = 0;                  // byte 4
    uint8_t flags = 0;                    // byte 5
    uint8_t kind = 0;                     // byte 6
    std::array<uint8_t, 3> base_stats{};  // bytes 7..9
    uint16_t ammo = 0;                    // bytes 10..11
    uint16_t reserve_ammo = 0;            // bytes 12..13
    std::array<int16_t, 3> bonus_stats{}; // bytes 14..19
    uint8_t tail_count = 0;               // byte 20
    std::array<uint8_t, 11> tail_data{};  // bytes 21..31

    static constexpr size_t kSize = 32;
    static constexpr size_t kTailSlots = 11;
    static constexpr uint8_t kArmorKind = 9;
    static constexpr uint8_t kMaxCapacity = 10;

    /// Decodes a record at position `index` from 32 bytes.
    static EquipmentRecord parse(uint32_t index, std::span<const uint8_t, kSize> bytes);
    /// Encodes every field but `index` into 32 bytes.
    void write(std::span<uint8_t, kSize> out) const;

    /// Stores an effect code (with its group bits) in one modification slot;
    /// slots past 10 are ignored.
    void set_mod_at(size_t slot, uint8_t code);
    /// Whether the record takes armor effects.
    bool is_armor() const;

    /// The (icon class, model kind) an item id should carry.
    static std::pair<uint8_t, uint8_t> icon_and_kind_for(uint8_t item_id);
    /// A new record for an item at a position, from the best template known.
    static EquipmentRecord from_item_template(uint32_t index, uint8_t item_id);

    bool operator==(const EquipmentRecord &) const = default;
};

/// The record's JSON object (13 keys in order).
nlohmann::ordered_json equipment_to_json(const EquipmentRecord &record);
/// Reads the JSON object (or 13-element array) back; strict on keys and widths.
Result<EquipmentRecord> equipment_from_json(const nlohmann::ordered_json &value);

} // namespace editor

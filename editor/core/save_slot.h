// The editor's model of one 8192-byte card save. It keeps the whole block
// and writes back only what it models, so nothing it does not interpret is
// ever lost.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/companion.h"
#include "editor/core/equipment.h"
#include "editor/core/error.h"

namespace editor
{

/// Bag size by Item Capacity stat / 10 (index capped at 98).
extern const std::array<uint8_t, 99> ITEM_CAPACITY_BAG_SLOTS;

inline constexpr uint16_t kMaxHpCap = 869;
inline constexpr uint16_t kMaxHpCapWithHpMaxUp = 999;
inline constexpr uint8_t kHpMaxUpEffect = 11;

/// Sort key of a list entry: ascending rank, value, then stat key.
struct InventorySortKey {
    uint8_t rank = 0;
    uint16_t value = 0;
    int32_t stat = 0;
    bool operator==(const InventorySortKey &) const = default;
};

struct VqSaveSlot {
    size_t slot_index = 0;
    std::string filename;
    bool is_clear_data = false;
    std::string header_title;
    bool auto_update_header_title = true;
    std::string save_name;
    int32_t play_time_seconds = 0;
    int32_t game_time_seconds = 0;
    std::string ezu_name;
    uint8_t menu_layout = 0;
    int8_t draw_base_y = 0;
    uint32_t total_exp = 0;
    uint16_t max_hp = 0;
    uint16_t current_hp = 0;
    uint8_t level = 0;
    uint8_t new_game_count = 0;
    uint8_t inventory_slot_count = 0;
    uint32_t bonus_points = 0;
    uint16_t vq_bonus_pool = 0;
    int8_t equipped_weapon_slot = -1;
    int8_t equipped_armor_slot = -1;
    uint32_t vantor_spell_flags = 0;
    std::array<uint16_t, 7> stats_levels{};
    int16_t play_time_class = 0;
    int16_t current_map_number = 0;
    int16_t menu_clamp_value = 0;
    uint32_t draw_blend_color = 0;
    std::vector<int16_t> inventory_items;
    std::vector<EquipmentRecord> equipment;
    std::array<uint16_t, 6> category_counts{};
    std::vector<int16_t> storage;
    std::vector<int16_t> special_storage;
    uint16_t room_type = 0;
    uint16_t requested_entity_bank = 0;
    int8_t current_story_day = 0;
    int8_t pending_story_day = 0;
    uint8_t story_day_flags = 0;
    uint8_t fade_mode = 0;
    uint16_t stored_crc = 0;
    uint16_t calculated_crc = 0;
    std::vector<uint8_t> raw_bytes;
    std::optional<Companion> companion; // the paired companion file, if any

    /// Builds the model from a save block (only its first 8192 bytes count).
    static Result<VqSaveSlot> from_bytes(const std::vector<uint8_t> &block, std::string filename,
                                         size_t slot_index);

    /// Applies the game's rules between fields, writes the modelled fields
    /// over the block, recomputes the CRC and returns the 8192 bytes.
    std::vector<uint8_t> to_bytes();

    /// The 32-bit CRC word as stored: `stored_crc` in its low half, the high
    /// half as the block holds it.
    uint32_t stored_crc_word() const;
    /// Whether the game would accept the save's checksum: it compares the
    /// whole stored word with the CRC-16, so a non-zero high half fails too.
    bool crc_valid() const;

    /// Whether the equipped armor (as modelled) holds HP Max Up.
    bool armor_has_hp_max_up() const;

    // Inventory and storage operations. List kinds: 0 bag, 1 storage,
    // 2 vault; positions are 0-based. Failures leave the slot unchanged.

    /// Copies at a position: 0 empty, 1 + extra copies for a stack's first position.
    Result<uint8_t> stack_quantity(uint8_t kind, size_t position) const;
    /// Sets the copies of a stack at its first position (1..99).
    Status set_stack_quantity(uint8_t kind, size_t position, uint8_t quantity);
    /// Moves an entry (with its stack) into another list.
    Status move_inventory_slot(uint8_t from, size_t position, uint8_t to);
    /// Replaces one entry.
    Status replace_inventory_slot(uint8_t kind, size_t position, int16_t value);
    /// Adds a base item to the bag (stacking or taking a new equipment
    /// record); returns the bag position used.
    Result<size_t> add_item_to_inventory(uint8_t item);
    /// Sorts the bag, keeping the equipped weapon and armor equipped.
    void sort_ezu_bag();
    /// Sorts the storage, then the vault.
    void sort_diraz_storage();
    /// The key the sorts order entries by.
    InventorySortKey sort_key(int16_t value) const;
    /// Checks the companion pairing and stack counts against the lists.
    Status validate_mod_inventory() const;
    /// The checks a slot must pass before it is written.
    Status validate_inventory() const;
    /// Checks the companion's custom-item ledger against the records and
    /// refreshes its stamp and the equipment snapshot.
    Status prepare_companion_inventory();
    /// One line describing a list entry.
    std::string describe_slot_value(int16_t value) const;
    /// The names of a record's modification effects, or "None".
    std::string format_equipment_mods(const EquipmentRecord &record) const;
    /// The 16x16 save icon as RGBA bytes.
    std::vector<uint8_t> decode_icon_rgba() const;
    /// Gives the strongest gun and armor and a set of tools.
    void apply_cheat_give_ultimate_loadout();

    /// The slot as a JSON document, pretty-printed with two-space indents.
    std::string serialize() const;
    /// Reads a slot from a JSON document (an object, or an array of the 42
    /// values in key order); only white space may follow it.
    static Result<VqSaveSlot> deserialize(std::string_view text);
};

namespace save::hex_bytes_text
{
/// Every byte as two upper-case hexadecimal digits.
std::string serialize(std::span<const uint8_t> bytes);
/// The bytes of an even-length hexadecimal text (either letter case).
Result<std::vector<uint8_t>> deserialize(std::string_view text);
} // namespace save::hex_bytes_text

/// The same test over the bag, armor position and records stored in a block.
bool raw_armor_has_hp_max_up(const std::vector<uint8_t> &block);

namespace crc
{
/// CRC-16/GENIBUS of a save block, its CRC word read as zero. The block must
/// hold at least 8192 bytes.
uint16_t calc_save_crc16(const std::vector<uint8_t> &block);
} // namespace crc

} // namespace editor

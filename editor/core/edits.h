// The rules of editing one save slot: what each edit does to the slot
// model, how its values are read, what it reports, and the cheats. The
// command line and the GUI call these same functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/core/error.h"

namespace editor
{
struct VqSaveSlot;
struct EquipmentRecord;
} // namespace editor

namespace editor::edits
{

/// Receives each line an edit reports, as it happens (each ends in '\n').
using Report = std::function<void(const std::string &line)>;

// [SECTION] Cheats and repairs (none can fail)

/// Sets the icon class and model kind of every weapon or armor record in
/// use from its catalogue row, keeping upgrades; returns how many changed.
size_t repair_equipment_types(VqSaveSlot &slot);
/// Level 99, top HP (999 with HP Max Up armor equipped, else 869),
/// 99,999 BP, 46 bag slots, the energy pool and every stat growth at top.
void max_ezu(VqSaveSlot &slot);
/// Sets the bit of every playable spell; the cut spells' bits stay as they are.
void unlock_all_spells(VqSaveSlot &slot);
/// Fills the three ammunition pools and loads every weapon to its capacity.
void max_ammo(VqSaveSlot &slot);
/// Upgrades one record: bonus stats 999, ten mod slots, the engraving;
/// a weapon also gets 999 rounds. Mod slot contents stay.
void max_record(EquipmentRecord &record);
/// Upgrades every weapon and armor in use: bonus stats 999, ten mod slots,
/// the engraving; weapons also get 999 rounds.
void max_gear(VqSaveSlot &slot);

// [SECTION] Values as an edit takes them

/// Display level 1..99: 0 counts as 1, larger values as 99.
void set_display_level(VqSaveSlot &slot, uint64_t level);
/// Maximum HP 1..999: 0 counts as 1.
void set_max_hp(VqSaveSlot &slot, uint64_t hp);
/// Current HP 1..999: 0 counts as 1.
void set_current_hp(VqSaveSlot &slot, uint64_t hp);
/// Bonus points, at most 99,999.
void set_bonus_points(VqSaveSlot &slot, uint64_t bp);
/// One day number sets the header day (1..6) and the story chapter (1..8).
void set_story_day(VqSaveSlot &slot, int64_t day);

/// An item id 0..255 written "0x36", "0X36", "54" or "+54", white space
/// around it ignored. A refusal names the text and carries the number's fault.
Result<uint8_t> parse_item_id(const std::string &text);

/// A stack count to set: the list, a 1-based slot and the copies.
struct StackTarget {
    uint8_t list = 0; // 0 bag, 1 storage, 2 vault
    size_t slot = 0;
    uint8_t copies = 0;
};
/// "bag:1:20", "storage:1:20" or "vault:1:20".
Result<StackTarget> parse_stack_target(const std::string &text);

// [SECTION] One whole edit

/// What one edit asks for; whatever is unset leaves the slot alone.
struct Edit {
    bool repair_equipment_types = false;
    bool max_ezu = false;
    bool unlock_all_spells = false;
    bool max_ammo = false;
    bool max_gear = false;
    bool ultimate_loadout = false;
    std::optional<uint64_t> level{}; // display level
    std::optional<uint64_t> max_hp{};
    std::optional<uint64_t> hp{};
    std::optional<uint64_t> exp{};
    std::optional<uint64_t> bp{};
    std::optional<uint64_t> slots{}; // base bag capacity
    std::optional<int64_t> day{};
    std::optional<int64_t> map{};       // stored as its low 16 bits
    std::optional<uint64_t> ex_round{}; // 0: first playthrough
    std::optional<bool> clear_data{};
    std::optional<std::string> ezu_name{};
    std::array<std::optional<uint64_t>, 3> ammo{}; // pools: 9mm, rockets, DNA bullets
    std::vector<std::string> add_items{};          // item ids as typed, in order
    std::vector<std::string> stack_quantities{};   // stack targets as typed, in order
    bool sort_bag = false;
    bool sort_storage = false; // storage, then the vault
};

/// Applies an edit to a slot's model in one fixed order, whatever order it
/// was asked in: repairs and cheats, then the values given (so they win
/// over the cheats), then added items, stack counts and the sorts. Lines
/// are reported as they happen; the first failure ends the edit with what
/// came before it already applied, so callers edit a copy or write nothing.
Status apply(const Edit &edit, VqSaveSlot &slot, const Report &report);

} // namespace editor::edits

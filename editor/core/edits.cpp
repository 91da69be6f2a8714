// Edit rules over the slot model: the cheats, the value rules, the parsing
// of item ids and stack targets, and the fixed order of one whole edit.
#include "editor/core/edits.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "editor/core/equipment.h"
#include "editor/core/save_slot.h"
#include "editor/core/tables.h"

namespace editor::edits
{

namespace
{

// The weapon and armor item ids whose records a repair looks at.
constexpr uint8_t kFirstGearId = 0x3F;
// Both ends of the range belong to it: ids 0x3F and 0xC7 themselves are repaired, 0x3E and 0xC8
// are passed over.
constexpr uint8_t kLastGearId = 0xC7;

// Either byte being zero marks the record as empty, so a record with an item id but icon 0 is
// skipped by the repair, ammo and gear edits alike.
bool InUse(const EquipmentRecord &r)
{
    return r.icon_id != 0 && r.item_id != 0;
}

// An unsigned number as item ids and stack targets take it: digits of the
// radix with one optional leading '+', within max. The faults read as the
// integer parser's own.
Result<uint64_t> ParseUnsigned(std::string_view text, int radix, uint64_t max)
{
    // Only one sign is taken off: "+" alone then fails as empty, and "++5" fails on its second '+'
    // as an invalid digit.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return Error("cannot parse integer from empty string");
    uint64_t v = 0;
    // Size is remembered instead of returned at once, so that a bad character further on wins:
    // with max 255, "999x" reports an invalid digit, not a number too large.
    bool tooLarge = false;
    for (char c : text) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (radix == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (radix == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0) return Error("invalid digit found in string");
        // This is v * radix + d > max rearranged so that it cannot overflow, even for UINT64_MAX.
        // With max 255 and radix 10, v = 25 and d = 5 give 250 / 10 = 25, which passes; d = 6
        // gives 249 / 10 = 24, and 25 > 24 is too large. It needs max to be at least the largest
        // digit.
        if (!tooLarge && v > (max - static_cast<uint64_t>(d)) / static_cast<uint64_t>(radix))
            tooLarge = true;
        if (!tooLarge) v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
    }
    if (tooLarge) return Error("number too large to fit in target type");
    return v;
}

std::string Hex2(uint8_t v)
{
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

// The values given, after the cheats so that they win over them.
void ApplyValues(const Edit &e, VqSaveSlot &slot)
{
    if (e.level) set_display_level(slot, *e.level);
    if (e.max_hp) set_max_hp(slot, *e.max_hp);
    if (e.hp) set_current_hp(slot, *e.hp);
    if (e.exp) slot.total_exp = static_cast<uint32_t>(*e.exp);
    if (e.bp) set_bonus_points(slot, *e.bp);
    if (e.slots) slot.inventory_slot_count = static_cast<uint8_t>(*e.slots);
    if (e.day) set_story_day(slot, *e.day);
    // The cast keeps the low 16 bits, so 70000 is stored as 4464.
    if (e.map) slot.current_map_number = static_cast<int16_t>(*e.map);
    if (e.ex_round) slot.new_game_count = static_cast<uint8_t>(*e.ex_round);
    if (e.clear_data) slot.is_clear_data = *e.clear_data;
    if (e.ezu_name) slot.ezu_name = *e.ezu_name;
    for (size_t i = 0; i < e.ammo.size(); ++i)
        if (e.ammo[i]) slot.category_counts[i] = static_cast<uint16_t>(*e.ammo[i]);
}

} // namespace

// [SECTION] Cheats and repairs

size_t repair_equipment_types(VqSaveSlot &slot)
{
    size_t repaired = 0;
    for (EquipmentRecord &r : slot.equipment) {
        if (!InUse(r) || r.item_id < kFirstGearId || r.item_id > kLastGearId) continue;
        const ItemMetadata &row = tables::item_metadata(r.item_id);
        // A record counts once even when both bytes differ.
        if (r.icon_id != row.icon_id || r.kind != row.kind) {
            r.icon_id = row.icon_id;
            r.kind = row.kind;
            ++repaired;
        }
    }
    return repaired;
}

void max_ezu(VqSaveSlot &slot)
{
    slot.level = 98; // shown as 99
    slot.total_exp = 9999999;
    // The cap depends on the armor equipped at this moment and is not worked out again if a later
    // step changes the equipment.
    const uint16_t hp = slot.armor_has_hp_max_up() ? kMaxHpCapWithHpMaxUp : kMaxHpCap;
    slot.max_hp = hp;
    slot.current_hp = hp;
    slot.bonus_points = 99999;
    slot.inventory_slot_count = 46;
    slot.vq_bonus_pool = 999;
    slot.stats_levels.fill(1000);
}

void unlock_all_spells(VqSaveSlot &slot)
{
    for (const SpellMetadata &row : tables::spells()) {
        // Shifting a 32-bit value by 32 or more is undefined, so such rows must be dropped before
        // the shift below.
        if (row.group.find("Dummy") != std::string_view::npos || row.bit >= 32) continue;
        slot.vantor_spell_flags |= 1u << row.bit;
    }
}

void max_ammo(VqSaveSlot &slot)
{
    for (size_t i = 0; i < 3; ++i)
        slot.category_counts[i] = 999;
    for (EquipmentRecord &r : slot.equipment) {
        if (!InUse(r) || r.is_armor()) continue;
        // The sum is taken in a signed type and clamped before the narrowing cast, because the
        // bonus can be negative: 10 + -20 = -10 becomes 1 instead of wrapping to 65526, and 15 +
        // 999 = 1014 becomes 999.
        const int32_t capacity = static_cast<int32_t>(r.base_stats[2]) + r.bonus_stats[2];
        r.ammo = static_cast<uint16_t>(std::clamp(capacity, 1, 999));
    }
}

// Does not check whether the record is in use; max_gear does that before calling, and any other
// caller has to decide it too.
void max_record(EquipmentRecord &r)
{
    r.bonus_stats.fill(999);
    r.tail_capacity = EquipmentRecord::kMaxCapacity;
    r.tail_count = EquipmentRecord::kMaxCapacity;
    r.flags |= 0x10; // Diraz's engraving
    if (!r.is_armor()) r.ammo = 999;
}

void max_gear(VqSaveSlot &slot)
{
    for (EquipmentRecord &r : slot.equipment)
        if (InUse(r)) max_record(r);
}

// [SECTION] Values

void set_display_level(VqSaveSlot &slot, uint64_t level)
{
    // The stored level is one below the displayed one: 1 is stored as 0, and 99 or 150 as 98. Zero
    // needs its own case because 0 - 1 would wrap and be stored as 255.
    slot.level = level == 0 ? 0 : static_cast<uint8_t>(std::min<uint64_t>(level, 99) - 1);
}

void set_max_hp(VqSaveSlot &slot, uint64_t hp)
{
    // The limit is applied before the cast; otherwise 70000 would shrink to 4464 instead of
    // stopping at 999.
    slot.max_hp = hp == 0 ? 1 : static_cast<uint16_t>(std::min<uint64_t>(hp, 999));
}

void set_current_hp(VqSaveSlot &slot, uint64_t hp)
{
    slot.current_hp = hp == 0 ? 1 : static_cast<uint16_t>(std::min<uint64_t>(hp, 999));
}

void set_bonus_points(VqSaveSlot &slot, uint64_t bp)
{
    slot.bonus_points = static_cast<uint32_t>(std::min<uint64_t>(bp, 99999));
}

void set_story_day(VqSaveSlot &slot, int64_t day)
{
    // The two fields share a floor of 1 but have different ceilings: day 7 gives 6 and 7, day 12
    // gives 6 and 8, and -3 gives 1 and 1.
    const int64_t d = std::max<int64_t>(day, 1);
    slot.play_time_class = static_cast<int16_t>(std::min<int64_t>(d, 6));
    slot.current_story_day = static_cast<int8_t>(std::min<int64_t>(d, 8));
}

Result<uint8_t> parse_item_id(const std::string &text)
{
    std::string_view t = text;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!t.empty() && space(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && space(t.back()))
        t.remove_suffix(1);
    // Without the prefix the digits are decimal, so "36" is 36 while "0x36" is 54. A bare "0x"
    // leaves nothing to parse and is refused as empty.
    const bool hexadecimal = t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    Result<uint64_t> id = ParseUnsigned(hexadecimal ? t.substr(2) : t, hexadecimal ? 16 : 10, 255);
    // The message quotes the text as typed, before trimming.
    if (!id) return id.error().context("Invalid item ID '" + text + "'");
    return static_cast<uint8_t>(*id);
}

Result<StackTarget> parse_stack_target(const std::string &text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        // Empty parts are kept, so "bag::20" still has three parts and is refused later for its
        // empty slot number. For the last part colon is npos, and substr cuts the oversized length
        // at the end of the text.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() != 3) return Error("Use --stack-quantity bag:1:20 (or storage/vault)");
    StackTarget v;
    if (parts[0] == "bag")
        v.list = 0;
    else if (parts[0] == "storage")
        v.list = 1;
    else if (parts[0] == "vault")
        v.list = 2;
    else
        return Error("Unknown inventory list");
    Result<uint64_t> slot = ParseUnsigned(parts[1], 10, UINT64_MAX);
    if (!slot) return slot.error();
    // Zero has to be refused here because apply subtracts one from the slot, which would wrap
    // around.
    if (*slot == 0) return Error("Stack slot starts at 1");
    Result<uint64_t> copies = ParseUnsigned(parts[2], 10, 255);
    if (!copies) return copies.error();
    v.slot = static_cast<size_t>(*slot);
    v.copies = static_cast<uint8_t>(*copies);
    return v;
}

// [SECTION] One whole edit

Status apply(const Edit &edit, VqSaveSlot &slot, const Report &report)
{
    if (edit.repair_equipment_types) {
        const size_t n = repair_equipment_types(slot);
        report("Repaired " + std::to_string(n) + " equipment icon/model classes\n");
    }
    if (edit.max_ezu) max_ezu(slot);
    if (edit.unlock_all_spells) unlock_all_spells(slot);
    // Runs before max_gear, so when both are asked for, a weapon loaded to its capacity here ends
    // with 999 rounds.
    if (edit.max_ammo) max_ammo(slot);
    if (edit.max_gear) max_gear(slot);
    if (edit.ultimate_loadout) slot.apply_cheat_give_ultimate_loadout();
    ApplyValues(edit, slot);
    for (const std::string &value : edit.add_items) {
        Result<uint8_t> id = parse_item_id(value);
        if (!id) return id.error();
        Result<size_t> at = slot.add_item_to_inventory(*id);
        if (!at) return at.error();
        report("Added item 0x" + Hex2(*id) + " to inventory slot #" + std::to_string(*at) + "\n");
    }
    // Comes after the added items, so a target can name a stack that this same edit has just
    // created, and before the sorts, so slot numbers refer to the order before sorting.
    for (const std::string &value : edit.stack_quantities) {
        Result<StackTarget> t = parse_stack_target(value);
        if (!t) return t.error();
        if (Status s = slot.set_stack_quantity(t->list, t->slot - 1, t->copies); !s) return s;
    }
    if (edit.sort_bag) slot.sort_ezu_bag();
    if (edit.sort_storage) slot.sort_diraz_storage();
    return Ok{};
}

} // namespace editor::edits

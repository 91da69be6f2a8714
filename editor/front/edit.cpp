// The edit subcommand: changes one slot from the command line and writes
// the container back. Options apply in one fixed order; nothing is written
// unless every step succeeds.
#include <algorithm>

#include "editor/core/disc.h"
#include "editor/core/tables.h"
#include "editor/front/commands.h"

namespace cli::edit
{

namespace
{

using editor::EquipmentRecord;
using editor::VqSaveSlot;

bool InUse(const EquipmentRecord &r)
{
    return r.icon_id != 0 && r.item_id != 0;
}

bool IsArmorRecord(const EquipmentRecord &r)
{
    return r.kind == EquipmentRecord::kArmorKind ||
           editor::tables::item_metadata(r.item_id).category == editor::ItemCategory::Armor;
}

// An unsigned number as the item and stack values take it: digits of the
// radix with one optional leading '+', within max.
Result<uint64_t> ParseUnsigned(std::string_view text, int radix, uint64_t max)
{
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return Error("cannot parse integer from empty string");
    uint64_t v = 0;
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
        if (!tooLarge && v > (max - static_cast<uint64_t>(d)) / static_cast<uint64_t>(radix))
            tooLarge = true;
        if (!tooLarge) v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
    }
    if (tooLarge) return Error("number too large to fit in target type");
    return v;
}

struct StackValue {
    uint8_t list = 0;
    size_t slot = 0;
    uint8_t copies = 0;
};

Result<StackValue> ParseStack(const std::string &value)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t colon = value.find(':', start);
        parts.push_back(value.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() != 3) return Error("Use --stack-quantity bag:1:20 (or storage/vault)");
    StackValue v;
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
    if (*slot == 0) return Error("Stack slot starts at 1");
    Result<uint64_t> copies = ParseUnsigned(parts[2], 10, 255);
    if (!copies) return copies.error();
    v.slot = static_cast<size_t>(*slot);
    v.copies = static_cast<uint8_t>(*copies);
    return v;
}

void RepairEquipmentTypes(VqSaveSlot &slot)
{
    size_t repaired = 0;
    for (EquipmentRecord &r : slot.equipment) {
        if (!InUse(r) || r.item_id < 0x3F || r.item_id > 0xC7) continue;
        const editor::ItemMetadata &row = editor::tables::item_metadata(r.item_id);
        if (r.icon_id != row.icon_id || r.kind != row.kind) {
            r.icon_id = row.icon_id;
            r.kind = row.kind;
            ++repaired;
        }
    }
    out("Repaired " + std::to_string(repaired) + " equipment icon/model classes\n");
}

void MaxEzu(VqSaveSlot &slot)
{
    slot.level = 98;
    slot.total_exp = 9999999;
    const uint16_t hp =
        slot.armor_has_hp_max_up() ? editor::kMaxHpCapWithHpMaxUp : editor::kMaxHpCap;
    slot.max_hp = hp;
    slot.current_hp = hp;
    slot.bonus_points = 99999;
    slot.inventory_slot_count = 46;
    slot.vq_bonus_pool = 999;
    slot.stats_levels.fill(1000);
}

void UnlockAllSpells(VqSaveSlot &slot)
{
    for (const editor::SpellMetadata &row : editor::tables::spells()) {
        if (row.group.find("Dummy") != std::string_view::npos || row.bit >= 32) continue;
        slot.vantor_spell_flags |= 1u << row.bit;
    }
}

void MaxAmmo(VqSaveSlot &slot)
{
    for (size_t i = 0; i < 3; ++i)
        slot.category_counts[i] = 999;
    for (EquipmentRecord &r : slot.equipment) {
        if (!InUse(r) || IsArmorRecord(r)) continue;
        const int32_t capacity = static_cast<int32_t>(r.base_stats[2]) + r.bonus_stats[2];
        r.ammo = static_cast<uint16_t>(std::clamp(capacity, 1, 999));
    }
}

void MaxGear(VqSaveSlot &slot)
{
    for (EquipmentRecord &r : slot.equipment) {
        if (!InUse(r)) continue;
        r.bonus_stats.fill(999);
        r.tail_capacity = 10;
        r.tail_count = 10;
        r.flags |= 0x10;
        if (!IsArmorRecord(r)) r.ammo = 999;
    }
}

// Steps 1 to 22 of the fixed order, on the chosen slot's model.
Status ApplyOptions(const EditArgs &a, VqSaveSlot &slot)
{
    if (a.repair_equipment_types) RepairEquipmentTypes(slot);
    if (a.max_ezu) MaxEzu(slot);
    if (a.unlock_all_vq) UnlockAllSpells(slot);
    if (a.max_ammo) MaxAmmo(slot);
    if (a.max_gear) MaxGear(slot);
    if (a.ultimate_loadout) slot.apply_cheat_give_ultimate_loadout();
    if (a.level)
        slot.level = *a.level == 0 ? 0 : static_cast<uint8_t>(std::min<uint64_t>(*a.level, 99) - 1);
    if (a.max_hp)
        slot.max_hp =
            *a.max_hp == 0 ? 1 : static_cast<uint16_t>(std::min<uint64_t>(*a.max_hp, 999));
    if (a.hp)
        slot.current_hp = *a.hp == 0 ? 1 : static_cast<uint16_t>(std::min<uint64_t>(*a.hp, 999));
    if (a.exp) slot.total_exp = static_cast<uint32_t>(*a.exp);
    if (a.bp) slot.bonus_points = static_cast<uint32_t>(std::min<uint64_t>(*a.bp, 99999));
    if (a.slots) slot.inventory_slot_count = static_cast<uint8_t>(*a.slots);
    if (a.day) {
        const int64_t d = std::max<int64_t>(*a.day, 1);
        slot.play_time_class = static_cast<int16_t>(std::min<int64_t>(d, 6));
        slot.current_story_day = static_cast<int8_t>(std::min<int64_t>(d, 8));
    }
    if (a.map) slot.current_map_number = static_cast<int16_t>(*a.map);
    if (a.ex_round) slot.new_game_count = static_cast<uint8_t>(*a.ex_round);
    if (a.clear_data) slot.is_clear_data = *a.clear_data == "true";
    if (a.ezu_name) slot.ezu_name = *a.ezu_name;
    const std::optional<uint64_t> *ammo[3] = {&a.ammo_9mm, &a.ammo_rocket, &a.ammo_dna};
    for (size_t i = 0; i < 3; ++i)
        if (*ammo[i]) slot.category_counts[i] = static_cast<uint16_t>(**ammo[i]);
    for (const std::string &value : a.add_item) {
        Result<uint8_t> id = parse_item_id(value);
        if (!id) return id.error();
        Result<size_t> at = slot.add_item_to_inventory(*id);
        if (!at) return at.error();
        out("Added item 0x" + hex(*id, 2) + " to inventory slot #" + std::to_string(*at) + "\n");
    }
    for (const std::string &value : a.stack_quantity) {
        Result<StackValue> v = ParseStack(value);
        if (!v) return v.error();
        if (Status s = slot.set_stack_quantity(v->list, v->slot - 1, v->copies); !s) return s;
    }
    if (a.sort_bag) slot.sort_ezu_bag();
    if (a.sort_diraz) slot.sort_diraz_storage();
    return editor::Ok{};
}

} // namespace

Result<uint8_t> parse_item_id(const std::string &value)
{
    std::string_view text = value;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    const bool hexadecimal =
        text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    Result<uint64_t> id =
        ParseUnsigned(hexadecimal ? text.substr(2) : text, hexadecimal ? 16 : 10, 255);
    if (!id) return id.error().context("Invalid item ID '" + value + "'");
    return static_cast<uint8_t>(*id);
}

Status cmd_edit(const EditArgs &a)
{
    // Game data is held until the command ends.
    editor::disc::GameDataRef data;
    if (a.disc) {
        Result<editor::disc::GameDataRef> loaded = editor::disc::load_disc(*a.disc);
        if (!loaded) return loaded.error();
        data = *loaded;
    } else {
        data = editor::disc::load_configured_disc();
        if (!data && (!a.add_item.empty() || a.ultimate_loadout))
            out("Using verified USA equipment templates. Use --disc for exact HP growth "
                "calculations.\n");
    }
    if (data) out("Game data: " + data->source_path.string() + "\n");

    Result<MemoryCardContainer> c = open_container(*a.path);
    if (!c) return c.error();
    Result<size_t> index = resolve_slot_index(*c, a.slot);
    if (!index) return index.error();
    VqSaveSlot &slot = *c->slots[*index];
    if (Status s = ApplyOptions(a, slot); !s) return s;
    slot.to_bytes();
    const VqSaveSlot report = slot;
    if (Status s = c->save(); !s) return s;
    out("Successfully updated Slot " + std::to_string(*index + 1) + " in " + c->path.string() +
        ":\n");
    inspect::print_slot_summary(report, false);
    return editor::Ok{};
}

CLI::App *setup(CLI::App &app, EditArgs &a)
{
    CLI::App *sub = app.add_subcommand("edit", "Edit a save slot from the command line and "
                                               "automatically recalculate CRC-16 + battle state");
    add_texts(sub, "--stack-quantity", a.stack_quantity,
              "Set stack copies: bag:1:20, storage:1:20 or vault:1:20 (slot numbers start at 1)")
        ->type_name("<STACK_QUANTITY>");
    add_path(sub, "PATH", a.path,
             "Path to `bu00` directory, raw slot file, or `.srm`/`.mcr`/`.mcd`/`.gme`/`.mcs` file")
        ->required();
    add_unsigned(
        sub, "-s,--slot", a.slot, 0, UINT64_MAX,
        "1-based slot number to edit (1..=15, where 1 = Slot A). Defaults to the first active slot")
        ->type_name("<SLOT>");
    add_unsigned(sub, "--level", a.level, 0, 255, "Set Ezu's display level (1..=99)")
        ->type_name("<LEVEL>");
    add_unsigned(sub, "--hp", a.hp, 0, 65535, "Set current HP (1..=999)")->type_name("<HP>");
    add_unsigned(sub, "--max-hp", a.max_hp, 0, 65535,
                 "Set maximum HP (1..=999). The game sets it from the HP stat, so the stat is "
                 "raised to match "
                 "(exactly with a disc). The top is 869, or 999 with HP Max Up armor equipped")
        ->type_name("<MAX_HP>");
    add_unsigned(sub, "--exp", a.exp, 0, UINT32_MAX, "Set total EXP")->type_name("<EXP>");
    add_unsigned(sub, "--bp", a.bp, 0, UINT32_MAX, "Set Bonus Points (BP, 0..=99999)")
        ->type_name("<BP>");
    add_unsigned(sub, "--slots", a.slots, 10, 46,
                 "Set Ezu's base bag capacity (10..=46; armor can add up to 4 slots)")
        ->type_name("<SLOTS>");
    add_path(sub, "--disc", a.disc,
             "Vantor Qel (USA) disc image (`.cue`, `.bin` or `.iso`) to read item records and the "
             "bag table from. "
             "Defaults to the disc in the game's `vantor-qel.toml`")
        ->type_name("<DISC>");
    add_signed(sub, "--day", a.day, -32768, 32767, "Set story day (1..=6)")->type_name("<DAY>");
    add_signed(sub, "--map", a.map, -32768, 32767, "Set current room/map ID (1..=437)")
        ->type_name("<MAP>");
    add_unsigned(sub, "--ex-round", a.ex_round, 0, 255,
                 "Set EX Game playthrough round count (0 = 1st Playthrough, 1 = 2nd Round, etc.)")
        ->type_name("<EX_ROUND>");
    add_text(sub, "--clear-data", a.clear_data, "Mark or unmark as Clear Data / EX Game save")
        ->check(CLI::IsMember({"true", "false"}))
        ->type_name("<CLEAR_DATA>");
    add_text(sub, "--ezu-name", a.ezu_name, "Set Ezu's name (max 12 chars)")
        ->type_name("<EZU_NAME>");
    add_unsigned(sub, "--ammo-9mm", a.ammo_9mm, 0, 65535, "Set 9mm / standard bullets pool count")
        ->type_name("<AMMO_9MM>");
    add_unsigned(sub, "--ammo-rocket", a.ammo_rocket, 0, 65535, "Set rockets pool count")
        ->type_name("<AMMO_ROCKET>");
    add_unsigned(sub, "--ammo-dna", a.ammo_dna, 0, 65535, "Set DNA / Saeki bullets pool count")
        ->type_name("<AMMO_DNA>");
    add_texts(sub, "--add-item", a.add_item,
              "Add an item by hex (`0x36`) or decimal (`54`) ID to the first free inventory slot "
              "(auto-creates "
              "equipment record for weapons/armor)")
        ->type_name("<ADD_ITEM>");
    add_flag(
        sub, "--repair-equipment-types", a.repair_equipment_types,
        "Repair equipment icons/model classes from older editor versions, preserving upgrades");
    add_flag(sub, "--sort-bag", a.sort_bag,
             "Sort Ezu's bag (weapons, armor, ammo, medicine, other, key items; the equipped gun "
             "and armor stay "
             "equipped)");
    add_flag(sub, "--sort-diraz", a.sort_diraz, "Sort Diraz's item shelf and equipment vault");
    add_flag(sub, "--max-ezu", a.max_ezu,
             "Cheat: Max Ezu stats (Lv 99, top HP: 869, or 999 with HP Max Up armor; 99,999 BP, 46 "
             "item slots, "
             "max stat growth)");
    add_flag(sub, "--unlock-all-vq", a.unlock_all_vq,
             "Cheat: Unlock all playable Vantor Energy spells");
    add_flag(sub, "--max-ammo", a.max_ammo,
             "Cheat: Max all ammo pools (999) and refill all weapons");
    add_flag(sub, "--max-gear", a.max_gear,
             "Cheat: Upgrade all active weapons and armor (+999 bonus stats, 10 mod slots, Diraz "
             "engraving)");
    add_flag(sub, "--ultimate-loadout", a.ultimate_loadout,
             "Cheat: Add and equip an ultimate P90 + Cm Suit 2 (old gear stays in the bag), plus "
             "Super Tool Kit + "
             "Full Recover. The suit's HP Max Up lets --max-ezu reach 999 HP");
    return sub;
}

} // namespace cli::edit

// The inspect subcommand and the slot summary it prints.
#include <algorithm>

#include "editor/core/junk_counter.h"
#include "editor/core/mod_save.h"
#include "editor/core/tables.h"
#include "editor/front/commands.h"

namespace cli::inspect
{

namespace
{

const std::string kRule(80, '=');
const std::string kSeparator(80, '-');

// Splits seconds into hours, minutes and seconds: 3725 gives 01:02:05. A negative count is shown
// as 00:00:00. Two digits is a minimum width, so 360000 seconds prints as 100:00:00, and the
// largest int32_t still fits the buffer.
std::string PlayTime(int32_t seconds)
{
    const int64_t s = std::max<int32_t>(seconds, 0);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
    return buf;
}

// Names the set bits in the order of the spell table, not in bit order. A set bit with no table
// row adds no name, so the hexadecimal flags printed beside this list remain the full record.
std::string Spells(uint32_t flags)
{
    std::string names;
    for (const editor::SpellMetadata &row : editor::tables::spells()) {
        // The bound is tested first because shifting a 32-bit value by 32 or more is undefined.
        if (row.bit < 32 && (flags >> row.bit) & 1u)
            names += (names.empty() ? "" : ", ") + std::string(row.name);
    }
    return names.empty() ? "None" : names;
}

// Reports the mod data found in the raw bytes of the slot. If inspect fails, its message takes the
// place of this section and the caller goes on with the rest of the summary.
void PrintModData(const editor::VqSaveSlot &slot, bool verbose)
{
    editor::Result<editor::mod_save::ModData> data =
        editor::mod_save::ModData::inspect(slot.raw_bytes);
    if (!data) {
        out("  Mod save data: " + data.error().message() + "\n");
        return;
    }
    out("  Mod save data: " + data->summary + "\n");
    // Three outcomes: an error prints its message, a missing counter prints nothing, and a present
    // one prints its value. The double dereference below unwraps the Result and then the optional.
    editor::Result<std::optional<uint32_t>> junk = editor::junk_counter::read(slot.raw_bytes);
    if (!junk)
        out("    Junk counter: " + junk.error().message() + "\n");
    else if (*junk)
        out("    Saved Junk counter: " + std::to_string(**junk) + "\n");
    for (const std::string &w : data->warnings)
        out("    Warning: " + w + "\n");
    // The summary, junk counter and warnings above are shown in either mode; the records, keys and
    // sorting below need verbose.
    if (!verbose) return;
    for (const editor::mod_save::Record &r : data->records) {
        out("    " + hex(r.id, 8) + " " + editor::mod_save::Record::name(r) + " v" +
            std::to_string(r.version) + " (" + std::to_string(r.payload.size()) + " bytes)\n");
    }
    // Both tests are needed: the first that the read succeeded, the second that a value is
    // present. If either fails, the line is left out.
    if (auto keys = data->keys(); keys && *keys) {
        std::string list;
        for (uint16_t k : **keys)
            list += (list.empty() ? "" : ", ") + hex(k, 2);
        out("    Pocketed keys: [" + list + "]\n");
    }
    if (auto sort = data->sort(); sort && *sort) out("    Bag sorting: " + (*sort)->debug() + "\n");
}

// Shows the total, then its two parts: base 12 and bonus 3 give " 15 (12+  3)". The plus sign is
// fixed text, so a bonus of -2 reads "12+ -2". The sum is taken in 32 bits so that it isn't cut to
// the width of the stored fields.
std::string StatText(const editor::EquipmentRecord &r, size_t i)
{
    const int32_t total = static_cast<int32_t>(r.base_stats[i]) + r.bonus_stats[i];
    return pad_left(std::to_string(total), 3) + " (" + std::to_string(r.base_stats[i]) + "+" +
           pad_left(std::to_string(r.bonus_stats[i]), 3) + ")";
}

void PrintVerbose(const editor::VqSaveSlot &slot)
{
    // The order of the labels must match stats_levels, since one index picks both.
    static const char *kStatLabels[7] = {
        "0: HP Growth",       "1: Offense (Attack)",  "2: Defense",      "3: V.Energy Power",
        "4: Status Recovery", "5: Active Time (ATB)", "6: Item Capacity"};
    out("  Stat Growth Levels (base = Lv*10, max = 1000):\n");
    for (size_t i = 0; i < 7; ++i)
        out("    " + std::string(kStatLabels[i]) + " = " + std::to_string(slot.stats_levels[i]) +
            "\n");

    out("  Ezu's Inventory (up to " + std::to_string(slot.inventory_slot_count) +
        " active slots):\n");
    // Walks the whole array, not just the active count given in the heading, so items past that
    // count are listed too. Empty entries are skipped but keep their number, which leaves gaps in
    // the numbering.
    for (size_t i = 0; i < slot.inventory_items.size(); ++i) {
        const int16_t v = slot.inventory_items[i];
        if (v == 0) continue;
        std::string tag;
        // Compared as int, so a negative equipped slot matches no entry instead of turning into a
        // large unsigned number. If both equipped slots name the same entry, the weapon tag wins.
        if (static_cast<int>(i) == slot.equipped_weapon_slot)
            tag = " [EQUIPPED WEAPON]";
        else if (static_cast<int>(i) == slot.equipped_armor_slot)
            tag = " [EQUIPPED ARMOR]";
        char pos[24];
        std::snprintf(pos, sizeof pos, "%02zu", i);
        // The cast to uint16_t keeps a negative value to its four stored digits: -1 prints as
        // 0xFFFF rather than being sign-extended.
        out("    Slot " + std::string(pos) + ": 0x" + hex(static_cast<uint16_t>(v), 4) + " -> " +
            slot.describe_slot_value(v) + tag + "\n");
    }

    out("  Active Equipment Records (0x100..0x17F):\n");
    for (size_t n = 0; n < slot.equipment.size(); ++n) {
        const editor::EquipmentRecord &r = slot.equipment[n];
        // A record is listed only when both ids are nonzero; the others are treated as empty.
        if (r.icon_id == 0 || r.item_id == 0) continue;
        const editor::ItemMetadata &item = editor::tables::item_metadata(r.item_id);
        // Either sign is enough: the kind stored in the record or the category the item table
        // gives. The choice decides how the same three stats are labelled, and ammo is shown for
        // weapons only.
        const bool armor = r.kind == 9 || item.category == editor::ItemCategory::Armor;
        const std::string stats =
            armor ? "Def " + StatText(r, 0) + ", VQ " + StatText(r, 1) + ", Crit " + StatText(r, 2)
                  : "Atk " + StatText(r, 0) + ", Rng " + StatText(r, 1) + ", Bul " +
                        StatText(r, 2) + ", Ammo " + std::to_string(r.ammo);
        // The record number is printed twice, plain and with 256 added: n = 5 gives "E#05 /
        // 0x105".
        out("    [E#" + hex(n, 2) + " / 0x" + hex(n + 256, 3) + "] " + pad_right(item.name, 14) +
            " (ID 0x" + hex(r.item_id, 2) + ", Kind " + std::to_string(r.kind) + ", Slots " +
            std::to_string(r.tail_count) + "/" + std::to_string(r.tail_capacity) +
            ((r.flags & 0x10) ? ", Diraz Engraved" : "") + ") | " + stats +
            " | Mods: " + slot.format_equipment_mods(r) + "\n");
    }

    auto nonzero = [](const std::vector<int16_t> &list) {
        return static_cast<size_t>(
            std::count_if(list.begin(), list.end(), [](int16_t v) { return v != 0; }));
    };
    const size_t regular = nonzero(slot.storage), special = nonzero(slot.special_storage);
    // This return ends the function when both storages are empty, so a new section that must be
    // shown regardless has to go above it.
    if (regular == 0 && special == 0) return;
    out("  Diraz's Storage: " + std::to_string(regular) + " regular items, " +
        std::to_string(special) + " special/equipment items\n");
    // Prints the filled entries under their original positions, so the number in brackets is the
    // index into the storage vector.
    auto list = [&](const std::vector<int16_t> &entries, const char *label) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == 0) continue;
            char pos[24];
            std::snprintf(pos, sizeof pos, "%02zu", i);
            out("    " + std::string(label) + "[" + pos +
                "]: " + slot.describe_slot_value(entries[i]) + "\n");
        }
    };
    list(slot.storage, "Storage");
    list(slot.special_storage, "SpecialStorage");
}

} // namespace

// Prints one slot, from its header and checksum to its spells, and adds the long listings when
// verbose is set. It reads the slot without changing it, and a bad checksum is reported rather
// than stopping the output.
void print_slot_summary(const editor::VqSaveSlot &slot, bool verbose)
{
    // A stored word with a high half shows whole, as the game compares it.
    const uint32_t word = slot.stored_crc_word();
    // The stored word gets eight digits once it passes 0xFFFF: 0x1234 prints as 0x1234, but
    // 0x11234 as 0x00011234.
    const std::string crc = slot.crc_valid()
                                ? "VALID (0x" + hex(slot.stored_crc, 4) + ")"
                                : "MISMATCH (stored 0x" + hex(word, word > 0xFFFF ? 8 : 4) +
                                      " != expected 0x" + hex(slot.calculated_crc, 4) + ")";
    // The zero-based index becomes a number and a letter: 0 gives " 1 (A)" and 14 gives "15 (O)".
    out("Slot " + pad_left(std::to_string(slot.slot_index + 1), 2) + " (" +
        std::string(1, static_cast<char>('A' + slot.slot_index)) + ") | File: " + slot.filename +
        " | CRC-16: " + crc + "\n");
    out("  Header Title : " + slot.header_title + "\n");
    PrintModData(slot, verbose);
    out("  Ezu Name     : " + debug_quoted(slot.ezu_name) +
        " (Save Name: " + debug_quoted(slot.save_name) + ")\n");
    // The stored level counts from zero, so 0 shows as Lv 1. The cap keeps 98 and anything above
    // it at Lv 99.
    out("  Level / HP   : Lv " + pad_left(std::to_string(std::min(slot.level + 1, 99)), 2) +
        " | HP " + pad_left(std::to_string(slot.current_hp), 3) + " / " +
        pad_left(std::to_string(slot.max_hp), 3) + " | EXP: " + std::to_string(slot.total_exp) +
        " | BP: " + std::to_string(slot.bonus_points) + "\n");
    // Clear data takes precedence over the map's label, though the line below still prints the map
    // number.
    const std::string place = slot.is_clear_data
                                  ? "Clear Data (EX Game)"
                                  : std::string(editor::location_label(slot.current_map_number));
    out("  Story / Map  : Day " + std::to_string(slot.play_time_class) + " (Story Day " +
        std::to_string(slot.current_story_day) + ") | Map " +
        pad_left(std::to_string(slot.current_map_number), 3) + " (" + place +
        ") | EX Round: " + std::to_string(static_cast<uint8_t>(slot.new_game_count + 1)) +
        (slot.is_clear_data ? " [CLEAR DATA]" : "") + "\n");
    // The raw seconds follow the formatted time, so a negative value, which PlayTime shows as
    // zero, can still be seen.
    out("  Play Time    : " + PlayTime(slot.play_time_seconds) + " (" +
        std::to_string(slot.play_time_seconds) +
        " s) | Item Capacity: " + std::to_string(slot.inventory_slot_count) +
        " slots | VQ Bonus: " + std::to_string(slot.vq_bonus_pool) + "\n");
    out("  Ammo Pools   : 9mm Bullets = " + std::to_string(slot.category_counts[0]) +
        " | Rockets = " + std::to_string(slot.category_counts[1]) +
        " | DNA Bullets = " + std::to_string(slot.category_counts[2]) + "\n");
    out("  Equipped     : Weapon Slot = " + std::to_string(slot.equipped_weapon_slot) +
        " | Armor Slot = " + std::to_string(slot.equipped_armor_slot) + "\n");
    // Five hexadecimal digits cover 20 bits, enough for spell bits 0 to 19.
    out("  VQ Spells    : [0x" + hex(slot.vantor_spell_flags, 5) + "] " +
        Spells(slot.vantor_spell_flags) + "\n");
    if (verbose) PrintVerbose(slot);
}

// Prints a container header, then either the one requested slot or all active slots. The header
// comes before the slot is resolved, so an unusable slot number gives its error after the header.
Status cmd_inspect(const fs::path &path, std::optional<uint64_t> slot, bool verbose)
{
    Result<MemoryCardContainer> c = open_container(path);
    if (!c) return c.error();
    out(kRule + "\n");
    out(" Container : " + path.string() + "\n");
    out(" Format    : " + std::string(editor::container_kind_label(c->kind)) + "\n");
    out(" Active    : " + std::to_string(c->active_slot_indices().size()) + " / 15 slots\n");
    out(kRule + "\n");
    if (slot) {
        // The index must be resolved before the dereference below, since an entry of slots may
        // hold nothing.
        Result<size_t> index = resolve_slot_index(*c, slot);
        if (!index) return index.error();
        // A single requested slot is shown in full whether or not the verbose flag was given.
        print_slot_summary(*c->slots[*index], true);
        return editor::Ok{};
    }
    // Going through the active indices keeps the dereference away from empty slots.
    for (size_t n : c->active_slot_indices()) {
        print_slot_summary(*c->slots[n], verbose);
        out(kSeparator + "\n");
    }
    return editor::Ok{};
}

CLI::App *setup(CLI::App &app, Options &options)
{
    CLI::App *sub = app.add_subcommand(
        "inspect",
        "Inspect all slots or a specific slot in a Lumo folder (`bu00`) or Console memory card "
        "(`.srm`/`.mcr`)");
    add_path(sub, "PATH", options.path,
             "Path to `bu00` directory, raw slot file, or `.srm`/`.mcr`/`.mcd`/`.gme`/`.mcs` file")
        ->required();
    // Any unsigned number is accepted here; cmd_inspect leaves the check to resolve_slot_index,
    // which also has the container at hand.
    add_unsigned(sub, "-s,--slot", options.slot, 0, UINT64_MAX,
                 "Optional 1-based slot number (1..=15, where 1 = Slot A)")
        ->type_name("<SLOT>");
    add_flag(sub, "-v,--verbose", options.verbose,
             "Show detailed inventory, equipment records, mods, and Diraz's storage");
    return sub;
}

} // namespace cli::inspect

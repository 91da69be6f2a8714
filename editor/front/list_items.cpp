// The list-items subcommand: the built-in catalogue, optionally filtered.
#include <algorithm>
#include <cctype>

#include "editor/core/tables.h"
#include "editor/front/commands.h"

namespace cli::catalog
{

namespace
{

// Lowers a copy, byte by byte. The lambda takes unsigned char because std::tolower is undefined
// for negative values other than EOF, which a plain char above 0x7F could become.
std::string Lower(std::string_view text)
{
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The filter must already be in lower case, as only the row and constant name are lowered here.
// The row is searched as printed, columns included, so "armor" also finds rows by their category.
// The constant name can match although it isn't shown.
bool Matches(const std::optional<std::string> &filter, const std::string &row,
             std::string_view const_name)
{
    if (!filter) return true;
    return Lower(row).find(*filter) != std::string::npos ||
           (!const_name.empty() && Lower(const_name).find(*filter) != std::string::npos);
}

void Row(const std::optional<std::string> &filter, const std::string &row,
         std::string_view const_name)
{
    if (Matches(filter, row, const_name)) out("  " + row + "\n");
}

// The flag picks both the list of effects and the column text, which is part of what the filter
// searches.
void Effects(const std::optional<std::string> &filter, bool armor)
{
    for (const editor::ModMetadata *m : editor::custom_effects::choices(armor)) {
        Row(filter,
            "0x" + hex(m->code, 2) + (armor ? " | Armor    | " : " | Weapon   | ") +
                pad_right(m->name, 24) + " | " + m->description,
            m->const_name);
    }
}

} // namespace

// Prints items, weapon effects, armor effects and spells in turn. Headings bypass the filter, so a
// section without a match still shows its title.
Status cmd_list_items(const std::optional<std::string> &filter_text)
{
    std::optional<std::string> filter;
    // Lowered once here to meet the precondition of Matches. No filter stays distinct from an
    // empty one, though both let all rows through.
    if (filter_text) filter = Lower(*filter_text);
    out("=== VANTOR QEL ITEMS (0x00..=0xFF) ===\n");
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int id = 0; id < 256; ++id) {
        const editor::ItemMetadata &item = editor::tables::item_metadata(static_cast<uint8_t>(id));
        Row(filter,
            "0x" + hex(static_cast<uint64_t>(id), 2) + " (" + pad_left(std::to_string(id), 3) +
                ") | " + pad_right(editor::category::label(item.category), 18) + " | " +
                pad_right(item.name, 24) + " | " + item.description,
            item.const_name);
    }
    out("\n=== WEAPON EFFECT DEFINITIONS ===\n");
    Effects(filter, false);
    out("\n=== ARMOR EFFECT DEFINITIONS ===\n");
    Effects(filter, true);
    out("\n=== VANTOR ENERGY SPELLS (Bits 0..19) ===\n");
    for (const editor::SpellMetadata &s : editor::tables::spells()) {
        // The mask is computed from the bit number: bit 4 gives 0x00010 and bit 19 gives 0x80000.
        // Spells pass an empty constant name, so the row alone is searched.
        Row(filter,
            "Bit " + pad_left(std::to_string(s.bit), 2) + " (0x" + hex(uint64_t{1} << s.bit, 5) +
                ") | " + pad_right(s.group, 16) + " | " + pad_right(s.name, 18) + " | " +
                std::string(s.description),
            {});
    }
    return editor::Ok{};
}

CLI::App *setup(CLI::App &app, Options &options)
{
    CLI::App *sub = app.add_subcommand(
        "list-items",
        "List all 256 Vantor Qel Item IDs, 32 Weapon/Armor Mods, and 20 Vantor Energy spells");
    add_text(sub, "-f,--filter", options.filter, "Optional case-insensitive search filter")
        ->type_name("<FILTER>");
    return sub;
}

} // namespace cli::catalog

// A small resident data pack built by hand for the gameplay tests: menu
// texts, item records, stat-growth tables, level rows and the spell table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vqtest
{

struct ResidentPackContents {
    std::vector<std::string> menu_texts; // text table 1; each gets 0xFF added
    std::vector<std::string> item_names; // text table 2, the same
    std::vector<uint8_t> item_records;   // section 3, 32 bytes a record
    std::vector<int32_t> growth[7];      // section 4, padded to 128 each
    std::vector<uint8_t> level_rows;     // section 5, 24 bytes a row
    std::vector<int32_t> exp_table;      // section 6
    std::vector<uint16_t> spell_unlock;  // section 8, {id, cost} pairs
    std::vector<uint8_t> save_icon;      // section 7 (palette at 20, pixels at 64)
    std::vector<uint8_t> location_codes; // section 9, one code per room
    std::vector<std::string> locations;  // section 11, one name per code
    std::vector<uint8_t> menu_metrics;   // section 10, one byte per menu-font cell
};

/// `count` plain base records (ids 1..count, kind 15, usable in the field
/// and in battle), 32 bytes each.
std::vector<uint8_t> PlainItemRecords(int count);

/// Copies the pack into g_ResidentDataPack and validates it; false when the
/// pack is refused.
bool LoadResidentPack(const ResidentPackContents &contents);

} // namespace vqtest

// Equipment records: lossless decoding, effects, and new records from the
// best template known (pack, disc, built-in).
#include "editor/core/equipment.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <vq/bytes_le.h>

#include "editor/core/definitions.h"
#include "editor/core/disc.h"
#include "editor/core/json_fields.h"
#include "editor/core/tables.h"

namespace editor
{

// Bytes are taken as they are, with no range checks. Together the fields cover all 32 bytes, which
// is what lets write() give back the same record; a new field must be added to both.
EquipmentRecord EquipmentRecord::parse(uint32_t index, std::span<const uint8_t, kSize> b)
{
    EquipmentRecord r;
    r.index = index;
    r.icon_id = b[0];
    r.tail_capacity = b[1];
    r.reserved02 = {b[2], b[3]};
    r.item_id = b[4];
    r.flags = b[5];
    r.kind = b[6];
    r.base_stats = {b[7], b[8], b[9]};
    r.ammo = vq::ReadU16(&b[10]);
    r.reserve_ammo = vq::ReadU16(&b[12]);
    // The three values start at bytes 14, 16 and 18 and are signed, so a bonus may be negative.
    for (size_t i = 0; i < 3; ++i)
        r.bonus_stats[i] = vq::ReadS16(&b[14 + 2 * i]);
    r.tail_count = b[20];
    std::copy(b.begin() + 21, b.end(), r.tail_data.begin());
    return r;
}

void EquipmentRecord::write(std::span<uint8_t, kSize> b) const
{
    b[0] = icon_id;
    b[1] = tail_capacity;
    b[2] = reserved02[0];
    b[3] = reserved02[1];
    b[4] = item_id;
    b[5] = flags;
    b[6] = kind;
    std::copy(base_stats.begin(), base_stats.end(), b.begin() + 7);
    vq::WriteU16(&b[10], ammo);
    vq::WriteU16(&b[12], reserve_ammo);
    // The cast keeps the bit pattern: -1 is written as 0xFFFF and read back as -1.
    for (size_t i = 0; i < 3; ++i)
        vq::WriteU16(&b[14 + 2 * i], static_cast<uint16_t>(bonus_stats[i]));
    b[20] = tail_count;
    std::copy(tail_data.begin(), tail_data.end(), b.begin() + 21);
}

bool EquipmentRecord::is_armor() const
{
    // Either test is enough, so a record whose kind byte is not 9 still counts as armor when its
    // item id belongs to an armor category.
    return kind == kArmorKind || category::is_armor(tables::item_metadata(item_id).category);
}

// The effect row depends on is_armor(), so kind and item_id must be set before this is called.
void EquipmentRecord::set_mod_at(size_t slot, uint8_t code)
{
    if (slot >= kTailSlots) return;
    // Only the low five bits are the code; group bits passed in are dropped and taken afresh from
    // the row, so 0x25 is looked up as 0x05.
    code &= 0x1F;
    const ModMetadata &row = mod_metadata(code, is_armor());
    // A row carrying a different code means the lookup had no match, and the bare code is stored
    // without group bits.
    tail_data[slot] = row.code == code ? static_cast<uint8_t>(code | row.group_bits) : code;
}

std::pair<uint8_t, uint8_t> EquipmentRecord::icon_and_kind_for(uint8_t item_id)
{
    // Sources are tried in the order from_item_template uses: definitions first, then the disc.
    // Bytes 0 and 6 are the icon and kind positions that parse() reads.
    if (const EquipmentTemplate *tpl = definitions::find_template(item_id))
        return {(*tpl)[0], (*tpl)[6]};
    // Holding the shared pointer keeps the record alive while it is read, even if another thread
    // replaces the game data meanwhile.
    if (disc::GameDataRef data = disc::game_data()) {
        if (const disc::ItemRecord *rec = data->item_record(item_id)) return {(*rec)[0], (*rec)[6]};
    }
    const ItemMetadata &row = tables::item_metadata(item_id);
    if (auto pair = category::equipment_icon_and_kind(row.category)) return *pair;
    // The icon is raised to at least 1 because the edit rules treat a record with icon 0 as empty.
    return {std::max<uint8_t>(row.icon_id, 1), row.kind};
}

EquipmentRecord EquipmentRecord::from_item_template(uint32_t index, uint8_t item_id)
{
    EquipmentRecord r;
    if (const EquipmentTemplate *tpl = definitions::find_template(item_id)) {
        r = parse(index, *tpl);
    } else if (disc::GameDataRef data = disc::game_data(); data && data->item_record(item_id)) {
        r = parse(index, *data->item_record(item_id));
        r.item_id = item_id;
        // A capacity above ten is lowered, so 12 becomes 10; smaller values stay. Records from
        // definitions, in the branch above, are not capped.
        r.tail_capacity = std::min(r.tail_capacity, kMaxCapacity);
    } else if (auto builtin = tables::template_for(item_id)) {
        r = parse(index, *builtin);
        r.tail_capacity = std::min(r.tail_capacity, kMaxCapacity);
    }
    // Matters when no source knows the item: the result is then a default record, with item id 0,
    // that carries only its position.
    r.index = index;
    return r;
}

// [SECTION] JSON

namespace
{

using nlohmann::ordered_json;

// The order is a contract: FromValues picks fields by these positions, the array form of the JSON
// relies on them, and equipment_to_json writes its keys in the same sequence. A change here must
// be made in all of them.
constexpr const char *kKeys[13] = {
    "index",      "icon_id", "tail_capacity", "reserved02",  "item_id",    "flags",    "kind",
    "base_stats", "ammo",    "reserve_ammo",  "bonus_stats", "tail_count", "tail_data"};

using json_fields::integer;
using json_fields::integers;
using json_fields::JsonFieldError;

// Needs all 13 pointers set, which both branches of equipment_from_json ensure. Each range passed
// equals the width of its field, so the casts lose nothing from a value within it.
EquipmentRecord FromValues(const std::array<const ordered_json *, 13> &v)
{
    EquipmentRecord r;
    r.index = static_cast<uint32_t>(integer(*v[0], kKeys[0], 0, UINT32_MAX));
    r.icon_id = static_cast<uint8_t>(integer(*v[1], kKeys[1], 0, 255));
    r.tail_capacity = static_cast<uint8_t>(integer(*v[2], kKeys[2], 0, 255));
    r.reserved02 = integers<uint8_t, 2>(*v[3], kKeys[3], 0, 255);
    r.item_id = static_cast<uint8_t>(integer(*v[4], kKeys[4], 0, 255));
    r.flags = static_cast<uint8_t>(integer(*v[5], kKeys[5], 0, 255));
    r.kind = static_cast<uint8_t>(integer(*v[6], kKeys[6], 0, 255));
    r.base_stats = integers<uint8_t, 3>(*v[7], kKeys[7], 0, 255);
    r.ammo = static_cast<uint16_t>(integer(*v[8], kKeys[8], 0, 65535));
    r.reserve_ammo = static_cast<uint16_t>(integer(*v[9], kKeys[9], 0, 65535));
    r.bonus_stats = integers<int16_t, 3>(*v[10], kKeys[10], -32768, 32767);
    r.tail_count = static_cast<uint8_t>(integer(*v[11], kKeys[11], 0, 255));
    r.tail_data = integers<uint8_t, 11>(*v[12], kKeys[12], 0, 255);
    return r;
}

} // namespace

ordered_json equipment_to_json(const EquipmentRecord &r)
{
    ordered_json j;
    j["index"] = r.index;
    j["icon_id"] = r.icon_id;
    j["tail_capacity"] = r.tail_capacity;
    j["reserved02"] = r.reserved02;
    j["item_id"] = r.item_id;
    j["flags"] = r.flags;
    j["kind"] = r.kind;
    j["base_stats"] = r.base_stats;
    j["ammo"] = r.ammo;
    j["reserve_ammo"] = r.reserve_ammo;
    j["bonus_stats"] = r.bonus_stats;
    j["tail_count"] = r.tail_count;
    j["tail_data"] = r.tail_data;
    return j;
}

// A parsed ordered_json keeps repeated keys only once, so a caller that must
// refuse them reads through a duplicate-detecting parse first.
Result<EquipmentRecord> equipment_from_json(const ordered_json &value)
{
    // These point into value and copy nothing, so they hold only as long as value is unchanged.
    std::array<const ordered_json *, 13> fields{};
    try {
        if (value.is_array()) {
            if (value.size() != 13)
                throw JsonFieldError{"invalid length " + std::to_string(value.size()) +
                                     ", expected an array of length 13"};
            for (size_t i = 0; i < 13; ++i)
                fields[i] = &value[i];
        } else if (value.is_object()) {
            for (size_t i = 0; i < 13; ++i) {
                auto it = value.find(kKeys[i]);
                if (it == value.end())
                    throw JsonFieldError{"missing field `" + std::string(kKeys[i]) + "`"};
                fields[i] = &*it;
            }
        } else {
            throw JsonFieldError{"invalid type: expected struct EquipmentRecord"};
        }
        // Stays inside the try so that a field error thrown while converting also comes back as an
        // Error rather than leaving the function.
        return FromValues(fields);
    } catch (const JsonFieldError &e) {
        return Error(e.message);
    }
}

} // namespace editor

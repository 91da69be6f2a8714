// A save slot as a JSON document: its fields under their own names, in
// declared order, with the whole save block as hexadecimal text.
#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "editor/core/json_fields.h"
#include "editor/core/save_slot.h"
#include "editor/core/strict_json.h"

namespace editor
{

namespace
{

using json_fields::integer;
using json_fields::integers;
using json_fields::JsonFieldError;
using nlohmann::ordered_json;

// The document's keys in order; `companion` is optional.
constexpr std::array<const char *, 42> kKeys = {"companion",
                                                "slot_index",
                                                "filename",
                                                "is_clear_data",
                                                "header_title",
                                                "auto_update_header_title",
                                                "save_name",
                                                "play_time_seconds",
                                                "game_time_seconds",
                                                "ezu_name",
                                                "menu_layout",
                                                "draw_base_y",
                                                "total_exp",
                                                "max_hp",
                                                "current_hp",
                                                "level",
                                                "new_game_count",
                                                "inventory_slot_count",
                                                "bonus_points",
                                                "vq_bonus_pool",
                                                "equipped_weapon_slot",
                                                "equipped_armor_slot",
                                                "vantor_spell_flags",
                                                "stats_levels",
                                                "play_time_class",
                                                "current_map_number",
                                                "menu_clamp_value",
                                                "draw_blend_color",
                                                "inventory_items",
                                                "equipment",
                                                "category_counts",
                                                "storage",
                                                "special_storage",
                                                "room_type",
                                                "requested_entity_bank",
                                                "current_story_day",
                                                "pending_story_day",
                                                "story_day_flags",
                                                "fade_mode",
                                                "stored_crc",
                                                "calculated_crc",
                                                "raw_bytes"};

// Held in 64 bits because the range limits are passed as int64_t.
constexpr int64_t kU32 = 0xFFFFFFFFLL;

// One value of the document with its key (for messages).
struct Field {
    // A reference into the parsed document, so a Field must not outlive the document that
    // `deserialize` holds.
    const ordered_json &v;
    std::string_view key;
};

// Nothing is converted: a number or a null is an error, and the message names the key so that the
// bad value can be found in a large document.
std::string Text(Field f)
{
    const auto &[v, key] = f;
    if (!v.is_string())
        throw JsonFieldError{"invalid type for `" + std::string(key) + "`: expected a string"};
    return v.get<std::string>();
}

// Only JSON true and false pass. A 0 or 1 is refused, not read as a flag.
bool Flag(Field f)
{
    const auto &[v, key] = f;
    if (!v.is_boolean())
        throw JsonFieldError{"invalid type for `" + std::string(key) + "`: expected a boolean"};
    return v.get<bool>();
}

// Sets no length of its own, so the bag, storage and vault get as many entries as the document
// lists, and an empty array gives an empty list.
std::vector<int16_t> List(Field f)
{
    const auto &[v, key] = f;
    if (!v.is_array())
        throw JsonFieldError{"invalid type for `" + std::string(key) + "`: expected an array"};
    std::vector<int16_t> out;
    // The bounds are the whole range of int16_t, so the cast changes no value within them.
    // Elements are checked under the key of the list they belong to.
    for (const ordered_json &e : v)
        out.push_back(static_cast<int16_t>(integer(e, key, -32768, 32767)));
    return out;
}

// The cast does no checking of its own, so `min` and `max` have to fit T. A bound wider than T
// would let a value wrap without an error.
template <typename T> T Int(Field f, int64_t min, int64_t max)
{
    return static_cast<T>(integer(f.v, f.key, min, max));
}

// T and N must match the field's own std::array type, otherwise the assignment in FromValues does
// not compile.
template <typename T, size_t N> std::array<T, N> Fixed(Field f, int64_t min, int64_t max)
{
    return integers<T, N>(f.v, f.key, min, max);
}

// Reads strictly by position: each call of `next` takes the following key, so the statements have
// to stay in the order of kKeys. Swapping two of them would read each value under the other's
// name. `deserialize` guarantees that every pointer but the first is set, and failures leave as
// JsonFieldError.
VqSaveSlot FromValues(const std::array<const ordered_json *, 42> &v)
{
    VqSaveSlot s;
    // Index 0 is the companion, which is handled apart. `next` increments before it reads, so its
    // first call gives index 1, `slot_index`.
    size_t k = 0;
    auto next = [&]() {
        ++k;
        return Field{*v[k], kKeys[k]};
    };
    // The pointer is null when an object lacks the key. The array form cannot leave the entry out
    // and holds a JSON null instead, so both have to mean "no companion".
    if (v[0] && !v[0]->is_null()) {
        Result<Companion> c = companion_from_json(*v[0]);
        if (!c) throw JsonFieldError{"invalid value for `companion`: " + c.error().message()};
        s.companion = std::move(*c);
    }
    // The upper limit is that of int64_t, the type in which limits are passed, not that of size_t.
    s.slot_index = Int<size_t>(next(), 0, INT64_MAX);
    s.filename = Text(next());
    s.is_clear_data = Flag(next());
    s.header_title = Text(next());
    s.auto_update_header_title = Flag(next());
    s.save_name = Text(next());
    s.play_time_seconds = Int<int32_t>(next(), INT32_MIN, INT32_MAX);
    s.game_time_seconds = Int<int32_t>(next(), INT32_MIN, INT32_MAX);
    s.ezu_name = Text(next());
    s.menu_layout = Int<uint8_t>(next(), 0, 255);
    s.draw_base_y = Int<int8_t>(next(), -128, 127);
    s.total_exp = Int<uint32_t>(next(), 0, kU32);
    s.max_hp = Int<uint16_t>(next(), 0, 65535);
    s.current_hp = Int<uint16_t>(next(), 0, 65535);
    s.level = Int<uint8_t>(next(), 0, 255);
    s.new_game_count = Int<uint8_t>(next(), 0, 255);
    s.inventory_slot_count = Int<uint8_t>(next(), 0, 255);
    s.bonus_points = Int<uint32_t>(next(), 0, kU32);
    s.vq_bonus_pool = Int<uint16_t>(next(), 0, 65535);
    s.equipped_weapon_slot = Int<int8_t>(next(), -128, 127);
    s.equipped_armor_slot = Int<int8_t>(next(), -128, 127);
    s.vantor_spell_flags = Int<uint32_t>(next(), 0, kU32);
    s.stats_levels = Fixed<uint16_t, 7>(next(), 0, 65535);
    s.play_time_class = Int<int16_t>(next(), -32768, 32767);
    s.current_map_number = Int<int16_t>(next(), -32768, 32767);
    s.menu_clamp_value = Int<int16_t>(next(), -32768, 32767);
    s.draw_blend_color = Int<uint32_t>(next(), 0, kU32);
    s.inventory_items = List(next());
    // `next` is called once for the whole array, so the position moves on by one however many
    // records there are. The reference binds to the document's value, not to the temporary Field,
    // and stays good after this statement.
    const ordered_json &equipment = next().v;
    if (!equipment.is_array())
        throw JsonFieldError{"invalid type for `equipment`: expected an array"};
    for (const ordered_json &e : equipment) {
        Result<EquipmentRecord> r = equipment_from_json(e);
        if (!r) throw JsonFieldError{r.error().message()};
        s.equipment.push_back(*r);
    }
    s.category_counts = Fixed<uint16_t, 6>(next(), 0, 65535);
    s.storage = List(next());
    s.special_storage = List(next());
    s.room_type = Int<uint16_t>(next(), 0, 65535);
    s.requested_entity_bank = Int<uint16_t>(next(), 0, 65535);
    s.current_story_day = Int<int8_t>(next(), -128, 127);
    s.pending_story_day = Int<int8_t>(next(), -128, 127);
    s.story_day_flags = Int<uint8_t>(next(), 0, 255);
    s.fade_mode = Int<uint8_t>(next(), 0, 255);
    // Both CRC fields are taken as the document gives them. Nothing is recomputed from `raw_bytes`
    // here.
    s.stored_crc = Int<uint16_t>(next(), 0, 65535);
    s.calculated_crc = Int<uint16_t>(next(), 0, 65535);
    // Text checks the type and the decoder checks the digits. The decoder's Error is turned into a
    // JsonFieldError so that `deserialize` has one way of reporting field failures.
    Result<std::vector<uint8_t>> raw = save::hex_bytes_text::deserialize(Text(next()));
    if (!raw) throw JsonFieldError{raw.error().message()};
    s.raw_bytes = std::move(*raw);
    return s;
}

} // namespace

namespace save::hex_bytes_text
{

// Writes the high digit first and no separator: the bytes 0x0A and 0xFF give "0AFF", and an empty
// span gives an empty string.
std::string serialize(std::span<const uint8_t> bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Undoes `serialize`: "0aFF" gives the bytes 0x0A and 0xFF. Empty text has an even length and
// gives an empty vector. A bad digit anywhere discards what was decoded before it.
Result<std::vector<uint8_t>> deserialize(std::string_view text)
{
    if (text.size() % 2 != 0) return Error("hex string length must be even");
    // Gives -1 for anything that is not a digit. That includes white space, so the text may not be
    // wrapped or spaced.
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return Error("invalid digit found in string");
        // At most 15 * 16 + 15 = 255, so the cast loses nothing. "2F" becomes 2 * 16 + 15 = 47.
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

} // namespace save::hex_bytes_text

// ordered_json keeps the order of insertion, so these statements set the order of the output,
// which follows kKeys. A key added here also needs its place in kKeys and FromValues, since
// reading looks up only the names in kKeys.
std::string VqSaveSlot::serialize() const
{
    ordered_json j;
    // Without a companion the key is left out altogether, the one key whose absence `deserialize`
    // accepts.
    if (companion) j["companion"] = companion_to_json(*companion);
    j["slot_index"] = slot_index;
    j["filename"] = filename;
    j["is_clear_data"] = is_clear_data;
    j["header_title"] = header_title;
    j["auto_update_header_title"] = auto_update_header_title;
    j["save_name"] = save_name;
    j["play_time_seconds"] = play_time_seconds;
    j["game_time_seconds"] = game_time_seconds;
    j["ezu_name"] = ezu_name;
    j["menu_layout"] = menu_layout;
    j["draw_base_y"] = draw_base_y;
    j["total_exp"] = total_exp;
    j["max_hp"] = max_hp;
    j["current_hp"] = current_hp;
    j["level"] = level;
    j["new_game_count"] = new_game_count;
    j["inventory_slot_count"] = inventory_slot_count;
    j["bonus_points"] = bonus_points;
    j["vq_bonus_pool"] = vq_bonus_pool;
    j["equipped_weapon_slot"] = equipped_weapon_slot;
    j["equipped_armor_slot"] = equipped_armor_slot;
    j["vantor_spell_flags"] = vantor_spell_flags;
    j["stats_levels"] = stats_levels;
    j["play_time_class"] = play_time_class;
    j["current_map_number"] = current_map_number;
    j["menu_clamp_value"] = menu_clamp_value;
    j["draw_blend_color"] = draw_blend_color;
    j["inventory_items"] = inventory_items;
    // Made an array explicitly because a default-constructed value is null. A slot without
    // equipment must still write [], as FromValues refuses anything but an array.
    ordered_json records = ordered_json::array();
    for (const EquipmentRecord &r : equipment)
        records.push_back(equipment_to_json(r));
    j["equipment"] = std::move(records);
    j["category_counts"] = category_counts;
    j["storage"] = storage;
    j["special_storage"] = special_storage;
    j["room_type"] = room_type;
    j["requested_entity_bank"] = requested_entity_bank;
    j["current_story_day"] = current_story_day;
    j["pending_story_day"] = pending_story_day;
    j["story_day_flags"] = story_day_flags;
    j["fade_mode"] = fade_mode;
    j["stored_crc"] = stored_crc;
    j["calculated_crc"] = calculated_crc;
    // Two digits a byte make 16384 characters of a full 8192-byte block.
    j["raw_bytes"] = save::hex_bytes_text::serialize(raw_bytes);
    // Names and titles are the editor's own UTF-8; a stray byte is replaced
    // rather than failing the export.
    return j.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

// Works in three steps: the text is parsed, either accepted shape is reduced to 42 pointers in the
// order of kKeys, and FromValues reads those. The pointers refer into `parsed`, which must
// therefore live until the slot is built. A JsonFieldError ends here and reaches the caller as an
// Error.
Result<VqSaveSlot> VqSaveSlot::deserialize(std::string_view text)
{
    Result<ordered_json> parsed = parse_json_strict(text);
    if (!parsed) return parsed.error();
    const ordered_json &doc = *parsed;
    // The braces set each pointer to null, so a companion that is not found needs no further
    // handling.
    std::array<const ordered_json *, 42> fields{};
    try {
        if (doc.is_array()) {
            // In this form a missing companion would shift each later value by one place, so the
            // count has to be exact even without one.
            if (doc.size() != 42)
                throw JsonFieldError{"invalid length " + std::to_string(doc.size()) +
                                     ", expected struct VqSaveSlot with 42 elements"};
            for (size_t i = 0; i < 42; ++i)
                fields[i] = &doc[i];
        } else if (doc.is_object()) {
            // Finding values by name leaves the order of keys in the object free.
            for (size_t i = 0; i < 42; ++i) {
                auto it = doc.find(kKeys[i]);
                if (it != doc.end()) {
                    fields[i] = &*it;
                } else if (i != 0) {
                    // Only presence is tested here. A string key holding null gets past this line
                    // and fails on its type in Text.
                    throw JsonFieldError{"missing field `" + std::string(kKeys[i]) + "`"};
                }
            }
        } else {
            throw JsonFieldError{"invalid type: expected struct VqSaveSlot"};
        }
        return FromValues(fields);
    } catch (const JsonFieldError &e) {
        return Error(e.message);
    }
}

} // namespace editor

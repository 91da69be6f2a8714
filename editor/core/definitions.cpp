// Definition packs: strict JSON reading, validation and the once-only cell.
#include "editor/core/definitions.h"

#include <atomic>
#include <set>
#include <string>

#include "editor/core/charset.h"
#include "editor/core/file_read.h"
#include "editor/core/strict_json.h"

namespace editor::definitions
{

namespace
{

using json = nlohmann::ordered_json;

// [SECTION] Strict reading layer

// Refusals of the reading layer carry the reader's own sentence.
struct ShapeError {
    // Pack::parse is the one place that catches this type and turns the message into an Error, so
    // the helpers that throw it must run underneath that call.
    std::string message;
};

std::string Quoted(std::string_view key)
{
    return "`" + std::string(key) + "`";
}

// Checks that an object names only `allowed` keys and has every `required` one.
void ExpectObject(const json &value, std::string_view what,
                  std::initializer_list<std::string_view> allowed,
                  std::initializer_list<std::string_view> required)
{
    if (!value.is_object())
        throw ShapeError{"invalid type: expected " + std::string(what) + " object"};
    // Unknown keys are reported before missing ones, so a misspelt `format_versoin` is named as an
    // unknown field instead of showing up as a missing `format_version`.
    for (auto it = value.begin(); it != value.end(); ++it) {
        bool known = false;
        for (std::string_view k : allowed)
            known = known || it.key() == k;
        if (!known) throw ShapeError{"unknown field " + Quoted(it.key())};
    }
    for (std::string_view k : required) {
        if (!value.contains(std::string(k))) throw ShapeError{"missing field " + Quoted(k)};
    }
}

uint64_t ReadUnsigned(const json &value, std::string_view key, uint64_t max)
{
    if (!value.is_number_integer())
        throw ShapeError{"invalid type for " + Quoted(key) + ": expected an integer"};
    // The library keeps signed and unsigned integers apart, so each form is range-checked in its
    // own type. With a max of 255, 255 passes while 256 and -1 are refused, which lets callers
    // narrow the result to uint8_t without losing bits.
    if (value.is_number_unsigned()
            ? value.get<uint64_t>() > max
            : value.get<int64_t>() < 0 || static_cast<uint64_t>(value.get<int64_t>()) > max)
        throw ShapeError{"invalid value for " + Quoted(key) + ": expected an integer from 0 to " +
                         std::to_string(max)};
    return value.is_number_unsigned() ? value.get<uint64_t>()
                                      : static_cast<uint64_t>(value.get<int64_t>());
}

// The reference points into `value`, so it is good only while the parsed document is alive and
// unmodified; ReadShape copies the text it keeps.
const std::string &ReadText(const json &value, std::string_view key)
{
    if (!value.is_string())
        throw ShapeError{"invalid type for " + Quoted(key) + ": expected a string"};
    return value.get_ref<const std::string &>();
}

bool ReadBool(const json &value, std::string_view key)
{
    if (!value.is_boolean())
        throw ShapeError{"invalid type for " + Quoted(key) + ": expected a boolean"};
    return value.get<bool>();
}

json ParseStrict(std::string_view text)
{
    Result<json> value = parse_json_strict(text);
    if (!value) throw ShapeError{value.error().message()};
    return std::move(*value);
}

// [SECTION] Validation

bool TextIsValid(const std::string &text)
{
    // The limit counts UTF-8 bytes, not characters: 1365 three-byte characters make 4095 bytes and
    // pass, 1366 make 4098 and fail.
    if (text.size() > 4096) return false;
    auto points = charset::utf8_code_points(text);
    if (!points) return false;
    bool visible = false;
    for (uint32_t cp : *points) {
        // Control characters are refused wherever they stand, tab and line feed included. The text
        // also needs one character that is not white space, so "" and "   " both fail.
        if (cp <= 31 || (cp >= 127 && cp <= 159)) return false;
        visible = visible || !charset::is_white_space(cp);
    }
    return visible;
}

struct ItemDef {
    uint8_t id;
    std::string name;
    std::string description;
    ItemCategory category;
    // Empty when the JSON key is absent or null. The bytes stay in a vector of any length so that
    // CheckItem can report a wrong size.
    std::optional<std::vector<uint8_t>> tpl;
};

struct EffectDef {
    uint8_t id;
    std::string name;
    std::string description;
    bool armor;
    uint8_t group;
};

struct RawPack {
    uint32_t version;
    std::vector<ItemDef> items;
    std::vector<EffectDef> effects;
};

RawPack ReadShape(std::string_view text)
{
    json root = ParseStrict(text);
    ExpectObject(root, "a definition pack", {"format_version", "items", "effects"},
                 {"format_version"});
    RawPack pack;
    pack.version =
        static_cast<uint32_t>(ReadUnsigned(root["format_version"], "format_version", UINT32_MAX));
    if (root.contains("items")) {
        const json &items = root["items"];
        if (!items.is_array()) throw ShapeError{"invalid type for `items`: expected an array"};
        for (const json &item : items) {
            ExpectObject(item, "an item",
                         {"id", "name", "description", "category", "equipment_template"},
                         {"id", "name", "description", "category"});
            ItemDef def;
            def.id = static_cast<uint8_t>(ReadUnsigned(item["id"], "id", 255));
            def.name = ReadText(item["name"], "name");
            def.description = ReadText(item["description"], "description");
            const std::string &cat = ReadText(item["category"], "category");
            auto category = category::from_json_name(cat);
            if (!category) throw ShapeError{"unknown variant " + Quoted(cat) + " for `category`"};
            def.category = *category;
            // A missing key and an explicit null mean the same. `contains` has to come first,
            // because indexing a const object with an absent key is undefined in this library.
            if (item.contains("equipment_template") && !item["equipment_template"].is_null()) {
                const json &tpl = item["equipment_template"];
                if (!tpl.is_array())
                    throw ShapeError{
                        "invalid type for `equipment_template`: expected an array or null"};
                std::vector<uint8_t> bytes;
                for (const json &b : tpl)
                    bytes.push_back(
                        static_cast<uint8_t>(ReadUnsigned(b, "equipment_template", 255)));
                def.tpl = std::move(bytes);
            }
            pack.items.push_back(std::move(def));
        }
    }
    if (root.contains("effects")) {
        const json &effects = root["effects"];
        if (!effects.is_array()) throw ShapeError{"invalid type for `effects`: expected an array"};
        for (const json &effect : effects) {
            ExpectObject(effect, "an effect", {"id", "name", "description", "armor", "group"},
                         {"id", "name", "description", "armor", "group"});
            EffectDef def;
            def.id = static_cast<uint8_t>(ReadUnsigned(effect["id"], "id", 255));
            def.name = ReadText(effect["name"], "name");
            def.description = ReadText(effect["description"], "description");
            def.armor = ReadBool(effect["armor"], "armor");
            def.group = static_cast<uint8_t>(ReadUnsigned(effect["group"], "group", 255));
            pack.effects.push_back(std::move(def));
        }
    }
    return pack;
}

// Returns the first broken rule, or nothing when the item is acceptable. It only reads `seenIds`;
// the caller adds the ID after a success, so duplicates are found only if the same set is passed
// for the whole pack.
std::optional<Error> CheckItem(const ItemDef &item, const std::set<uint8_t> &seenIds)
{
    if (item.id == 0 || seenIds.count(item.id))
        return Error("Duplicate/empty item ID " + std::to_string(item.id));
    if (!TextIsValid(item.name) || !TextIsValid(item.description))
        return Error("Invalid item text");
    if (item.category == ItemCategory::Empty)
        return Error("Custom item cannot have Empty category");
    if (!category::is_equipment(item.category))
        return item.tpl ? std::optional<Error>(Error("Only equipment can supply a template"))
                        : std::nullopt;
    if (!item.tpl) return Error("Custom equipment needs a complete 32-byte template");
    const std::vector<uint8_t> &t = *item.tpl;
    if (t.size() != 32) return Error("Equipment template must contain exactly 32 bytes");
    // Dereferenced without a test, so a category that passes is_equipment must also have an icon
    // and kind entry. Adding an equipment category means extending both.
    auto [icon, kind] = *category::equipment_icon_and_kind(item.category);
    // Byte 4 must repeat the item's own ID and byte 6 the kind of its category; otherwise the
    // template would describe a different item from the row it is attached to.
    if (t[4] != item.id || t[0] == 0 || t[6] != kind)
        return Error("Template ID or equipment class does not match definition");
    if (category::is_armor(item.category) && (t[0] < 17 || t[0] > 22))
        return Error("Invalid armor icon class");
    if (!category::is_armor(item.category) && t[0] != icon)
        return Error("Invalid weapon icon class");
    // Byte 1 becomes tail_capacity and byte 20 tail_count, so the capacity is at most 10 and the
    // count cannot exceed it: 3 with 3 passes, capacity 3 with count 4 is refused.
    if (t[1] > 10 || t[1] < t[20]) return Error("Invalid equipment slot counts");
    return std::nullopt;
}

// Goes from null to a pack at most once and never back, which is why the lookups may return
// pointers into it.
std::atomic<const Definitions *> s_loaded{nullptr};

} // namespace

// [SECTION] Pack

Result<Pack> Pack::parse(std::span<const uint8_t> bytes)
{
    if (bytes.size() > kMaxPackBytes) return Error("Definition pack is larger than 1 MiB");
    RawPack raw;
    try {
        raw =
            ReadShape(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    } catch (const ShapeError &e) {
        return Error(e.message).context("Invalid editor definition pack");
    }
    // Checked after the shape, so a version 2 pack with an extra key is refused for the unknown
    // field, not for its version.
    if (raw.version != 1) return Error("Unsupported definition pack version");
    // The caps match the ID space: 255 is the number of non-zero one-byte item IDs, and 62 is 31
    // effect IDs for each of the two armor values.
    if (raw.items.size() > kMaxItems || raw.effects.size() > kMaxEffects)
        return Error("Too many definitions");

    Pack pack;
    std::set<uint8_t> seenIds;
    for (const ItemDef &item : raw.items) {
        if (auto err = CheckItem(item, seenIds)) return *err;
        seenIds.insert(item.id);
        // Without a template the row keeps the built-in row's class and stats.
        ItemMetadata row = tables::builtin_item_row(item.id);
        // The ID is not assigned here. find_item matches on row.id, so this relies on
        // builtin_item_row returning a row that carries the requested ID.
        row.const_name = "EDITOR_CUSTOM_ITEM";
        row.name = item.name;
        row.description = item.description;
        row.category = item.category;
        if (item.tpl) {
            EquipmentTemplate tpl;
            std::copy(item.tpl->begin(), item.tpl->end(), tpl.begin());
            row.icon_id = tpl[0];
            row.tail_capacity = tpl[1];
            row.kind = tpl[6];
            row.base_stats = {tpl[7], tpl[8], tpl[9]};
            row.tail_count = tpl[20];
            pack.templates.emplace_back(item.id, tpl);
        }
        pack.items.push_back(std::move(row));
    }
    // Keyed by the armor flag and the ID together, so ID 5 may be defined once with armor true and
    // once with armor false.
    std::set<std::pair<bool, uint8_t>> seenEffects;
    for (const EffectDef &effect : raw.effects) {
        // The conditions short-circuit, so the emplace at the end runs only for values in range;
        // its `second` is false for a pair already seen.
        if (effect.id < 1 || effect.id > 31 || effect.group > 7 ||
            !seenEffects.emplace(effect.armor, effect.id).second)
            return Error("Invalid or duplicate effect ID/group");
        if (!TextIsValid(effect.name) || !TextIsValid(effect.description))
            return Error("Invalid effect text");
        // Multiplying by 32 moves the group into the top three bits: 7 becomes 224, which still
        // fits a byte and does not overlap the five bits an ID up to 31 needs.
        pack.effects.push_back({"EDITOR_CUSTOM_EFFECT", effect.name, effect.description, effect.id,
                                static_cast<uint8_t>(effect.group * 32), effect.armor});
    }
    return pack;
}

// [SECTION] Installation and lookups

Status load(const std::filesystem::path &path)
{
    // This early exit saves reading a file that could not be installed. Two threads can both pass
    // it; the exchange in install decides between them.
    if (installed()) return Error("Definition pack already loaded; restart to change packs");
    if (Status s = refuse_special_file(path); !s) return s;
    Result<std::vector<uint8_t>> bytes =
        read_file_limited(path, kMaxPackBytes, "Definition pack is larger than 1 MiB");
    if (!bytes) return bytes.error();
    Result<Pack> pack = Pack::parse(*bytes);
    if (!pack) return pack.error();
    return install(std::move(*pack));
}

Status install(Pack pack)
{
    // Installed packs live until the process ends: lookups hand out references.
    auto *fresh = new Definitions(std::move(pack));
    const Definitions *expected = nullptr;
    // Only the first caller swaps null for its pack. A loser still owns its copy and deletes it,
    // since no other thread has seen it. The release half of the ordering makes the finished pack
    // visible to the acquire load in installed().
    if (!s_loaded.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
        delete fresh;
        return Error("Definition pack already loaded");
    }
    return Ok{};
}

const Definitions *installed()
{
    return s_loaded.load(std::memory_order_acquire);
}

const ItemMetadata *find_item(uint8_t id)
{
    if (const Definitions *d = installed()) {
        for (const ItemMetadata &row : d->items) {
            if (row.id == id) return &row;
        }
    }
    return nullptr;
}

// Null also comes back for a custom item without a template, so it does not mean that the ID has
// no custom row.
const EquipmentTemplate *find_template(uint8_t id)
{
    if (const Definitions *d = installed()) {
        for (const auto &[itemId, tpl] : d->templates) {
            if (itemId == id) return &tpl;
        }
    }
    return nullptr;
}

const ModMetadata *find_effect(uint8_t code, bool armor)
{
    if (const Definitions *d = installed()) {
        for (const ModMetadata &row : d->effects) {
            if (row.code == code && row.armor == armor) return &row;
        }
    }
    return nullptr;
}

} // namespace editor::definitions

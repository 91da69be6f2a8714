// Stack counts: payload codec, where a slot keeps them, stackability.
#include "editor/core/stacks.h"

#include <algorithm>

#include "editor/core/companion.h"
#include "editor/core/definitions.h"
#include "editor/core/disc.h"
#include "editor/core/mod_save.h"
#include "editor/core/save_slot.h"

namespace editor::stacks
{

namespace ms = vq::modsave;

namespace
{

// One limit for the three lists together, not for each.
constexpr size_t kPairs = 100;
// The three list counts and a fourth byte, which must be zero, come before the pairs.
constexpr size_t kPairsOffset = 4;

// Lets `read` tell a section that holds counts from one that is there but empty.
bool AnyCopies(const Tables &t)
{
    return std::any_of(t.begin(), t.end(), [](const auto &list) {
        return std::any_of(list.begin(), list.end(), [](uint8_t v) { return v; });
    });
}

// Takes byte 6 of a template or item record, the place where BuildTemplates stores a row's `kind`.
bool StackingKind(uint8_t kind)
{
    return kind == 10 || kind == 12 || kind == 13 || kind == 14 || kind == 15;
}

} // namespace

// The header splits one run of pairs: counts 2, 1, 0 give the first two pairs to the bag and the
// third to storage.
Result<Tables> decode(std::span<const uint8_t> p)
{
    // The size is tested first, so the header is read only from a payload of the right length.
    if (p.size() != ms::kStackRecordSize || p[3] != 0 || size_t(p[0]) + p[1] + p[2] > kPairs)
        return Error("Unsupported or malformed stack counts");
    Tables t{};
    size_t at = kPairsOffset;
    for (size_t list = 0; list < 3; ++list) {
        for (size_t i = 0; i < p[list]; ++i, at += 2) {
            uint8_t item = p[at];
            uint8_t extra = p[at + 1];
            // Stored counts are at least 1, so a non-zero table entry means that this list has
            // already named the item. Another list may name it again.
            if (item == 0 || extra < 1 || extra > kMaxExtraCopies || t[list][item] != 0)
                return Error("Invalid or duplicate stack pair");
            t[list][item] = extra;
        }
    }
    return t;
}

// Goes through lists and item ids in rising order, so equal tables give equal payloads.
Result<Payload> encode(const Tables &tables)
{
    Payload p{};
    size_t pairs = 0;
    for (size_t list = 0; list < 3; ++list) {
        for (size_t item = 1; item < 256; ++item) {
            uint8_t extra = tables[list][item];
            if (extra == 0) continue;
            // Tested before writing: the hundredth pair fills bytes 202 and 203, and one more
            // fails.
            if (extra > kMaxExtraCopies || pairs == kPairs)
                return Error("Too many stacks or copies");
            p[kPairsOffset + 2 * pairs] = static_cast<uint8_t>(item);
            p[kPairsOffset + 2 * pairs + 1] = extra;
            ++pairs;
            ++p[list];
        }
    }
    return p;
}

// A companion section with at least one count decides alone. If it is empty or missing, the tail
// record is read.
Result<Counts> read(const VqSaveSlot &slot)
{
    bool sectionExists = false;
    if (slot.companion) {
        Result<std::optional<CompanionSection>> s = slot.companion->section(ms::kStackSectionName);
        if (!s) return s.error();
        if (*s) {
            if ((*s)->version != 1 || (*s)->flags != 1) return Error("Unsupported stack section");
            Result<Tables> t = decode((*s)->data);
            if (!t) return t.error();
            if (AnyCopies(*t)) return Counts{*t, true};
            sectionExists = true;
        }
    }
    Result<mod_save::ModData> data = mod_save::ModData::inspect(slot.raw_bytes);
    if (!data) return data.error();
    const mod_save::Record *rec = data->find(ms::kStackRecordName);
    if (!rec) return Counts{{}, sectionExists};
    Result<Tables> t = rec->version == 1 ? decode(rec->payload)
                                         : Result<Tables>(Error("Unsupported legacy stack record"));
    // Beside an empty section, a record that does not decode counts as no stacks, but one that
    // decodes and is not editable is an error.
    if (sectionExists) {
        if (t && data->editable) return Counts{*t, true};
        if (t) return Error("Unsupported legacy stack record");
        return Counts{{}, true};
    }
    if (rec->version != 1 || !data->editable) return Error("Unsupported legacy stack record");
    if (!t) return t.error();
    return Counts{*t, true};
}

// Updates the companion section and a matching tail record together, so that the two agree.
// Without a section only the tail record is written.
Status write(VqSaveSlot &slot, const Tables &tables)
{
    Result<Payload> payload = encode(tables);
    if (!payload) return payload.error();
    if (slot.companion) {
        Result<std::optional<CompanionSection>> s = slot.companion->section(ms::kStackSectionName);
        if (!s) return s.error();
        if (*s) {
            // Both changes are made on copies and moved in after both succeed, so a failure leaves
            // the slot as it was.
            std::vector<uint8_t> raw = slot.raw_bytes;
            Result<mod_save::ModData> data = mod_save::ModData::inspect(raw);
            if (!data) return data.error();
            const mod_save::Record *rec = data->find(ms::kStackRecordName);
            if (rec && rec->version == 1 && rec->payload.size() == ms::kStackRecordSize) {
                if (Status st = mod_save::replace_record(raw, ms::kStackRecordName, 1, *payload,
                                                         std::nullopt);
                    !st)
                    return st;
            }
            Companion next = *slot.companion;
            if (Status st = next.replace(**s, *payload); !st) return st;
            slot.companion = std::move(next);
            slot.raw_bytes = std::move(raw);
            return Ok{};
        }
    }
    return mod_save::replace_record(slot.raw_bytes, ms::kStackRecordName, 1, *payload,
                                    std::nullopt);
}

// The first source that knows the item decides: definitions, then the disc record, then the fixed
// ranges.
bool stackable(int item)
{
    if (item <= 0 || item > 255) return false;
    const auto id = static_cast<uint8_t>(item);
    if (const EquipmentTemplate *tpl = definitions::find_template(id))
        return StackingKind((*tpl)[6]);
    if (disc::GameDataRef data = disc::game_data()) {
        if (const disc::ItemRecord *rec = data->item_record(id)) return StackingKind((*rec)[6]);
    }
    return (item >= 6 && item <= 25) || (item >= 29 && item <= 62) || (item >= 200 && item <= 235);
}

} // namespace editor::stacks

// Reading and writing the mods' record tail.
#include "editor/core/mod_save.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <vq/bytes_le.h>
#include <vq/checksum.h>
#include <vq/save_file.h>

namespace editor::mod_save
{

namespace ms = vq::modsave;

namespace
{

using Tail = std::span<const uint8_t>;

constexpr size_t kMaxRecords = static_cast<size_t>(ms::kTailMaxRecords);

std::string Hex8(uint32_t v)
{
    // Eight hex digits and the terminator take 9 bytes, so the text is never cut.
    char buf[12];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// Used by both `keys` and `set_keys`, so the editor writes no id that it would refuse to read
// back.
bool IsKeyId(uint16_t id)
{
    return (id >= 56 && id <= 62) || (id >= 200 && id <= 220);
}

// Whether the four magic bytes stand at a tail offset.
bool HasMagic(Tail tail, size_t offset, const char *magic)
{
    // There is no bounds check: offset + 4 must lie within the tail.
    return std::memcmp(tail.data() + offset, magic, 4) == 0;
}

// The container's two pieces go back around the window, which stays as it is.
void SplitContainer(std::span<const uint8_t> container, uint8_t *tail)
{
    // The container must have its full size. The second copy runs to its end, so zeros behind the
    // used bytes also overwrite what older records left in the high part.
    std::copy(container.begin(), container.begin() + ms::kContainerSplit, tail);
    std::copy(container.begin() + ms::kContainerSplit, container.end(), tail + ms::kTailHighPart);
}

uint32_t ContainerCrc(std::span<const uint8_t> container, size_t used)
{
    // The CRC word lies inside the header that it covers, so its position is passed to be skipped.
    // The result is therefore the same before and after the word is stored.
    return vq::Crc32Skipping(container.data(), used, ms::kTailHeaderCrcAt);
}

uint32_t WindowCrc(Tail tail)
{
    // `replace_record` stores this value in the container header, and `ApplyWindow` compares
    // against it to notice later changes to the window.
    return vq::Crc32(tail.data() + ms::kWindowOffset, ms::kWindowSize);
}

void StoreSaveCrc(std::vector<uint8_t> &save)
{
    // The word is cleared first so that the old CRC cannot enter the new one. Call this after the
    // last change to the save.
    vq::WriteU32(save.data() + vq::save::kCrcWord, 0);
    vq::WriteU32(save.data() + vq::save::kCrcWord, vq::save::SaveCrc16(save.data()));
}

// Records the editor reads by name: the legacy sections' records, the
// companion link, the stack counts and the heard phone calls.
std::string KnownName(uint32_t id)
{
    // Records store just the FNV-1a hash of their name, so a name is found by hashing the
    // candidates. An id that matches none gives an empty string.
    for (const ms::LegacySection &row : ms::kLegacySections) {
        if (vq::Fnv1a32(row.name) == id) return std::string(row.name);
    }
    for (const char *name :
         {ms::kLinkRecordName, ms::kStackRecordName, ms::kPhoneHeardRecordName}) {
        if (vq::Fnv1a32(name) == id) return name;
    }
    return {};
}

// Records stand end to end from the header up to `used`, which the caller has bounded by the
// container size. A truncated record ends the walk because the next start is unknown; a record
// that is merely refused is stepped over. Both make the data read-only.
void WalkRecords(ModData &data, std::span<const uint8_t> container, size_t used)
{
    size_t pos = ms::kTailHeaderSize;
    while (pos < used) {
        if (used - pos < ms::kRecordHeaderSize) {
            data.editable = false;
            data.warnings.push_back("Truncated record header.");
            return;
        }
        const uint8_t *h = container.data() + pos;
        uint32_t id = vq::ReadU32(h + ms::kRecordIdAt);
        uint16_t version = vq::ReadU16(h + ms::kRecordVersionAt);
        uint16_t length = vq::ReadU16(h + ms::kRecordLengthAt);
        // The check above leaves at least one header's worth of bytes, so this subtraction cannot
        // wrap. A payload that ends exactly at `used` is accepted.
        if (length > used - pos - ms::kRecordHeaderSize) {
            data.editable = false;
            data.warnings.push_back("Truncated record payload.");
            return;
        }
        std::span<const uint8_t> payload(h + ms::kRecordHeaderSize, length);
        // The search covers the records accepted so far, so the first of two records with the same
        // id is kept and the second refused.
        bool duplicate = data.find(id) != nullptr;
        if (duplicate || data.records.size() >= kMaxRecords ||
            vq::ReadU32(h + ms::kRecordCrcAt) != record_crc({h, ms::kRecordCrcAt}, payload)) {
            data.editable = false;
            data.warnings.push_back("Invalid checksum, duplicate or excess record " + Hex8(id) +
                                    "; not editable.");
        } else {
            // The payload is copied because `container` is a temporary buffer of `inspect`, while
            // the records outlive it.
            data.records.push_back({{payload.begin(), payload.end()}, id, version});
        }
        // Refused records advance the position as well, so valid ones behind them are still
        // listed.
        pos += ms::kRecordHeaderSize + length;
    }
}

// Window blocks written after the container take precedence over its records.
void ApplyWindow(ModData &data, Tail tail, uint32_t storedWindowCrc)
{
    // An equal CRC means the window is as it was when the container was written, so the
    // container's own records stand.
    if (WindowCrc(tail) == storedWindowCrc) return;
    data.warnings.push_back(
        "Compatibility window changed since this container was written. PKEY/SORT window "
        "blocks take precedence, as in the game.");
    // These two sections alone are taken from the window. The change is a warning and leaves
    // `editable` as it is.
    for (int row : {ms::kLegacyKeys, ms::kLegacySort}) {
        const ms::LegacySection &r = ms::kLegacySections[row];
        // Without its magic the window holds no such block, and the container's record is kept.
        if (!HasMagic(tail, r.offset, r.magic)) continue;
        Record rec{
            {tail.begin() + r.offset, tail.begin() + r.offset + r.length}, vq::Fnv1a32(r.name), 0};
        auto it = std::find_if(data.records.begin(), data.records.end(),
                               [&](const Record &x) { return x.id == rec.id; });
        // The window block replaces the record in place, as version 0 with its block header. Its
        // length field and check word are tested later, in `ModData::payload`.
        if (it != data.records.end())
            *it = std::move(rec);
        else if (data.records.size() < kMaxRecords) //! the game appends no 65th record either
            data.records.push_back(std::move(rec));
    }
}

} // namespace

// [SECTION] Records and settings

std::vector<uint8_t> join_container(std::span<const uint8_t> tail)
{
    std::vector<uint8_t> c(ms::kContainerSize, 0);
    // The tail is passed as a bare pointer, so it must have its full kTailSize bytes.
    ms::TailToContainer(tail.data(), c.data());
    return c;
}

std::string Record::name(const Record &record)
{
    std::string known = KnownName(record.id);
    return known.empty() ? "Unknown record " + Hex8(record.id) : known;
}

bool SortSettings::valid() const
{
    //! all five fields 0 means "nothing captured yet"; the mod accepts it
    if ((auto_ | rank | category | weapon | armor) == 0) return true;
    // Past the all-zero case each field must be valid by itself: auto 1 with rank 0 is refused.
    bool rankOk =
        rank == 0x800923F8u || rank == 0x80092410u || rank == 0x80092428u || rank == 0x80092440u;
    bool categoryOk = category == 0x80092458u || category == 0x80092468u;
    return auto_ <= 1 && rankOk && categoryOk && weapon <= 2 && armor <= 2;
}

std::string SortSettings::debug() const
{
    return "SortSettings { auto: " + std::to_string(auto_) + ", rank: " + std::to_string(rank) +
           ", category: " + std::to_string(category) + ", weapon: " + std::to_string(weapon) +
           ", armor: " + std::to_string(armor) + " }";
}

uint32_t record_crc(std::span<const uint8_t> header8, std::span<const uint8_t> payload)
{
    // The CRC runs on from the header into the payload as if they were one piece. A longer header
    // is cut at kRecordCrcAt, which keeps the stored CRC out of its own sum.
    uint32_t crc =
        vq::Crc32Update(0, header8.data(), std::min<size_t>(header8.size(), ms::kRecordCrcAt));
    return vq::Crc32Update(crc, payload.data(), payload.size());
}

std::vector<uint8_t> legacy_block(const LegacySection &legacy, std::span<const uint8_t> payload,
                                  const LegacyCheck &check)
{
    std::vector<uint8_t> block(ms::kLegacyBlockHeader + payload.size(), 0);
    std::copy_n(legacy.magic, 4, block.begin());
    vq::WriteU32(block.data() + 4, ms::kLegacyBlockVersion);
    vq::WriteU32(block.data() + 8, static_cast<uint32_t>(payload.size()));
    // The check word covers the payload alone. `ModData::payload` tests the same four header
    // fields, so the two must change together.
    vq::WriteU32(block.data() + 12, ms::LegacyHash(check, payload.data(), payload.size()));
    std::copy(payload.begin(), payload.end(), block.begin() + ms::kLegacyBlockHeader);
    return block;
}

// [SECTION] Inspect

Result<ModData> ModData::inspect(std::span<const uint8_t> save)
{
    // The exact size is what lets the fixed offsets below be read without further checks.
    if (save.size() != vq::save::kSize) return Error("Expected an 8 KiB save block");
    Tail tail = save.subspan(vq::save::kTail, ms::kTailSize);
    ModData data;
    // A container at the start of the tail decides the format: the legacy sections are then not
    // scanned, except for the window blocks that `ApplyWindow` takes.
    if (HasMagic(tail, 0, ms::kTailMagic)) {
        data.has_container = true;
        data.summary = "VQMC " + std::to_string(tail[ms::kTailFormatAt]) + " \u00B7 mod API " +
                       std::to_string(vq::ReadU16(tail.data() + ms::kTailWriterApiAt)) +
                       " \u00B7 writer " +
                       std::to_string(vq::ReadU16(tail.data() + ms::kTailSaveWriterAt));
        // The record layout of another format is unknown, so the walk is skipped and `records`
        // stays empty.
        if (tail[ms::kTailFormatAt] != ms::kTailFormat || tail[ms::kTailReservedAt] != 0) {
            data.editable = false;
            data.warnings.push_back("Unsupported container version or flags. Preserved unchanged; "
                                    "mod editing is disabled.");
            return data;
        }
        size_t used = vq::ReadU16(tail.data() + ms::kTailUsedAt);
        // The checksum and the record walk read up to `used` in a buffer of kContainerSize bytes,
        // so this bound must come before both.
        if (used < ms::kTailHeaderSize || used > ms::kContainerSize) {
            data.editable = false;
            data.warnings.push_back(
                "Invalid container length. Preserved unchanged; mod editing is disabled.");
            return data;
        }
        std::vector<uint8_t> container = join_container(tail);
        // A mismatch does not stop the parse, since each record has its own CRC. `editable` stays
        // false from here on, which blocks `replace_record`.
        if (ContainerCrc(container, used) != vq::ReadU32(container.data() + ms::kTailHeaderCrcAt)) {
            data.editable = false;
            data.warnings.push_back(
                "Container checksum mismatch. Valid individual records are shown for "
                "inspection only; original bytes are preserved.");
        }
        WalkRecords(data, container, used);
        ApplyWindow(data, tail, vq::ReadU32(container.data() + ms::kTailWindowCrcAt));
        return data;
    }
    // The magic alone makes a section a record here; its check words are tested by whoever reads
    // the typed value. Version 0 tells such blocks from container records.
    for (const ms::LegacySection &row : ms::kLegacySections) {
        if (HasMagic(tail, row.offset, row.magic)) {
            data.records.push_back(
                {{tail.begin() + row.offset, tail.begin() + row.offset + row.length},
                 vq::Fnv1a32(row.name),
                 0});
        }
    }
    if (std::all_of(tail.begin(), tail.end(), [](uint8_t b) { return b == 0; }))
        data.summary = "No saved mod data";
    return data;
}

const Record *ModData::find(uint32_t id) const
{
    // The pointer goes into `records` and is valid until that vector changes or the ModData is
    // gone.
    for (const Record &r : records) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

const Record *ModData::find(std::string_view name) const
{
    return find(vq::Fnv1a32(name));
}

Result<std::optional<std::vector<uint8_t>>> ModData::payload(const LegacySection &legacy,
                                                             size_t expected_length,
                                                             const LegacyCheck &legacy_check) const
{
    // There are three outcomes: an error for a record that cannot be understood, an empty optional
    // when there is none, and otherwise the payload bytes.
    const Record *rec = find(legacy.name);
    if (!rec) return std::optional<std::vector<uint8_t>>();
    const std::string n(legacy.name);
    if (rec->version == 1) {
        if (rec->payload.size() != expected_length)
            return Error("Unsupported size for " + n + "; preserved unchanged");
        return std::optional<std::vector<uint8_t>>(rec->payload);
    }
    // The exact size, block header included, must be known before the header words and the body
    // are read.
    if (rec->version != 0 || rec->payload.size() != expected_length + ms::kLegacyBlockHeader)
        return Error("Unsupported schema for " + n + "; preserved unchanged");
    const uint8_t *b = rec->payload.data();
    const uint8_t *body = b + ms::kLegacyBlockHeader;
    if (std::memcmp(b, legacy.magic, 4) != 0 || vq::ReadU32(b + 4) != ms::kLegacyBlockVersion ||
        vq::ReadU32(b + 8) != expected_length ||
        vq::ReadU32(b + 12) != ms::LegacyHash(legacy_check, body, expected_length))
        return Error("Invalid legacy block for " + n + "; preserved unchanged");
    // The block header is dropped, so callers see the same layout for version 0 and version 1.
    return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>(body, body + expected_length));
}

Result<std::optional<std::vector<uint16_t>>> ModData::keys() const
{
    auto p = payload(ms::kLegacySections[ms::kLegacyKeys], ms::kKeysRecordSize, ms::kPkeyCheck);
    if (!p) return p.error();
    if (!*p) return std::optional<std::vector<uint16_t>>();
    const uint8_t *b = (*p)->data();
    uint16_t count = vq::ReadU16(b);
    // The bound comes before the loop because the count is read from the save. With 32 keys the
    // last id stands at bytes 66 and 67.
    if (count > 32) return Error("Invalid key count");
    std::vector<uint16_t> ids;
    for (size_t i = 0; i < count; ++i) {
        uint16_t id = vq::ReadU16(b + 4 + 2 * i);
        if (!IsKeyId(id) || std::find(ids.begin(), ids.end(), id) != ids.end())
            return Error("Invalid or duplicate pocketed key");
        ids.push_back(id);
    }
    return std::optional<std::vector<uint16_t>>(std::move(ids));
}

Result<std::optional<SortSettings>> ModData::sort() const
{
    auto p = payload(ms::kLegacySections[ms::kLegacySort], ms::kSortRecordSize, ms::kSortCheck);
    if (!p) return p.error();
    if (!*p) return std::optional<SortSettings>();
    const uint8_t *b = (*p)->data();
    // The order of the five words must match `fields` in `set_sort`.
    SortSettings s{vq::ReadU32(b), vq::ReadU32(b + 4), vq::ReadU32(b + 8), vq::ReadU32(b + 12),
                   vq::ReadU32(b + 16)};
    if (!s.valid()) return Error("Unsupported sort settings");
    return std::optional<SortSettings>(s);
}

// [SECTION] Writing

Status replace_record(std::vector<uint8_t> &save, std::string_view name, uint16_t version,
                      std::span<const uint8_t> payload,
                      const std::optional<CompatibilityWrite> &compatibility)
{
    Result<ModData> data = ModData::inspect(save);
    if (!data) return data.error();
    if (!data->editable) return Error("Damaged or unsupported mod container: editing is disabled");
    // All changes go into a copy that replaces `save` at the very end, so an error return leaves
    // the caller's bytes alone.
    std::vector<uint8_t> copy = save;
    uint8_t *tail = copy.data() + vq::save::kTail;

    if (compatibility) {
        size_t p = compatibility->offset;
        size_t n = compatibility->bytes.size();
        // The offset is tested first so that the subtraction cannot wrap. In the 880-byte tail,
        // 100 bytes at offset 800 are refused because 80 remain.
        if (p > ms::kTailSize || n > ms::kTailSize - p) return Error("Invalid compatibility range");
        // With a container, the bytes may touch just the window between its two pieces; elsewhere
        // they would overwrite records.
        if (data->has_container && (p < ms::kWindowOffset || p + n > ms::kTailHighPart))
            return Error("Compatibility write overlaps the container");
        std::copy(compatibility->bytes.begin(), compatibility->bytes.end(), tail + p);
        // Without a container the legacy block is the whole record: `name`, `version` and
        // `payload` are not used, and no container is created.
        if (!data->has_container) {
            StoreSaveCrc(copy);
            save = std::move(copy);
            return Ok{};
        }
    } else if (!data->has_container) {
        return Error("A legacy save requires an explicit legacy block");
    }

    // `editable` was true, so the walk refused no record and the rebuild loses none of them.
    // Window blocks taken over by `ApplyWindow` are in the list too and so move into the
    // container.
    std::vector<Record> records = std::move(data->records);
    const uint32_t id = vq::Fnv1a32(name);
    auto it =
        std::find_if(records.begin(), records.end(), [&](const Record &r) { return r.id == id; });
    if (it != records.end()) {
        it->payload.assign(payload.begin(), payload.end());
        // The version is replaced along with the payload, so a version-0 block can become a
        // version 1 record here.
        it->version = version;
    } else {
        records.push_back({{payload.begin(), payload.end()}, id, version});
    }
    // Records are stored in ascending id order, whatever order they were read or added in.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record &a, const Record &b) { return a.id < b.id; });

    size_t used = ms::kTailHeaderSize;
    for (const Record &r : records)
        used += ms::kRecordHeaderSize + r.payload.size();
    // This must pass before the records are copied into the fixed buffer. It also keeps the total
    // and each payload length within their 16-bit fields.
    if (used > ms::kContainerSize || records.size() > kMaxRecords)
        return Error("Mod records do not fit; nothing was changed");

    // The compatibility bytes are already in this tail, but they lie in the window, so the joined
    // header is still the old one.
    std::vector<uint8_t> old = join_container({tail, ms::kTailSize});
    std::vector<uint8_t> c(ms::kContainerSize, 0);
    // The header as it was; its length and checksums are set below.
    std::copy(old.begin(), old.begin() + ms::kTailHeaderSize, c.begin());
    vq::WriteU16(c.data() + ms::kTailUsedAt, static_cast<uint16_t>(used));
    // Taken after the compatibility bytes were copied, so the next `inspect` finds the window
    // unchanged and uses the container's record.
    vq::WriteU32(c.data() + ms::kTailWindowCrcAt, WindowCrc({tail, ms::kTailSize}));
    size_t pos = ms::kTailHeaderSize;
    for (const Record &r : records) {
        uint8_t *h = c.data() + pos;
        vq::WriteU32(h + ms::kRecordIdAt, r.id);
        vq::WriteU16(h + ms::kRecordVersionAt, r.version);
        vq::WriteU16(h + ms::kRecordLengthAt, static_cast<uint16_t>(r.payload.size()));
        std::copy(r.payload.begin(), r.payload.end(), h + ms::kRecordHeaderSize);
        // The id, version and length must be in place by now, since the record CRC covers them.
        vq::WriteU32(h + ms::kRecordCrcAt, record_crc({h, ms::kRecordCrcAt}, r.payload));
        pos += ms::kRecordHeaderSize + r.payload.size();
    }
    // The container CRC covers the header fields and all records, so it comes after them and
    // before the container is split.
    vq::WriteU32(c.data() + ms::kTailHeaderCrcAt, ContainerCrc(c, used));
    SplitContainer(c, tail);
    StoreSaveCrc(copy);
    save = std::move(copy);
    return Ok{};
}

Status update(std::vector<uint8_t> &save, const LegacySection &legacy,
              std::span<const uint8_t> payload, const LegacyCheck &legacy_check)
{
    const std::string_view name = legacy.name;
    const size_t legacy_offset = legacy.offset;
    Result<ModData> data = ModData::inspect(save);
    if (!data) return data.error();
    if (!data->editable) return Error("Damaged or unsupported mod container: editing is disabled");
    // The current value must be readable before it is replaced. A name other than the keys record
    // is checked as sort settings, so the function serves these two sections.
    if (name == ms::kKeysRecordName) {
        if (auto current = data->keys(); !current) return current.error();
    } else if (auto current = data->sort(); !current) {
        return current.error();
    }
    std::vector<uint8_t> block = legacy_block(legacy, payload, legacy_check);
    // Without a container or a recognised block, the target bytes must be zero; otherwise they
    // belong to something unknown and are kept.
    if (!data->has_container && !data->find(name)) {
        const uint8_t *area = save.data() + vq::save::kTail + legacy_offset;
        // The range test comes first so that the scan does not run past the tail.
        if (legacy_offset + block.size() > ms::kTailSize ||
            !std::all_of(area, area + block.size(), [](uint8_t b) { return b == 0; }))
            return Error("Unrecognized data occupies the legacy block; preserved unchanged");
    }
    // Both forms are handed over: a container gets the version 1 payload and the block in its
    // window, a legacy tail gets the block alone.
    return replace_record(save, name, 1, payload,
                          CompatibilityWrite{legacy_offset, std::move(block)});
}

Status set_keys(std::vector<uint8_t> &save, std::span<const uint16_t> ids)
{
    if (ids.size() > 32) return Error("Invalid or duplicate key");
    // The count stands at byte 0 and the ids start at byte 4; the rest stays zero. The ids 56 and
    // 200 give a count of 2, with 56 at byte 4 and 200 at byte 6.
    std::vector<uint8_t> payload(ms::kKeysRecordSize, 0);
    vq::WriteU16(payload.data(), static_cast<uint16_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        // The search covers just the ids before this one, so an id does not match itself; in 56,
        // 56 the second is refused.
        if (!IsKeyId(ids[i]) || std::find(ids.begin(), ids.begin() + static_cast<ptrdiff_t>(i),
                                          ids[i]) != ids.begin() + static_cast<ptrdiff_t>(i))
            return Error("Invalid or duplicate key");
        vq::WriteU16(payload.data() + 4 + 2 * i, ids[i]);
    }
    return update(save, ms::kLegacySections[ms::kLegacyKeys], payload, ms::kPkeyCheck);
}

Status set_sort(std::vector<uint8_t> &save, const SortSettings &settings)
{
    // Settings that `sort` would refuse on reading are not written. The all-zero set passes and is
    // stored like the others.
    if (!settings.valid()) return Error("Unsupported sort settings");
    std::vector<uint8_t> payload(ms::kSortRecordSize, 0);
    const uint32_t fields[5] = {settings.auto_, settings.rank, settings.category, settings.weapon,
                                settings.armor};
    for (size_t i = 0; i < 5; ++i)
        vq::WriteU32(payload.data() + 4 * i, fields[i]);
    return update(save, ms::kLegacySections[ms::kLegacySort], payload, ms::kSortCheck);
}

} // namespace editor::mod_save

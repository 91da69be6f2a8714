// Reading and writing the mods' record tail.
#include "editor/core/mod_save.h"

#include <algorithm>
#include <cstdio>

#include <vq/bytes_le.h>
#include <vq/checksum.h>
#include <vq/save_file.h>

namespace editor::mod_save
{

namespace L = mod_tail_layout;

namespace
{

using Tail = std::span<const uint8_t>;

std::string Hex8(uint32_t v)
{
    char buf[12];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

bool IsKeyId(uint16_t id)
{
    return (id >= 56 && id <= 62) || (id >= 200 && id <= 220);
}

bool HasMagic(Tail tail, size_t offset, std::span<const uint8_t, 4> magic)
{
    return std::equal(magic.begin(), magic.end(), tail.begin() + static_cast<ptrdiff_t>(offset));
}

// The 744-byte container joined from its two pieces around the window.

void SplitContainer(std::span<const uint8_t> container, uint8_t *tail)
{
    std::copy(container.begin(), container.begin() + L::kContainerFirstPiece, tail);
    std::copy(container.begin() + L::kContainerFirstPiece, container.end(),
              tail + L::kSecondPieceOffset);
}

uint32_t ContainerCrc(std::span<const uint8_t> container, size_t used)
{
    uint8_t zero[4] = {0, 0, 0, 0};
    uint32_t crc = vq::Crc32Update(0, container.data(), L::kHeadCrc);
    crc = vq::Crc32Update(crc, zero, 4);
    return vq::Crc32Update(crc, container.data() + L::kHeadCrc + 4, used - L::kHeadCrc - 4);
}

uint32_t WindowCrc(Tail tail)
{
    return vq::Crc32(tail.data() + L::kWindowOffset, L::kWindowSize);
}

void StoreSaveCrc(std::vector<uint8_t> &save)
{
    vq::WriteU32(save.data() + vq::save::kCrcWord, 0);
    vq::WriteU32(save.data() + vq::save::kCrcWord, vq::save::SaveCrc16(save.data()));
}

std::string KnownName(uint32_t id)
{
    for (const L::LegacyRow &row : L::kLegacyRows) {
        if (vq::Fnv1a32(row.name) == id) return std::string(row.name);
    }
    return {};
}

void WalkRecords(ModData &data, std::span<const uint8_t> container, size_t used)
{
    size_t pos = L::kHeaderSize;
    while (pos < used) {
        if (used - pos < L::kRecordHeaderSize) {
            data.editable = false;
            data.warnings.push_back("Truncated record header.");
            return;
        }
        const uint8_t *h = container.data() + pos;
        uint32_t id = vq::ReadU32(h);
        uint16_t version = vq::ReadU16(h + 4);
        uint16_t length = vq::ReadU16(h + 6);
        if (length > used - pos - L::kRecordHeaderSize) {
            data.editable = false;
            data.warnings.push_back("Truncated record payload.");
            return;
        }
        std::span<const uint8_t> payload(h + L::kRecordHeaderSize, length);
        bool duplicate = data.find(id) != nullptr;
        if (duplicate || data.records.size() >= L::kMaxRecords ||
            vq::ReadU32(h + 8) != record_crc({h, L::kRecordCrcCovered}, payload)) {
            data.editable = false;
            data.warnings.push_back("Invalid checksum, duplicate or excess record " + Hex8(id) +
                                    "; not editable.");
        } else {
            data.records.push_back({{payload.begin(), payload.end()}, id, version});
        }
        pos += L::kRecordHeaderSize + length;
    }
}

// Window blocks written after the container take precedence over its records.
void ApplyWindow(ModData &data, Tail tail, uint32_t storedWindowCrc)
{
    if (WindowCrc(tail) == storedWindowCrc) return;
    data.warnings.push_back(
        "Compatibility window changed since this container was written. PKEY/SORT window "
        "blocks take precedence, as in the game.");
    for (size_t row : {L::kLegacyKeys, L::kLegacySort}) {
        const L::LegacyRow &r = L::kLegacyRows[row];
        if (!HasMagic(tail, r.offset, r.magic)) continue;
        Record rec{{tail.begin() + static_cast<ptrdiff_t>(r.offset),
                    tail.begin() + static_cast<ptrdiff_t>(r.offset + r.size)},
                   vq::Fnv1a32(r.name),
                   0};
        auto it = std::find_if(data.records.begin(), data.records.end(),
                               [&](const Record &x) { return x.id == rec.id; });
        if (it != data.records.end())
            *it = std::move(rec);
        else if (data.records.size() < L::kMaxRecords) //! the game appends no 65th record either
            data.records.push_back(std::move(rec));
    }
}

} // namespace

// [SECTION] Records and settings

std::vector<uint8_t> join_container(std::span<const uint8_t> tail)
{
    std::vector<uint8_t> c(L::kContainerSize, 0);
    std::copy_n(tail.begin(), L::kContainerFirstPiece, c.begin());
    std::copy_n(tail.begin() + L::kSecondPieceOffset, L::kContainerSize - L::kContainerFirstPiece,
                c.begin() + L::kContainerFirstPiece);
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
    uint32_t crc =
        vq::Crc32Update(0, header8.data(), std::min<size_t>(header8.size(), L::kRecordCrcCovered));
    return vq::Crc32Update(crc, payload.data(), payload.size());
}

std::vector<uint8_t> legacy_block(std::span<const uint8_t, 4> magic,
                                  std::span<const uint8_t> payload, const LegacyCheck &check)
{
    std::vector<uint8_t> block(L::kLegacyBlockHeader + payload.size(), 0);
    std::copy(magic.begin(), magic.end(), block.begin());
    vq::WriteU32(block.data() + 4, L::kLegacyBlockVersion);
    vq::WriteU32(block.data() + 8, static_cast<uint32_t>(payload.size()));
    vq::WriteU32(block.data() + 12, L::LegacyHash(check, payload.data(), payload.size()));
    std::copy(payload.begin(), payload.end(), block.begin() + L::kLegacyBlockHeader);
    return block;
}

// [SECTION] Inspect

Result<ModData> ModData::inspect(std::span<const uint8_t> save)
{
    if (save.size() != vq::save::kSize) return Error("Expected an 8 KiB save block");
    Tail tail = save.subspan(vq::save::kTail, L::kTailSize);
    ModData data;
    if (HasMagic(tail, 0, L::kContainerMagic)) {
        data.has_container = true;
        data.summary = "VQMC " + std::to_string(tail[L::kHeadVersion]) + " \u00B7 mod API " +
                       std::to_string(vq::ReadU16(tail.data() + L::kHeadModApi)) +
                       " \u00B7 writer " +
                       std::to_string(vq::ReadU16(tail.data() + L::kHeadWriter));
        if (tail[L::kHeadVersion] != L::kContainerVersion || tail[L::kHeadFlags] != 0) {
            data.editable = false;
            data.warnings.push_back("Unsupported container version or flags. Preserved unchanged; "
                                    "mod editing is disabled.");
            return data;
        }
        size_t used = vq::ReadU16(tail.data() + L::kHeadUsedLength);
        if (used < L::kHeaderSize || used > L::kContainerSize) {
            data.editable = false;
            data.warnings.push_back(
                "Invalid container length. Preserved unchanged; mod editing is disabled.");
            return data;
        }
        std::vector<uint8_t> container = join_container(tail);
        if (ContainerCrc(container, used) != vq::ReadU32(container.data() + L::kHeadCrc)) {
            data.editable = false;
            data.warnings.push_back(
                "Container checksum mismatch. Valid individual records are shown for "
                "inspection only; original bytes are preserved.");
        }
        WalkRecords(data, container, used);
        ApplyWindow(data, tail, vq::ReadU32(container.data() + L::kHeadWindowCrc));
        return data;
    }
    for (const L::LegacyRow &row : L::kLegacyRows) {
        if (HasMagic(tail, row.offset, row.magic)) {
            data.records.push_back({{tail.begin() + static_cast<ptrdiff_t>(row.offset),
                                     tail.begin() + static_cast<ptrdiff_t>(row.offset + row.size)},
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
    for (const Record &r : records) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

const Record *ModData::find(std::string_view name) const
{
    return find(vq::Fnv1a32(name));
}

Result<std::optional<std::vector<uint8_t>>>
ModData::payload(std::string_view name, size_t expected_length,
                 std::span<const uint8_t, 4> legacy_magic, const LegacyCheck &legacy_check) const
{
    const Record *rec = find(name);
    if (!rec) return std::optional<std::vector<uint8_t>>();
    const std::string n(name);
    if (rec->version == 1) {
        if (rec->payload.size() != expected_length)
            return Error("Unsupported size for " + n + "; preserved unchanged");
        return std::optional<std::vector<uint8_t>>(rec->payload);
    }
    if (rec->version != 0 || rec->payload.size() != expected_length + L::kLegacyBlockHeader)
        return Error("Unsupported schema for " + n + "; preserved unchanged");
    const uint8_t *b = rec->payload.data();
    const uint8_t *body = b + L::kLegacyBlockHeader;
    if (!std::equal(legacy_magic.begin(), legacy_magic.end(), b) ||
        vq::ReadU32(b + 4) != L::kLegacyBlockVersion || vq::ReadU32(b + 8) != expected_length ||
        vq::ReadU32(b + 12) != L::LegacyHash(legacy_check, body, expected_length))
        return Error("Invalid legacy block for " + n + "; preserved unchanged");
    return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>(body, body + expected_length));
}

Result<std::optional<std::vector<uint16_t>>> ModData::keys() const
{
    const L::LegacyRow &row = L::kLegacyRows[L::kLegacyKeys];
    auto p = payload(L::kKeysRecord, L::kKeysPayload, row.magic, L::kPkeyCheck);
    if (!p) return p.error();
    if (!*p) return std::optional<std::vector<uint16_t>>();
    const uint8_t *b = (*p)->data();
    uint16_t count = vq::ReadU16(b);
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
    const L::LegacyRow &row = L::kLegacyRows[L::kLegacySort];
    auto p = payload(L::kSortRecord, L::kSortPayload, row.magic, L::kSortCheck);
    if (!p) return p.error();
    if (!*p) return std::optional<SortSettings>();
    const uint8_t *b = (*p)->data();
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
    std::vector<uint8_t> copy = save;
    uint8_t *tail = copy.data() + vq::save::kTail;

    if (compatibility) {
        size_t p = compatibility->offset;
        size_t n = compatibility->bytes.size();
        if (p > L::kTailSize || n > L::kTailSize - p) return Error("Invalid compatibility range");
        if (data->has_container && (p < L::kWindowOffset || p + n > L::kSecondPieceOffset))
            return Error("Compatibility write overlaps the container");
        std::copy(compatibility->bytes.begin(), compatibility->bytes.end(), tail + p);
        if (!data->has_container) {
            StoreSaveCrc(copy);
            save = std::move(copy);
            return Ok{};
        }
    } else if (!data->has_container) {
        return Error("A legacy save requires an explicit legacy block");
    }

    std::vector<Record> records = std::move(data->records);
    const uint32_t id = vq::Fnv1a32(name);
    auto it =
        std::find_if(records.begin(), records.end(), [&](const Record &r) { return r.id == id; });
    if (it != records.end()) {
        it->payload.assign(payload.begin(), payload.end());
        it->version = version;
    } else {
        records.push_back({{payload.begin(), payload.end()}, id, version});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record &a, const Record &b) { return a.id < b.id; });

    size_t used = L::kHeaderSize;
    for (const Record &r : records)
        used += L::kRecordHeaderSize + r.payload.size();
    if (used > L::kContainerSize || records.size() > L::kMaxRecords)
        return Error("Mod records do not fit; nothing was changed");

    std::vector<uint8_t> old = join_container({tail, L::kTailSize});
    std::vector<uint8_t> c(L::kContainerSize, 0);
    std::copy(old.begin(), old.begin() + 16, c.begin());
    std::copy(old.begin() + L::kHeadModApi, old.begin() + L::kHeaderSize,
              c.begin() + L::kHeadModApi);
    vq::WriteU16(c.data() + L::kHeadUsedLength, static_cast<uint16_t>(used));
    vq::WriteU32(c.data() + L::kHeadWindowCrc, WindowCrc({tail, L::kTailSize}));
    size_t pos = L::kHeaderSize;
    for (const Record &r : records) {
        uint8_t *h = c.data() + pos;
        vq::WriteU32(h, r.id);
        vq::WriteU16(h + 4, r.version);
        vq::WriteU16(h + 6, static_cast<uint16_t>(r.payload.size()));
        std::copy(r.payload.begin(), r.payload.end(), h + L::kRecordHeaderSize);
        vq::WriteU32(h + 8, record_crc({h, L::kRecordCrcCovered}, r.payload));
        pos += L::kRecordHeaderSize + r.payload.size();
    }
    vq::WriteU32(c.data() + L::kHeadCrc, ContainerCrc(c, used));
    SplitContainer(c, tail);
    StoreSaveCrc(copy);
    save = std::move(copy);
    return Ok{};
}

Status update(std::vector<uint8_t> &save, std::string_view name, std::span<const uint8_t> payload,
              size_t legacy_offset, std::span<const uint8_t, 4> legacy_magic,
              const LegacyCheck &legacy_check)
{
    Result<ModData> data = ModData::inspect(save);
    if (!data) return data.error();
    if (!data->editable) return Error("Damaged or unsupported mod container: editing is disabled");
    if (name == L::kKeysRecord) {
        if (auto current = data->keys(); !current) return current.error();
    } else if (auto current = data->sort(); !current) {
        return current.error();
    }
    std::vector<uint8_t> block = legacy_block(legacy_magic, payload, legacy_check);
    if (!data->has_container && !data->find(name)) {
        const uint8_t *area = save.data() + vq::save::kTail + legacy_offset;
        if (legacy_offset + block.size() > L::kTailSize ||
            !std::all_of(area, area + block.size(), [](uint8_t b) { return b == 0; }))
            return Error("Unrecognized data occupies the legacy block; preserved unchanged");
    }
    return replace_record(save, name, 1, payload,
                          CompatibilityWrite{legacy_offset, std::move(block)});
}

Status set_keys(std::vector<uint8_t> &save, std::span<const uint16_t> ids)
{
    if (ids.size() > 32) return Error("Invalid or duplicate key");
    std::vector<uint8_t> payload(L::kKeysPayload, 0);
    vq::WriteU16(payload.data(), static_cast<uint16_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!IsKeyId(ids[i]) || std::find(ids.begin(), ids.begin() + static_cast<ptrdiff_t>(i),
                                          ids[i]) != ids.begin() + static_cast<ptrdiff_t>(i))
            return Error("Invalid or duplicate key");
        vq::WriteU16(payload.data() + 4 + 2 * i, ids[i]);
    }
    const L::LegacyRow &row = L::kLegacyRows[L::kLegacyKeys];
    return update(save, L::kKeysRecord, payload, row.offset, row.magic, L::kPkeyCheck);
}

Status set_sort(std::vector<uint8_t> &save, const SortSettings &settings)
{
    if (!settings.valid()) return Error("Unsupported sort settings");
    std::vector<uint8_t> payload(L::kSortPayload, 0);
    const uint32_t fields[5] = {settings.auto_, settings.rank, settings.category, settings.weapon,
                                settings.armor};
    for (size_t i = 0; i < 5; ++i)
        vq::WriteU32(payload.data() + 4 * i, fields[i]);
    const L::LegacyRow &row = L::kLegacyRows[L::kLegacySort];
    return update(save, L::kSortRecord, payload, row.offset, row.magic, L::kSortCheck);
}

} // namespace editor::mod_save

// Companion files: parsing, section edits, the link record, loading and
// publishing generations.
#include "editor/core/companion.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>
#include <vq/bytes_le.h>
#include <vq/checksum.h>
#include <vq/mod_save_format.h>
#include <vq/save_file.h>

#include "editor/core/charset.h"
#include "editor/core/file_read.h"
#include "editor/core/mod_save.h"

namespace editor
{

namespace ms = vq::modsave;
namespace fs = std::filesystem;

namespace
{

constexpr size_t kSnapshotOffset = vq::save::kEquipment;
constexpr size_t kSnapshotSize = vq::save::kEquipmentRecords * vq::save::kEquipmentRecordSize;

// The file's CRC word covers the whole file, itself read as zero.
uint32_t FileCrc(std::span<const uint8_t> bytes)
{
    return vq::Crc32Skipping(bytes.data(), bytes.size(), ms::kExCrcAt);
}

bool SectionNameChar(char c)
{
    return ms::ExNameChar(c) != 0;
}

// A zero-terminated text field; none when it has no terminator.
std::optional<std::string> Terminated(const uint8_t *field, size_t size)
{
    // The search stops at the field's size. A field that starts with zero gives an empty string,
    // which differs from the "none" of a missing terminator, so callers test for emptiness
    // themselves.
    const uint8_t *end = std::find(field, field + size, 0);
    if (end == field + size) return std::nullopt;
    return std::string(field, end);
}

// The companion's base name as stored, checked for a terminator and UTF-8.
Result<std::string> StoredName(std::span<const uint8_t> bytes)
{
    std::optional<std::string> name =
        Terminated(bytes.data() + ms::kExBaseNameAt, ms::kExBaseNameSize);
    if (!name) return Error("Unterminated companion name");
    if (!charset::utf8_code_points(*name)) return Error("Companion name is not valid UTF-8");
    return *name;
}

std::vector<uint8_t> EquipmentSnapshot(std::span<const uint8_t> save)
{
    // A save too short to hold the equipment records gives an empty snapshot instead of a read
    // past its end.
    if (save.size() < kSnapshotOffset + kSnapshotSize) return {};
    return {save.begin() + kSnapshotOffset, save.begin() + kSnapshotOffset + kSnapshotSize};
}

} // namespace

// [SECTION] Parsing and section edits

Result<std::vector<Companion::Section>> Companion::sections() const
{
    // Checks the whole file on each call and keeps no result, so it stays correct after `bytes`
    // changes. The size test comes first because the reads below need a full header. The sections
    // returned carry no data; section() fills that in for the one it is asked for.
    const size_t size = bytes.size();
    if (size < ms::kExHeaderSize || size > ms::kExMaxSize) return Error("Invalid companion size");
    const uint8_t *b = bytes.data();
    if (std::memcmp(b, ms::kExMagic, 4) != 0 || vq::ReadU16(b + ms::kExFormatAt) != ms::kExFormat ||
        vq::ReadU16(b + ms::kExHeaderSizeAt) != ms::kExHeaderSize ||
        vq::ReadU32(b + ms::kExLengthAt) != size || vq::ReadU32(b + ms::kExGenerationAt) == 0)
        return Error("Unsupported companion header");
    Result<std::string> name = StoredName(bytes);
    if (!name) return name.error();
    if (!companion::valid_base_name(*name)) return Error("Invalid companion binding");
    if (vq::ReadU32(b + ms::kExReserved2At) != 0)
        return Error("Unsupported companion header fields");
    if (FileCrc(bytes) != vq::ReadU32(b + ms::kExCrcAt))
        return Error("Companion checksum mismatch");
    const size_t count = vq::ReadU16(b + ms::kExCountAt);
    // The directory must fit in the file before the loop reads its entries, and this also ensures
    // that `expected` starts no larger than `size`.
    if (count > static_cast<size_t>(ms::kExMaxSections) ||
        vq::ReadU16(b + ms::kExReservedAt) != 0 ||
        ms::kExHeaderSize + ms::kExEntrySize * count > size)
        return Error("Invalid companion directory");

    std::vector<Section> out;
    // Where the next section has to begin. Sections are packed in directory order with no gaps: if
    // the directory ends at 200 and two sections hold 40 and 60 bytes, their offsets must be 200
    // and 240 and the file must be 300 bytes long.
    size_t expected = ms::kExHeaderSize + ms::kExEntrySize * count;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = ms::kExHeaderSize + ms::kExEntrySize * i;
        const uint8_t *e = b + at;
        std::optional<std::string> sname = Terminated(e, ms::kExEntryNameSize);
        if (!sname) return Error("Unterminated companion name");
        if (sname->empty() || !std::all_of(sname->begin(), sname->end(), SectionNameChar))
            return Error("Invalid provider key");
        Section s{*sname,
                  vq::ReadU16(e + ms::kExEntryVersionAt),
                  vq::ReadU16(e + ms::kExEntryFlagsAt),
                  vq::ReadU32(e + ms::kExEntryOffsetAt),
                  vq::ReadU32(e + ms::kExEntrySizeAt),
                  at,
                  {}};
        // The length is compared with the space left, not added to the offset, so a huge stored
        // value cannot overflow the test. This has to pass before the checksum below reads the
        // section's bytes.
        if (s.version == 0 || s.flags == 0 || s.length == 0 || s.length >= 65536 ||
            s.offset != expected || s.length > size - expected)
            return Error("Invalid provider section");
        // Names must strictly ascend, which also rules out duplicates, so a name identifies at
        // most one section.
        if ((!out.empty() && s.name <= out.back().name) ||
            vq::Crc32(b + s.offset, s.length) != vq::ReadU32(e + ms::kExEntryCrcAt))
            return Error("Invalid provider order/checksum");
        // This section is accepted only in the one version, flag value and size known here; other
        // sections are limited just by the general rules above.
        if (s.name == ms::kContentSectionName &&
            (s.version != 1 || s.flags != 1 || s.length != ms::kContentSectionSize))
            return Error("Unsupported custom-content identity ledger");
        expected += s.length;
        out.push_back(std::move(s));
    }
    // Together with the offset test in the loop, this leaves no byte of the file outside the
    // header, the directory and the sections.
    if (expected != size) return Error("Trailing companion bytes");
    return out;
}

Result<std::optional<Companion::Section>> Companion::section(std::string_view name) const
{
    // An invalid file is an error, while a valid file without the named section is a successful
    // empty result; callers have to tell the two apart.
    Result<std::vector<Section>> all = sections();
    if (!all) return all.error();
    for (Section &s : *all) {
        if (s.name == name) {
            s.data.assign(bytes.begin() + s.offset, bytes.begin() + s.offset + s.length);
            return std::optional<Section>(std::move(s));
        }
    }
    return std::optional<Section>();
}

Status Companion::replace(const Section &target, std::span<const uint8_t> data)
{
    Result<std::vector<Section>> all = sections();
    if (!all) return all.error();
    // The target is found by its directory position and then confirmed by name, so a Section taken
    // from a different companion is refused instead of overwriting whatever is stored there.
    auto it = std::find_if(all->begin(), all->end(),
                           [&](const Section &s) { return s.entry_offset == target.entry_offset; });
    if (it == all->end() || it->name != target.name)
        return Error("No companion section " + target.name);
    // A different size would move each later section and change the file length, and neither the
    // offsets nor the length field is rewritten here.
    if (data.size() != it->length) return Error("Provider size cannot change");
    std::copy(data.begin(), data.end(), bytes.begin() + it->offset);
    // The section's checksum must be written first, because it lies in the directory, which the
    // file checksum covers. After a change of data, the link in the save still holds the old
    // file's CRC, so validate_link() fails until bind() or publish() makes a new link.
    vq::WriteU32(bytes.data() + it->entry_offset + ms::kExEntryCrcAt,
                 vq::Crc32(data.data(), data.size()));
    vq::WriteU32(bytes.data() + ms::kExCrcAt, FileCrc(bytes));
    return Ok{};
}

// [SECTION] Link and pairing

namespace companion
{

bool valid_base_name(std::string_view name)
{
    // Letters, digits and '-' only: without dots or slashes the name cannot lead out of the folder
    // or blur the parts that file_name() joins.
    auto ok = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-';
    };
    return !name.empty() && name.size() <= 63 && std::all_of(name.begin(), name.end(), ok);
}

std::string file_name(std::string_view base_name, uint32_t generation)
{
    char gen[12];
    // Always eight hex digits, so generation 26 of "NAME" is "NAME.0000001a.vqx".
    std::snprintf(gen, sizeof gen, "%08x", generation);
    return std::string(base_name) + "." + gen + ".vqx";
}

Result<std::optional<Link>> link(std::span<const uint8_t> save)
{
    // There are three outcomes: a checked link, an empty result for a save that has none, and an
    // error for a link that is damaged or not understood. Callers must not treat the error as "no
    // companion", or the save would lose its pairing unnoticed.
    Result<mod_save::ModData> data = mod_save::ModData::inspect(save);
    if (!data) return data.error();
    const uint32_t id = vq::Fnv1a32(ms::kLinkRecordName);
    if (const mod_save::Record *rec = data->find(id)) {
        if (!data->editable || rec->version != 1 || rec->payload.size() != ms::kLinkSize)
            return Error("Damaged or unsupported companion link");
        const uint8_t *p = rec->payload.data();
        Link l{vq::ReadU32(p + ms::kLinkGenerationAt), vq::ReadU32(p + ms::kLinkLengthAt),
               vq::ReadU32(p + ms::kLinkCrcAt), p[ms::kLinkCountAt], rec->payload};
        // A link is refused unless its unused bytes 17 to 19 are zero and its length and section
        // count are within what sections() accepts.
        if (vq::ReadU32(p + ms::kLinkFormatAt) != ms::kLinkFormat || p[17] || p[18] || p[19] ||
            l.generation == 0 || l.length < ms::kExHeaderSize || l.length > ms::kExMaxSize ||
            l.section_count > ms::kExMaxSections)
            return Error("Invalid companion link");
        return std::optional<Link>(std::move(l));
    }
    // Without this search, a save whose link record was damaged would look like one that never had
    // a companion. Bytes that match the id by chance also give the error.
    if (data->has_container && !data->editable) {
        // The link may be among the records that failed their checks: look
        // for its id at every byte of the container.
        std::vector<uint8_t> c =
            mod_save::join_container(save.subspan(vq::save::kTail, ms::kTailSize));
        for (size_t i = 0; i + 4 <= c.size(); ++i) {
            if (vq::ReadU32(c.data() + i) == id)
                return Error("Damaged or unsupported companion link");
        }
    }
    return std::optional<Link>();
}

} // namespace companion

Status Companion::validate_link(std::span<const uint8_t> save, std::string_view base_name) const
{
    Result<std::optional<companion::Link>> l = companion::link(save);
    if (!l) return l.error();
    if (!*l) return Error("Companion without a native link");
    Result<std::vector<Section>> all = sections();
    if (!all) return all.error();
    Result<std::string> name = StoredName(bytes);
    if (!name) return name.error();
    const companion::Link &k = **l;
    // The link's CRC is taken over every byte, including the file's own CRC word, unlike
    // FileCrc(), which reads that word as zero. An older generation or a companion of another save
    // differs in at least one of these values.
    if (*name != base_name || vq::ReadU32(bytes.data() + ms::kExGenerationAt) != k.generation ||
        bytes.size() != k.length || vq::Crc32(bytes.data(), bytes.size()) != k.crc ||
        all->size() != k.section_count)
        return Error("Companion does not match this save");
    return Ok{};
}

Status Companion::bind(std::vector<uint8_t> &save, std::string_view base_name, uint32_t generation)
{
    // Gives the companion a new name and generation and writes the matching link into `save`. The
    // caller still has to renew the save's own checksum, as copy_native() does.
    Result<std::vector<Section>> all = sections();
    if (!all) return all.error();
    if (!companion::valid_base_name(base_name) || generation == 0)
        return Error("Invalid companion destination");
    // The edits go to a copy, which replaces `bytes` only after the link record was stored, so a
    // failure leaves this companion as it was.
    std::vector<uint8_t> file = bytes;
    uint8_t *b = file.data();
    // Clearing the whole field removes the tail of a longer old name and leaves the zero
    // terminator that StoredName() requires.
    std::fill(b + ms::kExBaseNameAt, b + ms::kExBaseNameAt + ms::kExBaseNameSize, 0);
    std::copy(base_name.begin(), base_name.end(), b + ms::kExBaseNameAt);
    // The old generation has to be saved as the previous one before the next line overwrites it.
    vq::WriteU32(b + ms::kExPreviousAt, vq::ReadU32(b + ms::kExGenerationAt));
    vq::WriteU32(b + ms::kExGenerationAt, generation);
    vq::WriteU32(b + ms::kExCrcAt, FileCrc(file));

    std::vector<uint8_t> linkPayload(ms::kLinkSize, 0);
    vq::WriteU32(linkPayload.data() + ms::kLinkFormatAt, ms::kLinkFormat);
    vq::WriteU32(linkPayload.data() + ms::kLinkGenerationAt, generation);
    vq::WriteU32(linkPayload.data() + ms::kLinkLengthAt, static_cast<uint32_t>(file.size()));
    // Computed last, over the finished file with its own CRC word in place; a later header edit
    // would break the link.
    vq::WriteU32(linkPayload.data() + ms::kLinkCrcAt, vq::Crc32(file.data(), file.size()));
    linkPayload[ms::kLinkCountAt] = static_cast<uint8_t>(all->size());
    if (Status s =
            mod_save::replace_record(save, ms::kLinkRecordName, 1, linkPayload, std::nullopt);
        !s)
        return s;
    bytes = std::move(file);
    return Ok{};
}

// [SECTION] Files

namespace companion
{

Result<std::optional<Companion>> load(std::span<const uint8_t> save, const fs::path &folder,
                                      std::string_view base_name)
{
    Result<std::optional<Link>> l = link(save);
    if (!l) return l.error();
    // A save without a link is complete by itself: the result is empty and the folder is not
    // looked at.
    if (!*l) return std::optional<Companion>();
    if (!valid_base_name(base_name)) return Error("Invalid companion filename");
    const fs::path path = folder / file_name(base_name, (*l)->generation);
    // Runs before the open, so that a path it refuses is never opened.
    if (Status s = refuse_special_file(path); !s) return s.error();
    Result<RegularFile> file = open_regular_file(path);
    if (!file) return file.error().context("Required companion missing: " + path.string());
    // One byte past the largest companion lets the size check see an oversized file.
    Result<std::vector<uint8_t>> bytes = read_up_to(*file, path, ms::kExMaxSize + 1);
    if (!bytes) return bytes.error();
    Companion c;
    c.bytes = std::move(*bytes);
    c.equipment_snapshot = EquipmentSnapshot(save);
    // The file was found by name and generation alone; this confirms that its contents belong to
    // this save before the companion is handed out.
    if (Status s = c.validate_link(save, base_name); !s) return s.error();
    return std::optional<Companion>(std::move(c));
}

Status publish(Companion &companion, std::vector<uint8_t> &save, const fs::path &folder,
               std::string_view base_name)
{
    // A companion that passes is known to have a full header, so the generation can be read from
    // it below.
    if (Result<std::vector<Companion::Section>> all = companion.sections(); !all)
        return all.error();
    if (!valid_base_name(base_name)) return Error("Invalid companion destination");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return Error("Cannot create folder " + folder.string() + ": " + ec.message());
    const uint32_t current = vq::ReadU32(companion.bytes.data() + ms::kExGenerationAt);
    if (current == 0xFFFFFFFFu) return Error("Companion generation exhausted");
    // Takes the first free number above the current one: from generation 5, with file 6 already
    // there, it writes 7. The loop ends when `n` wraps to 0, which is not a valid generation.
    for (uint32_t n = current + 1; n != 0; ++n) {
        const fs::path path = folder / file_name(base_name, n);
        if (fs::exists(path, ec)) continue;
        // Each attempt starts from the caller's originals, so the previous generation recorded is
        // the current one, not that of a failed attempt. An error also leaves both arguments
        // unchanged.
        Companion next = companion;
        std::vector<uint8_t> bound = save;
        if (Status s = next.bind(bound, base_name, n); !s) return s;
        // The generation file is linked into place: an existing one (say the
        // game's, written meanwhile) is never replaced.
        PlaceResult placed =
            write_through_temporary(path, next.bytes, false, "Companion read-back failed");
        // Tested before the status because a file that appeared after the exists() check is no
        // failure: the next number is tried.
        if (placed.target_existed) continue;
        if (!placed.status) return placed.status;
        if (Status s = next.validate_link(bound, base_name); !s) {
            fs::remove(path, ec);
            return s;
        }
        // Both are replaced together, since the new link in `save` matches only the new companion.
        // The save has not been written to disk yet; that is left to the caller.
        companion = std::move(next);
        save = std::move(bound);
        return Ok{};
    }
    return Error("Companion generation exhausted");
}

fs::path directory(const fs::path &save_path, bool is_image)
{
    // An image file has its own companion folder, so "card.mcr" uses "card.mcr.vq-ext". Saves in a
    // card folder share one ".vq-ext" beside them.
    if (is_image) return fs::path(save_path.string() + ".vq-ext");
    return save_path.parent_path() / ".vq-ext";
}

Status copy_native(const fs::path &source, const fs::path &target)
{
    std::vector<uint8_t> save;
    // A failed open or read is not reported by itself: it leaves `save` empty, and the size check
    // below turns it into the error. The extra byte in the limit makes a longer file fail that
    // check too.
    if (Result<RegularFile> file = open_regular_file(source)) {
        if (Result<std::vector<uint8_t>> bytes = read_up_to(*file, source, vq::save::kSize + 1))
            save = std::move(*bytes);
    }
    if (save.size() != vq::save::kSize) return Error("Expected an 8 KiB native save");
    const std::string sourceName = source.filename().string();
    if (!charset::utf8_code_points(sourceName)) return Error("Invalid source name");
    Result<std::optional<Companion>> c = load(save, directory(source, false), sourceName);
    if (!c) return c.error();
    std::optional<fs::path> published;
    if (*c) {
        const std::string targetName = target.filename().string();
        if (!charset::utf8_code_points(targetName)) return Error("Invalid target name");
        // The copy gets a companion of its own, bound to the target's name, because
        // validate_link() refuses a companion stored under another name.
        if (Status s = publish(**c, save, directory(target, false), targetName); !s) return s;
        // publish() changed the link record inside the save, so the save's checksum is out of
        // date. The word is zeroed first to keep the old value out of the new sum. A save without
        // a companion skips this and is copied byte for byte.
        vq::WriteU32(save.data() + vq::save::kCrcWord, 0);
        vq::WriteU32(save.data() + vq::save::kCrcWord, vq::save::SaveCrc16(save.data()));
        published = directory(target, false) /
                    file_name(targetName, vq::ReadU32((*c)->bytes.data() + ms::kExGenerationAt));
    }
    // The companion is written before the save, so the new save never points at a generation that
    // is not on disk yet.
    Status written = atomic_write(target, save, false);
    if (!written && published) {
        // Nothing refers to the generation just made for the copy.
        std::error_code ec;
        fs::remove(*published, ec);
    }
    return written;
}

} // namespace companion

// [SECTION] JSON

nlohmann::ordered_json companion_to_json(const Companion &companion)
{
    nlohmann::ordered_json j;
    j["bytes"] = companion.bytes;
    j["equipment_snapshot"] = companion.equipment_snapshot;
    return j;
}

Result<Companion> companion_from_json(const nlohmann::ordered_json &value)
{
    const nlohmann::ordered_json *fields[2] = {nullptr, nullptr};
    const char *keys[2] = {"bytes", "equipment_snapshot"};
    // Two forms are read: an array with the fields in this order, or an object with both keys,
    // where other keys are ignored. Only the types and byte values are checked here; whether the
    // bytes form a valid companion is found out when sections() runs.
    if (value.is_array()) {
        if (value.size() != 2)
            return Error("invalid length " + std::to_string(value.size()) +
                         ", expected an array of length 2");
        fields[0] = &value[0];
        fields[1] = &value[1];
    } else if (value.is_object()) {
        for (size_t i = 0; i < 2; ++i) {
            auto it = value.find(keys[i]);
            if (it == value.end()) return Error("missing field `" + std::string(keys[i]) + "`");
            fields[i] = &*it;
        }
    } else {
        return Error("invalid type: expected struct Companion");
    }
    Companion c;
    // Must stay in the same order as `keys`, since the index pairs each field with its
    // destination.
    std::vector<uint8_t> *out[2] = {&c.bytes, &c.equipment_snapshot};
    for (size_t i = 0; i < 2; ++i) {
        if (!fields[i]->is_array())
            return Error("invalid type for `" + std::string(keys[i]) +
                         "`: expected an array of integers");
        for (const auto &v : *fields[i]) {
            // Negative numbers, fractions and values such as 256 are refused here, so the cast to
            // a byte below cannot change a value.
            if (!v.is_number_unsigned() || v.get<uint64_t>() > 255)
                return Error("invalid value for `" + std::string(keys[i]) +
                             "`: expected an integer from 0 to 255");
            out[i]->push_back(static_cast<uint8_t>(v.get<uint64_t>()));
        }
    }
    return c;
}

} // namespace editor

// The mods' record tail in the last 880 bytes of a card save: a checksummed
// "VQMC" container, the legacy sections of older game builds, or zeros.
// Anything not fully understood is shown read-only and kept byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vq/mod_save_format.h>

#include "editor/core/error.h"

namespace editor::mod_save
{

using vq::modsave::LegacyCheck;
using vq::modsave::LegacySection;

/// One record as stored (legacy sections and window blocks: version 0, the
/// whole block as payload).
struct Record {
    std::vector<uint8_t> payload;
    uint32_t id = 0;
    uint16_t version = 0;

    /// The names of the records the editor reads ("vq_economy.loot",
    /// "vq_host.extlink"...), else "Unknown record XXXXXXXX".
    static std::string name(const Record &record);
};

/// The QoL mod's remembered bag sort.
struct SortSettings {
    uint32_t auto_ = 0;
    uint32_t rank = 0;
    uint32_t category = 0;
    uint32_t weapon = 0;
    uint32_t armor = 0;

    bool valid() const;
    /// "SortSettings { auto: 1, rank: ..., category: ..., weapon: ..., armor: ... }"
    std::string debug() const;
};

/// The parsed view of a save's tail; derived afresh each time it is needed.
struct ModData {
    std::string summary = "Legacy / opaque tail";
    std::vector<Record> records;
    std::vector<std::string> warnings;
    bool editable = true;
    bool has_container = false;

    /// Parses the tail of an 8192-byte save.
    static Result<ModData> inspect(std::span<const uint8_t> save);

    /// The record with this id, or null.
    const Record *find(uint32_t id) const;
    const Record *find(std::string_view name) const;

    /// The payload of the typed record of a legacy section: version 1 of
    /// the expected length, or a version-0 block of the section that passes
    /// its checks (its payload returned).
    Result<std::optional<std::vector<uint8_t>>> payload(const LegacySection &legacy,
                                                        size_t expected_length,
                                                        const LegacyCheck &legacy_check) const;
    /// The pocketed key ids.
    Result<std::optional<std::vector<uint16_t>>> keys() const;
    /// The remembered bag sort.
    Result<std::optional<SortSettings>> sort() const;
};

/// CRC-32 over a record's first 8 header bytes followed by its payload.
uint32_t record_crc(std::span<const uint8_t> header8, std::span<const uint8_t> payload);

/// Bytes to write at a tail offset along with a record (a legacy block).
struct CompatibilityWrite {
    size_t offset = 0;
    std::vector<uint8_t> bytes;
};

/// Stores one record (keeping every other record byte for byte) and
/// recomputes the save's CRC word; on error `save` is unchanged.
Status replace_record(std::vector<uint8_t> &save, std::string_view name, uint16_t version,
                      std::span<const uint8_t> payload,
                      const std::optional<CompatibilityWrite> &compatibility);

/// Writes the typed record of a legacy section together with its legacy block.
Status update(std::vector<uint8_t> &save, const LegacySection &legacy,
              std::span<const uint8_t> payload, const LegacyCheck &legacy_check);

/// Sets the pocketed key items (at most 32 distinct ids of 56..62, 200..220).
Status set_keys(std::vector<uint8_t> &save, std::span<const uint16_t> ids);
/// Sets the remembered bag sort.
Status set_sort(std::vector<uint8_t> &save, const SortSettings &settings);

/// The 744-byte container joined from the two pieces of an 880-byte tail.
std::vector<uint8_t> join_container(std::span<const uint8_t> tail);

/// A legacy block: magic, version 1, payload length, check word, payload.
std::vector<uint8_t> legacy_block(const LegacySection &legacy, std::span<const uint8_t> payload,
                                  const LegacyCheck &check);

} // namespace editor::mod_save

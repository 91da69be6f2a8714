// Companion files "VQEX": the mods' larger per-save data kept beside a save
// in the hidden folder ".vq-ext", one generation per game save. A save is
// paired only with the exact generation its link record names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "editor/core/error.h"
#include "editor/core/safe_write.h"

namespace editor
{

/// One entry of a companion's section table.
struct CompanionSection {
    std::string name;
    uint16_t version = 0;
    uint16_t flags = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    size_t entry_offset = 0;
    std::vector<uint8_t> data; // filled by `Companion::section`
};

struct Companion {
    using Section = CompanionSection;

    std::vector<uint8_t> bytes;              // the whole file
    std::vector<uint8_t> equipment_snapshot; // the save's 128 records when loaded

    /// Parses the header and section table; every use starts here.
    Result<std::vector<Section>> sections() const;
    /// The named section with a copy of its data, or none.
    Result<std::optional<Section>> section(std::string_view name) const;
    /// Overwrites one section's data (same length) and its checksums.
    Status replace(const Section &section, std::span<const uint8_t> data);
    /// Checks that the save's link names exactly this companion.
    Status validate_link(std::span<const uint8_t> save, std::string_view base_name) const;
    /// Gives the companion a new identity and writes the link into the save.
    Status bind(std::vector<uint8_t> &save, std::string_view base_name, uint32_t generation);

    bool operator==(const Companion &) const = default;
};

/// The companion's JSON object {"bytes": [...], "equipment_snapshot": [...]}.
nlohmann::ordered_json companion_to_json(const Companion &companion);
/// Reads the object (both keys) or a two-element array back.
Result<Companion> companion_from_json(const nlohmann::ordered_json &value);

namespace companion
{

/// The link record `vq_host.extlink` of a save.
struct Link {
    uint32_t generation = 0;
    uint32_t length = 0;
    uint32_t crc = 0;
    uint8_t section_count = 0;
    std::vector<uint8_t> bytes; // the 20 payload bytes
};

/// A save's link record, none, or why it cannot be read.
Result<std::optional<Link>> link(std::span<const uint8_t> save);

/// The file name of a generation: "{base}.{generation:08x}.vqx".
std::string file_name(std::string_view base_name, uint32_t generation);

/// Loads the companion a save links to from `folder`; none without a link.
Result<std::optional<Companion>> load(std::span<const uint8_t> save,
                                      const std::filesystem::path &folder,
                                      std::string_view base_name);

/// Writes the companion as the next free generation in `folder` and binds
/// the save to it. On error neither the companion nor the save changes.
Status publish(Companion &companion, std::vector<uint8_t> &save,
               const std::filesystem::path &folder, std::string_view base_name);

/// The companion folder of a save file, or of a save inside a card image.
std::filesystem::path directory(const std::filesystem::path &save_path, bool is_image);

/// Copies an 8192-byte save file with its companion to a new file.
Status copy_native(const std::filesystem::path &source, const std::filesystem::path &target);

/// Whether a base name may name companion files: 1..63 letters, digits, '-'.
bool valid_base_name(std::string_view name);

} // namespace companion

} // namespace editor

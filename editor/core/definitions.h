// Definition packs: a small JSON file of custom items and modification
// effects that every table lookup consults before the built-in rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "editor/core/error.h"
#include "editor/core/tables.h"

namespace editor::definitions
{

inline constexpr uint64_t kMaxPackBytes = 1048576;
inline constexpr size_t kMaxItems = 255;
inline constexpr size_t kMaxEffects = 62;

/// A validated pack: rows in file order.
struct Pack {
    std::vector<ItemMetadata> items;
    std::vector<std::pair<uint8_t, EquipmentTemplate>> templates;
    std::vector<ModMetadata> effects;

    /// Parses and validates pack bytes; installs nothing.
    static Result<Pack> parse(std::span<const uint8_t> bytes);
};
using Definitions = Pack;

/// Reads, validates and installs the pack at `path`; at most once a process.
Status load(const std::filesystem::path &path);

/// Installs an already parsed pack (the last step of `load`).
Status install(Pack pack);

/// The installed pack, or null. Safe from any thread.
const Definitions *installed();

/// Lookups into the installed pack; null when no pack or no such row.
const ItemMetadata *find_item(uint8_t id);
const EquipmentTemplate *find_template(uint8_t id);
const ModMetadata *find_effect(uint8_t code, bool armor);

} // namespace editor::definitions

// Game data read from the user's disc image: item records, stat growth
// tables and per-level HP, published as one process-wide read-only value.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "editor/core/error.h"

namespace editor::disc
{

inline constexpr size_t kRawSectorSize = 2352;
inline constexpr size_t kCookedSectorSize = 2048;
inline constexpr uint32_t kVolumeDescriptorSector = 16;
inline constexpr uint32_t kResidentPackSector = 72;
inline constexpr uint32_t kResidentPackSectors = 15;
inline constexpr uint32_t kMinArchiveSectors = 87;
inline constexpr size_t kResidentPackSize = kResidentPackSectors * kCookedSectorSize;
inline constexpr size_t kGrowthTables = 7;
inline constexpr size_t kGrowthEntries = 128;
inline constexpr size_t kLevelRows = 99;
inline constexpr size_t kLevelRowSize = 24;

using ItemRecord = std::array<uint8_t, 32>;

struct GameData {
    std::filesystem::path source_path;
    std::vector<ItemRecord> item_records; // record n - 1 belongs to id n
    std::array<std::array<int32_t, kGrowthEntries>, kGrowthTables> stat_growth{};
    std::array<uint16_t, kLevelRows> level_max_hp{};
    std::array<uint8_t, kLevelRows> level_bag_slots{};

    /// Reads a CUE sheet, raw 2352-byte image or ISO; changes nothing.
    static Result<GameData> from_disc_image(const std::filesystem::path &path);
    /// Extracts the tables from the resident data pack bytes.
    static Result<GameData> from_resident_pack(const std::filesystem::path &source,
                                               std::span<const uint8_t> pack);

    /// The item record of an id when it exists and carries the id in byte 4.
    const ItemRecord *item_record(uint8_t id) const;
};

using GameDataRef = std::shared_ptr<const GameData>;

/// Replaces the process-wide game data (null clears it). Any thread.
void set_game_data(GameDataRef data);
/// The current game data, or null. Any thread; the value never changes.
GameDataRef game_data();

/// Reads and installs a disc; on failure the current data stays.
Result<GameDataRef> load_disc(const std::filesystem::path &path);

/// The candidate preference files, in search order.
std::vector<std::filesystem::path> game_config_files();
/// Disc image paths named in the `[discs]` sections of those files.
std::vector<std::filesystem::path> configured_disc_images();
/// Loads the first configured image that reads; null when none does.
GameDataRef load_configured_disc();

} // namespace editor::disc

// The economy mod's Junk balance: the record "vq_economy.loot" of the mods'
// tail, or the legacy block "VQLT" of older game builds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "editor/core/error.h"

namespace editor::junk_counter
{

inline constexpr uint32_t kMaxBalance = 99999;

/// The stored balance, none when the save holds none, or why it is unusable.
Result<std::optional<uint32_t>> read(std::span<const uint8_t> save);

/// Stores a balance 0..99,999; damaged or foreign data is never overwritten.
Status write(std::vector<uint8_t> &save, uint32_t balance);

} // namespace editor::junk_counter

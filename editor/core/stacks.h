// The stack mod's counts: how many extra copies of a base item stand behind
// the first bag, storage or vault position holding it. Stored in the
// companion section "vq_stacks/counts" or the tail record "vq_stacks.counts".
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include <vq/mod_save_format.h>

#include "editor/core/error.h"

namespace editor
{
struct VqSaveSlot;
}

namespace editor::stacks
{

/// Extra copies by list kind (bag, storage, vault) and base item id.
using Tables = std::array<std::array<uint8_t, 256>, 3>;

struct Counts {
    Tables tables{};
    bool present = false; // the save carries stack data at all
};

inline constexpr uint8_t kMaxExtraCopies = 98;

/// The stored form: pair counts per list, then (item, extra copies) pairs.
using Payload = std::array<uint8_t, vq::modsave::kStackRecordSize>;

/// Decodes a stored payload.
Result<Tables> decode(std::span<const uint8_t> payload);
/// Encodes tables into a payload.
Result<Payload> encode(const Tables &tables);

/// The slot's stack counts; without stack data, empty tables not present.
Result<Counts> read(const VqSaveSlot &slot);
/// Stores the counts where the slot keeps them (companion and/or tail).
Status write(VqSaveSlot &slot, const Tables &tables);

/// Whether a base item may carry extra copies.
bool stackable(int item);

} // namespace editor::stacks

// Reading a whole file only after its size is known to be acceptable, so a
// wrong path (a disk image, a device) is refused instead of filling memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "editor/core/error.h"

namespace editor
{

/// Reads `path` whole when it holds at most `max_size` bytes. A larger file
/// is refused before any byte is read; a file that grows while it is read is
/// refused too. Errors name the path.
Result<std::vector<uint8_t>> read_file_limited(const std::filesystem::path &path,
                                               uint64_t max_size);

/// Reads at most the first `count` bytes of `path` (fewer when it is shorter).
Result<std::vector<uint8_t>> read_file_prefix(const std::filesystem::path &path, size_t count);

} // namespace editor

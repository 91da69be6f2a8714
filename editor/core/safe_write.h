// The one road by which the editor puts a file on disk: a fresh temporary
// file in the target's folder, synced, read back and compared, then renamed
// over the target (or hard-linked where nothing may be replaced), and the
// folder synced. No temporary file outlives a failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "editor/core/error.h"

namespace editor::companion
{

namespace atomic_write_counter
{
/// Process-wide counter naming the temporary files; starts at 0.
extern std::atomic<uint64_t> NEXT;
} // namespace atomic_write_counter

/// Writes `bytes` to `path` safely. With `replace` false an existing `path`
/// is never touched and the call fails. Creates missing parent folders.
Status atomic_write(const std::filesystem::path &path, std::span<const uint8_t> bytes,
                    bool replace);

/// How a placement without replacement failed when the target existed.
struct PlaceResult {
    Status status = Ok{};
    bool target_existed = false;
};

/// The same road with the read-back message chosen by the caller; reports
/// separately when a no-replace placement found the target already there.
PlaceResult write_through_temporary(const std::filesystem::path &path,
                                    std::span<const uint8_t> bytes, bool replace,
                                    const std::string &read_back_message);

/// Steps of the safe write at which a test may inject a failure.
enum class WriteStep { CreateFolder, Create, Write, Sync, Close, ReadBack, Place, SyncFolder };

namespace write_faults
{
/// Makes the next writes fail at `step` (none: no injected failure).
/// For tests only; not thread-safe.
void fail_at(std::optional<WriteStep> step);
} // namespace write_faults

} // namespace editor::companion

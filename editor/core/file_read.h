// Reading files the user names. Only regular files are opened for reading:
// a FIFO, a device or a socket would block the editor or feed it without end,
// so they are refused before a byte is read. A whole file is read only after
// its size is known to be acceptable, so a wrong path (a disk image) is
// refused instead of filling memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/core/error.h"

namespace editor
{

/// An open, read-only descriptor of a regular file; closed with the object.
class RegularFile
{
  public:
    RegularFile() = default;
    explicit RegularFile(int fd) : m_fd(fd) {}
    RegularFile(RegularFile &&other) noexcept : m_fd(other.release()) {}
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    ~RegularFile();

    int fd() const { return m_fd; }
    /// Hands the descriptor over; the object no longer closes it.
    int release();
    /// The descriptor as a stdio stream for reading ("rb"), which then owns
    /// it; null on failure (the descriptor is closed either way).
    std::FILE *into_stream();

  private:
    int m_fd = -1;
};

/// Refuses, in one sentence naming the path, what must never be opened for
/// reading: a path the system cannot take ("Path is too long: {}") and
/// anything but a regular file after following links, such as a FIFO or a
/// device ("Not a regular file: {}"). A missing or unreadable file passes,
/// so the read that follows reports it in its own words.
Status refuse_special_file(const std::filesystem::path &path);

/// Opens `path` for reading when it is a regular file, without blocking on a
/// FIFO that races in. The error is the bare reason (the system's text, or
/// "not a regular file"); callers say what they were reading.
Result<RegularFile> open_regular_file(const std::filesystem::path &path);

/// Reads `path` whole when it holds at most `max_size` bytes. A larger file
/// is refused before any byte is read (with `too_large` when given, else a
/// sentence naming the sizes); a file that grows while it is read is refused
/// too. Errors name the path.
Result<std::vector<uint8_t>> read_file_limited(const std::filesystem::path &path, uint64_t max_size,
                                               const std::string &too_large = {});

/// Reads at most the first `count` bytes of `path` (fewer when it is shorter).
Result<std::vector<uint8_t>> read_file_prefix(const std::filesystem::path &path, size_t count);

namespace read_faults
{
/// Makes every open of exactly `path` for reading fail as if permission were
/// denied (none: no injected failure). For tests only, as root reads any
/// file whatever its mode; not thread-safe.
void deny(std::optional<std::filesystem::path> path);
} // namespace read_faults

/// Reads up to `limit` bytes from an open file, retrying interrupted reads.
/// Errors name `path`.
Result<std::vector<uint8_t>> read_up_to(const RegularFile &file, const std::filesystem::path &path,
                                        size_t limit);

} // namespace editor

/*
 * Turns a path into bytes along one route: open_regular_file opens and checks it, RegularFile owns
 * the descriptor, and read_up_to fills a buffer until its limit or the end of the file. The type
 * and size checks ask the open descriptor, so they hold for the file that is then read even if the
 * path is replaced meanwhile. refuse_special_file looks at the path without opening it, so its
 * answer can be out of date by the time of an open. The path set by read_faults::deny is shared by
 * all opens.
 */
#include "editor/core/file_read.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace editor
{

namespace fs = std::filesystem;

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0) ::close(m_fd);
}

int RegularFile::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

std::FILE *RegularFile::into_stream()
{
    const int fd = release();
    if (fd < 0) return nullptr;
    // The object has already given the descriptor up, so a failed fdopen must close it here.
    std::FILE *f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

Status refuse_special_file(const fs::path &path)
{
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENAMETOOLONG) return Error("Path is too long: " + path.string());
        return Ok{};
    }
    if (!S_ISREG(st.st_mode)) return Error("Not a regular file: " + path.string());
    return Ok{};
}

namespace
{
std::optional<fs::path> s_denied;
} // namespace

void read_faults::deny(std::optional<fs::path> path)
{
    s_denied = std::move(path);
}

Result<RegularFile> open_regular_file(const fs::path &path)
{
    if (s_denied && *s_denied == path) return Error(std::strerror(EACCES));
    // Without O_NONBLOCK the open itself would wait for a FIFO's writer.
    RegularFile f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (f.fd() < 0) return Error(std::strerror(errno));
    struct stat st {
    };
    if (::fstat(f.fd(), &st) != 0) return Error(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Error("not a regular file");
    // Non-blocking mode was needed only for the open; the other flags are kept.
    const int flags = ::fcntl(f.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(f.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Error(std::strerror(errno));
    return f;
}

Result<std::vector<uint8_t>> read_up_to(const RegularFile &file, const fs::path &path, size_t limit)
{
    std::vector<uint8_t> out(limit);
    size_t got = 0;
    while (got < limit) {
        ssize_t n = ::read(file.fd(), out.data() + got, limit - got);
        // An interrupted read delivered nothing, so it is repeated at the same offset.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return Error(std::strerror(errno)).context("Failed to read file " + path.string());
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return out;
}

Result<std::vector<uint8_t>> read_file_limited(const fs::path &path, uint64_t max_size,
                                               const std::string &too_large)
{
    Result<RegularFile> f = open_regular_file(path);
    if (!f) return f.error().context("Failed to read file " + path.string());
    struct stat st {
    };
    if (::fstat(f->fd(), &st) != 0)
        return Error(std::strerror(errno)).context("Failed to read file " + path.string());
    if (static_cast<uint64_t>(st.st_size) > max_size && !too_large.empty()) return Error(too_large);
    if (static_cast<uint64_t>(st.st_size) > max_size)
        return Error("File " + path.string() + " is too large (" + std::to_string(st.st_size) +
                     " bytes, at most " + std::to_string(max_size) + " expected)");
    // The extra byte reveals growth: with a limit of 100, a file now holding 150 bytes yields 101
    // and is refused.
    Result<std::vector<uint8_t>> bytes = read_up_to(*f, path, static_cast<size_t>(max_size) + 1);
    if (bytes && bytes->size() > max_size)
        return Error("File " + path.string() + " grew while it was read");
    return bytes;
}

Result<std::vector<uint8_t>> read_file_prefix(const fs::path &path, size_t count)
{
    Result<RegularFile> f = open_regular_file(path);
    if (!f) return f.error().context("Failed to read file " + path.string());
    return read_up_to(*f, path, count);
}

} // namespace editor

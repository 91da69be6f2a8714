#include "editor/core/file_read.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace editor
{

namespace
{

// Reads up to `limit` bytes from an open descriptor.
Result<std::vector<uint8_t>> ReadUpTo(int fd, const std::filesystem::path &path, size_t limit)
{
    std::vector<uint8_t> out(limit);
    size_t got = 0;
    while (got < limit) {
        ssize_t n = ::read(fd, out.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return Error(std::strerror(errno)).context("Failed to read file " + path.string());
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return out;
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

Result<std::vector<uint8_t>> read_file_limited(const std::filesystem::path &path, uint64_t max_size)
{
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0)
        return Error(std::strerror(errno)).context("Failed to read file " + path.string());
    struct stat st {
    };
    if (::fstat(f.fd, &st) != 0)
        return Error(std::strerror(errno)).context("Failed to read file " + path.string());
    if (!S_ISREG(st.st_mode))
        return Error("Failed to read file " + path.string() + ": not a regular file");
    if (static_cast<uint64_t>(st.st_size) > max_size)
        return Error("File " + path.string() + " is too large (" + std::to_string(st.st_size) +
                     " bytes, at most " + std::to_string(max_size) + " expected)");
    Result<std::vector<uint8_t>> bytes = ReadUpTo(f.fd, path, static_cast<size_t>(max_size) + 1);
    if (bytes && bytes->size() > max_size)
        return Error("File " + path.string() + " grew while it was read");
    return bytes;
}

Result<std::vector<uint8_t>> read_file_prefix(const std::filesystem::path &path, size_t count)
{
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0)
        return Error(std::strerror(errno)).context("Failed to read file " + path.string());
    return ReadUpTo(f.fd, path, count);
}

} // namespace editor

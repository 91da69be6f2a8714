// The safe write: temporary file, sync, read-back, rename or link, folder sync.
#include "editor/core/safe_write.h"

#include "editor/core/file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace editor::companion
{

namespace fs = std::filesystem;

std::atomic<uint64_t> atomic_write_counter::NEXT{0};

namespace
{

std::optional<WriteStep> s_fault;

// Whether an injected failure is due at this step; sets errno like a real one.
bool Injected(WriteStep step)
{
    if (s_fault && *s_fault == step) {
        errno = EIO;
        return true;
    }
    return false;
}

Error SystemError(const std::string &what, const fs::path &path, int err)
{
    return Error(what + " " + path.string() + ": " + std::strerror(err));
}

Status WriteAll(int fd, std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n =
            Injected(WriteStep::Write) ? -1 : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error(n < 0 ? std::strerror(errno) : "nothing was written");
        done += static_cast<size_t>(n);
    }
    return Ok{};
}

// Reads the whole file back (one byte more than was written, so a longer
// file shows). The temporary name is opened as a regular file only: whatever
// took its place meanwhile (a FIFO) is refused without waiting.
Result<std::vector<uint8_t>> ReadBack(const fs::path &path, size_t expected)
{
    Result<RegularFile> file = open_regular_file(path);
    if (!file) return Error("Cannot read back " + path.string() + ": " + file.error().message());
    return read_up_to(*file, path, expected + 1);
}

// Where a replacing write lands: through links, so that the file a link names
// gets the new bytes and the link stays a link (a rename over the link would
// leave the linked card or save as it was).
fs::path ThroughLinks(const fs::path &path)
{
    fs::path target = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec)) || ec) break;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

Status SyncFolder(const fs::path &folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return SystemError("Cannot open folder", folder, errno);
    int rc = Injected(WriteStep::SyncFolder) ? -1 : ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) return SystemError("Cannot sync folder", folder, err);
    return Ok{};
}

} // namespace

void write_faults::fail_at(std::optional<WriteStep> step)
{
    s_fault = step;
}

PlaceResult write_through_temporary(const fs::path &given, std::span<const uint8_t> bytes,
                                    bool replace, const std::string &read_back_message)
{
    const fs::path path = replace ? ThroughLinks(given) : given;
    struct stat old {
    };
    const bool present = ::stat(path.c_str(), &old) == 0;
    // Only a regular file is ever replaced: a rename over a FIFO, a device or
    // a folder would put the bytes where the system or the user keeps
    // something else (and a folder would fail only at the very end).
    if (present && !S_ISREG(old.st_mode))
        return {Error("Not a regular file: " + given.string()), !replace};
    // A file without write permission is one the user protected: it is left
    // alone. A file that is replaced keeps its permission bits.
    const bool replacing = replace && present;
    if (replacing && (old.st_mode & 0222) == 0)
        return {Error("Cannot replace " + given.string() + ": the file is read-only")};
    if (replacing && ::access(path.c_str(), W_OK) != 0)
        return {SystemError("Cannot replace", given, errno)};

    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (Injected(WriteStep::CreateFolder))
        ec = std::error_code(EIO, std::generic_category());
    else
        fs::create_directories(folder, ec);
    if (ec) return {Error("Cannot create folder " + folder.string() + ": " + ec.message())};

    const uint64_t counter = atomic_write_counter::NEXT.fetch_add(1);
    const fs::path temp = folder / (".vq-editor-" + std::to_string(::getpid()) + "-" +
                                    std::to_string(counter) + ".tmp");

    int fd = Injected(WriteStep::Create)
                 ? -1
                 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Every failure names the file the user asked for, not only the
    // temporary one.
    auto cannotWrite = [&](const std::string &reason) {
        return Error("Cannot write " + given.string() + ": " + reason);
    };
    if (fd < 0)
        return {cannotWrite("cannot create the temporary file " + temp.string() + ": " +
                            std::strerror(errno))};

    // From here on every failure removes the temporary file.
    auto fail = [&](Error e) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return PlaceResult{std::move(e)};
    };

    if (Status w = WriteAll(fd, bytes); !w) return fail(cannotWrite(w.error().message()));
    if (Injected(WriteStep::Sync) || ::fsync(fd) != 0)
        return fail(cannotWrite(std::string("cannot sync: ") + std::strerror(errno)));
    int closed = Injected(WriteStep::Close) ? -1 : ::close(fd);
    int closeErr = errno;
    fd = -1;
    if (closed != 0)
        return fail(cannotWrite(std::string("cannot close: ") + std::strerror(closeErr)));

    Result<std::vector<uint8_t>> back = ReadBack(temp, bytes.size());
    if (!back) return fail(cannotWrite(back.error().full()));
    if (Injected(WriteStep::ReadBack) || back->size() != bytes.size() ||
        !std::equal(bytes.begin(), bytes.end(), back->begin()))
        return fail(cannotWrite("the bytes read back differ").context(read_back_message));

    if (replacing && ::chmod(temp.c_str(), old.st_mode & 07777) != 0)
        return fail(
            cannotWrite(std::string("cannot keep its permissions: ") + std::strerror(errno)));
    if (replace) {
        if (Injected(WriteStep::Place) || ::rename(temp.c_str(), path.c_str()) != 0)
            return fail(SystemError("Cannot move the new file into place at", path, errno));
    } else {
        if (Injected(WriteStep::Place) || ::link(temp.c_str(), path.c_str()) != 0) {
            int err = errno;
            PlaceResult r = fail(SystemError("Cannot place the new file at", path, err));
            r.target_existed = err == EEXIST;
            return r;
        }
        ::unlink(temp.c_str());
    }
    if (Status s = SyncFolder(folder); !s) return {s.error()};
    return {};
}

Status atomic_write(const fs::path &path, std::span<const uint8_t> bytes, bool replace)
{
    return write_through_temporary(path, bytes, replace, "Native save read-back failed").status;
}

} // namespace editor::companion

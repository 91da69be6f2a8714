// The storage switch of the setup: the user files move between the portable
// folder beside the program and the per-user folder.
#include "host/host_options.h"
#include "host/setup.h"
#include "platform/lumo_regular_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr size_t kPathLimit = 4096;

bool Fail(const std::string &what, const std::string &path)
{
    std::fprintf(stderr, "Storage switch: cannot %s %s: %s\n", what.c_str(), path.c_str(),
                 std::strerror(errno));
    return false;
}

bool MakeFolder(const std::string &path)
{
    struct stat st;
    if (mkdir(path.c_str(), 0755) == 0) return true;
    if (errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    if (errno == EEXIST) errno = ENOTDIR;
    return Fail("create", path);
}

// Copies one file through a temporary sibling renamed into place, so a
// failed copy never leaves a half-written file under the real name.
bool CopyFile(const std::string &src, const std::string &dest)
{
    const std::string temp = dest + ".vqcopy";
    if (temp.size() >= kPathLimit) return true;
    const int in = lumo_open_regular(src.c_str(), O_RDONLY | O_NOFOLLOW, nullptr, nullptr);
    if (in < 0) return Fail("read", src);
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const int saved = errno;
        close(in);
        errno = saved;
        return Fail("write", temp);
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = Fail("read", src);
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = Fail("write", temp);
            done += w > 0 ? w : 0;
        }
        if (!ok) break;
    }
    close(in);
    if (close(out) != 0 && ok) ok = Fail("write", temp);
    if (ok && rename(temp.c_str(), dest.c_str()) != 0) ok = Fail("replace", dest);
    if (!ok) unlink(temp.c_str());
    return ok;
}

bool CopyFolder(const std::string &dest, const std::string &src);

// Copies one entry of `src_folder` (which ends with its separator):
// regular files and folders; links and other kinds are skipped, never
// followed.
bool Welcome_CopyEntry(const std::string &dest_folder, const std::string &src_folder,
                       const char *name)
{
    const std::string src = src_folder + name;
    const std::string dest = dest_folder + "/" + name;
    if (src.size() >= kPathLimit || dest.size() >= kPathLimit) return true;
    struct stat st;
    if (lstat(src.c_str(), &st) != 0) return Fail("read", src);
    if (S_ISREG(st.st_mode)) return CopyFile(src, dest);
    if (S_ISDIR(st.st_mode)) return MakeFolder(dest) && CopyFolder(dest, src + "/");
    return true;
}

// Copies every entry of `src` (ending with its separator) into `dest`.
bool CopyFolder(const std::string &dest, const std::string &src)
{
    DIR *dir = opendir(src.c_str());
    if (!dir) return Fail("read", src);
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent *entry = readdir(dir);
        if (!entry) {
            if (errno != 0) ok = Fail("read", src);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        ok = Welcome_CopyEntry(dest, src, entry->d_name);
    }
    closedir(dir);
    return ok;
}

std::string WithoutSeparator(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Copying a folder into itself or into a folder inside it would copy its own
// copy without end (and renaming the portable folder would take the copy with
// it): such a target is refused. A target that holds the source is fine.
bool Separate(const std::string &from, const std::string &to)
{
    char a[PATH_MAX], b[PATH_MAX];
    if (!realpath(from.c_str(), a)) return Fail("read", from);
    if (!realpath(to.c_str(), b)) return Fail("read", to);
    const std::string source = std::string(a) + "/", target = std::string(b) + "/";
    if (target.compare(0, source.size(), source) != 0) return true;
    std::fprintf(stderr, "Storage switch: %s is %s or inside it\n", to.c_str(), from.c_str());
    return false;
}

// Makes the folder `to` and copies every entry of `from` into it. On failure
// a folder that did not exist before is removed again, so a half copy is
// never found as storage later (an existing "userdata" selects it).
bool CopyStorage(const std::string &to, const std::string &from)
{
    struct stat st;
    const bool existed = lstat(to.c_str(), &st) == 0;
    if (!MakeFolder(to)) return false;
    if (Separate(from, to) && CopyFolder(to, from + "/")) return true;
    // remove_all removes links, never follows them (the copy makes none).
    std::error_code ignored;
    if (!existed) std::filesystem::remove_all(to, ignored);
    return false;
}

// The first free name for the old portable folder, or empty when all are taken.
std::string OldFolderName(const char *base)
{
    for (int n = 1; n <= 10; ++n) {
        char old[kPathLimit + 32];
        if (n == 1)
            std::snprintf(old, sizeof old, "%suserdata-old", base);
        else
            std::snprintf(old, sizeof old, "%suserdata-old%d", base, n);
        struct stat st;
        if (lstat(old, &st) != 0) return old;
    }
    return std::string();
}

} // namespace

int Welcome_SwitchStorage(const char *base)
{
    const char *pref = Host_PrefPath();
    if (!base || !*base || !pref) {
        std::fprintf(stderr, "Storage switch: the program or per-user folder is unknown\n");
        return -1;
    }
    const std::string portable = std::string(base) + "userdata";
    const std::string user = WithoutSeparator(pref);
    if (g_Welcome.portable_chosen) {
        if (!CopyStorage(portable, user)) return -1;
        setenv("VQ_CONFIG_HOME", portable.c_str(), 1);
        if (chdir(base) != 0) std::fprintf(stderr, "Cannot change to %s\n", base);
        return 0;
    }
    // A "userdata" folder that stays selects portable storage again at the
    // next start, so the switch only counts once the folder is renamed.
    const std::string old = OldFolderName(base);
    if (old.empty()) {
        std::fprintf(stderr, "Storage switch: no free name to keep %s as; remove an old copy\n",
                     portable.c_str());
        return -1;
    }
    if (!CopyStorage(user, portable)) return -1;
    if (rename(portable.c_str(), old.c_str()) != 0) {
        Fail("rename", portable);
        return -1;
    }
    unsetenv("VQ_CONFIG_HOME");
    return 0;
}

// Console file calls on a POSIX host: card device paths, card-folder listing
// and formatting, and plain file access.
#include "lumo/kernel.h"
#include "lumo/lumo_file.h"
#include "lumo/lumo_log.h"
#include "platform/lumo_regular_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    kCardNameMax = 20, // console file names are at most 20 characters
    kPathBuf = 4096,
    kJoinBuf = 8192,
};

// When null, or when it returns a negative value, the built-in buXY mapping is used.
static LumoAdjustPathFn s_adjust_path_cb;

// The one open folder listing: its folder, its sorted names, and the next one.
static char s_singleton_dir[kPathBuf];
static struct dirent **s_list;
static int s_list_count;
static int s_list_pos;

LumoAdjustPathFn Lumo_AdjustPathCB(LumoAdjustPathFn cb)
{
    s_adjust_path_cb = cb;
    return cb;
}

static void MakeFolder(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0) mkdir(path, 0755);
}

// "buXY:NAME" -> "buXY/NAME", "buXY:" and "buXY:*" -> "buXY/".
static void MapCardDevice(char *out, const char *console_path, int out_size)
{
    std::strncpy(out, console_path, size_t(out_size));
    out[out_size - 1] = '\0';
    const char *p = console_path;
    // The length test makes sure index 4 exists. The two characters after "bu" are not checked,
    // and a path of another form stays as copied.
    if (std::strlen(p) <= 4 || p[0] != 'b' || p[1] != 'u' || p[4] != ':' || out_size <= 4) return;
    // Ends the string at the colon for a moment, so that out names just the folder: "bu00:SAVE" is
    // cut to "bu00", the folder is made, and the slash then gives "bu00/SAVE".
    out[4] = '\0';
    MakeFolder(out);
    if (out_size < 6) return; // no room for the slash: the bare device folder
    out[4] = '/';
    if (out[5] == '*') out[5] = '\0';
}

// Shortens only what follows the last slash or backslash: a 25-character name loses its last 5,
// and the folders before it stay whole.
static void CutLastComponent(char *path)
{
    char *name = path;
    for (char *c = path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    if (std::strlen(name) > kCardNameMax) name[kCardNameMax] = '\0';
}

// The name cut runs after either mapping, so a callback's path is shortened too. A null path maps
// as an empty string.
void Lumo_AdjustPath(char *out, const char *console_path, int out_size)
{
    if (!out || out_size < 1) return;
    if (!console_path) console_path = "";
    if (!s_adjust_path_cb || s_adjust_path_cb(out, console_path, out_size) < 0)
        MapCardDevice(out, console_path, out_size);
    CutLastComponent(out);
}

// Appends to dir in place; size is the capacity of that buffer. Slashes at the seam become one, so
// "bu00//" and "/A" give "bu00/A". A name that does not fit is cut and still counts as success;
// null means a bad argument or a dir without room for the slash and terminator.
char *Lumo_JoinPath(char *dir, const char *name, int size)
{
    if (!dir || !name || size < 1) return nullptr;
    size_t len = std::strlen(dir);
    if (len >= size_t(size) - 1) return nullptr;
    while (len > 0 && dir[len - 1] == '/')
        --len;
    while (*name == '/')
        ++name;
    dir[len++] = '/';
    size_t room = size_t(size) - 1 - len;
    size_t n = std::strlen(name);
    if (n > room) n = room;
    std::memcpy(dir + len, name, n);
    dir[len + n] = '\0';
    return dir;
}

static bool IsRegularEntry(const char *folder, const struct dirent *ent)
{
    if (ent->d_type == DT_REG) return true;
    if (ent->d_type != DT_UNKNOWN) return false;
    // Some file systems do not report the type in the listing.
    char path[kJoinBuf];
    std::snprintf(path, sizeof path, "%s", folder);
    if (!Lumo_JoinPath(path, ent->d_name, sizeof path)) return false;
    struct stat st;
    // lstat agrees with the d_type test above: a link is not followed and does not count as
    // regular.
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// scandir hands its filter no folder, so s_singleton_dir must be set before the scan. Names
// starting with a dot are left out.
static int FilterRegularFiles(const struct dirent *ent)
{
    return ent->d_name[0] != '.' && IsRegularEntry(s_singleton_dir, ent);
}

// Byte order of the names, whatever the locale.
static int CompareNames(const struct dirent **a, const struct dirent **b)
{
    return std::strcmp((*a)->d_name, (*b)->d_name);
}

static void CloseListing(void)
{
    for (int i = 0; i < s_list_count; ++i)
        std::free(s_list[i]);
    std::free(s_list);
    s_list = nullptr;
    s_list_count = 0;
    s_list_pos = 0;
    s_singleton_dir[0] = '\0';
}

static void PopulateEntry(CardDirEntry *entry, const char *name)
{
    char path[kJoinBuf];
    std::snprintf(path, sizeof path, "%s", s_singleton_dir);
    if (!Lumo_JoinPath(path, name, sizeof path)) {
        LUMO_LOGE("failed to join '%s' and '%s': strings are too large", s_singleton_dir, name);
        return;
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        LUMO_LOGE("failed to stat '%s'", path);
        return;
    }
    if (std::strlen(name) > kCardNameMax) LUMO_LOGW("dir name '%s' will be truncated", name);
    // The console field holds 20 characters with no room for a terminator.
    const size_t n =
        std::strlen(name) < sizeof entry->name ? std::strlen(name) : sizeof entry->name;
    std::memset(entry->name, 0, sizeof entry->name);
    std::memcpy(entry->name, name, n);
    entry->attr = 0x50;
    entry->size = int32_t(st.st_size);
    entry->next = nullptr;
    reinterpret_cast<uint8_t *>(&entry->head)[0] = 0;
}

static CardDirEntry *my_firstfile(const char *path, CardDirEntry *entry)
{
    char mapped[kPathBuf];
    Lumo_AdjustPath(mapped, path, sizeof mapped);
    // Only one listing can be open, so starting another drops an unfinished one; two folders
    // cannot be walked in turn.
    if (s_list) {
        LUMO_LOGW("previous firstfile at '%s' was not closed", s_singleton_dir);
        CloseListing();
    }
    std::snprintf(s_singleton_dir, sizeof s_singleton_dir, "%s", mapped);
    struct dirent **list = nullptr;
    const int count = scandir(s_singleton_dir, &list, FilterRegularFiles, CompareNames);
    // An empty folder and a failed scan look the same to the caller.
    if (count <= 0) {
        if (list) std::free(list);
        s_singleton_dir[0] = '\0';
        return nullptr;
    }
    s_list = list;
    s_list_count = count;
    // Entry 0 is handed out here, so nextfile goes on from 1.
    s_list_pos = 1;
    if (entry) PopulateEntry(entry, s_list[0]->d_name);
    return entry;
}

// Reading past the end closes the listing: with three files, firstfile gives the first, two calls
// here give the others, and the third call frees the list and returns null. A caller that stops
// earlier leaves it open until the next firstfile.
static CardDirEntry *my_nextfile(CardDirEntry *entry)
{
    if (!entry || !s_list) return nullptr;
    if (s_list_pos >= s_list_count) {
        CloseListing();
        return nullptr;
    }
    PopulateEntry(entry, s_list[s_list_pos]->d_name);
    ++s_list_pos;
    return entry;
}

// Returns 1 when done, 0 on failure. Dot files are deleted too, unlike in a listing, while
// subfolders and links stay. It stops at the first file it cannot remove, and those already
// deleted are gone.
static long my_format(const char *path)
{
    char folder[kJoinBuf];
    Lumo_AdjustPath(folder, path, sizeof folder);
    DIR *dir = opendir(folder);
    if (!dir) {
        LUMO_LOGE("failed to open directory '%s'", folder);
        return 0;
    }
    while (const struct dirent *ent = readdir(dir)) {
        if (!IsRegularEntry(folder, ent)) continue;
        char file[kJoinBuf];
        std::snprintf(file, sizeof file, "%s", folder);
        if (!Lumo_JoinPath(file, ent->d_name, sizeof file) || std::remove(file) != 0) {
            closedir(dir);
            return 0;
        }
    }
    closedir(dir);
    return 1;
}

CardDirEntry *firstfile(const char *path, CardDirEntry *entry)
{
    return my_firstfile(path, entry);
}
CardDirEntry *nextfile(CardDirEntry *entry)
{
    return my_nextfile(entry);
}
long format(const char *path)
{
    return my_format(path);
}

int lumo_open(const char *path, int flags)
{
    char mapped[kPathBuf];
    Lumo_AdjustPath(mapped, path, sizeof mapped);
    // creat opens for writing only and empties an existing file; the other flags play no part
    // here.
    if (flags & LUMO_O_CREAT) return creat(mapped, 0644);

    struct stat st;
    if (stat(mapped, &st) != 0) {
        LUMO_LOGW("path '%s' mapped from '%s' not found", mapped, path);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        //! Every type code from 0x4000 up (sockets and block devices too) reads as a folder.
        if ((st.st_mode & S_IFMT) >= 0x4000)
            LUMO_LOGW("path '%s' mapped from '%s' is a directory", mapped, path);
        else
            LUMO_LOGW("path '%s' mapped from '%s' is not a regular file", mapped, path);
        return -1;
    }
    // The low two bits are translated because the host numbers its modes differently: 2 writes, 3
    // reads and writes, 0 or 1 only reads.
    int host = O_RDONLY;
    if ((flags & 3) == 2) host = O_WRONLY;
    if ((flags & 3) == 3) host = O_RDWR;
    if (flags & LUMO_O_APPEND) host |= O_APPEND;
    if (flags & LUMO_O_TRUNC) host |= O_TRUNC;
    // Checked again on the opened file: a FIFO put there since never holds the open.
    return lumo_open_regular(mapped, host, nullptr, nullptr);
}

long lumo_read(int fd, void *buf, long size)
{
    if (size < 0) return -1; // would read as a huge count
    return long(read(fd, buf, size_t(size)));
}
long lumo_lseek(int fd, long offset, int whence)
{
    return long(lseek(fd, off_t(offset), whence));
}
int lumo_close(int fd)
{
    return close(fd);
}

// Makes both card folders under the working directory. The results are ignored, so folders that
// already exist simply stay with their files.
void _bu_init(void)
{
    mkdir("bu00", 0755);
    mkdir("bu10", 0755);
}

// Paths and folders. SDL2 has the base and preference paths; the folder calls
// SDL3 added are written over POSIX here.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_filesystem.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Answers path queries and changes folders for callers that expect SDL3's conventions. The two
// base and preference path calls go straight to SDL2, while the rest use POSIX calls and turn
// errno into an SDL error string. A failing call returns false or null with that error set, and
// text or lists handed out for the caller to free come from SDL's allocator. The glob call is the
// longest path: it collects every name below a root recursively, filters the names by pattern,
// sorts them and packs them into one block.
extern "C" const char *SDL3L_GetBasePath(void)
{
    // SDL3 keeps the text for the whole run; SDL2 hands out a copy to free.
    static const char *const s_base = SDL_GetBasePath();
    // The static initializer runs once, so a failed lookup is remembered too: later calls return
    // null again and set this error afresh.
    if (!s_base) SDL_SetError("Could not determine the base path");
    return s_base;
}

// SDL2 allocates the text, so the caller frees it with SDL_free, unlike the base path above.
extern "C" char *SDL3L_GetPrefPath(const char *org, const char *app)
{
    return SDL_GetPrefPath(org, app);
}

extern "C" char *SDL3L_GetCurrentDirectory(void)
{
    // getcwd reports ERANGE when the buffer is too short, so the size doubles from 256 to 512,
    // 1024 and so on until the path fits. Other errors end the loop, since a larger buffer would
    // not cure them.
    std::vector<char> buf(256);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) {
            SDL_SetError("getcwd failed: %s", std::strerror(errno));
            return nullptr;
        }
        buf.resize(buf.size() * 2);
    }
    const size_t len = std::strlen(buf.data());
    // The two extra bytes hold the trailing slash and the terminator. "/home/u" has length 7, so 9
    // bytes are taken, with the slash at index 7 and the zero at index 8.
    auto *out = static_cast<char *>(SDL_malloc(len + 2));
    if (!out) {
        SDL_OutOfMemory();
        return nullptr;
    }
    std::memcpy(out, buf.data(), len);
    size_t end = len;
    // The root folder "/" already ends in a slash and must not get a second one.
    if (end == 0 || out[end - 1] != '/') out[end++] = '/';
    out[end] = '\0';
    return out;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that can't be
// examined counts as not one.
static bool IsDirectory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

extern "C" bool SDL3L_CreateDirectory(const char *path)
{
    // SDL2's SDL_SetError returns -1, so comparing it with 0 yields false; the same idiom sets the
    // error and returns false in one statement throughout.
    if (!path || !*path) return SDL_SetError("Parameter 'path' is invalid") == 0;
    std::string full(path);
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    // Create each missing parent in turn, then the folder itself.
    for (size_t i = 1; i <= full.size(); ++i) {
        // A prefix ends just before a slash or at the end of the text. For "a/b" the calls are
        // mkdir "a" at i = 1 and "a/b" at i = 3. Starting at 1 keeps an absolute path from
        // yielding an empty prefix.
        if (i < full.size() && full[i] != '/') continue;
        const std::string prefix = full.substr(0, i);
        // A folder that already exists counts as success, so repeated calls work, but a plain file
        // of that name is an error. Parents made before a failure stay in place.
        if (mkdir(prefix.c_str(), 0770) != 0 && !(errno == EEXIST && IsDirectory(prefix.c_str()))) {
            SDL_SetError("Could not create '%s': %s", prefix.c_str(), std::strerror(errno));
            return false;
        }
    }
    return true;
}

extern "C" bool SDL3L_EnumerateDirectory(const char *path,
                                         SDL3L_EnumerateDirectoryCallback callback, void *userdata)
{
    if (!path || !*path || !callback)
        return SDL_SetError("Parameter 'path' or 'callback' is invalid") == 0;
    DIR *dir = opendir(path);
    if (!dir) return SDL_SetError("Can't open directory '%s': %s", path, std::strerror(errno)) == 0;
    std::string dirname(path);
    // The callback gets the folder with its slash, so it can append the entry name directly to
    // form a full path.
    if (dirname.back() != '/') dirname += '/';
    SDL3L_EnumerationResult result = SDL3L_ENUM_CONTINUE;
    while (result == SDL3L_ENUM_CONTINUE) {
        const dirent *ent = readdir(dir);
        if (!ent) break;
        if (!std::strcmp(ent->d_name, ".") || !std::strcmp(ent->d_name, "..")) continue;
        // The entry name belongs to the directory stream and may be overwritten by the next
        // readdir, so a callback that wants to keep it must copy it. A result other than continue
        // ends the loop, but only the failure result makes the whole call fail.
        result = callback(userdata, dirname.c_str(), ent->d_name);
    }
    closedir(dir);
    if (result == SDL3L_ENUM_FAILURE)
        return SDL_SetError("Enumeration stopped by the callback") == 0;
    return true;
}

extern "C" bool SDL3L_RemovePath(const char *path)
{
    if (!path || !*path) return SDL_SetError("Parameter 'path' is invalid") == 0;
    // A path that is already gone counts as removed. remove also takes folders, but only empty
    // ones.
    if (remove(path) == 0 || errno == ENOENT) return true;
    return SDL_SetError("Can't remove '%s': %s", path, std::strerror(errno)) == 0;
}

extern "C" bool SDL3L_RenamePath(const char *oldpath, const char *newpath)
{
    if (!oldpath || !*oldpath || !newpath || !*newpath)
        return SDL_SetError("Parameter 'oldpath' or 'newpath' is invalid") == 0;
    // POSIX rename replaces an existing file at the new path, and it fails when the two paths lie
    // on different file systems.
    if (rename(oldpath, newpath) == 0) return true;
    return SDL_SetError("Can't rename '%s': %s", oldpath, std::strerror(errno)) == 0;
}

static SDL3L_Time Nanoseconds(const timespec &t)
{
    // The seconds are converted before multiplying, so the product is formed in SDL3L_Time even
    // where time_t is narrower. 2 s and 5 ns give 2000000005.
    return SDL3L_Time(t.tv_sec) * 1000000000 + t.tv_nsec;
}

extern "C" bool SDL3L_GetPathInfo(const char *path, SDL3L_PathInfo *info)
{
    SDL3L_PathInfo dummy;
    // With no info wanted, the results go to a local, so the call can serve as a plain existence
    // test. The reset that follows comes before the checks, so a failed call leaves cleared fields
    // rather than old ones.
    if (!info) info = &dummy;
    *info = SDL3L_PathInfo{};
    if (!path || !*path) return SDL_SetError("Parameter 'path' is invalid") == 0;
    struct stat st;
    if (stat(path, &st) != 0)
        return SDL_SetError("Can't stat '%s': %s", path, std::strerror(errno)) == 0;
    if (S_ISREG(st.st_mode)) {
        info->type = SDL3L_PATHTYPE_FILE;
        info->size = Uint64(st.st_size);
    } else if (S_ISDIR(st.st_mode)) {
        // The size stays 0 for a folder, as st_size there doesn't describe its contents.
        info->type = SDL3L_PATHTYPE_DIRECTORY;
    } else {
        info->type = SDL3L_PATHTYPE_OTHER;
        info->size = Uint64(st.st_size);
    }
    info->create_time = Nanoseconds(st.st_ctim);
    info->modify_time = Nanoseconds(st.st_mtim);
    info->access_time = Nanoseconds(st.st_atim);
    return true;
}

static bool CharEqual(char a, char b, bool fold)
{
    if (!fold) return a == b;
    // tolower is undefined for negative values other than EOF, so bytes above 127 must pass
    // through unsigned char first. The comparison goes byte by byte.
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

// '*' stands for any run of characters other than '/', '?' for one character.
static bool GlobMatch(const char *pattern, const char *text, bool fold)
{
    for (; *pattern; ++pattern, ++text) {
        if (*pattern == '*') {
            // Tries the rest of the pattern at each possible end of the run, beginning with an
            // empty run. "*.png" against "a.png" fails at "a.png", then matches at ".png". This
            // loop leaves only by returning.
            for (const char *t = text;; ++t) {
                if (GlobMatch(pattern + 1, t, fold)) return true;
                if (!*t || *t == '/') return false;
            }
        }
        // Pattern is left but the text has ended. Stopping here also keeps '?' from stepping past
        // the terminator.
        if (!*text) return false;
        if (*pattern != '?' && !CharEqual(*pattern, *text, fold)) return false;
    }
    // The whole text must be used up: "a" does not match "ab".
    return !*text;
}

// Walks the tree depth first and appends names relative to root, with rel empty at the top. A
// folder that can't be opened adds nothing below it, though its own name is already listed. Each
// level keeps its directory stream open while deeper ones are read.
static void Collect(const std::string &root, const std::string &rel, std::vector<std::string> &out)
{
    const std::string folder = rel.empty() ? root : root + "/" + rel;
    DIR *dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent *ent = readdir(dir)) {
        if (!std::strcmp(ent->d_name, ".") || !std::strcmp(ent->d_name, "..")) continue;
        // The recursion takes this local string by reference. A reference to the element in out
        // would dangle once a deeper push_back moved the vector's storage.
        const std::string name = rel.empty() ? ent->d_name : rel + "/" + ent->d_name;
        out.push_back(name);
        if (IsDirectory((root + "/" + name).c_str())) Collect(root, name, out);
    }
    closedir(dir);
}

extern "C" char **SDL3L_GlobDirectory(const char *path, const char *pattern, SDL3L_GlobFlags flags,
                                      int *count)
{
    if (count) *count = 0;
    if (!path || !*path) {
        SDL_SetError("Parameter 'path' is invalid");
        return nullptr;
    }
    // Checked here because Collect returns silently when it can't open a folder, which would look
    // like an empty result.
    if (!IsDirectory(path)) {
        SDL_SetError("Can't open directory '%s'", path);
        return nullptr;
    }
    std::string root(path);
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::vector<std::string> all;
    Collect(root, "", all);
    std::vector<std::string> kept;
    const bool fold = (flags & SDL3L_GLOB_CASEINSENSITIVE) != 0;
    for (const std::string &name : all)
        if (!pattern || GlobMatch(pattern, name.c_str(), fold)) kept.push_back(name);
    // readdir gives no fixed order, so sorting makes the result repeatable. The order is by byte
    // value, which puts "Z" before "a".
    std::sort(kept.begin(), kept.end());

    // One block: the pointer array (null-terminated), then the strings.
    size_t bytes = (kept.size() + 1) * sizeof(char *);
    for (const std::string &name : kept)
        bytes += name.size() + 1;
    // For "a" and "b/c" with 8-byte pointers this is 3 * 8 + 2 + 4 = 30 bytes. One SDL_free
    // releases the lot, so the strings must not be freed singly. With no match the block still
    // holds the null entry, so an empty result differs from a failure.
    auto *block = static_cast<char **>(SDL_malloc(bytes));
    if (!block) {
        SDL_OutOfMemory();
        return nullptr;
    }
    // The pointers come first so that they are aligned; the strings need no alignment and start
    // right after the null entry.
    char *text = reinterpret_cast<char *>(block + kept.size() + 1);
    for (size_t i = 0; i < kept.size(); ++i) {
        block[i] = text;
        std::memcpy(text, kept[i].c_str(), kept[i].size() + 1);
        text += kept[i].size() + 1;
    }
    block[kept.size()] = nullptr;
    if (count) *count = int(kept.size());
    return block;
}

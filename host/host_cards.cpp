// Card folders under the config home and the import of saves that earlier
// versions left in bu00/ and bu10/ beside the program or the working folder.
#include "host/host_cards.h"

#include "host/host_options.h"
#include "lumo/lumo_file.h"
#include "platform/lumo_regular_file.h"
#include "platform/lumo_replace.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{

// Maps card names such as bu00:NAME to files under memory-cards beside the preferences file, and
// copies old saves there from the bu00 and bu10 folders of the working folder and the base path.
// Host_PrepareCards sets the order: resolve the card folder, read the marker, scan, write the
// marker, undo the copies if the run failed, and last hand Host_CardPath to Lumo. One ImportState
// travels through scan and import_entry and gathers the new marker lines and the files created, so
// the marker is written in one go and a failed run can be taken back.
enum { kSaveBytes = 8192, kMaxImports = 128 };
const char kMarkerHeader[] = "# Legacy saves already considered for import";

// Cuts the path at each separator and makes the folders from the outside in. For "/a/b" the calls
// are mkdir "/a", then "/a/b"; starting at 1 keeps a leading slash from becoming an empty name. On
// failure errno holds the reason, which Host_PrepareCards prints.
bool make_folders(const std::string &path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/' && path[i] != '\\') continue;
        if (mkdir(path.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    // mkdir gives EEXIST for a plain file of that name too, so the final path still has to prove
    // that it is a folder.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    // stat succeeded here and sets no error of its own, so the reason is filled in by hand.
    errno = ENOTDIR;
    return false;
}

// Reads a whole regular file; on failure `why` says why ("Permission
// denied", "not a regular file").
bool load_file(const std::string &path, std::string *out, std::string *why)
{
    LumoRegularFailure failure = LUMO_REGULAR_OK;
    FILE *f = lumo_fopen_regular(path.c_str(), &failure);
    if (!f) {
        *why = lumo_regular_reason(failure, errno);
        return false;
    }
    out->clear();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out->append(buf, n);
    // fread returns 0 both at the end and on an error; ferror tells them apart. After an error
    // `out` may hold part of the file, so callers must go by the return value.
    const bool ok = !std::ferror(f);
    if (!ok) *why = std::strerror(errno ? errno : EIO);
    std::fclose(f);
    return ok;
}

// Carries one run's results from file to file. Once `ok` is false the whole run counts as failed:
// the marker is not written and the files in `imported_paths` are removed.
struct ImportState {
    bool ok = true;
    unsigned imported = 0;
    unsigned kept = 0;
    std::vector<std::string> imported_paths;
    // The added newlines let a search for "\nbu00/NAME\n" match whole lines, including the first
    // and the last.
    std::string marker;     // "\n" + old text + "\n"
    // Stays 0 unless the marker exists and is empty, and 0 turns the time test in import_entry
    // off.
    time_t marker_time = 0; // modification time of an empty marker
    std::string added;      // lines of this run, each "\n" + line
};

// Decides merely whether import_entry prints a hint about the file; no image is opened here. The
// last dot counts and case does not, so "card.old.MCR" matches.
bool has_image_extension(const char *name)
{
    const char *dot = std::strrchr(name, '.');
    if (!dot) return false;
    for (const char *ext : {".srm", ".mcr", ".mcd", ".gme", ".mcs", ".mc", ".psv", ".vmp"})
        if (strcasecmp(dot, ext) == 0) return true;
    return false;
}

// Writes 8192 bytes to a fresh temporary in the target's folder, then renames it in.
bool copy_save(const std::string &data, const std::string &target)
{
    // cut + 1 keeps the separator in the folder part. Without a separator npos + 1 wraps to 0 and
    // the folder part is empty.
    const size_t cut = target.find_last_of("/\\");
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char tmp[HOST_PATH_MAX * 2];
    // The temporary shares the target's folder so that the rename stays on one file system. The
    // clock reading in nanoseconds makes the name fresh: 2 s and 5 ns gives 2000000005.
    std::snprintf(tmp, sizeof tmp, "%.*s.vq-save-import-%llu.tmp", int(cut + 1), target.c_str(),
                  (unsigned long long)ts.tv_sec * 1000000000ull + (unsigned long long)ts.tv_nsec);
    LumoReplace r;
    // Cleared so that a failure which sets no errno is reported as EIO and not as some earlier
    // error.
    errno = 0;
    if (lumo_replace_open(&r, target.c_str(), tmp) == 0 &&
        lumo_replace_write(&r, data.data(), data.size()) == 0 && lumo_replace_commit(&r) == 0)
        return true;
    std::fprintf(stderr, "Memory cards: cannot write %s (%s).\n", target.c_str(),
                 std::strerror(errno ? errno : EIO));
    return false;
}

// Takes one folder entry through the checks, cheapest first: name, size, marker, target, then the
// read and the copy. `folder` must end in a slash, because both the path and the card number are
// built on that.
void import_entry(ImportState *state, const std::string &folder, const char *name)
{
    const std::string path = folder + name;
    if (std::strlen(name) != 20 || std::strncmp(name, "VEDEZO-0491", 11) != 0) {
        if (has_image_extension(name))
            std::fprintf(stderr,
                         "Memory cards: %s is a memory card image, not a Lumo save; open it in the "
                         "save editor to "
                         "import its saves.\n",
                         path.c_str());
        return;
    }
    struct stat st;
    // A file of the wrong size is turned away before it is recorded, so a later start looks at it
    // again.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != kSaveBytes) {
        std::fprintf(stderr, "Memory cards: %s is not an 8192-byte Lumo save; not imported.\n",
                     path.c_str());
        return;
    }
    // With the closing slash the folder ends in "bu10/" or "bu00/", so the third character from
    // the end is the card digit.
    const unsigned card = (folder.size() >= 4 && folder[folder.size() - 3] == '1') ? 1 : 0;
    char line[64];
    std::snprintf(line, sizeof line, "bu%u0/%s", card, name);
    const std::string needle = std::string("\n") + line + "\n";
    // `added` has no closing newline yet, so one is lent to it for the search. This also catches a
    // save of the same card and name met earlier in this run: the folder scanned first wins.
    if (state->marker.find(needle) != std::string::npos ||
        (state->added + "\n").find(needle) != std::string::npos)
        return;
    // Recorded before the outcome is known, so a save that is too old or gives way to a current
    // one also counts as considered. The failed read below takes the line out again.
    state->added += std::string("\n") + line;
    // With an empty marker, its time stands in for the list: saves no newer than it are recorded
    // but not copied. Both times must be old, since a file moved in later can keep an old mtime
    // while its ctime is new.
    if (state->marker_time != 0 && st.st_ctime <= state->marker_time &&
        st.st_mtime <= state->marker_time)
        return;

    char console[64], target[HOST_PATH_MAX];
    std::snprintf(console, sizeof console, "bu%u0:%s", card, name);
    Host_CardPath(target, console, sizeof target);
    // An empty target means that the card folder or the path could not be made, which fails the
    // run.
    if (!target[0]) {
        state->ok = false;
        return;
    }
    if (access(target, F_OK) == 0) {
        //! The save already in the card folder wins; the old copy is only recorded.
        ++state->kept;
        std::fprintf(stderr,
                     "Memory cards: kept %s; the save of the same name in %s was not imported.\n",
                     target, folder.c_str());
        return;
    }
    std::string data, why;
    if (!load_file(path, &data, &why)) {
        // One save that cannot be read keeps no other from the player's
        // cards; it is left as it is and tried again at the next start.
        std::fprintf(stderr, "Memory cards: %s cannot be read (%s); not imported.\n", path.c_str(),
                     why.c_str());
        // Drops the newline and the line just appended, 26 characters for a 25-character line.
        // This works because nothing has been added to the list since.
        state->added.resize(state->added.size() - std::strlen(line) - 1);
        return;
    }
    // The limit fails the run as a whole: with 128 copies made, one more save to copy leads to the
    // removal of those 128 as well.
    if (state->imported_paths.size() >= kMaxImports) {
        std::fprintf(stderr, "Memory cards: more than %d old saves; %s not imported.\n",
                     kMaxImports, path.c_str());
        state->ok = false;
        return;
    }
    // The file can change between the stat above and the read, so the bytes actually read are
    // measured again.
    if (data.size() != kSaveBytes) {
        std::fprintf(stderr, "Memory cards: %s is not an 8192-byte Lumo save; not imported.\n",
                     path.c_str());
        state->ok = false;
        return;
    }
    if (!copy_save(data, target)) {
        state->ok = false;
        return;
    }
    // Listed after the copy succeeded, and the target was found absent before it, so undoing the
    // run does not delete a save that was there earlier.
    state->imported_paths.push_back(target);
    ++state->imported;
}

// A missing folder is the normal case for a player without old saves, so it passes without a
// message and leaves the state untouched.
void scan(ImportState *state, const std::string &folder)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        // As with one unreadable save, the player's cards stay in use; what
        // the folder holds is considered at a start that can list it.
        std::fprintf(stderr, "Memory cards: %s cannot be read (%s); its saves not imported.\n",
                     folder.c_str(), std::strerror(errno));
        return;
    }
    const std::string prefix = folder + "/";
    while (const dirent *e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        import_entry(state, prefix, e->d_name);
    }
    closedir(dir);
}

// Replaces the whole marker with `text`, so the caller has to pass the old lines along with the
// new. If opening failed, the message also names the path with ".tmp" added.
bool write_marker(const std::string &path, const std::string &text)
{
    LumoReplace r;
    errno = 0;
    const bool opened = lumo_replace_open_reusing(&r, path.c_str(), nullptr) == 0;
    if (opened && lumo_replace_write(&r, text.data(), text.size()) == 0 &&
        lumo_replace_commit(&r) == 0)
        return true;
    const int error = errno ? errno : EIO;
    std::fprintf(stderr, "Memory cards: cannot write %s (%s%s%s).\n", path.c_str(),
                 opened ? "" : path.c_str(), opened ? "" : ".tmp: ", std::strerror(error));
    return false;
}

} // namespace

// Accepts "bu", a card digit 0 or 1, a second digit 0 to 3 and a colon. The folder is created on
// each call if it is missing, so a lookup can also write to the disk.
int Host_CardPath(char *out, const char *name, int size)
{
    if (!name || std::strlen(name) < 5 || name[0] != 'b' || name[1] != 'u' ||
        (name[2] != '0' && name[2] != '1') || name[3] < '0' || name[3] > '3' || name[4] != ':')
        return -1;
    const char *prefs = host_options.preferences_path;
    const char *last = nullptr;
    for (const char *p = prefs; *p; ++p)
        if (*p == '/' || *p == '\\') last = p;
    if (!last) return -1;
    if (size < 1) return 0;
    const int n =
        std::snprintf(out, size_t(size), "%.*s/memory-cards/%.4s", int(last - prefs), prefs, name);
    // snprintf returns the length it wanted, so n >= size means a cut-off path. That is given back
    // as empty, not as the name of some other folder.
    if (n < 0 || n >= size || !make_folders(out)) {
        out[0] = '\0';
        return 0;
    }
    // Skips "bu00:". A pattern beginning with '*' yields the folder with its closing slash, which
    // is the form Host_PrepareCards asks for.
    const char *file = name + 5;
    const int m = std::snprintf(out + n, size_t(size - n), "/%s", *file == '*' ? "" : file);
    if (m < 0 || m >= size - n) out[0] = '\0';
    return 0;
}

void Host_PrepareCards(void)
{
    ImportState state;
    char card[HOST_PATH_MAX];
    errno = 0;
    Host_CardPath(card, "bu00:*", sizeof card);
    const size_t card_len = std::strlen(card);
    // A usable result ends in "bu00/", which is five characters, so an empty path fails here.
    bool ok = card_len > 5;
    if (!ok) {
        const char *prefs = host_options.preferences_path;
        const char *slash = std::strrchr(prefs, '/');
        if (slash)
            std::fprintf(stderr, "Memory cards: cannot make %.*s/memory-cards/bu00 (%s).\n",
                         int(slash - prefs), prefs, std::strerror(errno ? errno : EIO));
    }
    std::string marker_path;
    bool marker_missing = true, marker_empty = false, marker_unread = false;
    if (ok) {
        // Taking off "bu00/" leaves the memory-cards folder, so one marker serves both cards.
        marker_path = std::string(card, card_len - 5) + ".legacy-imported";
        struct stat st;
        if (stat(marker_path.c_str(), &st) == 0) {
            marker_missing = false;
            std::string text, why;
            // Without the record of what was considered, an import could bring
            // back saves the player deleted: this run imports nothing, the
            // record stays as it is, and the cards are the player's own.
            marker_unread = !load_file(marker_path, &text, &why);
            if (marker_unread)
                std::fprintf(stderr,
                             "Memory cards: %s cannot be read (%s); left as it is, no old saves "
                             "imported in this run.\n",
                             marker_path.c_str(), why.c_str());
            marker_empty = !marker_unread && text.empty();
            if (marker_empty) state.marker_time = st.st_mtime;
            state.marker = "\n" + text + "\n";
        } else {
            // Two newlines stand for an empty text, so the substr that later strips the wrapping
            // is valid here too.
            state.marker = "\n\n";
        }
    }
    if (ok && !marker_unread) {
        char cwd[HOST_PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) {
            scan(&state, std::string(cwd) + "/bu00");
            scan(&state, std::string(cwd) + "/bu10");
        }
        // The base path is joined without a slash, so it has to end in one. It comes second, so
        // the working folder's copy of a save is preferred.
        if (const char *base = Host_BasePath()) {
            scan(&state, std::string(base) + "bu00");
            scan(&state, std::string(base) + "bu10");
        }
        // A missing or empty marker is written even when no save was found; from then on the list
        // decides and no longer the file's time.
        if (state.ok && (marker_missing || marker_empty || !state.added.empty())) {
            std::string old = state.marker.substr(1, state.marker.size() - 2);
            // The added lines bring their own leading newline, so one at the end of the old text
            // would leave a blank line. "H\nbu00/A\n" plus "\nbu10/B" becomes
            // "H\nbu00/A\nbu10/B\n".
            if (!old.empty() && old.back() == '\n') old.pop_back();
            const std::string header = kMarkerHeader;
            // The header must be followed by the end or a newline, so a longer first line that
            // starts with the same words does not pass for it.
            const bool has_header = old.compare(0, header.size(), header) == 0 &&
                                    (old.size() == header.size() || old[header.size()] == '\n');
            const std::string text = has_header ? old : header + (old.empty() ? "" : "\n" + old);
            const std::string body = text + state.added + "\n";
            if (!write_marker(marker_path, body)) state.ok = false;
        }
        // Covers a failed marker write too. Copies left without a record would let a later start
        // bring back saves the player has since deleted.
        if (!state.ok)
            for (const std::string &p : state.imported_paths)
                std::remove(p.c_str());
        ok = state.ok;
    }
    // Returns before the callback is set, so Lumo is not pointed at a card folder that is not
    // ready.
    if (!ok) {
        std::fprintf(stderr, "Cannot prepare user memory cards; legacy cards remain in use.\n");
        return;
    }
    if (state.imported || state.kept)
        std::fprintf(
            stderr,
            "Memory cards: imported %u old save(s); kept %u current save(s) over older copies.\n",
            state.imported, state.kept);
    // Six characters fewer drops "/bu00/" and prints the memory-cards folder.
    std::fprintf(stderr, "Memory cards: %.*s (bu00 is card 1, bu10 card 2)\n", int(card_len - 6),
                 card);
    // Set last, once the import is settled. The import itself calls Host_CardPath directly and
    // does not need the callback.
    Lumo_AdjustPathCB(Host_CardPath);
}

/*
 * Finds the game's card folders and older ones, recognises saves in them and picks the folder to
 * show first. The settings folder comes from the environment, and the two card paths are built
 * from it without checking that they exist. Counting saves rests on one test of a file's name,
 * type and size, and the choice of start folder rests on those counts. The search for old folders
 * leaves out the game's own cards, so the same folder is not offered in both roles. Nothing here
 * writes to a card.
 */
#include "editor/core/card_location.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include <vq/save_file.h>

#include "editor/core/charset.h"

extern char **environ;

namespace editor::card_location
{

namespace
{

std::optional<std::string> NonEmptyEnv(const char *name)
{
    const char *value = std::getenv(name);
    // An empty variable counts as unset, so settings_dir() falls through to its next choice
    // instead of building a relative path.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

bool SameFolder(const fs::path &a, const fs::path &b)
{
    std::error_code ea, eb;
    // canonical() resolves links and ".." but needs an existing path, so a missing folder on
    // either side makes the two differ.
    fs::path ca = fs::canonical(a, ea);
    fs::path cb = fs::canonical(b, eb);
    return !ea && !eb && ca == cb;
}

} // namespace

std::optional<fs::path> settings_dir()
{
    // This override names the settings folder itself: no game folder name is added to it, unlike
    // the choices below.
    if (auto home = NonEmptyEnv("VQ_CONFIG_HOME")) return fs::path(*home);
#ifdef __APPLE__
    if (auto home = NonEmptyEnv("HOME"))
        return fs::path(*home) / "Library/Application Support/Vantor Qel";
#else
    // The game's own rule on Linux: the XDG data folder.
    if (auto data = NonEmptyEnv("XDG_DATA_HOME")) return fs::path(*data) / "Vantor Qel";
    if (auto home = NonEmptyEnv("HOME")) return fs::path(*home) / ".local/share/Vantor Qel";
#endif
    return std::nullopt;
}

Cards cards_in(const fs::path &settings)
{
    fs::path cards = settings / "memory-cards";
    return {cards / "bu00", cards / "bu10"};
}

bool is_save_file(const fs::path &path)
{
    std::string name = path.filename().string();
    // The length counts bytes, not characters. The cheap name tests run first, so files with other
    // names cost no disk access.
    if (name.size() != vq::save::kFileNameLength || !charset::utf8_code_points(name) ||
        name.compare(0, std::strlen(vq::save::kFileNamePrefix), vq::save::kFileNamePrefix) != 0)
        return false;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    uintmax_t size = fs::file_size(path, ec);
    return !ec && size == vq::save::kSize;
}

size_t save_count(const fs::path &folder)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return 0;
    size_t count = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (is_save_file(it->path())) ++count;
    }
    return count;
}

StartChoice start_card(const std::optional<Cards> &cards, const std::vector<fs::path> &old_folders)
{
    // A folder with saves beats an empty one. With bu00 empty and two saves in bu10, the result is
    // bu10 with `second` true; old folders are tried only when both cards hold no saves.
    if (cards) {
        if (save_count(cards->first) > 0) return GameCard{cards->first, false};
        if (save_count(cards->second) > 0) return GameCard{cards->second, true};
    }
    for (const fs::path &old : old_folders) {
        if (save_count(old) > 0) return OldCard{old};
    }
    std::error_code ec;
    if (cards && fs::is_directory(cards->first, ec)) return GameCard{cards->first, false};
    return std::monostate{};
}

std::optional<fs::path> executable_dir()
{
#ifdef __APPLE__
    char buf[4096];
    uint32_t size = sizeof buf;
    // A non-zero result means the path does not fit in the buffer.
    if (_NSGetExecutablePath(buf, &size) != 0) return std::nullopt;
    return fs::path(buf).parent_path();
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe.parent_path();
#endif
}

std::vector<fs::path> legacy_cards()
{
    std::vector<fs::path> bases = {".", ".."};
    if (auto exe = executable_dir()) bases.push_back(*exe);
    std::optional<Cards> game;
    if (auto settings = settings_dir()) game = cards_in(*settings);
    std::vector<fs::path> out;
    for (const fs::path &base : bases) {
        for (const char *name : {"bu00", "bu10"}) {
            fs::path candidate = base / name;
            std::error_code ec;
            if (!fs::is_directory(candidate, ec)) continue;
            // The bases can overlap: when the program is started from its own folder, "." and the
            // executable's folder are the same, and bu00 must be listed once.
            bool dropped =
                game && (SameFolder(candidate, game->first) || SameFolder(candidate, game->second));
            for (const fs::path &listed : out)
                dropped = dropped || SameFolder(candidate, listed);
            if (!dropped) out.push_back(candidate);
        }
    }
    return out;
}

Status reveal(const fs::path &folder)
{
#ifdef __APPLE__
    const char *opener = "open";
#else
    const char *opener = "xdg-open";
#endif
    std::string arg = folder.string();
    char *argv[] = {const_cast<char *>(opener), arg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp() returns the error number itself, hence strerror(rc) and not errno. Only a
    // failure to start is reported; the opener's own exit status is dropped.
    int rc = posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ);
    if (rc != 0) return Error(std::strerror(rc)).context("cannot open " + arg);
    // Reap the opener whenever it ends, without making the caller wait.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return Ok{};
}

} // namespace editor::card_location

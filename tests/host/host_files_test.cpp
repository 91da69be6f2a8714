// The host's own files in the config home and the working folder, each met
// with something bad at its name: a FIFO, a folder, a link, a file or folder
// this user cannot read. Every case runs the start-up's preferences and card
// preparation in a child process that an alarm ends if it hangs; the message
// must name the file, and every file but the ones the run may write keeps
// its bytes. Root reads a mode-000 file, so the unreadable cases run the
// child as an ordinary user.
#include "host/host_options.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

const char kSaveA[] = "VEDEZO-049130000000A";
const char kSaveB[] = "VEDEZO-049130000000B";

// The config home, the working folder, and a file of the user's outside
// both that a link may point at.
struct Place {
    std::string home, work, victim;
};

// What a file was: its kind, mode and bytes (a link's target).
struct Entry {
    mode_t mode = 0;
    std::string bytes;
    bool operator==(const Entry &) const = default;
};

// Reads `path` even when its mode forbids it, putting the mode back after.
std::string ReadAnyway(const std::string &path, mode_t mode)
{
    if ((mode & S_IRUSR) == 0) chmod(path.c_str(), mode | S_IRUSR);
    const std::string bytes = vqtest::ReadFile(path);
    if ((mode & S_IRUSR) == 0) chmod(path.c_str(), mode & 07777);
    return bytes;
}

void Snapshot(const std::string &path, std::map<std::string, Entry> *out)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    Entry &e = (*out)[path];
    e.mode = st.st_mode;
    if (S_ISREG(st.st_mode)) {
        e.bytes = ReadAnyway(path, st.st_mode);
    } else if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        e.bytes.assign(target, n > 0 ? size_t(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
        const bool closed = (st.st_mode & S_IRWXU) != S_IRWXU;
        if (closed) chmod(path.c_str(), st.st_mode | S_IRWXU);
        if (DIR *dir = opendir(path.c_str())) {
            std::vector<std::string> names;
            while (const dirent *d = readdir(dir))
                if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
                    names.push_back(d->d_name);
            closedir(dir);
            for (const std::string &name : names)
                Snapshot(path + "/" + name, out);
        }
        if (closed) chmod(path.c_str(), st.st_mode & 07777);
    }
}

void WriteSave(const std::string &path, char fill)
{
    vqtest::WriteFile(path, std::string(8192, fill));
}

void MakeFolder(const std::string &path)
{
    mkdir(path.c_str(), 0777);
    chmod(path.c_str(), 0777); // the ordinary user of a case writes here too
}

struct Case {
    const char *name;
    std::function<void(const Place &)> setup;
    bool as_user;                        // run the child as an ordinary user
    std::vector<std::string> said;       // lines (with "%H" the home, "%W" the work folder)
    std::vector<std::string> not_said;   // texts that must not appear
    std::vector<std::string> may_change; // paths under the home the run may write
    int saved;                           // what Host_SaveOptions gives
    // Further checks after the run: "" when they hold, else what did not.
    std::function<std::string(const Place &)> after = nullptr;
};

// Only a file that does not exist is new; what the run finds is left alone.
const Case kCases[] = {
    {"preferences' temporary name is a FIFO",
     [](const Place &at) { mkfifo((at.home + "/vantor-qel.toml.tmp").c_str(), 0666); },
     false,
     {"Memory cards: %H/memory-cards (bu00 is card 1, bu10 card 2)\n"},
     {"cannot"},
     {"vantor-qel.toml", "vantor-qel.toml.tmp", "memory-cards"},
     1},
    {"preferences' temporary name links to the user's file",
     [](const Place &at) {
         symlink(at.victim.c_str(), (at.home + "/vantor-qel.toml.tmp").c_str());
     },
     false,
     {},
     {"cannot"},
     {"vantor-qel.toml", "vantor-qel.toml.tmp", "memory-cards"},
     1},
    {"preferences' temporary name is a folder",
     [](const Place &at) { MakeFolder(at.home + "/vantor-qel.toml.tmp"); },
     false,
     {"%H/vantor-qel.toml: cannot be saved (%H/vantor-qel.toml.tmp: Is a directory)"},
     {},
     {"memory-cards"},
     0},
    {"card record's temporary name is a FIFO",
     [](const Place &at) {
         MakeFolder(at.home + "/memory-cards");
         mkfifo((at.home + "/memory-cards/.legacy-imported.tmp").c_str(), 0666);
     },
     false,
     {"Memory cards: %H/memory-cards (bu00 is card 1, bu10 card 2)\n"},
     {"cannot", "legacy cards"},
     {"vantor-qel.toml", "memory-cards"},
     1},
    {"card record's temporary name links to the user's file",
     [](const Place &at) {
         MakeFolder(at.home + "/memory-cards");
         symlink(at.victim.c_str(), (at.home + "/memory-cards/.legacy-imported.tmp").c_str());
     },
     false,
     {"Memory cards: %H/memory-cards (bu00 is card 1, bu10 card 2)\n"},
     {"cannot", "legacy cards"},
     {"vantor-qel.toml", "memory-cards"},
     1},
    {"card record's temporary name is a folder",
     [](const Place &at) {
         MakeFolder(at.home + "/memory-cards");
         MakeFolder(at.home + "/memory-cards/.legacy-imported.tmp");
     },
     false,
     {"Memory cards: cannot write %H/memory-cards/.legacy-imported (",
      "Cannot prepare user memory cards; legacy cards remain in use.\n"},
     {},
     {"vantor-qel.toml", "memory-cards/bu00", "memory-cards/bu10"},
     1},
    {"an old save cannot be read",
     [](const Place &at) {
         MakeFolder(at.work + "/bu00");
         WriteSave(at.work + "/bu00/" + kSaveA, 'a');
         chmod((at.work + "/bu00/" + kSaveA).c_str(), 0);
         WriteSave(at.work + "/bu00/" + kSaveB, 'b');
     },
     true,
     {"Memory cards: %W/bu00/" + std::string(kSaveA) +
          " cannot be read (Permission denied); not imported.\n",
      "Memory cards: imported 1 old save(s); kept 0 current save(s) over older copies.\n",
      "Memory cards: %H/memory-cards (bu00 is card 1, bu10 card 2)\n"},
     {"legacy cards"},
     {"vantor-qel.toml", "memory-cards"},
     1,
     [](const Place &at) {
         // The readable save came in; the other is not recorded as considered,
         // so a start that can read it imports it.
         const std::string record = vqtest::ReadFile(at.home + "/memory-cards/.legacy-imported");
         if (record !=
             "# Legacy saves already considered for import\nbu00/" + std::string(kSaveB) + "\n")
             return "record: " + record;
         if (vqtest::ReadFile(at.home + "/memory-cards/bu00/" + kSaveB) != std::string(8192, 'b'))
             return std::string("save B not imported");
         return std::string();
     }},
    {"an old card folder cannot be read",
     [](const Place &at) {
         MakeFolder(at.work + "/bu00");
         WriteSave(at.work + "/bu00/" + kSaveA, 'a');
         chmod((at.work + "/bu00").c_str(), 0);
     },
     true,
     {"Memory cards: %W/bu00 cannot be read (Permission denied); its saves not imported.\n",
      "Memory cards: %H/memory-cards (bu00 is card 1, bu10 card 2)\n"},
     {"legacy cards"},
     {"vantor-qel.toml", "memory-cards"},
     1},
    {"the card record cannot be read",
     [](const Place &at) {
         MakeFolder(at.home + "/memory-cards");
         vqtest::WriteFile(at.home + "/memory-cards/.legacy-imported", "mine\n");
         chmod((at.home + "/memory-cards/.legacy-imported").c_str(), 0);
         MakeFolder(at.work + "/bu00");
         WriteSave(at.work + "/bu00/" + kSaveB, 'b');
     },
     true,
     {"Memory cards: %H/memory-cards/.legacy-imported cannot be read (Permission denied); left "
      "as it is, no old saves imported in this run.\n",
      "Memory cards: %H/memory-cards (bu00 is card 1, bu10 card 2)\n"},
     {"legacy cards", "imported 1"},
     {"vantor-qel.toml", "memory-cards/bu00", "memory-cards/bu10"},
     1},
    {"the card record is a FIFO",
     [](const Place &at) {
         MakeFolder(at.home + "/memory-cards");
         mkfifo((at.home + "/memory-cards/.legacy-imported").c_str(), 0666);
     },
     false,
     {"Memory cards: %H/memory-cards/.legacy-imported cannot be read (not a regular file); left "
      "as it is, no old saves imported in this run.\n",
      "Memory cards: %H/memory-cards (bu00 is card 1, bu10 card 2)\n"},
     {"legacy cards"},
     {"vantor-qel.toml", "memory-cards/bu00", "memory-cards/bu10"},
     1},
    {"the card record is a folder",
     [](const Place &at) {
         MakeFolder(at.home + "/memory-cards");
         MakeFolder(at.home + "/memory-cards/.legacy-imported");
     },
     false,
     {"Memory cards: %H/memory-cards/.legacy-imported cannot be read (not a regular file); left "
      "as it is, no old saves imported in this run.\n"},
     {"legacy cards"},
     {"vantor-qel.toml", "memory-cards/bu00", "memory-cards/bu10"},
     1},
    {"the preferences file is a FIFO",
     [](const Place &at) { mkfifo((at.home + "/vantor-qel.toml").c_str(), 0666); },
     false,
     {"%H/vantor-qel.toml: not a regular file, preferences skipped\n",
      "%H/vantor-qel.toml: kept as it is; settings changed in this run are not saved\n"},
     {},
     {"memory-cards"},
     0},
    {"the config home is a file",
     [](const Place &at) {
         rmdir(at.home.c_str());
         vqtest::WriteFile(at.home, "mine\n");
     },
     false,
     {"Config home %H cannot be used (not a folder): settings, memory cards and the mods' files "
      "are not kept there in this run\n",
      "Memory cards: cannot make %H/memory-cards/bu00 (Not a directory).\n",
      "%H/vantor-qel.toml: cannot be saved ("},
     {},
     {},
     0},
    {"the config home is a FIFO",
     [](const Place &at) {
         rmdir(at.home.c_str());
         mkfifo(at.home.c_str(), 0666);
     },
     false,
     {"Config home %H cannot be used (not a folder)"},
     {},
     {},
     0},
    {"the config home cannot be read",
     [](const Place &at) {
         vqtest::WriteFile(at.home + "/vantor-qel.toml", "[audio]\nvolume = 40\n");
         chmod(at.home.c_str(), 0);
     },
     true,
     {"Config home %H cannot be used (Permission denied)",
      "%H/vantor-qel.toml: cannot be read (Permission denied), preferences skipped\n"},
     {},
     {},
     0},
};

std::string Fill(std::string text, const Place &at)
{
    for (size_t i; (i = text.find("%H")) != std::string::npos;)
        text.replace(i, 2, at.home);
    for (size_t i; (i = text.find("%W")) != std::string::npos;)
        text.replace(i, 2, at.work);
    return text;
}

// Runs the start-up's preferences and cards, then a save of the
// preferences, in a child; its stderr goes to `log`. False when it hung.
bool RunChild(const Place &at, bool as_user, const std::string &log)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        alarm(20); // a hang ends the child: the parent reports it
        const int fd = open(log.c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(3);
        if (as_user && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(4);
        if (chdir(at.work.c_str()) != 0) _exit(5);
        setenv("VQ_CONFIG_HOME", at.home.c_str(), 1);
        Host_InitOptions(1);
        const int saved = Host_SaveOptions();
        std::fprintf(stderr, "saved=%d\n", saved);
        std::fflush(stderr);
        _exit(0); // no exit handlers: they belong to the parent
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MayChange(const std::string &path, const Place &at, const Case &c)
{
    for (const std::string &p : c.may_change) {
        const std::string full = at.home + "/" + p;
        if (path == full || path.compare(0, full.size() + 1, full + "/") == 0) return true;
    }
    return false;
}

TEST(HostFiles, EveryBadFileIsNamedAndLeftAsItIs)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string root = vqtest::NewTempDir("host-files");
        // The ordinary user of a case passes through the test's folders.
        chmod(root.c_str(), 0777);
        const std::string parent = root.substr(0, root.rfind('/'));
        struct stat parent_st;
        ASSERT_EQ(stat(parent.c_str(), &parent_st), 0);
        chmod(parent.c_str(), parent_st.st_mode | 0011);
        const Place at = {root + "/home", root + "/work", root + "/mine.txt"};
        MakeFolder(at.home);
        MakeFolder(at.work);
        vqtest::WriteFile(at.victim, "the user's own file\n");
        c.setup(at);
        const std::string log = vqtest::NewTempDir("host-files-log") + "/stderr.txt";
        vqtest::WriteFile(log, "");
        chmod(log.c_str(), 0666);

        std::map<std::string, Entry> before, after;
        Snapshot(root, &before);
        const bool ended = RunChild(at, c.as_user, log);
        chmod(parent.c_str(), parent_st.st_mode & 07777);
        EXPECT_TRUE(ended) << "the run hung or failed";
        Snapshot(root, &after);
        const std::string err = vqtest::ReadFile(log);

        for (const std::string &line : c.said)
            EXPECT_NE(err.find(Fill(line, at)), std::string::npos) << Fill(line, at) << "\n" << err;
        for (const std::string &text : c.not_said)
            EXPECT_EQ(err.find(text), std::string::npos) << text << "\n" << err;
        EXPECT_NE(err.find("saved=" + std::to_string(c.saved) + "\n"), std::string::npos) << err;
        for (const auto &[path, entry] : before) {
            if (MayChange(path, at, c)) continue;
            const auto now = after.find(path);
            if (now == after.end()) {
                ADD_FAILURE() << path << " is gone";
                continue;
            }
            EXPECT_TRUE(now->second == entry) << path << " changed";
        }
        EXPECT_EQ(vqtest::ReadFile(at.victim), "the user's own file\n");
        if (c.after) {
            EXPECT_EQ(c.after(at), "");
        }
        // Put back what the test closed, so its folders can be removed.
        for (const auto &[path, entry] : after)
            if (S_ISDIR(entry.mode) || S_ISREG(entry.mode)) chmod(path.c_str(), 0755);
    }
}

} // namespace

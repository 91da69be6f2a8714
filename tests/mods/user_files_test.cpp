// Every reader of a user's file meets a FIFO at that file's name: it must
// refuse it at once, as it refuses a file it cannot read, and leave it there.
// A FIFO without a writer holds a blocking open (or the first read) for
// ever, so each case runs in a child process that an alarm ends if it hangs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "host/disc/disc_image.h"
#include "host/hd_pack.h"
#include "host/host_cards.h"
#include "host/host_options.h"
#include "lumo/lumo_file.h"
#include "mods/builtin/lang/lang_mod.h"
#include "mods/builtin/collection/collection.h"
#include "mods/builtin/lang/lang_pack.h"
#include "mods/builtin/phone/phone.h"
#include "mods/builtin/quicksave/quicksave.h"
#include "mods/builtin/wardrobe/costume_pack.h"
#include "mods/builtin/wardrobe/costume_pack_internal.h"
#include "mods/builtin/wardrobe/skin_swap.h"
#include "mods/builtin/wardrobe/wardrobe_core.h"
#include "mods/host/saves/vq_checkpoint.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/panel/vq_menu_internal.h"
#include "mods/host/previews/vq_skin.h"
#include "platform/hd_image.h"
#include "platform/lumo_regular_file.h"
#include "platform/lumo_replace.h"
#include "support/mods_fixture.h"
#include "temp_dir.h"

namespace
{

namespace fs = std::filesystem;

void write_file(const std::string &path, const std::string &text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A folder pack "fifo" under the config home: its pack.json and LICENSE
// unless the FIFO takes that name.
void folder_pack(const std::string &home)
{
    const std::string pack = home + "/packs/fifo/";
    if (!fs::exists(pack + "pack.json"))
        write_file(pack + "pack.json", R"({"format": 1, "id": "fifo", "name": "Fifo"})");
    write_file(pack + "LICENSE", "free\n");
}

// The only pack's character "c" was refused, the pack itself loaded.
std::string one_character_refused()
{
    if (vq_pack_count() != 1) return "packs: " + std::to_string(vq_pack_count());
    const VqCostumePack *p = vq_pack_at(0);
    if (p->reason[0] != '\0') return std::string("pack refused: ") + p->reason;
    if (p->characters != 0 || p->refused != 1)
        return "characters " + std::to_string(p->characters) + ", refused " +
               std::to_string(p->refused);
    return "";
}

std::string expect(bool held, const char *what)
{
    return held ? "" : what;
}

// Everything a case gets: the config home (the mod data folder and the
// working folder too) and the FIFO's path.
struct Place {
    std::string home, fifo;
};

struct FifoCase {
    const char *name;
    const char *file; // the FIFO, relative to the config home
    // Calls the reader: "" when it refused the FIFO as it should, else what it did.
    std::function<std::string(const Place &)> read;
};

const FifoCase kCases[] = {
    {"costume pack manifest", "packs/fifo/pack.json",
     [](const Place &at) {
         folder_pack(at.home);
         vq_packs_scan();
         if (vq_pack_count() != 1) return std::string("no pack listed");
         return expect(strcmp(vq_pack_at(0)->reason, "no readable pack.json") == 0,
                       vq_pack_at(0)->reason);
     }},
    {"costume pack character.json", "packs/fifo/characters/c/character.json",
     [](const Place &at) {
         folder_pack(at.home);
         vq_packs_scan();
         return one_character_refused();
     }},
    {"pack skin file", "packs/fifo/characters/c/texture.bin",
     [](const Place &at) {
         folder_pack(at.home);
         write_file(at.home + "/packs/fifo/characters/c/character.json",
                    R"({"name": "C", "tier": "extra"})");
         vq_packs_scan();
         return one_character_refused();
     }},
    {"costume pack zip", "packs/fifo.zip",
     [](const Place &at) {
         vq_packs_scan();
         if (vq_pack_count() != 0) return std::string("the FIFO was listed as a pack");
         VqPackZip z;
         return expect(vq_pack_zip_open(at.fifo.c_str(), &z) == 0, "opened as a zip");
     }},
    {"skin folder file", "vq_skins/fifo/texture.bin",
     [](const Place &) {
         void *data = nullptr;
         uint32_t size = 0;
         const int got = vq_read("fifo", "texture.bin", &data, &size);
         free(data);
         return expect(got == 0 && data == nullptr, "read");
     }},
    {"skin folder model", "vq_skins/fifo/model.bin",
     [](const Place &) { return expect(vq_skin_available("fifo") == 0, "listed as available"); }},
    {"bestiary profile", "vq_collection.ini",
     [](const Place &) {
         vq_profile_load();
         return expect(g_vq_profile.count == 0 && g_vq_profile.read_only, "entries read");
     }},
    {"bestiary legacy import", "vq_collection.dat",
     [](const Place &) {
         vq_profile_load();
         return expect(g_vq_profile.count == 0, "entries imported");
     }},
    {"wardrobe profile", "vq_wardrobe.ini",
     [](const Place &) {
         vq_ward_profile_load();
         return expect(vq_ward_profile_owned_count() == 0 &&
                           strcmp(vq_ward_profile_imported(), "none") == 0,
                       "costumes read");
     }},
    {"wardrobe legacy import", "vq_collection.dat",
     [](const Place &) {
         vq_ward_profile_load();
         return expect(strcmp(vq_ward_profile_imported(), "none") == 0, "imported");
     }},
    {"user call file", "vq_calls/mine.txt",
     [](const Place &) {
         vq_phone_packs_load();
         return expect(vq_phone_packs_problems() == 1, "not reported");
     }},
    {"copy of the built-in calls", "vq_calls/vq1.txt",
     [](const Place &) {
         vq_phone_packs_load();
         return std::string();
     }},
    {"language pack", "lang/fifo.vqlang",
     [](const Place &at) {
         VqLangPack pack;
         return expect(vq_lang_bundle_load(&pack, at.fifo.c_str()) == VQ_LANG_UNREADABLE,
                       "not refused as unreadable");
     }},
    {"language selection", "vq_lang_selection.dat",
     [](const Place &at) {
         VqLangSelection selection;
         return expect(vq_lang_selection_load(at.fifo.c_str(), &selection) == -2, "read");
     }},
    {"quick save", "quicksave_3.vqc",
     [](const Place &at) {
         static uint8_t card[8192];
         return expect(vq_quick_slot_state(3) == 3 &&
                           vq_checkpoint_read(at.fifo.c_str(), "VEDEZO-04913VQQUICKS", card) != 0,
                       "read as a quick save");
     }},
    {"legacy quick save", "quicksave_3.mcd",
     [](const Place &at) {
         static uint8_t card[8192];
         return expect(vq_quick_slot_state(3) == 3 &&
                           vq_checkpoint_read_legacy(at.fifo.c_str(), card) != 0,
                       "read as a quick save");
     }},
    {"mod settings", "vq_mods.ini",
     [](const Place &) { return expect(vq_menu_load_settings() == 0, "settings read"); }},
    {"preferences", "vantor-qel.toml",
     [](const Place &at) {
         Host_InitOptions(0);
         testing::internal::CaptureStderr();
         Host_LoadOptions(at.fifo.c_str());
         const std::string err = testing::internal::GetCapturedStderr();
         return expect(err == at.fifo + ": not a regular file, preferences skipped\n", err.c_str());
     }},
    {"card save", "bu00/VEDEZO-049130000000A",
     [](const Place &) {
         Lumo_AdjustPathCB(nullptr); // the working folder's bu00
         return expect(lumo_open("bu00:VEDEZO-049130000000A", LUMO_O_RDONLY) < 0, "opened");
     }},
    {"card import record", "memory-cards/.legacy-imported",
     [](const Place &) {
         testing::internal::CaptureStderr();
         Host_PrepareCards();
         const std::string err = testing::internal::GetCapturedStderr();
         // The record is left alone and the user's cards stay in use.
         return expect(err.find(".legacy-imported cannot be read (not a regular file)") !=
                               std::string::npos &&
                           err.find("legacy cards remain in use") == std::string::npos,
                       err.c_str());
     }},
    {"HD pack pointer", "mods/upscale/active.json",
     [](const Place &) {
         host_options.hd_backgrounds = 1;
         Host_HdInit();
         return expect(Host_HdEnabled() == 0 && Host_HdPackState() == HOST_HD_NO_PACK,
                       "pack taken");
     }},
    {"HD picture", "mods/upscale/fifo/title.png",
     [](const Place &at) {
         HdImage image;
         return expect(!LoadHdImage(at.fifo.c_str(), &image), "decoded");
     }},
    {"disc image", "disc.cue",
     [](const Place &at) {
         DiscImage image;
         const int opened = vq_disc_open(&image, at.fifo.c_str());
         const std::string error = image.error;
         if (opened) vq_disc_close(&image);
         return expect(!opened && error == "CUE is not a regular file: " + at.fifo, error.c_str());
     }},
};

// Runs `body` in a child process inside the config home: what it returns
// ("" when all went as it should), or what went wrong. The child's standard
// error goes to `err` when given.
std::string run_child(const Place &at, const std::function<std::string()> &body,
                      const std::string &err = "")
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        close(pipe_fds[0]);
        alarm(20); // a hang ends the child: the parent reports it
        if (!err.empty()) {
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(3);
            close(fd);
        }
        std::string result = "cannot enter the config home";
        if (chdir(at.home.c_str()) == 0) {
            setenv("VQ_CONFIG_HOME", at.home.c_str(), 1);
            unsetenv("VQ_HD_BACKGROUNDS");
            snprintf(host_options.preferences_path, sizeof host_options.preferences_path,
                     "%s/vantor-qel.toml", at.home.c_str());
            const std::string folder = at.home + "/";
            vq_log_set_dir(folder.c_str(), folder.size());
            result = body();
        }
        if (::write(pipe_fds[1], result.data(), result.size()) < 0) _exit(2);
        // No exit handlers: they belong to the parent (its temporary folders).
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string result;
    char chunk[256];
    ssize_t got;
    while ((got = read(pipe_fds[0], chunk, sizeof chunk)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        result.append(chunk, size_t(got));
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM
                   ? "the reader hung on the FIFO"
                   : "the child ended by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
    return result;
}

class UserFiles : public ModsTest
{
};

TEST_F(UserFiles, EveryReaderRefusesAFifoAtOnceAndLeavesIt)
{
    for (const FifoCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string home = vqtest::NewTempDir("fifo-home");
        const Place place = {home, home + "/" + c.file};
        fs::create_directories(fs::path(place.fifo).parent_path());
        ASSERT_EQ(mkfifo(place.fifo.c_str(), 0600), 0) << place.fifo;
        EXPECT_EQ(run_child(place, [&] { return c.read(place); }), "");
        struct stat st;
        EXPECT_TRUE(lstat(place.fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
            << "the FIFO is left in place";
    }
}

// ---- Every kind of bad file in place of each user file of the mods ----

// What stands at a user file's name.
enum Bad {
    BAD_FIFO = 1,        // a FIFO (root refuses it too)
    BAD_FOLDER = 2,      // a folder where a file belongs
    BAD_UNREADABLE = 4,  // a file the user may not read, simulated for root
    BAD_READ_ONLY = 8,   // a readable file whose folder refuses new files
    BAD_PLAIN_FILE = 16, // a file where a folder belongs
};

const char *bad_name(int bad)
{
    switch (bad) {
    case BAD_FIFO:
        return "FIFO";
    case BAD_FOLDER:
        return "folder";
    case BAD_UNREADABLE:
        return "unreadable";
    case BAD_READ_ONLY:
        return "read-only folder";
    default:
        return "plain file";
    }
}

// The user's files every case starts from: each must keep its bytes.
const std::pair<const char *, const char *> kUserFiles[] = {
    {"vq_mods.ini", "# Mods panel settings (page/label=value)\nQuick save/Hotkeys=0\n"},
    {"vq_wardrobe.ini", "format 1\nimported none\ncostume vq1/kept\n"},
    {"vq_collection.ini", "format 1\ncreature vq1/kept 3 7 1\n"},
    {"vq_lang_selection.dat", "not a selection, but the user's\n"},
    {"quicksave_3.vqc", "the user's quick save\n"},
    {"vq_mods.log", "the last run's log\n"},
    {"vq_play.log", "the play so far\n"},
    {"vq_calls/vq1.txt", "# the user's own copy\n"},
    {"packs/p.zip", "the user's pack\n"},
    {"lang/readme.txt", "the user's note\n"},
};

// Every entry under the config home: its bytes, or what it is.
std::map<std::string, std::string> snapshot(const std::string &home)
{
    std::map<std::string, std::string> all;
    for (const auto &e : fs::recursive_directory_iterator(home)) {
        const std::string name = fs::relative(e.path(), home).string();
        if (e.is_symlink() || e.is_fifo() || e.is_directory()) {
            all[name] = e.is_symlink() ? "<link>" : e.is_fifo() ? "<fifo>" : "<folder>";
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        all[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

// Makes the bad kind at `file` (relative to home).
void make_bad(const std::string &home, const std::string &file, int bad)
{
    const std::string path = home + "/" + file;
    if (bad == BAD_UNREADABLE || bad == BAD_READ_ONLY) {
        if (!fs::exists(path)) write_file(path, "the user's file\n");
        return;
    }
    fs::remove_all(path);
    fs::create_directories(fs::path(path).parent_path());
    if (bad == BAD_FIFO) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    }
    if (bad == BAD_FOLDER) write_file(path + "/inside", "kept\n");
    if (bad == BAD_PLAIN_FILE) write_file(path, "a file, not a folder\n");
}

struct BadCase {
    const char *name;
    const char *file;  // relative to the config home
    int kinds;         // the Bad kinds that apply
    const char *named; // the message names the file with this text
    // Runs the feature: "" when it refused, reported and kept working.
    std::string (*run)(const Place &at, int bad);
};

// Arms the write failure of a read-only folder for the next write.
void fail_writes(int bad)
{
    if (bad == BAD_READ_ONLY) lumo_replace_fail_at(LUMO_REPLACE_OPEN);
}

const BadCase kBadCases[] = {
    {"mod host log", "vq_mods.log", BAD_FIFO | BAD_FOLDER | BAD_UNREADABLE,
     "vq_mods.log cannot be written",
     [](const Place &, int) {
         vq_log_open_mods_log();
         vq_log_close_mods_log();
         return std::string();
     }},
    {"play log", "vq_play.log", BAD_FIFO | BAD_FOLDER | BAD_UNREADABLE,
     "vq_play.log cannot be written",
     [](const Place &, int) { return expect(vq_log("test", "a line") == -1, "written"); }},
    {"wardrobe profile", "vq_wardrobe.ini", BAD_FIFO | BAD_FOLDER | BAD_UNREADABLE | BAD_READ_ONLY,
     "vq_wardrobe.ini",
     [](const Place &, int bad) {
         vq_ward_profile_load();
         const int owned = bad == BAD_READ_ONLY ? 1 : 0;
         if (vq_ward_profile_owned_count() != owned) return std::string("costumes read");
         vq_ward_profile_own("vq1/new");
         fail_writes(bad);
         return expect(vq_ward_profile_save() == 0, "saved");
     }},
    {"bestiary profile", "vq_collection.ini",
     BAD_FIFO | BAD_FOLDER | BAD_UNREADABLE | BAD_READ_ONLY, "vq_collection.ini",
     [](const Place &, int bad) {
         vq_profile_load();
         if (g_vq_profile.count != (bad == BAD_READ_ONLY ? 1 : 0))
             return std::string("entries read");
         vq_profile_set_creature("vq1/new", 1, 0);
         fail_writes(bad);
         if (vq_profile_save_said("Unlocked 1 Bestiary entries") != 0) return std::string("saved");
         return expect(strncmp(vq_col_last_said(), "Bestiary not saved", 18) == 0, "shown as done");
     }},
    {"mod settings", "vq_mods.ini", BAD_FIFO | BAD_FOLDER | BAD_UNREADABLE | BAD_READ_ONLY,
     "vq_mods.ini",
     [](const Place &, int bad) {
         vq_menu_forget_saved();
         if (vq_menu_load_settings() != 0) return std::string("settings refused");
         fail_writes(bad);
         vq_menu_save_settings();
         return std::string();
     }},
    {"copy of the built-in calls", "vq_calls/vq1.txt", BAD_FIFO | BAD_FOLDER | BAD_UNREADABLE,
     "vq1.txt: can't read it",
     [](const Place &, int) {
         vq_phone_packs_load();
         return expect(vq_phone_store()->call_count == 54, "the built-in calls dropped");
     }},
    {"call folder", "vq_calls", BAD_FIFO | BAD_PLAIN_FILE, "vq_calls: not a folder",
     [](const Place &, int) {
         vq_phone_packs_load();
         return expect(vq_phone_store()->call_count == 54 && vq_phone_packs_problems() == 1,
                       "not reported, or the built-in calls dropped");
     }},
    {"quick save", "quicksave_3.vqc", BAD_FIFO | BAD_FOLDER | BAD_UNREADABLE, "quicksave_3.vqc",
     [](const Place &at, int) {
         static uint8_t card[8192];
         if (vq_quick_slot_state(3) != 3) return std::string("not reported as unreadable");
         if (vq_quick_load(3, 1) != 0) return std::string("loaded");
         return expect(vq_checkpoint_write((at.home + "/quicksave_3.vqc").c_str(), card) != 0,
                       "saved over");
     }},
    {"costume pack zip", "packs/p.zip", BAD_FIFO | BAD_UNREADABLE, "p.zip",
     [](const Place &, int bad) {
         vq_packs_scan();
         return expect(vq_pack_count() == (bad == BAD_FIFO ? 0 : 1), "listed");
     }},
    {"costume pack folder", "packs", BAD_FIFO | BAD_PLAIN_FILE, "packs: not a folder",
     [](const Place &, int) {
         vq_packs_scan();
         return expect(vq_pack_count() == 0, "listed");
     }},
    {"language folder", "lang", BAD_FIFO | BAD_PLAIN_FILE, "lang: not a folder",
     [](const Place &at, int) {
         vq_lang_load_dir((at.home + "/lang/").c_str());
         return std::string();
     }},
    {"HD pack pointer", "mods/upscale/active.json", BAD_FIFO | BAD_FOLDER | BAD_UNREADABLE,
     "active.json cannot be read",
     [](const Place &, int) {
         host_options.hd_backgrounds = 1;
         Host_HdInit();
         return expect(Host_HdEnabled() == 0, "pack taken");
     }},
    {"language selection", "vq_lang_selection.dat", BAD_FIFO | BAD_FOLDER | BAD_UNREADABLE,
     "vq_lang_selection.dat cannot be read",
     [](const Place &, int) {
         if (vq_lang_selection_start() != 1) return std::string("asked again");
         return expect(vq_lang_language_set(0) == 0, "saved over");
     }},
};

TEST_F(UserFiles, EachBadFileIsReportedByNameAndEveryFileKeepsItsBytes)
{
    for (const BadCase &c : kBadCases) {
        for (int bad = 1; bad <= BAD_PLAIN_FILE; bad <<= 1) {
            if ((c.kinds & bad) == 0) continue;
            SCOPED_TRACE(std::string(c.name) + ", " + bad_name(bad));
            const std::string root = vqtest::NewTempDir("bad-file");
            const Place place = {root + "/home", root + "/home/" + c.file};
            for (const auto &[name, text] : kUserFiles)
                write_file(place.home + "/" + name, text);
            make_bad(place.home, c.file, bad);
            const auto before = snapshot(place.home);
            const std::string err = root + "/stderr.txt";
            EXPECT_EQ(run_child(
                          place,
                          [&] {
                              if (bad == BAD_UNREADABLE) lumo_regular_fail_path(place.fifo.c_str());
                              return c.run(place, bad);
                          },
                          err),
                      "");
            std::ifstream in(err);
            const std::string said(std::istreambuf_iterator<char>(in), {});
            EXPECT_NE(said.find(c.named), std::string::npos) << "the message names the file:\n"
                                                             << said;
            const auto after = snapshot(place.home);
            for (const auto &[name, bytes] : before) {
                const auto now = after.find(name);
                EXPECT_TRUE(now != after.end() && now->second == bytes) << name << " changed";
            }
            for (const auto &[name, bytes] : after)
                EXPECT_TRUE(before.count(name) != 0) << name << " was left behind";
        }
    }
}

} // namespace

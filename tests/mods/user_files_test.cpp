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
#include <string>

#include "host/disc/disc_image.h"
#include "host/hd_pack.h"
#include "host/host_cards.h"
#include "host/host_options.h"
#include "lumo/lumo_file.h"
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
#include "mods/host/previews/vq_skin.h"
#include "platform/hd_image.h"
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
         return expect(g_vq_profile.count == 0 && !g_vq_profile.read_only, "entries read");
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
         return expect(vq_phone_packs_problems() == 0, "problems reported");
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
         return expect(vq_lang_selection_load(at.fifo.c_str(), &selection) == -1, "read");
     }},
    {"quick save", "quicksave_3.vqc",
     [](const Place &at) {
         static uint8_t card[8192];
         return expect(vq_quick_slot_state(3) == 0 &&
                           vq_checkpoint_read(at.fifo.c_str(), "VEDEZO-04913VQQUICKS", card) != 0,
                       "read as a quick save");
     }},
    {"legacy quick save", "quicksave_3.mcd",
     [](const Place &at) {
         static uint8_t card[8192];
         return expect(vq_quick_slot_state(3) == 0 &&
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
         return expect(err == "Cannot prepare user memory cards; legacy cards remain in use.\n",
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

// Runs one case in a child process: "" when the reader refused the FIFO at
// once, else what went wrong.
std::string run_case(const FifoCase &c, const Place &at)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        close(pipe_fds[0]);
        alarm(20); // a hang ends the child: the parent reports it
        std::string result = "cannot enter the config home";
        if (chdir(at.home.c_str()) == 0) {
            setenv("VQ_CONFIG_HOME", at.home.c_str(), 1);
            unsetenv("VQ_HD_BACKGROUNDS");
            snprintf(host_options.preferences_path, sizeof host_options.preferences_path,
                     "%s/vantor-qel.toml", at.home.c_str());
            const std::string folder = at.home + "/";
            vq_log_set_dir(folder.c_str(), folder.size());
            result = c.read(at);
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
        EXPECT_EQ(run_case(c, place), "");
        struct stat st;
        EXPECT_TRUE(lstat(place.fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
            << "the FIFO is left in place";
    }
}

} // namespace

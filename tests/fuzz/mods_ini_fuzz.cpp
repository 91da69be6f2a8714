// The mods panel's settings file as a user might leave it: the bytes become
// vq_mods.ini in the mod data folder, which is read as the host start reads
// it and written back as closing the panel does. Writing what was read and
// reading it again must give the same file.
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/panel/vq_menu_internal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// A RAM-backed folder when there is one: every save syncs its file.
std::string DataFolder()
{
    struct stat st;
    const char *root = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string dir = std::string(root) + "/vq-fuzz-ini-" + std::to_string(getpid()) + "/";
    mkdir(dir.c_str(), 0700);
    return dir;
}

std::string ReadAll(const std::string &path)
{
    std::string bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string dir = DataFolder();
    static const std::string ini = dir + "vq_mods.ini";
    vq_log_set_dir(dir.c_str(), dir.size());
    FILE *f = std::fopen(ini.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    vq_menu_forget_saved();
    if (vq_menu_load_settings() != 0) std::abort();
    vq_menu_save_settings();
    const std::string first = ReadAll(ini);

    vq_menu_forget_saved();
    if (vq_menu_load_settings() != 0) std::abort();
    vq_menu_save_settings();
    if (ReadAll(ini) != first) std::abort(); // a saved file reads back as itself
    return 0;
}

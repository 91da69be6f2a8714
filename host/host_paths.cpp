// The program's base folder and the per-user preferences folder.
#include "host/host_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool make_folders(const std::string &path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

const char *Host_BasePath(void)
{
    static char s_base[HOST_PATH_MAX];
    if (s_base[0]) return s_base;
    char exe[HOST_PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0 || size_t(n) >= sizeof exe - 1) return nullptr;
    exe[n] = '\0';
    char *slash = std::strrchr(exe, '/');
    if (!slash) return nullptr;
    slash[1] = '\0';
    std::strcpy(s_base, exe);
    return s_base;
}

const char *Host_PrefPath(void)
{
    static char s_pref[HOST_PATH_MAX];
    std::string root;
#ifdef __APPLE__
    const char *home = std::getenv("HOME");
    if (!home || !*home) return nullptr;
    root = std::string(home) + "/Library/Application Support";
#else
    const char *data = std::getenv("XDG_DATA_HOME");
    const char *home = std::getenv("HOME");
    if (data && *data) root = data;
    else if (home && *home) root = std::string(home) + "/.local/share";
    else return nullptr;
#endif
    const std::string path = root + "/Vantor Qel/";
    if (path.size() >= sizeof s_pref || !make_folders(path.substr(0, path.size() - 1))) return nullptr;
    std::strcpy(s_pref, path.c_str());
    return s_pref;
}

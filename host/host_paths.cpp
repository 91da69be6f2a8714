// The program's base folder and the per-user preferences folder, as SDL
// reports them, and the folder the program was started from.
#include "host/host_options.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

namespace
{

char s_start_folder[HOST_PATH_MAX]; // empty: not known

} // namespace

void Host_SetStartFolder(const char *folder)
{
    const bool fits = folder && std::strlen(folder) < sizeof s_start_folder;
    std::snprintf(s_start_folder, sizeof s_start_folder, "%s", fits ? folder : "");
}

const char *Host_FromStartFolder(const char *path, char *out)
{
    if (!path || !path[0] || path[0] == '/' || !s_start_folder[0]) return path;
    const int n = std::snprintf(out, HOST_PATH_MAX, "%s/%s", s_start_folder, path);
    return n > 0 && n < HOST_PATH_MAX ? out : path;
}

const char *Host_BasePath(void)
{
    return SDL_GetBasePath();
}

const char *Host_PrefPath(void)
{
    static char s_pref[HOST_PATH_MAX];
    char *pref = SDL_GetPrefPath("", "Vantor Qel");
    if (!pref) return nullptr;
    const bool fits = std::strlen(pref) < sizeof s_pref;
    if (fits) std::strcpy(s_pref, pref);
    SDL_free(pref);
    return fits ? s_pref : nullptr;
}

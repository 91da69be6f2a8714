// The program's base folder and the per-user preferences folder, as SDL
// reports them.
#include "host/host_options.h"

#include <SDL3/SDL.h>

#include <cstring>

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

// SDL's platform name, for the user agents and X-VQ-Platform. The SDL3
// layer of the Linux build has no platform query, so the name is fixed at
// build time the way SDL fixes it.
#include "host/host_platform.h"

#include <SDL3/SDL.h>

#include <strings.h>

#include <cstdlib>
#include <cstring>

const char *Host_PlatformName(void)
{
#if defined(__APPLE__)
    return "macOS";
#elif defined(__linux__)
    return "Linux";
#else
    return "Unknown";
#endif
}

bool Host_NoDisplay(void)
{
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) return true;
    const char *driver = SDL_GetCurrentVideoDriver();
    bool invisible =
        !driver || strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0;
    // A driver named in SDL_VIDEODRIVER (one of a comma-separated list) was
    // asked for: a run that draws into memory on purpose goes ahead.
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    for (const char *at = asked; invisible && driver && at && *at;) {
        const char *end = std::strchr(at, ',');
        const size_t n = end ? size_t(end - at) : std::strlen(at);
        if (n == std::strlen(driver) && strncasecmp(at, driver, n) == 0) invisible = false;
        at = end ? end + 1 : nullptr;
    }
    // A display that shows windows stays open for the windows start-up opens
    // next: closing the last connection makes an X server reset, and a window
    // opened while it resets fails.
    if (invisible) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return invisible;
}

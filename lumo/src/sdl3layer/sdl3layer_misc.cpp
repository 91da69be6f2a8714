// SDL_OpenURL over SDL2, or into the file SDL3L_OPEN_URL_LOG names.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_misc.h>

#include <cstdio>

// Opens a URL through SDL2, or appends it as a line to a log file when the environment variable
// names one, in which case nothing is opened.
extern "C" bool SDL3L_OpenURL(const char *url)
{
    if (!url || !*url) {
        SDL_SetError("No URL to open");
        return false;
    }
    const char *log = SDL_getenv("SDL3L_OPEN_URL_LOG");
    if (log && *log) {
        FILE *out = std::fopen(log, "a");
        if (!out) {
            SDL_SetError("Can't write %s", log);
            return false;
        }
        std::fprintf(out, "%s\n", url);
        // Buffered output may fail only when the file is closed, so that result decides success.
        return std::fclose(out) == 0;
    }
    return SDL_OpenURL(url) == 0;
}

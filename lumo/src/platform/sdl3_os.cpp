// Host OS layer: logging.
#include "lumo/lumo_log.h"

#include <SDL3/SDL.h>

#include <cstdarg>
#include <cstdio>

void lumo_log(int level, const char *source_file, int line, const char *function,
              const char *format, ...)
{
    // `level` indexes both kPriority and "DIWE" below, so a value outside 0 to 3 drops the
    // message.
    if (level < 0 || level > 3) return;

    char message[1024];
    va_list ap;
    va_start(ap, format);
    // Text beyond 1023 characters is cut, and the result stays terminated.
    const int n = std::vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    if (n < 0) message[0] = '\0';

    //! Set once without a guard: a second racing setter writes the same value.
    static bool s_priority_set = false;
    if (!s_priority_set) {
        // SDL's default for this category is info, which would hide level 0.
        SDL_SetLogPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_DEBUG);
        s_priority_set = true;
    }
    static const SDL_LogPriority kPriority[4] = {SDL_LOG_PRIORITY_DEBUG, SDL_LOG_PRIORITY_INFO,
                                                 SDL_LOG_PRIORITY_WARN, SDL_LOG_PRIORITY_ERROR};
    // Level 2, for example, prints W at warning priority.
    SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, kPriority[level], "[%c][%s:%d][%s] %s",
                   "DIWE"[level], source_file, line, function, message);
}

// Logging. SDL2 numbers its priorities without the trace level and filters
// by its own table, so the layer keeps SDL3's priorities and filtering and
// hands finished lines to SDL2's output (or to a set output function).
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

// Formats log lines, drops those below the category's priority and hands the rest to one receiver:
// the set output function if there is one, otherwise SDL2. Both variadic entry points go through
// LogV, which does the filtering and formatting. The settings are atomics, so logging threads read
// them without a lock.
static std::atomic<int> s_appPriority{SDL3L_LOG_PRIORITY_INFO};
static std::atomic<SDL3L_LogOutputFunction> s_output{nullptr};
static std::atomic<void *> s_outputUser{nullptr};

static SDL_LogPriority ToSdl2(SDL3L_LogPriority priority)
{
    switch (priority) {
    case SDL3L_LOG_PRIORITY_TRACE:
    // SDL2 has no trace level, so trace shares its lowest one, verbose.
    case SDL3L_LOG_PRIORITY_VERBOSE:
        return SDL_LOG_PRIORITY_VERBOSE;
    case SDL3L_LOG_PRIORITY_DEBUG:
        return SDL_LOG_PRIORITY_DEBUG;
    case SDL3L_LOG_PRIORITY_INFO:
        return SDL_LOG_PRIORITY_INFO;
    case SDL3L_LOG_PRIORITY_WARN:
        return SDL_LOG_PRIORITY_WARN;
    case SDL3L_LOG_PRIORITY_ERROR:
        return SDL_LOG_PRIORITY_ERROR;
    default:
        return SDL_LOG_PRIORITY_CRITICAL;
    }
}

extern "C" void SDL3L_SetLogPriority(int category, SDL3L_LogPriority priority)
{
    if (category == SDL3L_LOG_CATEGORY_APPLICATION) s_appPriority = priority;
    // SDL2 filters again in SDL_LogMessage, so its table has to follow, or lines let through here
    // could still be dropped there.
    SDL_LogSetPriority(category, ToSdl2(priority));
}

extern "C" SDL3L_LogPriority SDL3L_GetLogPriority(int category)
{
    if (category == SDL3L_LOG_CATEGORY_APPLICATION)
        return static_cast<SDL3L_LogPriority>(s_appPriority.load());
    return SDL3L_LOG_PRIORITY_ERROR;
}

extern "C" void SDL3L_SetLogOutputFunction(SDL3L_LogOutputFunction callback, void *userdata)
{
    // The user data is stored before the function, and LogV loads them in the opposite order, so a
    // thread that sees a newly set function also finds its user data in place.
    s_outputUser = userdata;
    s_output = callback;
}

static void LogV(int category, SDL3L_LogPriority priority, const char *fmt, va_list ap)
{
    if (priority < SDL3L_GetLogPriority(category)) return;
    char line[4096];
    // Longer messages are cut to 4095 characters plus the terminator.
    std::vsnprintf(line, sizeof line, fmt, ap);
    if (SDL3L_LogOutputFunction out = s_output.load()) {
        out(s_outputUser.load(), category, priority, line);
        return;
    }
    // The line is already formatted; passing it through "%s" keeps percent signs in it from being
    // read as conversions.
    SDL_LogMessage(category, ToSdl2(priority), "%s", line);
}

extern "C" void SDL3L_LogMessage(int category, SDL3L_LogPriority priority, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    LogV(category, priority, fmt, ap);
    va_end(ap);
}

extern "C" void SDL3L_Log(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    LogV(SDL3L_LOG_CATEGORY_APPLICATION, SDL3L_LOG_PRIORITY_INFO, fmt, ap);
    va_end(ap);
}

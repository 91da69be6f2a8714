// Memory, environment and error text. SDL3 returns bool where SDL2 returned
// 0/-1; the environment setters keep SDL3's "unsafe" names (not thread-safe).
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_error.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Passes memory, string, environment and error calls to SDL2, adding null checks and SDL3's return
// values where they differ. Error text set here and by SDL2 itself shares SDL2's store, so
// SDL3L_GetError sees both.
extern "C" void *SDL3L_malloc(size_t size)
{
    return SDL_malloc(size);
}
extern "C" void SDL3L_free(void *mem)
{
    SDL_free(mem);
}
extern "C" char *SDL3L_strdup(const char *str)
{
    return SDL_strdup(str);
}

extern "C" void *SDL3L_memset(void *dst, int c, size_t len)
{
    return SDL_memset(dst, c, len);
}
extern "C" void *SDL3L_memcpy(void *dst, const void *src, size_t len)
{
    return SDL_memcpy(dst, src, len);
}
extern "C" int SDL3L_atoi(const char *str)
{
    return str ? SDL_atoi(str) : 0;
}

extern "C" const char *SDL3L_getenv(const char *name)
{
    return SDL_getenv(name);
}

extern "C" int SDL3L_setenv_unsafe(const char *name, const char *value, int overwrite)
{
    if (!name || !*name || !value) return -1;
    // With overwrite 0, a variable that already exists keeps its value and the call still
    // succeeds.
    return SDL_setenv(name, value, overwrite) == 0 ? 0 : -1;
}

extern "C" int SDL3L_unsetenv_unsafe(const char *name)
{
    if (!name || !*name) return -1;
    // SDL2 offers no call to remove a variable, so the C library's is used.
    return unsetenv(name) == 0 ? 0 : -1;
}

extern "C" bool SDL3L_SetError(const char *fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    // SDL_SetError takes no va_list, so the text is formatted here first, cut to 1023 characters.
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    SDL_SetError("%s", text);
    // The constant false lets a caller set the error and return failure in one statement.
    return false;
}

extern "C" const char *SDL3L_GetError(void)
{
    return SDL_GetError();
}

extern "C" bool SDL3L_ClearError(void)
{
    SDL_ClearError();
    return true;
}

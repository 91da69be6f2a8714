// Simple message boxes. SDL3 reports success as true; SDL2 as 0.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_messagebox.h>

extern "C" bool SDL3L_ShowSimpleMessageBox(SDL3L_MessageBoxFlags flags, const char *title,
                                           const char *message, struct SDL_Window *window)
{
    return SDL_ShowSimpleMessageBox(flags, title, message, window) == 0;
}

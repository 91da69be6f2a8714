// Subsystem start and stop. SDL3 reports success as true; SDL2 as 0.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_init.h>

extern "C" bool SDL3L_Init(SDL3L_InitFlags flags)
{
    return SDL_Init(flags) == 0;
}
extern "C" bool SDL3L_InitSubSystem(SDL3L_InitFlags flags)
{
    return SDL_InitSubSystem(flags) == 0;
}
extern "C" void SDL3L_QuitSubSystem(SDL3L_InitFlags flags)
{
    SDL_QuitSubSystem(flags);
}
extern "C" SDL3L_InitFlags SDL3L_WasInit(SDL3L_InitFlags flags)
{
    return SDL_WasInit(flags);
}
extern "C" void SDL3L_Quit(void)
{
    SDL_Quit();
}

// STAND-IN until the game window lands: there is never a window, so the
// calls answer as the real ones do without one.
#include "platform/lumo_platform.h"

SDL_Window *Lumo_GetWindow_SDL3(void)
{
    return nullptr;
}

int Lumo_SetFullscreen_SDL3(int on)
{
    return on == 0 ? 1 : 0;
}

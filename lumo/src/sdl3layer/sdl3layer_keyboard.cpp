// Key names and the keyboard state. Scancode values match between the
// libraries; SDL2 reports an error for a value outside its table, SDL3 only
// returns "".
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_keyboard.h>

extern "C" const char *SDL3L_GetScancodeName(SDL3L_Scancode scancode)
{
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return "";
    const char *name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    return name ? name : "";
}

extern "C" void SDL3L_ResetKeyboard(void)
{
    SDL_ResetKeyboard();
}

// Key codes and their names.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_keyboard.h>

// Looks up key codes and key names through SDL2, answering 0 for a scancode outside its table and
// an empty string for a missing name.
extern "C" SDL3L_Keycode SDL3L_GetKeyFromScancode(SDL3L_Scancode scancode, SDL3L_Keymod, bool)
{
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return SDL3L_Keycode(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode)));
}

extern "C" const char *SDL3L_GetKeyName(SDL3L_Keycode key)
{
    const char *name = SDL_GetKeyName(SDL_Keycode(key));
    return name ? name : "";
}

// Key names and the keyboard state. Scancode values match between the
// libraries; SDL2 reports an error for a value outside its table, SDL3 only
// returns "". SDL3 hands out the held keys as bools, SDL2 as bytes, so the
// layer keeps a copy it refreshes on every call. SDL3 turns text input on
// per window; SDL2 has one switch, so the layer checks the window and flips it.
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

namespace
{
bool s_held[SDL_NUM_SCANCODES];
}

extern "C" const bool *SDL3L_GetKeyboardState(int *numkeys)
{
    int n = 0;
    const Uint8 *state = SDL_GetKeyboardState(&n);
    for (int i = 0; i < SDL_NUM_SCANCODES; ++i)
        s_held[i] = state && i < n && state[i] != 0;
    if (numkeys) *numkeys = SDL_NUM_SCANCODES;
    return s_held;
}

extern "C" SDL3L_Keymod SDL3L_GetModState(void)
{
    return static_cast<SDL3L_Keymod>(SDL_GetModState());
}

extern "C" bool SDL3L_HasKeyboard(void)
{
    return true;
}

extern "C" bool SDL3L_StartTextInput(SDL_Window *window)
{
    if (!window) return SDL_SetError("Invalid window") == 0;
    SDL_StartTextInput();
    return true;
}

extern "C" bool SDL3L_StopTextInput(SDL_Window *window)
{
    if (!window) return SDL_SetError("Invalid window") == 0;
    SDL_StopTextInput();
    return true;
}

extern "C" bool SDL3L_TextInputActive(SDL_Window *window)
{
    return window && SDL_IsTextInputActive();
}

#pragma once

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_scancode.h>
#include <SDL3/SDL_keycode.h>

/// The key's name; "" for a key without one or a value outside 0..511.
SDL3L_EXTERN_C const char *SDL3L_GetScancodeName(SDL3L_Scancode scancode);
/// The key a scancode gives under `modstate` (only SDL_KMOD_NONE is honoured).
SDL3L_EXTERN_C SDL3L_Keycode SDL3L_GetKeyFromScancode(SDL3L_Scancode scancode,
                                                      SDL3L_Keymod modstate, bool key_event);
/// The key's name; "" for an unknown key.
SDL3L_EXTERN_C const char *SDL3L_GetKeyName(SDL3L_Keycode key);
/// Forgets every held key, as if all were released.
SDL3L_EXTERN_C void SDL3L_ResetKeyboard(void);
/// One flag per scancode (held = true), valid for the whole run and refreshed by
/// every call and every event poll; `numkeys` (may be null) receives 512.
SDL3L_EXTERN_C const bool *SDL3L_GetKeyboardState(int *numkeys);
/// The modifier keys held now.
SDL3L_EXTERN_C SDL3L_Keymod SDL3L_GetModState(void);
/// True when a keyboard can be expected (always on a desktop).
SDL3L_EXTERN_C bool SDL3L_HasKeyboard(void);
struct SDL_Window;
/// Starts text input events for `window`; false (see SDL_GetError) without one.
SDL3L_EXTERN_C bool SDL3L_StartTextInput(struct SDL_Window *window);
/// Stops text input events for `window`; false (see SDL_GetError) without one.
SDL3L_EXTERN_C bool SDL3L_StopTextInput(struct SDL_Window *window);
/// True while text input is on for `window`.
SDL3L_EXTERN_C bool SDL3L_TextInputActive(struct SDL_Window *window);

#ifndef SDL3LAYER_IMPL
#define SDL_GetScancodeName SDL3L_GetScancodeName
#define SDL_ResetKeyboard SDL3L_ResetKeyboard
#define SDL_GetKeyFromScancode SDL3L_GetKeyFromScancode
#define SDL_GetKeyName SDL3L_GetKeyName
#define SDL_GetKeyboardState SDL3L_GetKeyboardState
#define SDL_GetModState SDL3L_GetModState
#define SDL_HasKeyboard SDL3L_HasKeyboard
#define SDL_StartTextInput SDL3L_StartTextInput
#define SDL_StopTextInput SDL3L_StopTextInput
#define SDL_TextInputActive SDL3L_TextInputActive
#endif

// The layer's joystick id rule, shared by its joystick and gamepad sources.
#pragma once

#include <SDL3/SDL_joystick.h>

/// The SDL2 device index that holds the SDL3 instance id now; -1 (error set) if none.
int Sdl3Layer_JoystickIndex(SDL3L_JoystickID id);
/// The SDL3 instance id of SDL2's device index; 0 for none.
SDL3L_JoystickID Sdl3Layer_JoystickIdAt(int index);
/// The attached joysticks (or gamepads only), 0-terminated, for SDL_free.
SDL3L_JoystickID *Sdl3Layer_ListJoysticks(int *count, bool gamepads_only);
